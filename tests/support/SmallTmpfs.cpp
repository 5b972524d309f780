/*
 * Gives the calling thread its own mount namespace and mounts a size-limited tmpfs on a temporary
 * folder. The constructor stops at the first step that fails and leaves the reason in whyNot_;
 * mounted_ turns true only after the mount. Create, use and destroy the object on one thread, as
 * others do not see the mount.
 */
#include "support/SmallTmpfs.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace qon::test {
namespace {

QString failed(const char* what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Once per thread: a mount namespace of its own whose mounts do not propagate back.
bool ownMountNamespace(QString& whyNot)
{
    // A failure is kept as well: later calls on this thread get the same reason without another
    // try.
    thread_local QString result = [] {
        if (::unshare(CLONE_NEWNS) != 0)
            return failed("unshare(CLONE_NEWNS)");
        // Needed after unshare, since copied mounts keep their propagation and a shared / would
        // pass the tmpfs on.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return failed("making / private");
        return QString();
    }();
    whyNot = result;
    return result.isEmpty();
}

} // namespace

SmallTmpfs::SmallTmpfs(std::uint64_t bytes)
{
    if (!folder_.isValid()) {
        whyNot_ = QStringLiteral("no temporary folder");
        return;
    }
    if (!ownMountNamespace(whyNot_))
        return;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", folder_.path().toLocal8Bit().constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.c_str())
        != 0) {
        whyNot_ = failed("mounting a tmpfs");
        return;
    }
    mounted_ = true;
}

SmallTmpfs::~SmallTmpfs()
{
    // Detaching works even while a file is open, and comes before folder_ removes its directory.
    if (mounted_)
        ::umount2(folder_.path().toLocal8Bit().constData(), MNT_DETACH);
}

std::uint64_t SmallTmpfs::freeBytes() const
{
    struct statvfs stats {};
    if (::statvfs(folder_.path().toLocal8Bit().constData(), &stats) != 0)
        return 0;
    return static_cast<std::uint64_t>(stats.f_bavail) * stats.f_frsize;
}

} // namespace qon::test
