#pragma once

#include "toolkit/FolderReading.h"

#include <QListWidget>

namespace qon {

// The files of one folder that match a pattern ("*.ini", or several joined by ';'), matched
// without regard to case. Nothing is selected (ListIndex -1) until the user picks a file.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr, FolderReader reader = readFolder);

    QString path() const { return path_; }
    // Lists `folder`. Throws ToolkitError, keeping the current list, when it cannot be read.
    void setPath(const QString& folder);
    QString Pattern() const { return pattern_; }
    void setPattern(const QString& pattern);

    int ListIndex() const { return currentRow(); }
    // The selected file's name without folder; empty when none is selected.
    QString FileName() const;

Q_SIGNALS:
    // The user clicked a file.
    void Click();

private:
    void list(const QString& folder);

    FolderReader reader_;
    QString path_;
    QString pattern_ = QStringLiteral("*.*");
};

} // namespace qon
