#include "imaging/display/AreaAverage.h"

#include "imaging/display/ViewPixel.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) && !defined(QON_NO_X86_SIMD)
#include <immintrin.h>
// Rows summed in AVX2 registers and drawn sideways together in its lanes, where the processor
// has them.
#define QON_ROWS_TOGETHER 1
#endif

namespace qon {
namespace {

constexpr int finestBits = 12;
// Whole rows summed in 16 bits before they are added to the column totals: 256 * 255 fits.
constexpr int wholeRowsAtOnce = 256;
// View rows drawn sideways together, one to each 32-bit lane of a 128-bit vector.
constexpr int lanes = 4;

// The sum of `count` rows of `values` bytes from `first`, `stride` apart.
void sumRows(std::uint16_t* __restrict sums, const std::uint8_t* first, std::size_t stride, int count, int values)
{
    const std::uint8_t* __restrict row = first;
    for (int x = 0; x < values; ++x)
        sums[x] = row[x];
    for (int r = 1; r < count; ++r) {
        row = first + stride * static_cast<std::size_t>(r);
        for (int x = 0; x < values; ++x)
            sums[x] = static_cast<std::uint16_t>(sums[x] + row[x]);
    }
}

// Down for one view row, row by row, as every processor runs it: the plane rows between its
// ends whole (2^bits each) into `columns`, through 16-bit sums in `whole`, and the two ends by
// their shares; an end without share (high == low) reads the row already read.
void sumDown(const PixelPlane& plane, std::size_t offset, int lowRow, int highRow, std::uint32_t a, std::uint32_t b,
             int bits, int values, std::vector<std::uint16_t>& wholeRows, std::uint32_t* __restrict columns)
{
    wholeRows.resize(static_cast<std::size_t>(values));
    std::uint16_t* __restrict whole = wholeRows.data();
    const std::uint8_t* __restrict low = plane.row(lowRow) + offset;
    const std::uint8_t* __restrict high = plane.row(highRow) + offset;
    bool started = false;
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
    if (!started) {
        for (int x = 0; x < values; ++x)
            columns[x] = a * low[x] + b * high[x];
    }
}

// Sideways: each view pixel's columns by their shares, divided by its area, as RGB32. The
// whole columns between a pixel's ends come from running totals along the row (`sums`: of the
// columns before each), so no pixel loops over its columns: a loop of a varying length per
// pixel costs more in mispredicted branches than the sums themselves.
template <int Channels>
void averageColumns(const std::uint32_t* __restrict columns, std::int64_t* __restrict sums, int values,
                    const Footprints& xs, double rowScale, std::uint32_t* __restrict out)
{
    std::int64_t running[Channels] = {};
    for (int v = 0; v < values; v += Channels)
        for (int c = 0; c < Channels; ++c) {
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
            const std::int64_t whole = sums[wholeTo + c] - sums[low + Channels + c];
            const std::int64_t total = (whole << xs.bits) + a * columns[low + c] + b * columns[high + c];
            value[c] = static_cast<std::uint32_t>(std::min(static_cast<double>(total) * scale + 0.5, 255.0));
        }
        if constexpr (Channels == 3)
            out[i] = rgbPixel(value[0], value[1], value[2]);
        else
            out[i] = greyPixel(value[0]);
    }
}

// Whether rows may go sideways together: their running totals are kept in 32 bits, so every
// column total and every sum of a footprint's whole columns must fit a signed 32-bit lane
// (the differences then come out exact, modulo 2^32), and the processor must have AVX2.
#ifdef QON_ROWS_TOGETHER
bool hasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

bool togetherFits(const Footprints& xs, const Footprints& ys)
{
    if (!hasAvx2())
        return false;
    const auto lengthOf = [](const Footprints& f, std::size_t i) {
        const long long between = std::max(f.high[i] - f.low[i] - 1, 0);
        return f.lowWeight[i] + f.highWeight[i] + (between << f.bits);
    };
    long long tallest = 0;
    for (std::size_t y = 0; y < ys.low.size(); ++y)
        tallest = std::max(tallest, lengthOf(ys, y));
    long long widest = 1;
    for (std::size_t i = 0; i < xs.low.size(); ++i)
        widest = std::max(widest, static_cast<long long>(xs.high[i] - xs.low[i] - 1));
    return 255.0 * static_cast<double>(tallest) * static_cast<double>(widest) < 2147483648.0;
}

// averageColumns for `lanes` rows at once, their column totals `values` apart in `columns`:
// the running totals are transposed so each vector holds one value index of every row, and
// each view pixel then takes its sums for all rows in a few vector operations. The total goes
// through doubles exactly (below 2^53), so the result is averageColumns' to the bit.
template <int Channels>
__attribute__((target("avx2"))) void averageTogether(const std::uint32_t* __restrict columns, std::uint32_t* __restrict sums,
                                                     int values, const std::vector<AreaAverage::Span>& spans,
                                                     const double* rowScale, int bits, std::uint32_t* const* out)
{
    const std::uint32_t* const row[lanes] = {columns, columns + values, columns + 2 * values, columns + 3 * values};
    __m128i running[Channels];
    for (int c = 0; c < Channels; ++c)
        running[c] = _mm_setzero_si128();
    // Channels blocks of four values keep each value's channel at a fixed place in the step.
    int v = 0;
    for (; v + 4 * Channels <= values; v += 4 * Channels)
        for (int q = 0; q < Channels; ++q) {
            const int at = v + 4 * q;
            const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row[0] + at));
            const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row[1] + at));
            const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row[2] + at));
            const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row[3] + at));
            const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
            const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
            const __m128i across[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1),
                                       _mm_unpacklo_epi64(t2, t3), _mm_unpackhi_epi64(t2, t3)};
            for (int j = 0; j < 4; ++j) {
                __m128i& sum = running[(4 * q + j) % Channels];
                _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + lanes * (at + j)), sum);
                sum = _mm_add_epi32(sum, across[j]);
            }
        }
    for (; v < values; ++v) {
        __m128i& sum = running[v % Channels];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + lanes * v), sum);
        sum = _mm_add_epi32(sum, _mm_setr_epi32(static_cast<int>(row[0][v]), static_cast<int>(row[1][v]),
                                                static_cast<int>(row[2][v]), static_cast<int>(row[3][v])));
    }
    for (int c = 0; c < Channels; ++c)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + lanes * (values + c)), running[c]);

    const __m256d rows = _mm256_loadu_pd(rowScale);
    const __m256d unit = _mm256_set1_pd(std::ldexp(1.0, bits));
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d top = _mm256_set1_pd(255.0);
    const auto* lanesAt = reinterpret_cast<const __m128i*>(sums); // lanesAt[v]: value index v of every row
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const AreaAverage::Span& s = spans[i];
        const __m256d scale = _mm256_mul_pd(_mm256_set1_pd(s.scale), rows);
        __m128i value[Channels];
        for (int c = 0; c < Channels; ++c) {
            const __m128i low = _mm_loadu_si128(lanesAt + s.low + c);
            const __m128i lowNext = _mm_loadu_si128(lanesAt + s.low + Channels + c);
            const __m128i high = _mm_loadu_si128(lanesAt + s.high + c);
            const __m128i highNext = _mm_loadu_si128(lanesAt + s.high + Channels + c);
            const __m128i wholeEnd = _mm_loadu_si128(lanesAt + s.wholeTo + c);
            const __m256d whole = _mm256_cvtepi32_pd(_mm_sub_epi32(wholeEnd, lowNext));
            const __m256d lowColumn = _mm256_cvtepi32_pd(_mm_sub_epi32(lowNext, low));
            const __m256d highColumn = _mm256_cvtepi32_pd(_mm_sub_epi32(highNext, high));
            const __m256d total =
                _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(whole, unit), _mm256_mul_pd(_mm256_set1_pd(s.lowWeight), lowColumn)),
                              _mm256_mul_pd(_mm256_set1_pd(s.highWeight), highColumn));
            value[c] = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_add_pd(_mm256_mul_pd(total, scale), half), top));
        }
        __m128i pixel = _mm_set1_epi32(static_cast<int>(opaque));
        if constexpr (Channels == 3)
            pixel = _mm_or_si128(pixel, _mm_or_si128(_mm_or_si128(_mm_slli_epi32(value[0], 16), _mm_slli_epi32(value[1], 8)), value[2]));
        else
            pixel = _mm_or_si128(pixel, _mm_mullo_epi32(value[0], _mm_set1_epi32(0x010101)));
        out[0][i] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(pixel));
        out[1][i] = static_cast<std::uint32_t>(_mm_extract_epi32(pixel, 1));
        out[2][i] = static_cast<std::uint32_t>(_mm_extract_epi32(pixel, 2));
        out[3][i] = static_cast<std::uint32_t>(_mm_extract_epi32(pixel, 3));
    }
}

