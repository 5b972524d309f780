#pragma once

#include "imaging/core/PixelFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qon {

class QonImage;

// How a format's samples are counted: each at its own level of the scale, 0 .. top, and in a
// container wider than the scale one level more for every stray value above it, so that the
// histogram's bins, extremes, mean and the shares at 0 and at the maximum all come from the
// counts. Successive samples of a row go to `ways` tables in turn: the same value twice in a
// row then adds to two counts rather than waiting on one, and each table holds one colour.
// A mosaic's odd rows have tables of their own, as their colours differ from the even rows'.
struct LevelPlan {
    static constexpr int maxTables = 8;

    ColourLayout layout = ColourLayout::Mono;
    int sampleBytes = 1;
    int bits = 8;
    std::uint32_t top = 255;
    bool strays = false;         // values above top fit the container; they count at level top + 1
    std::size_t levels = 256;    // counts per table
    int ways = 1;                // tables a row's samples go to in turn
    int tables = 1;              // ways, or twice that for a mosaic
    int channels = 1;            // 1 grey, 3 R, G, B
    std::array<int, maxTables> channelOf{}; // each table's channel
};

LevelPlan levelPlan(PixelFormat format);

// Adds rows [from, to) of the frame to `tables` (plan.tables x plan.levels counts, table by
// table), which each count fewer than 2^32 samples.
void countLevels(const QonImage& image, const LevelPlan& plan, int from, int to, std::uint32_t* tables);

// The stray values of some rows: rare, since they come only from a camera sending more bits
// than its format has, so they are looked for only in rows where the counts found some.
struct StrayRange {
    std::uint32_t lowest = UINT32_MAX, highest = 0;
    std::uint64_t sum = 0;
    void add(const StrayRange& other);
};
void addStrays(const QonImage& image, const LevelPlan& plan, int from, int to, std::array<StrayRange, 3>& byChannel);

} // namespace qon
