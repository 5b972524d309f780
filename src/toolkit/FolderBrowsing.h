#pragma once

#include <functional>

namespace qon {

class DirListBox;
class DriveListBox;
class FileListBox;
class ToolkitError;

// The two steps by which a drive list, a folder list and a file list follow each other in
// the program's file dialogs.

// Moves the folder list to the root of the drive list's selected drive. When that drive cannot
// be read, `report` shows the error and the drive list returns to the folder list's drive; its
// Change then brings the lists to that drive's root.
void showRootOfSelectedDrive(DriveListBox& drives, DirListBox& folders,
                             const std::function<void(const ToolkitError&)>& report);

// Points the file list at the folder list's folder; a folder that cannot be read leaves it empty.
void listFilesOfFolder(const DirListBox& folders, FileListBox& files);

} // namespace qon
