// Packed camera samples into 16-bit containers, against byte patterns worked out by hand from
// the formats' definitions, and back.
#include "imaging/capture/Unpacking.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using qon::Packing;

struct PatternCase {
    const char* name;
    Packing packing;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint16_t> samples;
};

TEST(Unpacking, KnownBitPatternsOfEachPacking)
{
    const PatternCase cases[] = {
        // Mono10p: B0 = p0[7:0], B1 = p1[5:0] p0[9:8], B2 = p2[3:0] p1[9:6], B3 = p3[1:0] p2[9:4], B4 = p3[9:2].
        {"Mono10p", Packing::Lsb10p, {0x01, 0x0A, 0x3C, 0xC0, 0xFF}, {0x201, 0x302, 0x003, 0x3FF}},
        {"Mono10p extremes", Packing::Lsb10p, {0xFF, 0x03, 0x00, 0x00, 0x00}, {0x3FF, 0x000, 0x000, 0x000}},
        // Mono12p: B0 = p0[7:0], B1 = p1[3:0] p0[11:8], B2 = p1[11:4].
        {"Mono12p", Packing::Lsb12p, {0x23, 0x41, 0xAB}, {0x123, 0xAB4}},
        // Mono12Packed: B0 = p0[11:4], B1 = p1[3:0] p0[3:0], B2 = p1[11:4].
        {"Mono12Packed", Packing::GvspPacked12, {0x12, 0x43, 0xAB}, {0x123, 0xAB4}},
        // An odd count ends in the byte that holds the last sample's last bit.
        {"Mono12Packed odd", Packing::GvspPacked12, {0xFF, 0x0F}, {0xFFF}},
        {"Mono12p odd", Packing::Lsb12p, {0xFF, 0x0F}, {0xFFF}},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint16_t> out(c.samples.size(), 0xEEEE);
        qon::unpackSamples(c.packing, c.bytes.data(), c.samples.size(), out.data());
        EXPECT_EQ(out, c.samples);
        std::vector<std::uint8_t> packed(c.bytes.size(), 0xEE);
        qon::packSamples(c.packing, c.samples.data(), c.samples.size(), packed.data());
        EXPECT_EQ(packed, c.bytes);
    }
}

TEST(Unpacking, EveryCountRoundTripsWithoutReadingOrWritingPastTheEnd)
{
    std::mt19937 random(7);
    for (const auto& [packing, bits] : {std::pair{Packing::Lsb10p, 10}, std::pair{Packing::Lsb12p, 12},
                                         std::pair{Packing::GvspPacked12, 12}}) {
        // Counts around the groups of the fast paths (2, 4 and 16 samples), a whole row, and a
        // frame large enough to be written past the cache.
        for (const std::size_t count : {1u, 2u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 19u, 20u, 21u, 36u, 37u, 4096u + 5u,
                                        (9u << 20) / 2 + 3u}) {
            SCOPED_TRACE(count);
            std::vector<std::uint16_t> samples(count);
            for (std::uint16_t& s : samples)
                s = static_cast<std::uint16_t>(random() & ((1u << bits) - 1));
            // Exactly as many bytes as the packing needs: the sanitizers see any overrun.
            std::vector<std::uint8_t> packed((count * static_cast<std::size_t>(bits) + 7) / 8);
            qon::packSamples(packing, samples.data(), count, packed.data());
            std::vector<std::uint16_t> out(count);
            qon::unpackSamples(packing, packed.data(), count, out.data());
            EXPECT_EQ(out, samples);
        }
    }
}

} // namespace