// Sixteen bytes widened to 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i load16(const std::uint8_t* at)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

// Sixteen 16-bit sums of whole rows in value order as 32-bit totals of 2^shift each: the first
// eight, then the next eight.
__attribute__((target("avx2"))) inline void wholeTotals(__m256i whole, __m128i shift, __m256i& first, __m256i& second)
{
    const __m256i zero = _mm256_setzero_si256();
    // Within each 128-bit half the low words unpack to values 0-3 (8-11), the high ones to 4-7 (12-15).
    const __m256i low = _mm256_sll_epi32(_mm256_unpacklo_epi16(whole, zero), shift);
    const __m256i high = _mm256_sll_epi32(_mm256_unpackhi_epi16(whole, zero), shift);
    first = _mm256_permute2x128_si256(low, high, 0x20);
    second = _mm256_permute2x128_si256(low, high, 0x31);
}

// Sixteen column totals: the whole rows' sums plus the end rows' values by their two 16-bit
// weights (a multiply-add of each pair).
__attribute__((target("avx2"))) inline void storeTotals(__m256i whole, const std::uint8_t* low, const std::uint8_t* high,
                                                        __m256i weights, __m128i shift, std::uint32_t* out)
{
    const __m256i l = load16(low), h = load16(high);
    const __m256i lowEnds = _mm256_madd_epi16(_mm256_unpacklo_epi16(l, h), weights);
    const __m256i highEnds = _mm256_madd_epi16(_mm256_unpackhi_epi16(l, h), weights);
    __m256i first, second;
    wholeTotals(whole, shift, first, second);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_add_epi32(first, _mm256_permute2x128_si256(lowEnds, highEnds, 0x20)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), _mm256_add_epi32(second, _mm256_permute2x128_si256(lowEnds, highEnds, 0x31)));
}

