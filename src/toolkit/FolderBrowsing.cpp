#include "toolkit/FolderBrowsing.h"

#include "toolkit/DirListBox.h"
#include "toolkit/DriveListBox.h"
#include "toolkit/FileListBox.h"
#include "toolkit/ToolkitError.h"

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
    try {
        files.setPath(folders.path());
    } catch (const ToolkitError&) {
        files.clear();
    }
}

} // namespace qon
