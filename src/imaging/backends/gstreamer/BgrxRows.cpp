#include "imaging/backends/gstreamer/BgrxRows.h"

#if defined(__x86_64__) && !defined(QON_NO_X86_SIMD)
#include <immintrin.h>
// Four pixels a step in one byte shuffle, where the processor has it.
#define QON_BGRX_SSSE3 1
#endif

namespace qon {
namespace {

void rowTail(const std::uint8_t* __restrict in, std::uint8_t* __restrict out, int from, int width)
{
    for (int x = from; x < width; ++x) {
        out[3 * x] = in[4 * x + 2];
        out[3 * x + 1] = in[4 * x + 1];
        out[3 * x + 2] = in[4 * x];
    }
}

#ifdef QON_BGRX_SSSE3
// Each step stores 16 bytes of which the next step overwrites the last 4, so it stops while two
// more pixels follow in the row; returns the pixels done.
__attribute__((target("ssse3"))) int rowSsse3(const std::uint8_t* in, std::uint8_t* out, int width)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(pixels, order));
    }
    return x;
}
#endif

} // namespace

void bgrxIntoRgb(const std::uint8_t* in, std::size_t inStride, std::uint8_t* out, int width, int height)
{
#ifdef QON_BGRX_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
#endif
    const std::size_t outStride = 3 * static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y, in += inStride, out += outStride) {
        int done = 0;
#ifdef QON_BGRX_SSSE3
        if (ssse3)
            done = rowSsse3(in, out, width);
#endif
        rowTail(in, out, done, width);
    }
}

} // namespace qon
