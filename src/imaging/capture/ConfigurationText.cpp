#include "imaging/capture/ConfigurationText.h"

#include "imaging/capture/IniFile.h"

#include <algorithm>
#include <stdexcept>

namespace qon {
namespace {

bool isControl(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

std::string printable(std::string_view text)
{
    std::string out(text);
    std::replace_if(out.begin(), out.end(), isControl, ' ');
    return out;
}

// Whether the reader gives `value` back as written: the same reader the program opens the file
// with decides, so no rule of it is copied here. Control characters, which it would keep, are
// refused too: a person's editor may not.
bool readsBack(std::string_view name, std::string_view value)
{
    if (std::any_of(value.begin(), value.end(), isControl))
        return false;
    IniFile ini;
    const std::string line = std::string(name) + '=' + std::string(value);
    return IniFile::parse("[S]\n" + line + '\n', ini) == ErrorCode::None && ini.value("S", name) == value;
}

} // namespace

ConfigurationText& ConfigurationText::comment(std::string_view text)
{
    lines_.push_back({"; " + printable(text), {}, false});
    return *this;
}

ConfigurationText& ConfigurationText::section(std::string_view name)
{
    lines_.push_back({'[' + std::string(name) + ']', {}, false});
    return *this;
}

ConfigurationText& ConfigurationText::key(std::string_view name, std::string_view value, std::string_view comment)
{
    if (!readsBack(name, value))
        throw std::runtime_error("the value of " + std::string(name) + " (\"" + printable(value)
                                 + "\") cannot be written in a configuration file");
    lines_.push_back({std::string(name) + '=' + std::string(value), printable(comment), true});
    return *this;
}

std::string ConfigurationText::text() const
{
    std::string out;
    for (auto line = lines_.begin(); line != lines_.end(); ++line) {
        if (line->isKey) {
            // The comments of a section's keys start in one column.
            const auto sectionEnd = std::find_if(line, lines_.end(), [](const Line& l) { return !l.isKey; });
            std::size_t column = 0;
            for (auto key = line; key != sectionEnd; ++key)
                column = std::max(column, key->text.size() + 1);
            for (; line != sectionEnd; ++line)
                out += line->text + std::string(column - line->text.size(), ' ') + "; " + line->comment + '\n';
            if (line == lines_.end())
                break;
            out += '\n';
        }
        out += line->text + '\n';
    }
    return out;
}

} // namespace qon
