#include "imaging/capture/IniFile.h"

#include "imaging/Utf8Path.h"
#include "imaging/capture/AsciiCase.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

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

} // namespace

ErrorCode IniFile::parse(std::string_view text, IniFile& out)
{
    out.sections_.clear();
    if (text.size() > maxFileBytes || text.find('\0') != std::string_view::npos)
        return ErrorCode::ConfigSyntax;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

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
    std::error_code ec;
    const std::filesystem::path file = utf8Path(path);
    if (path.empty() || !std::filesystem::is_regular_file(file, ec))
        return ErrorCode::ConfigFileUnreadable;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec)
        return ErrorCode::ConfigFileUnreadable;
    if (size > maxFileBytes)
        return ErrorCode::ConfigSyntax;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return ErrorCode::ConfigFileUnreadable;
    // Reads the size found plus one byte, then on while the file still gives more (it may have
    // grown), up to one byte past the limit: memory in step with the file, never the limit.
    std::string text;
    std::size_t want = static_cast<std::size_t>(size) + 1;
    while (true) {
        const std::size_t got = text.size();
        text.resize(got + want);
        in.read(text.data() + got, static_cast<std::streamsize>(want));
        text.resize(got + static_cast<std::size_t>(in.gcount()));
        if (!in || text.size() > maxFileBytes)
            break;
        want = std::min<std::size_t>(maxFileBytes + 1 - text.size(), 64 * 1024);
    }
    if (in.bad())
        return ErrorCode::ConfigFileUnreadable;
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
