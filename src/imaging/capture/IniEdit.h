#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qon {

// One key to give a new value, or to take out (no value).
struct IniChange {
    std::string section;
    std::string key;
    std::optional<std::string> value;
};

// `text`, an INI file as IniFile reads it, with the changes made where a person would make them:
// a key's value replaced on its own line (its comment kept), a key taken out with its line, a
// new key after the last line of its section, a new section at the end. Everything else (order,
// comments, blank lines, line ends) stays as it was. Names compare without ASCII case.
std::string withChanges(std::string_view text, const std::vector<IniChange>& changes);

} // namespace qon
