#pragma once

#include <cstdlib>

namespace qon {

// After a switch that names every kind of an enumeration, where a value outside it would be a
// fault: the build stops at a switch that misses a kind (-Werror=switch), so none of them needs
// a fallback.
[[noreturn]] inline void outsideEnumeration()
{
    std::abort();
}

} // namespace qon
