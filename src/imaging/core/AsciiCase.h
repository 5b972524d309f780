/*
 * Folds only A to Z, one char at a time and without the locale; other bytes pass unchanged.
 */
#pragma once

#include <string>
#include <string_view>

namespace qon {

// Configuration names are ASCII and compared without regard to case.
inline char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    // Equal lengths are settled first, since the loop bounds only a's index and reads b with it.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

} // namespace qon
