/*
 * Finds a folder to start from, trying Qt's current path, then on Linux the /proc/self/cwd link,
 * then the root.
 */
#include "toolkit/CurrentFolder.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <string_view>

namespace qon {

QString processCurrentFolder()
{
    const QString current = QDir::currentPath();
    if (!current.isEmpty())
        return current;
#ifdef Q_OS_LINUX
    std::error_code ec;
    std::string link = std::filesystem::read_symlink("/proc/self/cwd", ec).native();
    constexpr std::string_view deleted = " (deleted)";
    if (!ec && link.starts_with('/')) {
        // The kernel marks a removed folder's link: "/data/scan (deleted)" becomes "/data/scan".
        if (link.ends_with(deleted))
            link.resize(link.size() - deleted.size());
        return QFile::decodeName(QByteArray::fromStdString(link));
    }
#endif
    return QDir::rootPath();
}

} // namespace qon
