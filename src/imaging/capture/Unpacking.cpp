#include "imaging/capture/Unpacking.h"

#include "imaging/capture/StreamingCopy.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && !defined(QON_NO_X86_SIMD)
#include <immintrin.h>
// Twelve-bit samples unpacked sixteen at a time in AVX2 registers, where the processor has them.
#define QON_UNPACK_AVX2 1
#endif

namespace qon {
namespace {

// LSB-first bit streams: sample i takes bits [i * Bits, (i + 1) * Bits) of the stream read as
// one little-endian number. Whole groups first (4 samples in 5 bytes, or 2 in 3), written out
// so the compiler keeps the bytes in registers; then the last few samples bit by bit, the
// stream ending in the byte that holds their last bit.
template <int Bits>
void unpackTail(const std::uint8_t* in, std::size_t count, std::uint16_t* out)
{
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t value = 0;
        for (int b = 0; b < Bits; ++b) {
            const std::size_t bit = i * Bits + static_cast<std::size_t>(b);
            value |= ((in[bit / 8] >> (bit % 8)) & 1u) << b;
        }
        out[i] = static_cast<std::uint16_t>(value);
    }
}

void unpackLsb10(const std::uint8_t* __restrict in, std::size_t count, std::uint16_t* __restrict out)
{
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4, in += 5) {
        out[i] = static_cast<std::uint16_t>(in[0] | (in[1] & 0x03) << 8);
        out[i + 1] = static_cast<std::uint16_t>(in[1] >> 2 | (in[2] & 0x0F) << 6);
        out[i + 2] = static_cast<std::uint16_t>(in[2] >> 4 | (in[3] & 0x3F) << 4);
        out[i + 3] = static_cast<std::uint16_t>(in[3] >> 6 | in[4] << 2);
    }
    unpackTail<10>(in, count - i, out + i);
}

#ifdef QON_UNPACK_AVX2
// Sixteen samples from 24 bytes: each pair's three bytes shuffled into two 16-bit lanes, bytes
// (0, 1) and (1, 2), then the first masked to 12 bits and the second shifted down by 4. A frame
// larger than the cache is written with stores that bypass it, as copyPlane does. Returns the
// samples done; the loads read 4 bytes past the 24, so the last steps are left to the caller.
__attribute__((target("avx2"))) std::size_t unpackLsb12Avx2(const std::uint8_t* in, std::size_t count, std::uint16_t* out)
{
    if (!__builtin_cpu_supports("avx2"))
        return 0;
    // Streaming stores need 16-byte alignment, reached here only by whole pairs of samples.
    const bool stream = bypassesCache(count * sizeof(std::uint16_t)) && reinterpret_cast<std::uintptr_t>(out) % 4 == 0;
    std::size_t i = 0;
    if (stream)
        for (; reinterpret_cast<std::uintptr_t>(out + i) % 16 != 0 && i + 2 <= count; i += 2, in += 3) {
            out[i] = static_cast<std::uint16_t>(in[0] | (in[1] & 0x0F) << 8);
            out[i + 1] = static_cast<std::uint16_t>(in[1] >> 4 | in[2] << 4);
        }
    const __m256i pairs = _mm256_setr_epi8(0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11, //
                                           0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11);
    const __m256i low12 = _mm256_set1_epi16(0x0FFF);
    for (; i + 20 <= count; i += 16, in += 24) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
        const __m256i lanes = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1), pairs);
        const __m256i samples = _mm256_blend_epi16(_mm256_and_si256(lanes, low12), _mm256_srli_epi16(lanes, 4), 0xAA);
        if (stream) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(samples));
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm256_extracti128_si256(samples, 1));
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), samples);
        }
    }
    if (stream)
        _mm_sfence();
    return i;
}
#endif

