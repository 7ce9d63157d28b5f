#pragma once
// What the user types must be program text: characters GBK can hold, within
// a limit counted in GBK bytes as the stored texts count it. Input that
// breaks either is refused with a beep, never turned into '?'.
#include <QLineEdit>
#include <QString>
#include <QValidator>

namespace vistrel {

// GBK holds the text when it comes back unchanged through it.
bool FitsGbk(const QString& text);
// The text's length in GBK bytes.
size_t GbkLength(const QString& text);

class GbkValidator : public QValidator {
public:
    GbkValidator(QObject* parent, size_t maxBytes) : QValidator(parent), maxBytes(maxBytes) {}
    State validate(QString& input, int& pos) const override;
    size_t maxBytes;
};

// The edit takes program text of at most maxBytes bytes.
void LimitToGbk(QLineEdit* edit, size_t maxBytes);

} // namespace vistrel
