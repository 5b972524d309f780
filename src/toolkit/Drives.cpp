#include "toolkit/Drives.h"

#include <QDir>
#include <QStorageInfo>

namespace qon {

QStringList mountedDrives()
{
    QStringList roots;
#ifdef Q_OS_WIN
    for (const QFileInfo& drive : QDir::drives())
        roots << nativePath(drive.absolutePath());
#else
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QByteArray type = volume.fileSystemType();
        // Kernel and pseudo file systems hold no files a user would pick.
        static const QList<QByteArray> pseudo{"proc", "sysfs", "devpts", "cgroup", "cgroup2", "securityfs",
                                              "debugfs", "tracefs", "pstore", "bpf", "mqueue", "hugetlbfs",
                                              "configfs", "fusectl", "binfmt_misc", "autofs", "nsfs", "devtmpfs"};
        if (pseudo.contains(type))
            continue;
        const QString root = nativePath(volume.rootPath());
        if (!roots.contains(root))
            roots << root;
    }
    roots.sort();
    roots.removeAll(QStringLiteral("/"));
    roots.prepend(QStringLiteral("/"));
#endif
    return roots;
}

QString driveOfPath(const QString& path, const QStringList& driveRoots)
{
#ifdef Q_OS_WIN
    Q_UNUSED(driveRoots);
    return path.isEmpty() ? QString() : path.left(1).toUpper() + QStringLiteral(":\\");
#else
    QString best;
    for (const QString& root : driveRoots) {
        const bool contains = root == QStringLiteral("/") || path == root
                              || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
        if (contains && root.size() > best.size())
            best = root;
    }
    return best.isEmpty() ? QStringLiteral("/") : best;
#endif
}

QString rootOfDrive(const QString& drive)
{
#ifdef Q_OS_WIN
    return drive.left(1) + QStringLiteral(":\\");
#else
    return drive;
#endif
}

QString parentFolder(const QString& folder)
{
    const QString parent = QDir::cleanPath(folder + QStringLiteral("/.."));
    return parent == folder || QDir(folder).isRoot() || QDir::isRelativePath(folder) ? QString() : parent;
}

QChar pathSeparator()
{
    return QDir::separator();
}

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace qon
