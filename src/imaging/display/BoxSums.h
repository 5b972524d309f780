#pragma once

#include "imaging/core/PixelPlane.h"
#include "imaging/display/Footprints.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The box filter's sums as every processor runs them (AreaAverage.h): a view row's plane rows
// down into column totals, then its pixels sideways from them. The vector paths must give
// these to the bit.
namespace qon::box {

// Down for one view row, row by row, as every processor runs it: the plane rows between its
// ends whole (2^bits each) into `columns`, through 16-bit sums in `whole`, and the two ends by
// their shares; an end without share (high == low) reads the row already read.
void sumDown(const PixelPlane& plane, std::size_t offset, int lowRow, int highRow, std::uint32_t a, std::uint32_t b,
             int bits, int values, std::vector<std::uint16_t>& wholeRows, std::uint32_t* __restrict columns);

// Sideways: each view pixel's columns by their shares, divided by its area, as RGB32. The
// whole columns between a pixel's ends come from running totals along the row (`sums`: of the
// columns before each), so no pixel loops over its columns: a loop of a varying length per
// pixel costs more in mispredicted branches than the sums themselves.
template <int Channels>
void averageColumns(const std::uint32_t* __restrict columns, std::int64_t* __restrict sums, int values,
                    const Footprints& xs, double rowScale, std::uint32_t* __restrict out);

} // namespace qon::box