// Sixteen more whole rows' sums added to the column totals at `out`.
__attribute__((target("avx2"))) inline void addTotals(__m256i whole, __m128i shift, std::uint32_t* out)
{
    __m256i first, second;
    wholeTotals(whole, shift, first, second);
    auto* at = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(at, _mm256_add_epi32(_mm256_loadu_si256(at), first));
    _mm256_storeu_si256(at + 1, _mm256_add_epi32(_mm256_loadu_si256(at + 1), second));
}

// Down for one view row: blocks of 32 values (then 16) sum up to `rowsAtOnce` of its whole rows
// in registers, the first group with the two end rows by their shares, the others added to the
// totals. Few rows read at once keep the memory streams few, and their 16-bit sums cannot
// overflow; most footprints are one group. The same totals as the row-by-row sums, to the bit.
__attribute__((target("avx2"))) void sumDownTogether(const PixelPlane& plane, std::size_t offset, int lowRow, int highRow,
                                                     std::uint32_t a, std::uint32_t b, int bits, int values,
                                                     std::uint32_t* __restrict columns)
{
    constexpr int rowsAtOnce = 8;
    const std::uint8_t* low = plane.row(lowRow) + offset;
    const std::uint8_t* high = plane.row(highRow) + offset;
    const int wholeRows = std::max(highRow - lowRow - 1, 0);
    // a and b are at most 2^12, so each fits a signed 16-bit weight.
    const __m256i weights = _mm256_set1_epi32(static_cast<int>(b << 16 | a));
    const __m128i shift = _mm_cvtsi32_si128(bits);
    for (int group = 0; group == 0 || group < wholeRows; group += rowsAtOnce) {
        const int rows = std::min(rowsAtOnce, wholeRows - group);
        const std::uint8_t* first = rows > 0 ? plane.row(lowRow + 1 + group) + offset : low;
        const bool ends = group == 0;
        int x = 0;
        for (; x + 32 <= values; x += 32) {
            __m256i left = _mm256_setzero_si256(), right = _mm256_setzero_si256();
            const std::uint8_t* row = first + x;
            for (int r = 0; r < rows; ++r, row += plane.stride) {
                left = _mm256_add_epi16(left, load16(row));
                right = _mm256_add_epi16(right, load16(row + 16));
            }
            if (ends) {
                storeTotals(left, low + x, high + x, weights, shift, columns + x);
                storeTotals(right, low + x + 16, high + x + 16, weights, shift, columns + x + 16);
            } else {
                addTotals(left, shift, columns + x);
                addTotals(right, shift, columns + x + 16);
            }
        }
        for (; x + 16 <= values; x += 16) {
            __m256i whole = _mm256_setzero_si256();
            const std::uint8_t* row = first + x;
            for (int r = 0; r < rows; ++r, row += plane.stride)
                whole = _mm256_add_epi16(whole, load16(row));
            if (ends)
                storeTotals(whole, low + x, high + x, weights, shift, columns + x);
            else
                addTotals(whole, shift, columns + x);
        }
        for (; x < values; ++x) {
            std::uint32_t whole = 0;
            for (int r = 0; r < rows; ++r)
                whole += first[static_cast<std::size_t>(r) * plane.stride + static_cast<std::size_t>(x)];
            columns[x] = (whole << bits) + (ends ? a * low[x] + b * high[x] : columns[x]);
        }
    }
}

#endif

} // namespace

