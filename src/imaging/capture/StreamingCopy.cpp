#include "imaging/capture/StreamingCopy.h"

#include <algorithm>
#include <cstring>

#if (defined(__x86_64__) || defined(_M_X64)) && !defined(QON_NO_X86_SIMD)
#include <emmintrin.h>
#define QON_STREAMING_STORES 1
#endif

namespace qon {
namespace {

#ifdef QON_STREAMING_STORES
// Above the last-level cache of most machines that drive cameras.
constexpr std::size_t streamingThreshold = std::size_t{8} << 20;

// Without the fence: a frame of many rows needs only one, after its last row.
void streamWithoutFence(std::uint8_t* out, const std::uint8_t* in, std::size_t bytes)
{
    // Up to the first 16-byte boundary of the destination, and the tail, go through the cache.
    const std::size_t head = std::min(bytes, (16 - reinterpret_cast<std::uintptr_t>(out) % 16) % 16);
    std::memcpy(out, in, head);
    out += head;
    in += head;
    bytes -= head;
    std::size_t done = 0;
    for (; done + 64 <= bytes; done += 64) {
        const auto* from = reinterpret_cast<const __m128i*>(in + done);
        auto* to = reinterpret_cast<__m128i*>(out + done);
        const __m128i a = _mm_loadu_si128(from), b = _mm_loadu_si128(from + 1);
        const __m128i c = _mm_loadu_si128(from + 2), d = _mm_loadu_si128(from + 3);
        _mm_stream_si128(to, a);
        _mm_stream_si128(to + 1, b);
        _mm_stream_si128(to + 2, c);
        _mm_stream_si128(to + 3, d);
    }
    for (; done + 16 <= bytes; done += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + done), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done)));
    std::memcpy(out + done, in + done, bytes - done);
}
#endif

} // namespace

bool bypassesCache([[maybe_unused]] std::size_t bytes)
{
#ifdef QON_STREAMING_STORES
    return bytes > streamingThreshold;
#else
    return false;
#endif
}

void streamingCopyUnfenced(std::uint8_t* out, const std::uint8_t* in, std::size_t bytes)
{
#ifdef QON_STREAMING_STORES
    streamWithoutFence(out, in, bytes);
#else
    std::memcpy(out, in, bytes);
#endif
}

void storeFence()
{
#ifdef QON_STREAMING_STORES
    _mm_sfence();
#endif
}


void copyPlane(std::uint8_t* out, const std::uint8_t* in, std::size_t inStride, std::size_t rowBytes,
               std::size_t rows)
{
    // Tight rows are one long row.
    if (inStride == rowBytes) {
        rowBytes *= rows;
        inStride = rowBytes;
        rows = 1;
    }
    if (bypassesCache(rowBytes * rows)) {
        for (std::size_t y = 0; y < rows; ++y)
            streamingCopyUnfenced(out + y * rowBytes, in + y * inStride, rowBytes);
        storeFence();
        return;
    }
    for (std::size_t y = 0; y < rows; ++y)
        std::memcpy(out + y * rowBytes, in + y * inStride, rowBytes);
}

} // namespace qon
