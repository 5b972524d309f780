#include "toolkit/FolderReading.h"

#include "toolkit/ToolkitError.h"

#include <QCollator>

#include <filesystem>

namespace qon {

FolderEntries readFolder(const QString& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder.toStdU16String()), ec);
    if (ec)
        throw ToolkitError(ec);

    FolderEntries entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const QString name = QString::fromStdU16String(it->path().filename().u16string());
        if (name.startsWith(QLatin1Char('.')))
            continue;
        std::error_code typeError;
        if (it->is_directory(typeError))
            entries.folders << name;
        else if (it->is_regular_file(typeError))
            entries.files << name;
    }
    if (ec)
        throw ToolkitError(ec);

    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(entries.folders.begin(), entries.folders.end(), collator);
    std::sort(entries.files.begin(), entries.files.end(), collator);
    return entries;
}

} // namespace qon
