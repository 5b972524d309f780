#include "toolkit/DirListBox.h"

#include "toolkit/Drives.h"
#include "toolkit/FolderReading.h"
#include "toolkit/ToolkitError.h"

#include <QDir>

namespace qon {
namespace {
constexpr int folderRole = Qt::UserRole;
}

DirListBox::DirListBox(QWidget* parent, FolderReader reader) : QListWidget(parent), reader_(std::move(reader))
{
    connect(this, &QListWidget::itemActivated, this, &DirListBox::openEntry);
}

void DirListBox::setPath(const QString& folder)
{
    const QString absolute = nativePath(QDir::cleanPath(QDir(QDir::fromNativeSeparators(folder)).absolutePath()));
    const FolderEntries entries = reader_(absolute); // throws before anything changes

    clear();
    // Ancestors from the root down, then the current folder, then its subfolders.
    QStringList chain;
    for (QDir dir(absolute);; ) {
        chain.prepend(nativePath(dir.absolutePath()));
        if (!dir.cdUp())
            break;
    }
    int depth = 0;
    for (const QString& ancestor : chain) {
        const QString name = depth == 0 ? ancestor : QDir(ancestor).dirName();
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, this);
        item->setData(folderRole, ancestor);
        item->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        ++depth;
    }
    setCurrentRow(count() - 1);
    for (const QString& sub : entries.folders) {
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + sub, this);
        item->setData(folderRole, nativePath(QDir(absolute).filePath(sub)));
        item->setIcon(style()->standardIcon(QStyle::SP_DirClosedIcon));
    }

    const bool changed = absolute != path_;
    path_ = absolute;
    if (changed)
        Q_EMIT Change();
}

void DirListBox::openEntry(QListWidgetItem* item)
{
    try {
        setPath(item->data(folderRole).toString());
    } catch (const ToolkitError& error) {
        Q_EMIT NavigationFailed(error);
    }
}

} // namespace qon
