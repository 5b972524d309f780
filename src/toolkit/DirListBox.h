#pragma once

#include "toolkit/EntryListBox.h"
#include "toolkit/FolderReading.h"

namespace qon {

class ToolkitError;

// A folder list: the folders from the drive's root down to the current one, then the current
// folder's subfolders. Choosing an entry (double click, Return or Enter) opens that folder.
// Each folder shown is read once; its files are kept for the file list that follows it.
class DirListBox : public EntryListBox {
    Q_OBJECT
public:
    explicit DirListBox(QWidget* parent = nullptr, FolderReader reader = readFolder);

    QString path() const { return path_; }
    // The files of the folder shown, as read with it.
    const QList<FolderEntry>& files() const { return files_; }
    // Reads and shows `folder`. Throws ToolkitError, keeping the current folder, when it cannot
    // be read. Raises Change each time it shows a folder, also the same one again: the folder
    // has been read afresh, and the file list follows.
    void setPath(const QString& folder);

Q_SIGNALS:
    void Change();
    // The user asked for a folder that cannot be read.
    void NavigationFailed(const qon::ToolkitError& error);

private:
    void openEntry(QListWidgetItem* item);

    FolderReader reader_;
    QString path_;
    QList<FolderEntry> files_;
    int shownRow_ = -1; // the entry of the current folder
};

} // namespace qon
