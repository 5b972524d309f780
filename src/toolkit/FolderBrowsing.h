#pragma once

#include <QString>

#include <functional>

namespace qon {

class DirListBox;
class DriveListBox;
class FileListBox;
class ToolkitError;

// The steps by which a drive list, a folder list and a file list follow each other in the
// program's file dialogs.

// Moves the folder list to the root of the drive list's selected drive. When that drive cannot
// be read, `report` shows the error and the drive list returns to the folder list's drive; its
// Change then brings the lists to that drive's root.
void showRootOfSelectedDrive(DriveListBox& drives, DirListBox& folders,
                             const std::function<void(const ToolkitError&)>& report);

// Shows the folder list's folder in the file list, from the folder list's reading of it.
void listFilesOfFolder(const DirListBox& folders, FileListBox& files);

// Where a dialog opens: `folder`, or when it cannot be read (deleted, unmounted, not to be
// entered) the nearest folder above it that can. The drive list then names that folder's drive;
// it is set quietly, since its Change would move the folder list to the drive's root.
void showStartFolder(DriveListBox& drives, DirListBox& folders, const QString& folder);

} // namespace qon
