#include "toolkit/Drives.h"

#include <QDir>
#include <QStorageInfo>

namespace qon {

bool isUserVolume(const QString& root, const QByteArray& type, const QByteArray& device)
{
    if (root == QStringLiteral("/"))
        return true;
    // Kernel and pseudo file systems, and read-only system images (snaps) and container layers.
    static const QList<QByteArray> systemTypes{
        "proc", "sysfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs", "tracefs", "pstore", "bpf",
        "mqueue", "hugetlbfs", "configfs", "fusectl", "binfmt_misc", "autofs", "nsfs", "devtmpfs", "efivarfs",
        "rpc_pipefs", "selinuxfs", "squashfs", "overlay"};
    if (systemTypes.contains(type))
        return false;
    // FUSE names its helper in the type ("fuse.squashfuse") or, with a plain "fuse", in the
    // device: images mounted without a loop device, and the container views of /proc (lxcfs).
    const QByteArray helper = type.startsWith("fuse.") ? type.mid(5) : type == "fuse" ? device : QByteArray();
    static const QList<QByteArray> systemHelpers{"squashfuse", "snapfuse", "lxcfs"};
    if (systemHelpers.contains(helper))
        return false;
    // Where the system mounts its own volumes; removable media may sit below /run/media.
    const auto under = [&](const char* folder) {
        const QString prefix = QString::fromLatin1(folder);
        return root == prefix || root.startsWith(prefix + QLatin1Char('/'));
    };
    if (under("/run/media"))
        return true;
    for (const char* system : {"/proc", "/sys", "/dev", "/run", "/var/run", "/var/lib", "/snap", "/boot"}) {
        if (under(system))
            return false;
    }
    // A hidden mount point is a program's private one (an AppImage below /tmp/.mount_...).
    return !root.contains(QStringLiteral("/."));
}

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
        const QString root = nativePath(volume.rootPath());
        if (isUserVolume(root, volume.fileSystemType(), volume.device()) && !roots.contains(root))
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
