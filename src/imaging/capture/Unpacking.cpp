#include "imaging/capture/Unpacking.h"

namespace qon {
namespace {

// LSB-first bit streams: sample i takes bits [i * Bits, (i + 1) * Bits) of the stream read as
// one little-endian number. Whole groups (8 samples, Bits bytes) first, so the loop unrolls.
template <int Bits>
void unpackLsb(const std::uint8_t* in, std::size_t count, std::uint16_t* out)
{
    constexpr std::uint32_t mask = (1u << Bits) - 1;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8, in += Bits) {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        for (int b = 0; b < 8; ++b)
            low |= std::uint64_t{in[b]} << (8 * b);
        for (int b = 8; b < Bits; ++b)
            high |= std::uint64_t{in[b]} << (8 * (b - 8));
        for (int s = 0; s < 8; ++s) {
            const int bit = s * Bits;
            std::uint64_t value = bit < 64 ? low >> bit : high >> (bit - 64);
            if (bit < 64 && bit + Bits > 64)
                value |= high << (64 - bit);
            out[i + static_cast<std::size_t>(s)] = static_cast<std::uint16_t>(value & mask);
        }
    }
    // The last few samples bit by bit; the stream ends in the byte that holds their last bit.
    for (std::size_t s = 0; i < count; ++i, ++s) {
        std::uint32_t value = 0;
        for (int b = 0; b < Bits; ++b) {
            const std::size_t bit = s * Bits + static_cast<std::size_t>(b);
            value |= ((in[bit / 8] >> (bit % 8)) & 1u) << b;
        }
        out[i] = static_cast<std::uint16_t>(value);
    }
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
void unpackGvsp12(const std::uint8_t* in, std::size_t count, std::uint16_t* out)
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
        unpackLsb<10>(packed, count, out);
        break;
    case Packing::Lsb12p:
        unpackLsb<12>(packed, count, out);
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
