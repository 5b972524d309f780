#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace qon {

struct FolderEntry {
    QString name;
    // False when the name is not valid in the encoding of file names (a Shift-JIS name from a
    // Windows archive, say): it is shown with replacement characters, and opening the shown
    // name would reach another file or none, so it must not be chosen.
    bool representable = true;
};

struct FolderEntries {
    QList<FolderEntry> folders; // sorted by name
    QList<FolderEntry> files;   // sorted by name
};

// Lists a folder, hidden entries left out. Throws ToolkitError with the system's error number
// when the folder cannot be read; nothing else, whatever the names in it.
FolderEntries readFolder(const QString& folder);

// How the folder lists read folders: readFolder, or a stand-in of the tests.
using FolderReader = std::function<FolderEntries(const QString& folder)>;

} // namespace qon
