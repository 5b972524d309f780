#pragma once

#include <cstddef>
#include <cstdint>

namespace qon {

// A view of 8-bit pixels, 1 (grey) or 3 (R, G, B) channels per pixel. `x0`/`y0` is where the
// first stored pixel lies in the full plane, which may be larger than what is stored.
struct PixelPlane {
    const std::uint8_t* data = nullptr;
    std::size_t stride = 0;
    int channels = 1;
    int x0 = 0, y0 = 0;        // first stored pixel
    int width = 0, height = 0; // stored pixels
    int fullWidth = 0, fullHeight = 0;

    const std::uint8_t* row(int y) const { return data + stride * static_cast<std::size_t>(y - y0); }
};

} // namespace qon
