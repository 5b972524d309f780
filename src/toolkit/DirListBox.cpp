#include "toolkit/DirListBox.h"

#include "toolkit/Drives.h"
#include "toolkit/ToolkitError.h"

#include <QDir>

namespace qon {
namespace {

constexpr int folderRole = Qt::UserRole;

// The folder and the folders above it, from the root down. Taken from the path's text: the
// folders above one that could be read exist, and asking the file system again costs time.
QStringList chainTo(const QString& folder)
{
    QStringList chain;
    for (QString dir = folder; !dir.isEmpty(); dir = parentFolder(dir))
        chain.prepend(dir);
    return chain;
}

} // namespace

DirListBox::DirListBox(QWidget* parent, FolderReader reader) : EntryListBox(parent), reader_(std::move(reader))
{
    connect(this, &EntryListBox::Chosen, this, &DirListBox::openEntry);
}

void DirListBox::setPath(const QString& folder)
{
    const QString absolute = QDir::cleanPath(QDir(QDir::fromNativeSeparators(folder)).absolutePath());
    FolderEntries entries = reader_(nativePath(absolute)); // throws before anything changes

    clear();
    int depth = 0;
    for (const QString& ancestor : chainTo(absolute)) {
        const QString name = depth == 0 ? nativePath(ancestor) : QDir(ancestor).dirName();
        QListWidgetItem* item = addEntry(QString(depth * 2, QLatin1Char(' ')) + name, true);
        item->setData(folderRole, nativePath(ancestor));
        item->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        ++depth;
    }
    shownRow_ = count() - 1;
    setCurrentRow(shownRow_);
    for (const FolderEntry& sub : entries.folders) {
        QListWidgetItem* item = addEntry(QString(depth * 2, QLatin1Char(' ')) + sub.name, sub.representable);
        item->setData(folderRole, nativePath(QDir(absolute).filePath(sub.name)));
        item->setIcon(style()->standardIcon(QStyle::SP_DirClosedIcon));
    }

    path_ = nativePath(absolute);
    files_ = std::move(entries.files);
    Q_EMIT Change();
}

void DirListBox::openEntry(QListWidgetItem* item)
{
    try {
        setPath(item->data(folderRole).toString());
    } catch (const ToolkitError& error) {
        // The highlight stays on the folder whose files are listed and that a save goes to.
        setCurrentRow(shownRow_);
        Q_EMIT NavigationFailed(error);
    }
}

} // namespace qon
