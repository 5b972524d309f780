#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qon {

// A configuration file as a person reads and edits it: comment lines at the top, then sections
// whose keys each carry a one-line comment, lined up within the section as the samples are.
class ConfigurationText {
public:
    // A comment line. Its text may come from a device: control characters become spaces, so
    // that nothing in it can start a line of its own.
    ConfigurationText& comment(std::string_view text);
    ConfigurationText& section(std::string_view name);
    // A key of the last section. Throws std::runtime_error when `value` would not read back
    // as written (a line break in it, a ';' after a space, white space at an end), since the
    // file would then open something else.
    ConfigurationText& key(std::string_view name, std::string_view value, std::string_view comment);

    std::string text() const;

private:
    struct Line {
        std::string text;    // "[Section]", "Key=Value" or "; comment"
        std::string comment; // a key's
        bool isKey = false;
    };
    std::vector<Line> lines_;
};

} // namespace qon
