#pragma once

#include "imaging/display/Footprints.h"

#include <cstddef>
#include <cstdint>

// Where every view pixel covers the same square of whole plane pixels, the box filter sums
// integers instead of shares in doubles, which costs less per value, and draws the general
// path's pixels to the bit.
namespace qon::box {

// How many view pixels of an axis from the first cover a run of n whole plane pixels each, one
// after the other, n a power of two up to 64 (what the 16-bit sums down hold); 0 if the first
// does not. Only a last pixel cut by the plane's end differs.
struct WholeRun {
    int n = 0, count = 0;
};

WholeRun wholeRun(const Footprints& f);

// One view row of `count` squares of n x n plane pixels, the first at `first`, its rows `stride`
// apart, as RGB32 at `out`; `down` and `sideways` hold count * n * channels values each.
void squaresRow(const std::uint8_t* first, std::size_t stride, int channels, int n, int count, std::uint16_t* down,
                std::uint32_t* sideways, std::uint32_t* out);

} // namespace qon::box
