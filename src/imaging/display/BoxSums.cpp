/*
 * Computes the box filter's sums in plain loops, with no processor-specific code. sumDown() turns
 * the plane rows under one view row into weighted column totals, and averageColumns() turns those
 * totals into that row's pixels. Both weigh a whole row or column as 2^bits and an end by its
 * share, and the scales passed to the second step divide the weights out again.
 */
#include "imaging/display/BoxSums.h"

#include "imaging/display/ViewPixel.h"

#include <algorithm>

namespace qon::box {
namespace {

// Whole rows summed in 16 bits before they are added to the column totals: 256 * 255 fits.
constexpr int wholeRowsAtOnce = 256;

// The sum of `count` rows of `values` bytes from `first`, `stride` apart.
void sumRows(std::uint16_t* __restrict sums, const std::uint8_t* first, std::size_t stride, int count, int values)
{
    // The first row is assigned, not added, so `sums` needs no clearing; `count` must be at least
    // 1.
    const std::uint8_t* __restrict row = first;
    for (int x = 0; x < values; ++x)
        sums[x] = row[x];
    for (int r = 1; r < count; ++r) {
        row = first + stride * static_cast<std::size_t>(r);
        for (int x = 0; x < values; ++x)
            sums[x] = static_cast<std::uint16_t>(sums[x] + row[x]);
    }
}

} // namespace

void sumDown(const PixelPlane& plane, std::size_t offset, int lowRow, int highRow, std::uint32_t a, std::uint32_t b,
             int bits, int values, std::vector<std::uint16_t>& wholeRows, std::uint32_t* __restrict columns)
{
    wholeRows.resize(static_cast<std::size_t>(values));
    std::uint16_t* __restrict whole = wholeRows.data();
    const std::uint8_t* __restrict low = plane.row(lowRow) + offset;
    const std::uint8_t* __restrict high = plane.row(highRow) + offset;
    bool started = false;
    // The ends go in with the first batch only, so they count once. Rows 0 to 600 take whole rows
    // 1 to 256, 257 to 512 and 513 to 599. With bits 8, a 128, b 64 and values 100, 200, 40 down
    // three rows, the total is 51200 + 12800 + 2560 = 66560.
    for (int r = lowRow + 1; r < highRow; r += wholeRowsAtOnce) {
        sumRows(whole, plane.row(r) + offset, plane.stride, std::min(wholeRowsAtOnce, highRow - r), values);
        if (started) {
            for (int x = 0; x < values; ++x)
                columns[x] += std::uint32_t{whole[x]} << bits;
        } else {
            for (int x = 0; x < values; ++x)
                columns[x] = (std::uint32_t{whole[x]} << bits) + a * low[x] + b * high[x];
            started = true;
        }
    }
    // No whole row lies between the ends when highRow is lowRow or the row after it, so the totals
    // are still unwritten here.
    if (!started) {
        for (int x = 0; x < values; ++x)
            columns[x] = a * low[x] + b * high[x];
    }
}

template <int Channels>
void averageColumns(const std::uint32_t* __restrict columns, std::int64_t* __restrict sums, int values,
                    const Footprints& xs, double rowScale, std::uint32_t* __restrict out)
{
    std::int64_t running[Channels] = {};
    for (int v = 0; v < values; v += Channels)
        for (int c = 0; c < Channels; ++c) {
            // Stored before the column is added, so an entry leaves out its own column.
            sums[v + c] = running[c];
            running[c] += columns[v + c];
        }
    for (int c = 0; c < Channels; ++c)
        sums[values + c] = running[c];

    const int count = static_cast<int>(xs.low.size());
    for (int i = 0; i < count; ++i) {
        const int low = (xs.low[static_cast<std::size_t>(i)] - xs.lowest) * Channels;
        const int high = (xs.high[static_cast<std::size_t>(i)] - xs.lowest) * Channels;
        const int wholeTo = std::max(high, low + Channels); // none when high == low
        const std::int64_t a = xs.lowWeight[static_cast<std::size_t>(i)];
        const std::int64_t b = xs.highWeight[static_cast<std::size_t>(i)];
        const double scale = xs.scale[static_cast<std::size_t>(i)] * rowScale;
        std::uint32_t value[Channels];
        for (int c = 0; c < Channels; ++c) {
            // With one channel, low 2 and high 5, sums[5] - sums[3] gives columns 3 and 4. The
            // 64-bit weights keep the products below from wrapping at 32 bits.
            const std::int64_t whole = sums[wholeTo + c] - sums[low + Channels + c];
            const std::int64_t total = (whole << xs.bits) + a * columns[low + c] + b * columns[high + c];
            // Totals are not negative, so adding 0.5 and truncating rounds to nearest; the cap
            // comes before the conversion.
            value[c] = static_cast<std::uint32_t>(std::min(static_cast<double>(total) * scale + 0.5, 255.0));
        }
        if constexpr (Channels == 3)
            out[i] = rgbPixel(value[0], value[1], value[2]);
        else
            out[i] = greyPixel(value[0]);
    }
}

// The template's body is visible only here, so another channel count needs its own line.
template void averageColumns<1>(const std::uint32_t*, std::int64_t*, int, const Footprints&, double, std::uint32_t*);
template void averageColumns<3>(const std::uint32_t*, std::int64_t*, int, const Footprints&, double, std::uint32_t*);

} // namespace qon::box
