#include "toolkit/FileListBox.h"

#include "toolkit/Drives.h"
#include "toolkit/FolderReading.h"
#include "toolkit/ToolkitError.h"

#include <QDir>
#include <QRegularExpression>

namespace qon {

FileListBox::FileListBox(QWidget* parent, FolderReader reader) : QListWidget(parent), reader_(std::move(reader))
{
    connect(this, &QListWidget::itemClicked, this, [this] { Q_EMIT Click(); });
}

void FileListBox::setPath(const QString& folder)
{
    list(nativePath(QDir::cleanPath(QDir(QDir::fromNativeSeparators(folder)).absolutePath())));
}

void FileListBox::setPattern(const QString& pattern)
{
    pattern_ = pattern;
    if (!path_.isEmpty())
        list(path_);
}

QString FileListBox::FileName() const
{
    const QListWidgetItem* item = currentRow() >= 0 ? this->item(currentRow()) : nullptr;
    return item ? item->text() : QString();
}

void FileListBox::list(const QString& folder)
{
    const FolderEntries entries = reader_(folder);
    QList<QRegularExpression> patterns;
    for (const QString& part : pattern_.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // "*.*" matches every name, also one without a dot, as on Windows.
        const QString wildcard = part.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*") : part.trimmed();
        patterns << QRegularExpression(QRegularExpression::wildcardToRegularExpression(wildcard),
                                       QRegularExpression::CaseInsensitiveOption);
    }
    clear();
    for (const QString& name : entries.files) {
        const bool matches = std::any_of(patterns.cbegin(), patterns.cend(),
                                         [&](const QRegularExpression& re) { return re.match(name).hasMatch(); });
        if (matches)
            addItem(name);
    }
    setCurrentRow(-1);
    path_ = folder;
}

} // namespace qon
