/*
 * Keeps the complete list of files it was given and rebuilds the visible rows from it whenever the
 * files or the pattern change, so a new pattern needs no new reading of the folder. The selection
 * is read back through isUsable, so a greyed current row counts as none.
 */
#include "toolkit/FileListBox.h"

#include <QRegularExpression>

namespace qon {

FileListBox::FileListBox(QWidget* parent) : EntryListBox(parent)
{
    // A click on a greyed entry reports itself as a click too; it selects nothing.
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (isUsable(item))
            Q_EMIT Click();
    });
}

void FileListBox::setFiles(const QString& folder, QList<FolderEntry> files)
{
    path_ = folder;
    files_ = std::move(files);
    fill();
}

void FileListBox::setPattern(const QString& pattern)
{
    // Setting the same pattern again keeps the selection, which fill would drop.
    if (pattern == pattern_)
        return;
    pattern_ = pattern;
    fill();
}

int FileListBox::ListIndex() const
{
    return isUsable(currentItem()) ? currentRow() : -1;
}

QString FileListBox::FileName() const
{
    return ListIndex() >= 0 ? currentItem()->text() : QString();
}

void FileListBox::fill()
{
    QList<QRegularExpression> patterns;
    // "*.ini;;*.txt" gives two expressions, the empty part being skipped. An empty pattern gives
    // none, so any_of is false for each file and the list stays empty.
    for (const QString& part : pattern_.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // "*.*" matches every name, also one without a dot, as on Windows.
        const QString wildcard = part.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*") : part.trimmed();
        patterns << QRegularExpression(QRegularExpression::wildcardToRegularExpression(wildcard),
                                       QRegularExpression::CaseInsensitiveOption);
    }
    clear();
    for (const FolderEntry& file : files_) {
        const bool matches = std::any_of(patterns.cbegin(), patterns.cend(),
                                         [&](const QRegularExpression& re) { return re.match(file.name).hasMatch(); });
        if (matches)
            addEntry(file.name, file.representable);
    }
    setCurrentRow(-1);
}

} // namespace qon
