#pragma once

#include "imaging/core/PixelPlane.h"
#include "imaging/display/AreaAverage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__x86_64__) && !defined(QON_NO_X86_SIMD)
// Rows summed in AVX2 registers and drawn sideways together in its lanes, where the processor
// has them.
#define QON_ROWS_TOGETHER 1
#endif

// The box filter's sums in AVX2 registers, where the processor has them (chosen at run time):
// the portable sums' totals and pixels (BoxSums.h) to the bit, in fewer instructions.
namespace qon::box {

// View rows drawn sideways together, one to each 32-bit lane of a 128-bit vector.
inline constexpr int lanes = 4;

#ifdef QON_ROWS_TOGETHER
// Whether the processor has AVX2, asked once.
bool hasAvx2();

// Whether rows may go sideways together: their running totals are kept in 32 bits, so every
// column total and every sum of a footprint's whole columns must fit a signed 32-bit lane
// (the differences then come out exact, modulo 2^32), and the processor must have AVX2.
bool togetherFits(const Footprints& xs, const Footprints& ys);

// averageColumns for `lanes` rows at once, their column totals `values` apart in `columns`:
// the running totals are transposed so each vector holds one value index of every row, and
// each view pixel then takes its sums for all rows in a few vector operations. Where no
// footprint is more than three columns wide (`Narrow`, every zoom above 1/2), the totals
// themselves are transposed and each pixel takes its two or three columns directly, in fewer
// loads and no differences. The total goes through doubles exactly (below 2^53), so the
// result is averageColumns' to the bit.
template <int Channels, bool Narrow>
__attribute__((target("avx2"))) void averageTogether(const std::uint32_t* __restrict columns, std::uint32_t* __restrict sums,
                                                     int values, const std::vector<AreaAverage::Span>& spans,
                                                     const double* rowScale, int bits, std::uint32_t* const* out);

// Down for one view row: blocks of 32 values (then 16) sum up to `rowsAtOnce` of its whole rows
// in registers, the first group with the two end rows by their shares, the others added to the
// totals. Few rows read at once keep the memory streams few, and their 16-bit sums cannot
// overflow; most footprints are one group. The same totals as the row-by-row sums, to the bit.
__attribute__((target("avx2"))) void sumDownTogether(const PixelPlane& plane, std::size_t offset, int lowRow, int highRow,
                                                     std::uint32_t a, std::uint32_t b, int bits, int values,
                                                     std::uint32_t* __restrict columns);
#endif

} // namespace qon::box
