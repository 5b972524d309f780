/*
 * Shrinks 8-bit pixel rows by area averaging in two passes of vector arithmetic. The downward pass
 * adds up, for one view row, the plane rows it covers, the two end rows by their weights, and
 * leaves one 32-bit total per value. The sideways pass takes four such rows of totals, regroups
 * them so that one vector holds the same value index of every row, and weighs, scales and rounds
 * them into RGB32 pixels. Both passes execute AVX2 code, so the processor check has to come first,
 * and the sideways pass also relies on the range check that keeps its 32-bit sums exact.
 */
#include "imaging/display/BoxSumsAvx2.h"

#ifdef QON_ROWS_TOGETHER
#include "imaging/display/ViewPixel.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace qon::box {

// The functions marked with the avx2 target would stop the program with an illegal instruction on
// a processor without it, so this check itself is compiled without that target and must be
// answered before they are entered.
bool hasAvx2()
{
    // A function-local static is initialised once even when several threads arrive together, so
    // later calls only read the flag.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

// Multiplies the worst cases of both axes: a column total is at most 255 times the tallest
// footprint, and a run of whole columns at most that times the widest run. With bits 12, a
// footprint 2.5 rows tall has length 10240, so a column total reaches 2,611,200 and up to 822
// whole columns stay below 2^31.
bool togetherFits(const Footprints& xs, const Footprints& ys)
{
    if (!hasAvx2())
        return false;
    // A footprint's length in 1/2^bits of a pixel. With high == low the difference is -1, which
    // the clamp turns into no whole pixels, leaving the low weight alone.
    const auto lengthOf = [](const Footprints& f, std::size_t i) {
        const long long between = std::max(f.high[i] - f.low[i] - 1, 0);
        return f.lowWeight[i] + f.highWeight[i] + (between << f.bits);
    };
    long long tallest = 0;
    for (std::size_t y = 0; y < ys.low.size(); ++y)
        tallest = std::max(tallest, lengthOf(ys, y));
    // Starts at 1, not 0: even without whole columns, a single column total is converted as a
    // signed 32-bit number and must fit.
    long long widest = 1;
    for (std::size_t i = 0; i < xs.low.size(); ++i)
        widest = std::max(widest, static_cast<long long>(xs.high[i] - xs.low[i] - 1));
    // The product is formed in doubles, so it cannot wrap before it is compared with 2^31.
    return 255.0 * static_cast<double>(tallest) * static_cast<double>(widest) < 2147483648.0;
}

// `sums` needs room for lanes * (values + Channels) entries, since one extra pixel is written past
// the last value and read by footprints that end there. `rowScale` and `out` must each hold four
// entries, one per row.
template <int Channels, bool Narrow>
__attribute__((target("avx2"))) void averageTogether(const std::uint32_t* __restrict columns, std::uint32_t* __restrict sums,
                                                     int values, const std::vector<AreaAverage::Span>& spans,
                                                     const double* rowScale, int bits, std::uint32_t* const* out)
{
    const std::uint32_t* const row[lanes] = {columns, columns + values, columns + 2 * values, columns + 3 * values};
    // One running total per channel, with a lane for each row, so channels and rows never mix.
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
            // A 4 x 4 transpose: r0 to r3 each hold four values of one row, and across[j] ends up
            // holding value at + j of rows 0 to 3.
            const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
            const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
            const __m128i across[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1),
                                       _mm_unpacklo_epi64(t2, t3), _mm_unpackhi_epi64(t2, t3)};
            for (int j = 0; j < 4; ++j) {
                if constexpr (Narrow) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + lanes * (at + j)), across[j]);
                } else {
                    // v is a multiple of Channels here, so it drops out of the channel number.
                    // With three channels, q = 1 and j = 0 is value 4 of the step, channel 1.
                    __m128i& sum = running[(4 * q + j) % Channels];
                    // Stored before the addition, so entry v is the sum of the columns before it,
                    // without its own. Grey columns 5, 7, 9, 11 give 0, 5, 12, 21, and the closing
                    // 32 is written after the loops.
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + lanes * (at + j)), sum);
                    sum = _mm_add_epi32(sum, across[j]);
                }
            }
        }
    // The values left over from the block step, one index at a time. The running totals carry on
    // from the blocks, so the order of the two loops matters.
    for (; v < values; ++v) {
        const __m128i across = _mm_setr_epi32(static_cast<int>(row[0][v]), static_cast<int>(row[1][v]),
                                              static_cast<int>(row[2][v]), static_cast<int>(row[3][v]));
        if constexpr (Narrow) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + lanes * v), across);
        } else {
            __m128i& sum = running[v % Channels];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + lanes * v), sum);
            sum = _mm_add_epi32(sum, across);
        }
    }
    // Past the last value: the running totals, or for narrow footprints the zero middle column
    // of a last pixel one column wide.
    for (int c = 0; c < Channels; ++c)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + lanes * (values + c)), Narrow ? _mm_setzero_si128() : running[c]);

    const __m256d rows = _mm256_loadu_pd(rowScale);
    const __m256d unit = _mm256_set1_pd(std::ldexp(1.0, bits));
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d top = _mm256_set1_pd(255.0);
    const auto* lanesAt = reinterpret_cast<const __m128i*>(sums); // lanesAt[v]: value index v of every row
    // Four view pixels of every row at a time, a row to each lane, then turned into four pixels
    // of each row: one store a row, not four.
    for (std::size_t i = 0; i < spans.size(); i += 4) {
        const std::size_t count = std::min<std::size_t>(4, spans.size() - i);
        __m128i pixels[4] = {};
        for (std::size_t q = 0; q < count; ++q) {
            const AreaAverage::Span& s = spans[i + q];
            // The sideways scale times each row's own downward scale: one factor per lane turns a
            // weighted total into a mean.
            const __m256d scale = _mm256_mul_pd(_mm256_set1_pd(s.scale), rows);
            __m128i value[Channels];
            for (int c = 0; c < Channels; ++c) {
                if constexpr (Narrow) {
                    // Here the sums are plain column totals, so the low, next and high columns are
                    // read directly. The next column is loaded even for a footprint one column
                    // wide, which is why a pixel of zeros follows the last value.
                    const __m256d low = _mm256_cvtepi32_pd(_mm_loadu_si128(lanesAt + s.low + c));
                    const __m256d middle = _mm256_cvtepi32_pd(_mm_loadu_si128(lanesAt + s.low + Channels + c));
                    const __m256d high = _mm256_cvtepi32_pd(_mm_loadu_si128(lanesAt + s.high + c));
                    const __m256d total =
                        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(middle, _mm256_set1_pd(s.middleWeight)),
                                                    _mm256_mul_pd(_mm256_set1_pd(s.lowWeight), low)),
                                      _mm256_mul_pd(_mm256_set1_pd(s.highWeight), high));
                    // Adding a half and truncating rounds to nearest, as the totals are never
                    // negative. The limit of 255 keeps a value from spilling into the neighbouring
                    // colour byte when it is packed.
                    value[c] = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_add_pd(_mm256_mul_pd(total, scale), half), top));
                    continue;
                }
                const __m128i low = _mm_loadu_si128(lanesAt + s.low + c);
                const __m128i lowNext = _mm_loadu_si128(lanesAt + s.low + Channels + c);
                const __m128i high = _mm_loadu_si128(lanesAt + s.high + c);
                const __m128i highNext = _mm_loadu_si128(lanesAt + s.high + Channels + c);
                const __m128i wholeEnd = _mm_loadu_si128(lanesAt + s.wholeTo + c);
                // Differences of running totals give the columns between them. With totals 0, 5,
                // 12, 21, 32, low 0, high 3 and wholeTo 3, whole is 21 - 5 = 16, the low column 5
                // - 0 = 5 and the high one 32 - 21 = 11. A running total may wrap, but the
                // difference is still right while it fits a signed lane.
                const __m256d whole = _mm256_cvtepi32_pd(_mm_sub_epi32(wholeEnd, lowNext));
                const __m256d lowColumn = _mm256_cvtepi32_pd(_mm_sub_epi32(lowNext, low));
                const __m256d highColumn = _mm256_cvtepi32_pd(_mm_sub_epi32(highNext, high));
                const __m256d total =
                    _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(whole, unit),
                                                _mm256_mul_pd(_mm256_set1_pd(s.lowWeight), lowColumn)),
                                  _mm256_mul_pd(_mm256_set1_pd(s.highWeight), highColumn));
                value[c] = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_add_pd(_mm256_mul_pd(total, scale), half), top));
            }
            // Each lane becomes one row's finished pixel. A grey value is multiplied by 0x010101
            // to fill all three colour bytes, so 0x80 becomes 0x808080.
            __m128i pixel = _mm_set1_epi32(static_cast<int>(opaque));
            if constexpr (Channels == 3)
                pixel = _mm_or_si128(
                    pixel, _mm_or_si128(_mm_or_si128(_mm_slli_epi32(value[0], 16), _mm_slli_epi32(value[1], 8)), value[2]));
            else
                pixel = _mm_or_si128(pixel, _mm_mullo_epi32(value[0], _mm_set1_epi32(0x010101)));
            pixels[q] = pixel;
        }
        // The same transpose as above, the other way round: from one view pixel of four rows to
        // four neighbouring pixels of one row.
        if (count == 4) {
            const __m128i t0 = _mm_unpacklo_epi32(pixels[0], pixels[1]), t1 = _mm_unpacklo_epi32(pixels[2], pixels[3]);
            const __m128i t2 = _mm_unpackhi_epi32(pixels[0], pixels[1]), t3 = _mm_unpackhi_epi32(pixels[2], pixels[3]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[0] + i), _mm_unpacklo_epi64(t0, t1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[1] + i), _mm_unpackhi_epi64(t0, t1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[2] + i), _mm_unpacklo_epi64(t2, t3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[3] + i), _mm_unpackhi_epi64(t2, t3));
            continue;
        }
        // The last one to three pixels are written singly, as a full vector store would run past
        // the end of each output row.
        for (std::size_t q = 0; q < count; ++q) {
            out[0][i + q] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(pixels[q]));
            out[1][i + q] = static_cast<std::uint32_t>(_mm_extract_epi32(pixels[q], 1));
            out[2][i + q] = static_cast<std::uint32_t>(_mm_extract_epi32(pixels[q], 2));
            out[3][i + q] = static_cast<std::uint32_t>(_mm_extract_epi32(pixels[q], 3));
        }
    }
}

