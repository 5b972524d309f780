#pragma once

#include <QString>

namespace qon {

// `folder`, then `separator` unless the folder already ends in one (a drive root), then `name`.
QString joinFolderAndName(const QString& folder, const QString& name, QChar separator);

// The path the save dialog returns: `typedName` joined to `folder`, then "." and
// `defaultExtension` when the typed file name has no dot. Only the typed name is searched: a
// dot in a folder name ("photo.set") is no extension, and the file must still get one.
QString saveFilePath(const QString& folder, const QString& typedName, const QString& defaultExtension,
                     QChar separator);

} // namespace qon
