#pragma once

#include <QString>
#include <QTemporaryDir>

#include <cstdint>

namespace qon::test {

// A tmpfs of `bytes` (rounded up to whole pages) mounted on a new folder, where writes run out
// of space as on a full disk. The mount is made in a mount namespace of the calling thread
// alone, so neither the machine nor the process's other threads see it. Mounting needs
// CAP_SYS_ADMIN (tests run as root in CI); without it mounted() is false and whyNot() says why.
class SmallTmpfs {
public:
    explicit SmallTmpfs(std::uint64_t bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const QString& whyNot() const { return whyNot_; }
    QString path() const { return folder_.path(); }
    QString filePath(const QString& name) const { return folder_.filePath(name); }
    // What a file may still grow by, as the file system reports it.
    std::uint64_t freeBytes() const;

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
    QString whyNot_;
};

} // namespace qon::test
