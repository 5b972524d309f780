#include "imaging/display/WholeSquares.h"

#include "imaging/display/ViewPixel.h"

namespace qon::box {
namespace {

// Down and sideways for squares of whole plane pixels, n x n (a power of two) to a view pixel:
// integer sums, the n rows' in 16 bits (64 * 255 fits), then pixel pairs added sideways until
// each view pixel has its square, in `Wide` sums (16 bits while n * n * 255 fits), and the mean
// rounded half up by a shift. The general path computes the same mean in doubles, in which a
// power of two divides exactly, so both give the same value.
template <int Channels, class Wide>
[[gnu::always_inline]] inline void averageSquares(const std::uint8_t* first, std::size_t stride, int n, int count,
                                                  std::uint16_t* __restrict down, Wide* __restrict sideways,
                                                  std::uint32_t* __restrict out)
{
    int width = count * n; // pixels, then pairs, ...
    const int values = width * Channels;
    for (int x = 0; x < values; ++x)
        down[x] = first[x];
    for (int r = 1; r < n; ++r) {
        const std::uint8_t* __restrict row = first + stride * static_cast<std::size_t>(r);
        for (int x = 0; x < values; ++x)
            down[x] = static_cast<std::uint16_t>(down[x] + row[x]);
    }
    // Two halves of `sideways`, one read while the other is written.
    Wide* __restrict halves[2] = {sideways, sideways + values / 2};
    width /= 2;
    for (int p = 0; p < width; ++p)
        for (int c = 0; c < Channels; ++c)
            halves[0][p * Channels + c] = static_cast<Wide>(down[2 * p * Channels + c] + down[(2 * p + 1) * Channels + c]);
    int from = 0;
    for (; width > count; from ^= 1) {
        width /= 2;
        const Wide* __restrict in = halves[from];
        Wide* __restrict to = halves[from ^ 1];
        for (int p = 0; p < width; ++p)
            for (int c = 0; c < Channels; ++c)
                to[p * Channels + c] = static_cast<Wide>(in[2 * p * Channels + c] + in[(2 * p + 1) * Channels + c]);
    }
    const Wide* __restrict sums = halves[from];
    const int shift = 2 * __builtin_ctz(static_cast<unsigned>(n));
    const std::uint32_t half = 1u << (shift - 1);
    for (int i = 0; i < count; ++i) {
        if constexpr (Channels == 3)
            out[i] = rgbPixel((sums[3 * i] + half) >> shift, (sums[3 * i + 1] + half) >> shift, (sums[3 * i + 2] + half) >> shift);
        else
            out[i] = greyPixel((sums[i] + half) >> shift);
    }
}

// One plane pixel to a view pixel: its value as it is.
template <int Channels>
[[gnu::always_inline]] inline void copyPixels(const std::uint8_t* __restrict first, int count, std::uint32_t* __restrict out)
{
    for (int i = 0; i < count; ++i) {
        if constexpr (Channels == 3)
            out[i] = rgbPixel(first[3 * i], first[3 * i + 1], first[3 * i + 2]);
        else
            out[i] = greyPixel(first[i]);
    }
}

} // namespace

// One view row of squares, compiled for AVX2 as well where the processor may have it.
#if defined(__x86_64__) && !defined(QON_NO_X86_SIMD)
#define QON_SQUARES_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QON_SQUARES_CLONES
#endif

QON_SQUARES_CLONES void squaresRow(const std::uint8_t* first, std::size_t stride, int channels, int n, int count,
                                   std::uint16_t* down, std::uint32_t* sideways, std::uint32_t* out)
{
    const bool narrow = n <= 16;
    auto* sideways16 = reinterpret_cast<std::uint16_t*>(sideways);
    if (n == 1 && channels == 3)
        copyPixels<3>(first, count, out);
    else if (n == 1)
        copyPixels<1>(first, count, out);
    else if (channels == 3 && narrow)
        averageSquares<3>(first, stride, n, count, down, sideways16, out);
    else if (channels == 3)
        averageSquares<3>(first, stride, n, count, down, sideways, out);
    else if (narrow)
        averageSquares<1>(first, stride, n, count, down, sideways16, out);
    else
        averageSquares<1>(first, stride, n, count, down, sideways, out);
}

WholeRun wholeRun(const Footprints& f)
{
    if (f.low.empty())
        return {};
    const int n = f.high[0] - f.low[0] + 1;
    const std::uint32_t unit = 1u << f.bits;
    if (n > 64 || (n & (n - 1)) != 0)
        return {};
    WholeRun run{n, 0};
    for (std::size_t i = 0; i < f.low.size(); ++i, ++run.count)
        if (f.low[i] != f.low[0] + static_cast<int>(i) * n || f.high[i] != f.low[i] + n - 1 || f.lowWeight[i] != unit
            || f.highWeight[i] != (n > 1 ? unit : 0))
            break;
    return run;
}

} // namespace qon::box
