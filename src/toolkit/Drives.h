#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace qon {

// Drives as the drive lists show them. On Windows a drive is a letter and its root "X:\";
// elsewhere a drive is a mounted file system and its root is the mount point.
using DriveProvider = std::function<QStringList()>;

// Roots of the mounted drives, the system drive first.
QStringList mountedDrives();
// Whether a mounted file system is one the user keeps files on: the root, home, removable and
// network volumes; not the kernel's, the system's or its images ("/run/...", "/snap/...",
// squashfs, the system's tmpfs, a container's overlay other than "/"). `root` is the mount point,
// `type` the file-system type and `device` the mounted source, as the mount table gives them.
bool isUserVolume(const QString& root, const QByteArray& type, const QByteArray& device);
// The root of the drive that holds `path`: its first letter and ":\" on Windows, the
// longest mount point that contains it elsewhere.
QString driveOfPath(const QString& path, const QStringList& driveRoots);
// Native separator of paths shown to the user.
QChar pathSeparator();
QString nativePath(const QString& path);
// The folder that holds `folder` (an absolute path, '/' separators); empty for a root.
QString parentFolder(const QString& folder);
// The root folder of a drive as the drive list shows it: "X:\" for the letter on Windows,
// the mount point itself elsewhere.
QString rootOfDrive(const QString& drive);

} // namespace qon
