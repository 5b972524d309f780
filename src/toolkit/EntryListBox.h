#pragma once

#include <QListWidget>

namespace qon {

// A list of folder entries: what the folder and file lists have in common.
//
// An entry whose name cannot be represented (see FolderEntry) is shown greyed, with a tooltip
// that says why, and can be neither selected nor chosen.
//
// Chosen is raised by a double click on an entry or by Return or Enter on the current one. The
// list's own activation is not used: on desktops set to open items with a single click it
// follows a single click, which would turn selecting a file into choosing it.
class EntryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit EntryListBox(QWidget* parent);

    // Whether `item` is an entry the user may select and choose.
    static bool isUsable(const QListWidgetItem* item);

Q_SIGNALS:
    void Chosen(QListWidgetItem* item);

protected:
    QListWidgetItem* addEntry(const QString& text, bool representable);
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace qon