// The template's body is visible only here, so other sources can link just these four
// combinations: one or three channels, each with running totals or narrow.
template void averageTogether<1, false>(const std::uint32_t*, std::uint32_t*, int, const std::vector<AreaAverage::Span>&,
                                        const double*, int, std::uint32_t* const*);
template void averageTogether<1, true>(const std::uint32_t*, std::uint32_t*, int, const std::vector<AreaAverage::Span>&,
                                       const double*, int, std::uint32_t* const*);
template void averageTogether<3, false>(const std::uint32_t*, std::uint32_t*, int, const std::vector<AreaAverage::Span>&,
                                        const double*, int, std::uint32_t* const*);
template void averageTogether<3, true>(const std::uint32_t*, std::uint32_t*, int, const std::vector<AreaAverage::Span>&,
                                       const double*, int, std::uint32_t* const*);

namespace {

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
    // 0x20 joins the lower halves of both vectors, values 0-7, and 0x31 the upper halves, values
    // 8-15, which undoes the interleaving of the unpacks.
    first = _mm256_permute2x128_si256(low, high, 0x20);
    second = _mm256_permute2x128_si256(low, high, 0x31);
}

// Sixteen column totals: the whole rows' sums plus the end rows' values by their two 16-bit
// weights (a multiply-add of each pair).
__attribute__((target("avx2"))) inline void storeTotals(__m256i whole, const std::uint8_t* low, const std::uint8_t* high,
                                                        __m256i weights, __m128i shift, std::uint32_t* out)
{
    const __m256i l = load16(low), h = load16(high);
    // Each pair (low, high) becomes low * a + high * b in 32 bits. The unpacks leave these in the
    // same split order as in wholeTotals, so the same two permutes below put them back in value
    // order.
    const __m256i lowEnds = _mm256_madd_epi16(_mm256_unpacklo_epi16(l, h), weights);
    const __m256i highEnds = _mm256_madd_epi16(_mm256_unpackhi_epi16(l, h), weights);
    __m256i first, second;
    wholeTotals(whole, shift, first, second);
    // Overwrites what `out` held, so the column totals need no clearing beforehand.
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

} // namespace

