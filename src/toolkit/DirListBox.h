#pragma once

#include "toolkit/FolderReading.h"

#include <QListWidget>

namespace qon {

class ToolkitError;

// A folder list: the folders from the drive's root down to the current one, then the current
// folder's subfolders. Activating an entry (double click or Enter) opens that folder.
class DirListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirListBox(QWidget* parent = nullptr, FolderReader reader = readFolder);

    QString path() const { return path_; }
    // Shows `folder`. Throws ToolkitError, keeping the current folder, when it cannot be read.
    // Raises Change when the folder differs from the one shown.
    void setPath(const QString& folder);

Q_SIGNALS:
    void Change();
    // The user asked for a folder that cannot be read.
    void NavigationFailed(const qon::ToolkitError& error);

private:
    void openEntry(QListWidgetItem* item);

    FolderReader reader_;
    QString path_;
};

} // namespace qon
