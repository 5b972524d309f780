/*
 * Keeps a combo box of drive roots, refilled from the provider at construction and before each
 * popup. While filling_ is set, index changes caused by rebuilding the list do not raise Change.
 */
#include "toolkit/DriveListBox.h"

namespace qon {

DriveListBox::DriveListBox(QWidget* parent, DriveProvider drives) : QComboBox(parent), drives_(std::move(drives))
{
    setEditable(false);
    fill(QString());
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            Q_EMIT Change();
    });
}

QString DriveListBox::Drive() const
{
    return currentText();
}

void DriveListBox::setDrive(const QString& root)
{
    int index = findText(root);
    if (index < 0) {
        filling_ = true;
        addItem(root);
        filling_ = false;
        index = count() - 1;
    }
    setCurrentIndex(index);
}

QString DriveListBox::driveOf(const QString& path) const
{
    return driveOfPath(path, drives_());
}

void DriveListBox::showPopup()
{
    fill(Drive());
    QComboBox::showPopup();
}

void DriveListBox::fill(const QString& keep)
{
    filling_ = true;
    clear();
    addItems(drives_());
    // A selected drive the provider no longer lists is added back at the end, so the refill keeps
    // the selection.
    if (!keep.isEmpty() && findText(keep) < 0)
        addItem(keep);
    setCurrentIndex(keep.isEmpty() ? (count() > 0 ? 0 : -1) : findText(keep));
    filling_ = false;
}

} // namespace qon