Footprints footprintsAlong(int first, int count, double zoom, int planeLength, double largest)
{
    Footprints f;
    // The longest footprint is 1 / zoom, and a pixel more where rounding cuts it twice.
    f.bits = finestBits;
    while (f.bits > 0 && (1 / zoom + 2) * std::ldexp(1.0, f.bits) >= largest)
        --f.bits;
    const double unit = std::ldexp(1.0, f.bits);
    const auto end = static_cast<long long>(planeLength) << f.bits;
    std::vector<long long> edges(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i <= count; ++i)
        edges[static_cast<std::size_t>(i)] = std::min(std::llround((first + i) / zoom * unit), end);
    // The last view pixel may lie all but nothing inside the plane: give it what is left.
    for (int i = count - 1; i >= 0; --i)
        edges[static_cast<std::size_t>(i)] = std::min(edges[static_cast<std::size_t>(i)], edges[static_cast<std::size_t>(i) + 1] - 1);
    for (int i = 0; i < count; ++i) {
        const long long from = edges[static_cast<std::size_t>(i)];
        const long long to = edges[static_cast<std::size_t>(i) + 1];
        const auto low = static_cast<int>(from >> f.bits);
        const auto high = static_cast<int>((to - 1) >> f.bits);
        const long long lowEnd = std::min(to, static_cast<long long>(low + 1) << f.bits);
        f.low.push_back(low);
        f.high.push_back(high);
        f.lowWeight.push_back(static_cast<std::uint32_t>(lowEnd - from));
        f.highWeight.push_back(high > low ? static_cast<std::uint32_t>(to - (static_cast<long long>(high) << f.bits)) : 0);
        f.scale.push_back(1.0 / static_cast<double>(to - from));
    }
    f.lowest = count > 0 ? f.low.front() : 0;
    f.highest = count > 0 ? f.high.back() : 0;
    return f;
}

void AreaAverage::clear()
{
    wholeRows_ = {};
    columns_ = {};
    sums_ = {};
    runningSums_ = {};
    spans_ = {};
}

void AreaAverage::draw(const PixelPlane& plane, const Footprints& xs, const Footprints& ys, QImage& view)
{
    const int channels = plane.channels;
    const int values = (xs.highest - xs.lowest + 1) * channels;
    const int rows = static_cast<int>(ys.low.size());
#ifdef QON_ROWS_TOGETHER
    const bool avx2 = hasAvx2();
    const bool together = rows >= lanes && togetherFits(xs, ys);
#else
    const bool together = false;
#endif
    const int rowsAtOnce = together ? lanes : 1;
    columns_.resize(static_cast<std::size_t>(values) * static_cast<std::size_t>(rowsAtOnce));
    sums_.resize(static_cast<std::size_t>(values + channels));
    if (together) {
        runningSums_.resize(static_cast<std::size_t>(values + channels) * lanes);
        spans_.clear();
        for (std::size_t i = 0; i < xs.low.size(); ++i) {
            const int low = (xs.low[i] - xs.lowest) * channels;
            const int high = (xs.high[i] - xs.lowest) * channels;
            spans_.push_back({low, std::max(high, low + channels), high, static_cast<double>(xs.lowWeight[i]),
                              static_cast<double>(xs.highWeight[i]), xs.scale[i]});
        }
    }
    std::int64_t* __restrict sums = sums_.data();
    const std::size_t offset = static_cast<std::size_t>(xs.lowest - plane.x0) * static_cast<std::size_t>(channels);
    for (int first = 0; first < rows;) {
        // The last rows, fewer than the lanes, go one at a time.
        const int count = together && rows - first >= lanes ? lanes : 1;
        for (int k = 0; k < count; ++k) {
            const auto y = static_cast<std::size_t>(first + k);
            std::uint32_t* __restrict columns = columns_.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(values);
#ifdef QON_ROWS_TOGETHER
            if (avx2)
                sumDownTogether(plane, offset, ys.low[y], ys.high[y], ys.lowWeight[y], ys.highWeight[y], ys.bits, values, columns);
            else
#endif
                sumDown(plane, offset, ys.low[y], ys.high[y], ys.lowWeight[y], ys.highWeight[y], ys.bits, values, wholeRows_,
                        columns);
        }
        std::uint32_t* out[lanes];
        for (int k = 0; k < count; ++k)
            out[k] = reinterpret_cast<std::uint32_t*>(view.scanLine(first + k));
        const double* rowScale = ys.scale.data() + first;
#ifdef QON_ROWS_TOGETHER
        if (count == lanes && channels == 3)
            averageTogether<3>(columns_.data(), runningSums_.data(), values, spans_, rowScale, xs.bits, out);
        else if (count == lanes)
            averageTogether<1>(columns_.data(), runningSums_.data(), values, spans_, rowScale, xs.bits, out);
        else
#endif
        if (channels == 3)
            averageColumns<3>(columns_.data(), sums, values, xs, *rowScale, out[0]);
        else
            averageColumns<1>(columns_.data(), sums, values, xs, *rowScale, out[0]);
        first += count;
    }
}

} // namespace qon
