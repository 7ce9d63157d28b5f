/*
 * Filters typed keys before QLineEdit sees them, and converts between field text and numbers. The
 * key handler in FilterEdit asks the virtual Accepts about each byte, so NumberEdit changes the
 * rule without handling keys itself.
 */
#include "shell/win/edit_controls.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstdlib>

#include "shell/dialog_template.h"
#include "shell/win/qt_text.h"

namespace vistrel {

FilterEdit::FilterEdit(QWidget* parent, int textLength) : QLineEdit(parent)
{
    setMaxLength(textLength);
    for (char c = '0'; c <= '9'; ++c)
        allowed.set(static_cast<unsigned char>(c));
}

// Codes below 32 pass, since keys such as Backspace (8) and Enter (13) arrive as text too.
bool FilterEdit::Accepts(unsigned char c) const { return c < 32 || allowed.test(c); }

void FilterEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty() || (event->modifiers() & Qt::ControlModifier)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const std::string gbk = ToGbk(text);
    // A GBK character may have two bytes; one refused byte rejects the whole key.
    for (unsigned char c : gbk) {
        if (!Accepts(c)) {
            QApplication::beep();
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

NumberEdit::NumberEdit(QWidget* parent, int textLength, float maxMagnitude, char separator)
    : FilterEdit(parent, textLength), limit(maxMagnitude), decimalSeparator(separator)
{
    allowed.set(static_cast<unsigned char>(separator));
}

bool NumberEdit::Accepts(unsigned char c) const
{
    const std::string current = ToGbk(text());
    size_t start = static_cast<size_t>(std::max(0, selectionStart()));
    size_t end = start + static_cast<size_t>(std::max(0, static_cast<int>(ToGbk(selectedText()).size())));
    // The typed character replaces start to end: with "12" selected in "123" that is 0 to 2,
    // without a selection the empty range at the cursor.
    if (!hasSelectedText())
        start = end = static_cast<size_t>(std::max(0, cursorPosition()));
    return NumberEditAccepts(current, start, end, static_cast<char>(c), decimalSeparator, limit);
}

void SetItemReal(QLineEdit* edit, double value, int decimals)
{
    edit->setText(QString::number(value, 'f', std::clamp(decimals, 0, 15)).left(20));
}

bool GetItemReal(const QLineEdit* edit, double& value, char decimalSeparator)
{
    std::string t = ToGbk(edit->text()).substr(0, 20);
    for (char& c : t)
        if (c == decimalSeparator)
            c = '.';
    if (t.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(t.c_str(), &end);
    // "12,5" with a comma separator gives 12.5; "12a" stops at the letter and gives false, though
    // value is then already 12.
    return end && *end == '\0';
}

} // namespace vistrel
