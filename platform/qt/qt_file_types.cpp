/*
 * Looks a path up in Qt's MIME database, lists the type's name followed by its ancestors and
 * aliases, and hands that lookup to the file opener as its type service.
 */
#include "platform/qt/qt_file_types.h"

#include <QFile>
#include <QMimeDatabase>
#include <QMimeType>

#include "platform/file_opener.h"

namespace vistrel {

std::vector<std::string> QtFileTypes(const std::string& path, bool byContent)
{
  const QMimeDatabase database;
  const QString name = QFile::decodeName(QByteArray::fromStdString(path));
  const QMimeType type =
      database.mimeTypeForFile(name, byContent ? QMimeDatabase::MatchContent : QMimeDatabase::MatchExtension);
  // The default type, application/octet-stream, is the database's answer for a file it cannot
  // place, so it counts as unknown.
  if (!type.isValid() || type.isDefault())
    return {};
  std::vector<std::string> types{type.name().toStdString()};
  for (const QString& ancestor : type.allAncestors())
    types.push_back(ancestor.toStdString());
  for (const QString& alias : type.aliases())
    types.push_back(alias.toStdString());
  return types;
}

void InstallQtFileTypes() { GetFileTypeServices().fileTypes = QtFileTypes; }

} // namespace vistrel
