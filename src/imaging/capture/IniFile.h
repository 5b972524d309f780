#pragma once

#include "imaging/controls/ErrorCodes.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qon {

// A parsed INI file: [Section] headers and Key=Value lines. Section and key names are
// compared without regard to ASCII case, as INI files on Windows are. Lines starting with
// ';' or '#' are comments, and so is anything after a ';' or '#' that follows white space
// in a value. A key outside any section, a repeated key, a line that is neither, or a NUL
// byte makes the file invalid.
class IniFile {
public:
    static constexpr std::size_t maxFileBytes = 1 << 20;

    // ErrorCode::None on success, else ConfigSyntax.
    static ErrorCode parse(std::string_view text, IniFile& out);
    // ConfigFileUnreadable (also for anything but a regular file) or ConfigSyntax on failure.
    static ErrorCode load(const std::string& path, IniFile& out);

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // The text the file was parsed from (without a byte-order mark).
    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::map<std::string, std::map<std::string, std::string>> sections_;
};

} // namespace qon
