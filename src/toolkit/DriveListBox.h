#pragma once

#include "toolkit/Drives.h"

#include <QComboBox>

namespace qon {

// A drop-down of drives. Change is raised whenever the selected drive changes, by the user
// or by setDrive. The list is read afresh each time it drops down, so drives mounted while
// a dialog is open appear.
class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget* parent = nullptr, DriveProvider drives = mountedDrives);

    QString Drive() const;
    // Selects the drive whose root is `root`.
    void setDrive(const QString& root);
    // The drive list's own rule for "the drive of a folder".
    QString driveOf(const QString& path) const;

    void showPopup() override;

Q_SIGNALS:
    void Change();

private:
    void fill(const QString& keep);

    DriveProvider drives_;
    bool filling_ = false;
};

} // namespace qon
