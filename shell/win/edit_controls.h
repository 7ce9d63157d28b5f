#pragma once
// The program's filtered edit fields: FilterEdit takes only the characters of
// its set (digits unless told otherwise), NumberEdit takes a number with one
// decimal separator, a leading minus sign and an optional largest magnitude.
// Refused keys beep and leave the text unchanged.
#include <QLineEdit>
#include <bitset>

namespace vistrel {

class FilterEdit : public QLineEdit {
public:
    explicit FilterEdit(QWidget* parent, int textLength = 255);
    std::bitset<256> allowed;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Whether character c (a GBK byte, below 256) may go into the text.
    virtual bool Accepts(unsigned char c) const;
};

class NumberEdit : public FilterEdit {
public:
    NumberEdit(QWidget* parent, int textLength, float limit, char decimalSeparator = '.');
    float limit = 0;
    char decimalSeparator = '.';

protected:
    bool Accepts(unsigned char c) const override;
};

// The dialog-item routines of numbers: the value with that many decimals, and
// the value read back (false unless the whole text is a number).
void SetItemReal(QLineEdit* edit, double value, int decimals);
bool GetItemReal(const QLineEdit* edit, double& value, char decimalSeparator = '.');

} // namespace vistrel
