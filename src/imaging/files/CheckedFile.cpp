/*
 * Owns one file descriptor from construction to destruction and turns failed system calls into
 * exceptions through fail. remove ends that ownership early, so no write or sync may follow it.
 */
#include "imaging/files/CheckedFile.h"

#include "imaging/controls/ControlError.h"
#include "imaging/core/Utf8Path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qon {

CheckedFile::CheckedFile(std::string path) : path_(std::move(path))
{
    // O_EXCL makes the existence check and the creation one step, so an existing file is never
    // opened or overwritten.
    fd_ = ::open(utf8Path(path_).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw ControlError("cannot create " + path_ + ": " + std::generic_category().message(errno));
}

CheckedFile::~CheckedFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void CheckedFile::writeAt(std::uint64_t offset, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    // A short write is repeated for the rest, so a full disk is reported by the write that fails.
    while (size > 0) {
        const ssize_t written = ::pwrite(fd_, bytes, size, static_cast<off_t>(offset));
        // A signal arrived before any byte was written: the same range is tried again.
        if (written < 0 && errno == EINTR)
            continue;
        // A zero result sets no errno and would loop forever, so it counts as a full disk.
        if (written <= 0)
            fail(written < 0 ? errno : ENOSPC);
        bytes += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
}

void CheckedFile::sync()
{
    if (::fdatasync(fd_) != 0)
        fail(errno);
}

void CheckedFile::truncate(std::uint64_t size) noexcept
{
    // Best effort: the caller is reporting a failure already.
    static_cast<void>(::ftruncate(fd_, static_cast<off_t>(size)));
}

void CheckedFile::remove() noexcept
{
    ::close(fd_);
    // Keeps the destructor from closing the descriptor a second time.
    fd_ = -1;
    ::unlink(utf8Path(path_).c_str());
}

void CheckedFile::fail(int error) const
{
    throw ControlError("cannot write " + path_ + ": " + std::generic_category().message(error));
}

} // namespace qon
