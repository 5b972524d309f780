#pragma once

#include <cstddef>
#include <cstdint>

namespace qon {

// Rows of B, G, R, x pixels, `inStride` bytes apart, into tightly packed rows of R, G, B at `out`:
// the last step of a conversion that GStreamer makes fastest into B, G, R, x. Each output row is
// written once.
void bgrxIntoRgb(const std::uint8_t* in, std::size_t inStride, std::uint8_t* out, int width, int height);

} // namespace qon
