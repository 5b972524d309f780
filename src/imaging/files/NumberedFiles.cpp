/*
 * Saves each frame of a sequence to its own numbered file. stage writes the file after the last
 * committed one, and commit then advances the count; discard instead deletes that file, so its
 * number is used again.
 */
#include "imaging/files/NumberedFiles.h"

#include "imaging/controls/ControlError.h"
#include "imaging/core/Utf8Path.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace qon {

NumberedFiles::NumberedFiles(std::string path)
{
    const std::filesystem::path p = utf8Path(path);
    const std::u8string suffix = p.extension().u8string();
    suffix_.assign(suffix.begin(), suffix.end());
    // "run.tif" splits into "run" and ".tif"; without an extension the number simply ends the
    // name.
    stem_ = path.substr(0, path.size() - suffix_.size());
    const std::string first = fileOf(1);
    std::error_code error;
    if (std::filesystem::exists(utf8Path(first), error))
        throw ControlError("cannot create " + first + ": " + std::generic_category().message(EEXIST));
}

std::string NumberedFiles::fileOf(std::uint64_t number) const
{
    // Six digits are a minimum: 7 gives _000007, 1000000 takes seven. The buffer holds even the
    // largest 64-bit number.
    char digits[24];
    std::snprintf(digits, sizeof digits, "_%06llu", static_cast<unsigned long long>(number));
    return stem_ + digits + suffix_;
}

std::uint64_t NumberedFiles::stage(const QonImage& frame)
{
    const std::string file = fileOf(written_ + 1);
    access_.FileName(file);
    access_.SaveImage(frame);
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(utf8Path(file), error);
    // An unreadable size gives 0 instead of an exception, as the save itself has succeeded.
    return error ? 0 : bytes;
}

void NumberedFiles::commit()
{
    ++written_;
}

void NumberedFiles::discard() noexcept
{
    std::error_code error;
    std::filesystem::remove(utf8Path(fileOf(written_ + 1)), error);
}

} // namespace qon
