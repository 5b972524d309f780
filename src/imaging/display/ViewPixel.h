#pragma once

#include <cstdint>

namespace qon {

// Pixels of the view's RGB32 image.
inline constexpr std::uint32_t opaque = 0xFF000000u;

constexpr std::uint32_t greyPixel(std::uint32_t level)
{
    return opaque | level * 0x010101u;
}

constexpr std::uint32_t rgbPixel(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    return opaque | red << 16 | green << 8 | blue;
}

} // namespace qon
