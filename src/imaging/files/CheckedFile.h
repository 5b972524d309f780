#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qon {

// A new file that grows while a sequence is recorded, written at offsets. Every write is checked
// for every byte; a failure is thrown as ControlError naming the file and the system's reason.
class CheckedFile {
public:
    // Creates the file (UTF-8 path); refuses one that exists.
    explicit CheckedFile(std::string path);
    ~CheckedFile();
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    void writeAt(std::uint64_t offset, const void* data, std::size_t size);
    // What was written is on the disk.
    void sync();
    // Cuts the file back to `size` bytes: what a failed write left beyond them goes, and with
    // it the space it took on a full disk.
    void truncate(std::uint64_t size) noexcept;
    // Closes the file and removes it.
    void remove() noexcept;
    const std::string& path() const { return path_; }

private:
    [[noreturn]] void fail(int error) const;

    std::string path_;
    int fd_ = -1;
};

} // namespace qon