void unpackLsb12(const std::uint8_t* __restrict in, std::size_t count, std::uint16_t* __restrict out)
{
    std::size_t i = 0;
#ifdef QON_UNPACK_AVX2
    i = unpackLsb12Avx2(in, count, out);
    in += i / 2 * 3;
#endif
    // Four samples from six bytes of one 8-byte load, while two more bytes of the stream follow
    // (the load reads the stream as the little-endian number it is).
    static_assert(std::endian::native == std::endian::little);
    for (; i + 6 <= count; i += 4, in += 6) {
        std::uint64_t v;
        std::memcpy(&v, in, sizeof v);
        out[i] = static_cast<std::uint16_t>(v & 0xFFF);
        out[i + 1] = static_cast<std::uint16_t>((v >> 12) & 0xFFF);
        out[i + 2] = static_cast<std::uint16_t>((v >> 24) & 0xFFF);
        out[i + 3] = static_cast<std::uint16_t>((v >> 36) & 0xFFF);
    }
    for (; i + 2 <= count; i += 2, in += 3) {
        out[i] = static_cast<std::uint16_t>(in[0] | (in[1] & 0x0F) << 8);
        out[i + 1] = static_cast<std::uint16_t>(in[1] >> 4 | in[2] << 4);
    }
    unpackTail<12>(in, count - i, out + i);
}

template <int Bits>
void packLsb(const std::uint16_t* samples, std::size_t count, std::uint8_t* out)
{
    const std::size_t bytes = (count * Bits + 7) / 8;
    for (std::size_t b = 0; b < bytes; ++b)
        out[b] = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t value = samples[i] & ((1u << Bits) - 1);
        for (int b = 0; b < Bits; ++b) {
            const std::size_t bit = i * Bits + static_cast<std::size_t>(b);
            out[bit / 8] = static_cast<std::uint8_t>(out[bit / 8] | (((value >> b) & 1u) << (bit % 8)));
        }
    }
}

// Two samples in three bytes: the high 8 bits of each whole, their low 4 bits sharing the
// middle byte (the first sample's in its low half).
void unpackGvsp12(const std::uint8_t* __restrict in, std::size_t count, std::uint16_t* __restrict out)
{
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2, in += 3) {
        out[i] = static_cast<std::uint16_t>(in[0] << 4 | (in[1] & 0x0F));
        out[i + 1] = static_cast<std::uint16_t>(in[2] << 4 | in[1] >> 4);
    }
    if (i < count)
        out[i] = static_cast<std::uint16_t>(in[0] << 4 | (in[1] & 0x0F));
}

void packGvsp12(const std::uint16_t* samples, std::size_t count, std::uint8_t* out)
{
    for (std::size_t i = 0; i < count; i += 2, out += 3) {
        const std::uint16_t a = samples[i] & 0x0FFF;
        const std::uint16_t b = i + 1 < count ? samples[i + 1] & 0x0FFF : 0;
        out[0] = static_cast<std::uint8_t>(a >> 4);
        out[1] = static_cast<std::uint8_t>((a & 0x0F) | (b & 0x0F) << 4);
        if (i + 1 < count)
            out[2] = static_cast<std::uint8_t>(b >> 4);
    }
}

} // namespace

void unpackSamples(Packing packing, const std::uint8_t* packed, std::size_t count, std::uint16_t* out)
{
    switch (packing) {
    case Packing::None:
        break;
    case Packing::Lsb10p:
        unpackLsb10(packed, count, out);
        break;
    case Packing::Lsb12p:
        unpackLsb12(packed, count, out);
        break;
    case Packing::GvspPacked12:
        unpackGvsp12(packed, count, out);
        break;
    }
}

void packSamples(Packing packing, const std::uint16_t* samples, std::size_t count, std::uint8_t* out)
{
    switch (packing) {
    case Packing::None:
        break;
    case Packing::Lsb10p:
        packLsb<10>(samples, count, out);
        break;
    case Packing::Lsb12p:
        packLsb<12>(samples, count, out);
        break;
    case Packing::GvspPacked12:
        packGvsp12(samples, count, out);
        break;
    }
}

} // namespace qon