// `a` weighs lowRow and `b` highRow; the rows strictly between count 2^bits each. With bits 12, a
// = 1024 and b = 2048, the values 100, 200 and 40 give 102400 + 819200 + 81920 = 1003520, which
// over the length 7168 is a mean of 140.
__attribute__((target("avx2"))) void sumDownTogether(const PixelPlane& plane, std::size_t offset, int lowRow, int highRow,
                                                     std::uint32_t a, std::uint32_t b, int bits, int values,
                                                     std::uint32_t* __restrict columns)
{
    // Eight rows of 255 come to 2040, far inside a 16-bit lane.
    constexpr int rowsAtOnce = 8;
    const std::uint8_t* low = plane.row(lowRow) + offset;
    const std::uint8_t* high = plane.row(highRow) + offset;
    // Zero for adjacent rows and, by the clamp, for lowRow == highRow. In that last case both end
    // pointers name the same row, so `b` must be 0 or the row would count twice.
    const int wholeRows = std::max(highRow - lowRow - 1, 0);
    // a and b are at most 2^12, so each fits a signed 16-bit weight.
    const __m256i weights = _mm256_set1_epi32(static_cast<int>(b << 16 | a));
    const __m128i shift = _mm_cvtsi32_si128(bits);
    // The first group runs even without whole rows, since it is the one that stores the end rows.
    // Ten whole rows make two groups, of eight and of two.
    for (int group = 0; group == 0 || group < wholeRows; group += rowsAtOnce) {
        const int rows = std::min(rowsAtOnce, wholeRows - group);
        // Without whole rows there may be no row after lowRow, so the pointer stays on the low row
        // and the row loops below read nothing through it.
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
            // The first group sets the totals and later ones add to them, so the groups cannot be
            // reordered.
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
        // The last values, fewer than sixteen, are summed one by one so that no load or store
        // passes the end of the row or of `columns`.
        for (; x < values; ++x) {
            std::uint32_t whole = 0;
            for (int r = 0; r < rows; ++r)
                whole += first[static_cast<std::size_t>(r) * plane.stride + static_cast<std::size_t>(x)];
            columns[x] = (whole << bits) + (ends ? a * low[x] + b * high[x] : columns[x]);
        }
    }
}

} // namespace qon::box
#endif
