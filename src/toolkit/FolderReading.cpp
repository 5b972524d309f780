/*
 * Reads one folder into two sorted lists, directories and regular files. An error in opening the
 * folder or in advancing through it becomes a ToolkitError and discards what was collected, while
 * an error in finding one entry's type merely leaves that entry out.
 */
#include "toolkit/FolderReading.h"

#include "toolkit/ToolkitError.h"

#include <QCollator>
#include <QFile>

#include <filesystem>

namespace qon {
namespace {

namespace fs = std::filesystem;

// The path as the system spells it. Converting through the path's own UTF-16 constructor or
// its u16string() throws on names that are not valid UTF-8; the file-name codec does not.
fs::path systemPath(const QString& path)
{
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

FolderEntry entryOf(const fs::path& name)
{
#ifdef Q_OS_WIN
    return {QString::fromStdWString(name.native()), true};
#else
    const QByteArray bytes = QByteArray::fromStdString(name.native());
    const QString decoded = QFile::decodeName(bytes);
    // The name is representable when encoding the decoded text gives back the same bytes; a byte
    // replaced in decoding breaks this round trip.
    return {decoded, QFile::encodeName(decoded) == bytes};
#endif
}

void sortByName(QList<FolderEntry>& entries, const QCollator& collator)
{
    std::sort(entries.begin(), entries.end(),
              [&](const FolderEntry& a, const FolderEntry& b) { return collator.compare(a.name, b.name) < 0; });
}

} // namespace

FolderEntries readFolder(const QString& folder)
{
    std::error_code ec;
    fs::directory_iterator it(systemPath(folder), ec);
    if (ec)
        throw ToolkitError(ec);

    FolderEntries entries;
    // On an error increment(ec) makes the iterator equal to the end, so the loop stops as if
    // finished and ec has to be checked after it.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const FolderEntry entry = entryOf(it->path().filename());
        if (entry.name.startsWith(QLatin1Char('.')))
            continue;
        std::error_code typeError;
        // Both type tests follow symbolic links: a link to a folder is listed as a folder, and a
        // dangling link in neither list.
        if (it->is_directory(typeError))
            entries.folders << entry;
        else if (it->is_regular_file(typeError))
            entries.files << entry;
    }
    if (ec)
        throw ToolkitError(ec);

    QCollator collator;
    // Compares runs of digits as numbers, so "file2" comes before "file10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    sortByName(entries.folders, collator);
    sortByName(entries.files, collator);
    return entries;
}

} // namespace qon
