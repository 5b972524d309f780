#pragma once

#include "toolkit/EntryListBox.h"
#include "toolkit/FolderReading.h"

namespace qon {

// The files of one folder that match a pattern ("*.ini", or several joined by ';'), matched
// without regard to case. It shows the files its folder list has read and reads no folder
// itself. Nothing is selected (ListIndex -1) until the user picks a file.
class FileListBox : public EntryListBox {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    QString path() const { return path_; }
    // Shows those of `files`, the files of `folder`, that match the pattern.
    void setFiles(const QString& folder, QList<FolderEntry> files);
    QString Pattern() const { return pattern_; }
    // Applies `pattern` to the files already given.
    void setPattern(const QString& pattern);

    // The selected file's row; -1 when none is selected.
    int ListIndex() const;
    // The selected file's name without folder; empty when none is selected.
    QString FileName() const;

Q_SIGNALS:
    // The user clicked a file that can be selected.
    void Click();

private:
    void fill();

    QString path_;
    QList<FolderEntry> files_;
    QString pattern_ = QStringLiteral("*.*");
};

} // namespace qon
