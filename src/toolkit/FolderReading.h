#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace qon {

struct FolderEntries {
    QStringList folders; // names, sorted
    QStringList files;   // names, sorted
};

// Lists a folder, hidden entries left out. Throws ToolkitError with the system's error number
// when the folder cannot be read.
FolderEntries readFolder(const QString& folder);

// How the folder lists read folders: readFolder, or a stand-in of the tests.
using FolderReader = std::function<FolderEntries(const QString& folder)>;

} // namespace qon
