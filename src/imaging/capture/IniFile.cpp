#include "imaging/capture/IniFile.h"

#include "imaging/core/AsciiCase.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include "imaging/core/Utf8Path.h"

#include <io.h>
#include <share.h>
#else
#include <unistd.h>
#endif

namespace qon {
namespace {

std::string_view trim(std::string_view s)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view stripInlineComment(std::string_view value)
{
    for (std::size_t i = 0; i < value.size(); ++i) {
        if ((value[i] == ';' || value[i] == '#') && (i == 0 || value[i - 1] == ' ' || value[i - 1] == '\t'))
            return value.substr(0, i);
    }
    return value;
}

// A file opened for reading without waiting: opening a FIFO does not wait for a writer.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path)
    {
#ifdef _WIN32
        if (_wsopen_s(&fd_, utf8Path(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0) != 0)
            fd_ = -1;
#else
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
#endif
    }
    ~ReadOnlyFile()
    {
        if (fd_ >= 0) {
#ifdef _WIN32
            _close(fd_);
#else
            ::close(fd_);
#endif
        }
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // True when a regular file was opened; `size` is then its size.
    bool isRegular(std::uint64_t& size) const
    {
#ifdef _WIN32
        struct _stat64 status {};
        if (fd_ < 0 || _fstat64(fd_, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG)
            return false;
#else
        struct stat status {};
        if (fd_ < 0 || ::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode))
            return false;
#endif
        size = static_cast<std::uint64_t>(status.st_size);
        return true;
    }

    // Bytes read into `buffer`, 0 at the end of the file, -1 on an error.
    std::ptrdiff_t read(char* buffer, std::size_t count) const
    {
#ifdef _WIN32
        return _read(fd_, buffer, static_cast<unsigned>(std::min<std::size_t>(count, INT_MAX)));
#else
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, std::min<std::size_t>(count, SSIZE_MAX));
            if (got >= 0 || errno != EINTR)
                return got;
        }
#endif
    }

private:
    int fd_ = -1;
};

} // namespace

ErrorCode IniFile::parse(std::string_view text, IniFile& out)
{
    out.sections_.clear();
    out.text_.clear();
    if (text.size() > maxFileBytes || text.find('\0') != std::string_view::npos)
        return ErrorCode::ConfigSyntax;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    out.text_ = std::string(text);

    std::map<std::string, std::string>* section = nullptr;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos)
                return ErrorCode::ConfigSyntax;
            const std::string_view name = trim(line.substr(1, close - 1));
            const std::string_view rest = trim(line.substr(close + 1));
            if (name.empty() || (!rest.empty() && rest.front() != ';' && rest.front() != '#'))
                return ErrorCode::ConfigSyntax;
            section = &out.sections_[lowerAscii(name)];
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || section == nullptr)
            return ErrorCode::ConfigSyntax;
        const std::string_view key = trim(line.substr(0, eq));
        if (key.empty())
            return ErrorCode::ConfigSyntax;
        const std::string_view value = trim(stripInlineComment(trim(line.substr(eq + 1))));
        if (!section->emplace(lowerAscii(key), std::string(value)).second)
            return ErrorCode::ConfigSyntax;
    }
    return ErrorCode::None;
}

ErrorCode IniFile::load(const std::string& path, IniFile& out)
{
    if (path.empty())
        return ErrorCode::ConfigFileUnreadable;
    // Opened first and only then looked at, so what is read is what was checked: a FIFO or a
    // device named as the configuration (or swapped in after a check by name) would block the
    // window with no timeout. Opening does not wait for a writer, and anything but a regular
    // file is refused before a byte is read; a regular file never blocks a read.
    const ReadOnlyFile file(path);
    std::uint64_t size = 0;
    if (!file.isRegular(size))
        return ErrorCode::ConfigFileUnreadable;
    if (size > maxFileBytes)
        return ErrorCode::ConfigSyntax;
    // Reads the size found plus one byte, then on while the file still gives more (it may have
    // grown), up to one byte past the limit: memory in step with the file, never the limit.
    std::string text;
    std::size_t want = static_cast<std::size_t>(size) + 1;
    while (true) {
        const std::size_t got = text.size();
        text.resize(got + want);
        const std::ptrdiff_t read = file.read(text.data() + got, want);
        if (read < 0)
            return ErrorCode::ConfigFileUnreadable;
        text.resize(got + static_cast<std::size_t>(read));
        if (read == 0 || text.size() > maxFileBytes)
            break;
        want = std::min<std::size_t>(maxFileBytes + 1 - text.size(), 64 * 1024);
    }
    return parse(text, out);
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    const auto s = sections_.find(lowerAscii(section));
    if (s == sections_.end())
        return std::nullopt;
    const auto k = s->second.find(lowerAscii(key));
    if (k == s->second.end())
        return std::nullopt;
    return k->second;
}

} // namespace qon
