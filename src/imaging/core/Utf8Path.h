#pragma once

#include <filesystem>
#include <string>

namespace qon {

// Paths cross the control interfaces as UTF-8 text.
inline std::filesystem::path utf8Path(const std::string& path)
{
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

} // namespace qon
