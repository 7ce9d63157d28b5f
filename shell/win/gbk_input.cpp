/*
 * Restricts line edits to text that survives a round trip through GBK and fits a byte limit.
 */
#include "shell/win/gbk_input.h"

#include <QApplication>
#include <QLineEdit>

#include "shell/win/qt_text.h"

namespace vistrel {

bool FitsGbk(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string_view u(utf8.constData(), static_cast<size_t>(utf8.size()));
    return GbkToUtf8(Utf8ToGbk(u)) == u;
}

size_t GbkLength(const QString& text) { return ToGbk(text).size(); }

QValidator::State GbkValidator::validate(QString& input, int&) const
{
    if (FitsGbk(input) && GbkLength(input) <= maxBytes)
        return Acceptable;
    QApplication::beep();
    return Invalid;
}

void LimitToGbk(QLineEdit* edit, size_t maxBytes)
{
    if (!edit)
        return;
    // Qt counts UTF-16 units here while the validator counts bytes: a limit of 10 admits ten ASCII
    // letters but five Chinese characters.
    edit->setMaxLength(static_cast<int>(maxBytes));
    edit->setValidator(new GbkValidator(edit, maxBytes));
}

} // namespace vistrel
