/*
 * Keeps the drive, folder and file lists in step, with the folder list as the reference: the drive
 * list is set back from its path, and the file list is filled from its reading.
 */
#include "toolkit/FolderBrowsing.h"

#include "toolkit/DirListBox.h"
#include "toolkit/DriveListBox.h"
#include "toolkit/FileListBox.h"
#include "toolkit/ToolkitError.h"

#include <QDir>
#include <QSignalBlocker>

namespace qon {

void showRootOfSelectedDrive(DriveListBox& drives, DirListBox& folders,
                             const std::function<void(const ToolkitError&)>& report)
{
    try {
        folders.setPath(rootOfDrive(drives.Drive()));
    } catch (const ToolkitError& error) {
        report(error);
        drives.setDrive(drives.driveOf(folders.path()));
    }
}

void listFilesOfFolder(const DirListBox& folders, FileListBox& files)
{
    files.setFiles(folders.path(), folders.files());
}

void showStartFolder(DriveListBox& drives, DirListBox& folders, const QString& folder)
{
    // When nothing above can be read either, the lists stay as they are.
    for (QString candidate = QDir::cleanPath(QDir::fromNativeSeparators(folder)); !candidate.isEmpty();
         candidate = parentFolder(candidate)) {
        // Relies on setPath throwing for a folder that cannot be read: if /a/b/c fails, its parent
        // is tried next, until one succeeds or the candidate is empty.
        try {
            folders.setPath(candidate);
            break;
        } catch (const ToolkitError&) {
        }
    }
    const QSignalBlocker quiet(drives);
    // The path is read back from the folder list, since the folder that worked may lie above the
    // one asked for.
    drives.setDrive(drives.driveOf(folders.path()));
}

} // namespace qon
