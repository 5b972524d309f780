#include "imaging/capture/CameraDiscovery.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace qon {
namespace {

// Beyond this many files of one name the folder is more likely a mistake than a collection.
constexpr int maxNumbered = 1000;

std::runtime_error failure(const std::string& what, int error)
{
    return std::runtime_error(what + ": " + std::strerror(error));
}

// "name.ini", "name_2.ini", "name_3.ini", ...
std::string numbered(const std::string& name, int number)
{
    if (number == 1)
        return name;
    const std::size_t dot = name.rfind('.');
    const std::size_t stemEnd = dot == std::string::npos || dot == 0 ? name.size() : dot;
    return name.substr(0, stemEnd) + '_' + std::to_string(number) + name.substr(stemEnd);
}

// The text in a hidden file of the folder, on the disk: a crash or a full disk leaves no
// half-written configuration under the real name.
std::string writeTemporary(const std::filesystem::path& folder, const std::string& name, const std::string& text)
{
    // Made with the permissions of any new file (mkstemp's would be the owner's alone).
    std::random_device random;
    std::string path;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        path = (folder / ('.' + name + '.' + std::to_string(random()) + ".tmp")).string();
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const int error = errno;
        if (fd < 0 && (error != EEXIST || attempt == 100))
            throw failure("cannot write a file in " + folder.string(), error);
    }
    std::size_t written = 0;
    int error = 0;
    while (written < text.size() && error == 0) {
        const ssize_t n = ::write(fd, text.data() + written, std::min<std::size_t>(text.size() - written, SSIZE_MAX));
        if (n >= 0)
            written += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            error = errno;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(path.c_str());
        throw failure("cannot write " + (folder / name).string(), error);
    }
    return path;
}

// Gives the temporary file the name `target` unless a file has it: true when it did.
bool placeWithoutReplacing(const std::string& temporary, const std::string& target)
{
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // File systems without that rename (network ones) still refuse a hard link over a name.
    if (errno == EINVAL) {
        if (::link(temporary.c_str(), target.c_str()) == 0) {
            ::unlink(temporary.c_str());
            return true;
        }
        if (errno == EEXIST)
            return false;
    }
    const int error = errno;
    ::unlink(temporary.c_str());
    throw failure("cannot write " + target, error);
}

void syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::filesystem::path writeNewConfiguration(const std::filesystem::path& folder, const std::string& name,
                                            const std::string& text)
{
    // The name must stay in the folder, whoever made it.
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string("/\0", 2)) != std::string::npos)
        throw std::runtime_error("\"" + name + "\" is not a plain file name");
    const std::string temporary = writeTemporary(folder, name, text);
    for (int number = 1; number <= maxNumbered; ++number) {
        const std::filesystem::path target = folder / numbered(name, number);
        if (placeWithoutReplacing(temporary, target.string())) {
            syncFolder(folder);
            return target;
        }
    }
    ::unlink(temporary.c_str());
    throw std::runtime_error(folder.string() + " has " + std::to_string(maxNumbered) + " files named like " + name
                             + " already");
}

} // namespace qon
