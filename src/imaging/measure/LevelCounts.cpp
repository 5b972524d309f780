/*
 * Counts how often each sample value occurs in a band of rows. levelPlan() derives from the format
 * how many tables there are and which channel each belongs to; countLevels() picks the loop for
 * the sample size and layout and spreads neighbouring samples over those tables in turn. Values
 * above the format's maximum share one extra level, and addStrays() goes over such rows again for
 * their real values. The caller clears the tables beforehand and adds them up by channel
 * afterwards.
 */
#include "imaging/measure/LevelCounts.h"

#include "imaging/core/OutsideEnumeration.h"
#include "imaging/core/QonImage.h"

#include <algorithm>

namespace qon {
namespace {

// Samples of one colour that follow each other in a row: a pixel's three, a mosaic row's two.
constexpr int colourCycle(ColourLayout layout)
{
    switch (layout) {
    case ColourLayout::Mono:
        return 1;
    case ColourLayout::Bayer:
        return 2;
    case ColourLayout::Rgb:
        return 3;
    }
    outsideEnumeration();
}

// Tables in turn: four or more for 8-bit samples, whose tables are small enough to share the
// first-level cache; wider tables would not, and there an extra copy costs more in cache
// misses than it saves.
constexpr int waysOf(ColourLayout layout, int sampleBytes)
{
    // Rounded up to a whole number of colour cycles, so that a table holds one colour: for 8-bit
    // samples grey gets 4, Bayer 4 and RGB 6; for wider ones 1, 2 and 3.
    const int cycle = colourCycle(layout);
    return sampleBytes == 1 ? cycle * ((4 + cycle - 1) / cycle) : cycle;
}
// Bayer counts double, as even and odd rows have tables of their own: the largest need is 8.
static_assert(std::max({waysOf(ColourLayout::Mono, 1), 2 * waysOf(ColourLayout::Bayer, 1), waysOf(ColourLayout::Rgb, 1)})
              <= LevelPlan::maxTables);

// Equal neighbours go to different tables, so an increment need not wait for the one before it to
// the same counter. An 8-bit value is used as the index as it is; a wider one is held to
// strayLevel, which keeps it inside its table.
template <class Sample, int Ways>
void countRun(const Sample* __restrict samples, std::size_t count, std::uint32_t* __restrict tables,
              std::size_t levels, std::uint32_t strayLevel)
{
    const auto level = [strayLevel](Sample v) -> std::uint32_t {
        if constexpr (sizeof(Sample) == 1)
            return v;
        else
            return std::min<std::uint32_t>(v, strayLevel);
    };
    std::size_t i = 0;
    for (; i + Ways <= count; i += Ways)
        for (int w = 0; w < Ways; ++w)
            ++tables[static_cast<std::size_t>(w) * levels + level(samples[i + static_cast<std::size_t>(w)])];
    // The rest, fewer than Ways samples, starts at table 0 again because i is a multiple of Ways
    // here.
    for (std::size_t w = 0; i < count; ++i, ++w)
        ++tables[w * levels + level(samples[i])];
}

template <class Sample, int Ways>
void countRows(const QonImage& image, const LevelPlan& plan, int from, int to, std::uint32_t* tables)
{
    const auto strayLevel = plan.top + 1;
    const std::size_t rowSamples = image.stride() / sizeof(Sample);
    if (plan.layout != ColourLayout::Bayer) {
        // Rows are packed, so a band of them is one run; a row of RGB has whole pixels, so
        // each table keeps its colour across rows.
        countRun<Sample, Ways>(reinterpret_cast<const Sample*>(image.row(from)),
                               rowSamples * static_cast<std::size_t>(to - from), tables, plan.levels, strayLevel);
        return;
    }
    // Each row starts at table 0 of its group, so a table's parity is the column's. The group
    // follows from the row's number in the image, which lets a band begin on an odd row.
    for (int y = from; y < to; ++y)
        countRun<Sample, Ways>(reinterpret_cast<const Sample*>(image.row(y)), rowSamples,
                               tables + static_cast<std::size_t>(y & 1) * Ways * plan.levels, plan.levels, strayLevel);
}

template <class Sample>
void countRowsOf(const QonImage& image, const LevelPlan& plan, int from, int to, std::uint32_t* tables)
{
    constexpr int bytes = sizeof(Sample);
    switch (plan.layout) {
    case ColourLayout::Mono:
        return countRows<Sample, waysOf(ColourLayout::Mono, bytes)>(image, plan, from, to, tables);
    case ColourLayout::Bayer:
        return countRows<Sample, waysOf(ColourLayout::Bayer, bytes)>(image, plan, from, to, tables);
    case ColourLayout::Rgb:
        return countRows<Sample, waysOf(ColourLayout::Rgb, bytes)>(image, plan, from, to, tables);
    }
    outsideEnumeration();
}

} // namespace

LevelPlan levelPlan(PixelFormat format)
{
    const PixelFormatFacts& f = facts(format);
    LevelPlan plan;
    plan.layout = f.layout;
    plan.sampleBytes = f.sampleBytes;
    plan.bits = f.bits;
    // For 12 bits in two bytes, top is 4095, strays is true and levels is 4097, with level 4096
    // for the strays. With 16 bits no value can lie above top, and the extra level is left out.
    plan.top = (std::uint32_t{1} << f.bits) - 1;
    plan.strays = 8 * f.sampleBytes > f.bits;
    plan.levels = plan.top + 1 + (plan.strays ? 1 : 0);
    plan.ways = waysOf(f.layout, f.sampleBytes);
    plan.tables = f.layout == ColourLayout::Bayer ? 2 * plan.ways : plan.ways;
    plan.channels = f.layout == ColourLayout::Mono ? 1 : 3;
    for (int t = 0; t < plan.tables; ++t) {
        switch (f.layout) {
        case ColourLayout::Mono:
            plan.channelOf[static_cast<std::size_t>(t)] = 0;
            break;
        case ColourLayout::Bayer:
            // Column parity, then row parity: with 4 ways, table 6 holds even columns of odd rows.
            plan.channelOf[static_cast<std::size_t>(t)] = mosaicChannelAt(f.mosaic, t % 2, t / plan.ways);
            break;
        case ColourLayout::Rgb:
            plan.channelOf[static_cast<std::size_t>(t)] = t % 3;
            break;
        }
    }
    return plan;
}

// Adds to what the tables already hold, so several bands can be counted into the same ones; they
// need room for plan.tables * plan.levels counts.
void countLevels(const QonImage& image, const LevelPlan& plan, int from, int to, std::uint32_t* tables)
{
    if (plan.sampleBytes == 1)
        countRowsOf<std::uint8_t>(image, plan, from, to, tables);
    else
        countRowsOf<std::uint16_t>(image, plan, from, to, tables);
}

void StrayRange::add(const StrayRange& other)
{
    lowest = std::min(lowest, other.lowest);
    highest = std::max(highest, other.highest);
    sum += other.sum;
}

// Reads the samples as 16-bit. A 12-bit format's sample of 5000 was counted at level 4096, which
// loses its value; here 5000 goes into its channel's lowest, highest and sum. Going over the same
// rows twice would double the sum.
void addStrays(const QonImage& image, const LevelPlan& plan, int from, int to, std::array<StrayRange, 3>& byChannel)
{
    const std::size_t rowSamples = image.stride() / 2;
    for (int y = from; y < to; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(image.row(y));
        const std::size_t rowTables = plan.layout == ColourLayout::Bayer ? static_cast<std::size_t>(y & 1) * plan.ways : 0;
        for (std::size_t i = 0; i < rowSamples; ++i) {
            const std::uint32_t v = row[i];
            if (v <= plan.top)
                continue;
            // The same table choice as in counting, so a stray reaches the channel it was counted
            // for.
            StrayRange& range = byChannel[static_cast<std::size_t>(plan.channelOf[rowTables + i % plan.ways])];
            range.add({v, v, v});
        }
    }
}

} // namespace qon
