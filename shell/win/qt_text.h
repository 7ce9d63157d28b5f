#pragma once
// GBK texts of the program meet Qt's Unicode here, and window handles of the
// lower layers are the widgets themselves.
#include <QFile>
#include <QString>
#include <QWidget>
#include <string>

#include "platform/handles.h"
#include "platform/text_encoding.h"

namespace vistrel {

inline QString FromGbk(const std::string& gbk)
{
    const std::string utf8 = GbkToUtf8(gbk);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string ToGbk(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToGbk(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

// A file path keeps its bytes as the file system spells them; the program's
// texts show it through FileNameText only where it is displayed.
inline std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }
inline QString PathString(const std::string& path)
{
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

inline WindowHandle HandleOf(QWidget* widget) { return reinterpret_cast<WindowHandle>(widget); }
inline QWidget* WidgetOf(WindowHandle handle) { return reinterpret_cast<QWidget*>(handle); }

} // namespace vistrel
