#include "imaging/measure/FrameHistogram.h"

#include "imaging/core/QonImage.h"
#include "imaging/core/WorkerPool.h"
#include "imaging/measure/LevelCounts.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace qon {
namespace {

// A part of the frame, which one thread counts at a time: rows of about this many samples,
// few enough that the threads run out of parts at about the same time.
constexpr std::size_t partSamples = std::size_t{1} << 16;
// A helper joins only for this many samples or more per count it clears and adds up: a 16-bit
// format's tables are large, and for a small frame they would cost more than its samples.
constexpr std::size_t samplesPerCount = 16;
// And only for this many samples or more of its own: waking a sleeping thread costs about as
// much CPU time as counting a few ten thousand samples, so a small frame is counted by the
// caller alone.
constexpr std::size_t samplesPerHelper = std::size_t{1} << 20;
// Each thread's tables start on a cache line of their own.
constexpr std::size_t lineCounts = 64 / sizeof(std::uint32_t);

// The frame in parts of whole rows.
struct Parts {
    std::size_t rowSamples = 0;
    int rows = 0; // in each part but the last
    int count = 0;
};

Parts partsOf(const QonImage& image, const LevelPlan& plan)
{
    Parts parts;
    parts.rowSamples = image.stride() / static_cast<std::size_t>(plan.sampleBytes);
    parts.rows = static_cast<int>(std::clamp<std::size_t>(partSamples / parts.rowSamples, 1, static_cast<std::size_t>(image.ImageHeight())));
    parts.count = (image.ImageHeight() + parts.rows - 1) / parts.rows;
    return parts;
}

// The tables of every thread and the frame's totals, kept by the calling thread so that
// measuring a frame allocates nothing once one of its size has been measured.
struct Scratch {
    std::vector<std::uint32_t> tables;
    std::vector<std::uint64_t> totals;
};

// One frame's counting: each thread takes parts until none is left, counts them into tables of
// its own, and adds those to the totals once at the end.
class Counting {
public:
    Counting(const QonImage& image, const LevelPlan& plan, const Parts& parts, std::uint32_t* tables,
             std::size_t tableStride, std::uint64_t* totals)
        : image_(image), plan_(plan), parts_(parts), tables_(tables), tableStride_(tableStride), totals_(totals)
    {
    }

    const std::array<StrayRange, 3>& strays() const { return strays_; }

    void operator()(int slot)
    {
        std::uint32_t* const tables = tables_ + static_cast<std::size_t>(slot) * tableStride_;
        const std::size_t counts = static_cast<std::size_t>(plan_.tables) * plan_.levels;
        std::array<StrayRange, 3> strays{};
        bool started = false;
        std::uint64_t inTables = 0;   // samples counted since the tables were cleared
        std::uint64_t straysSeen = 0; // strays in the tables, all in rows already searched
        for (int part; (part = next_.fetch_add(1, std::memory_order_relaxed)) < parts_.count;) {
            const int from = part * parts_.rows;
            const int to = std::min(from + parts_.rows, image_.ImageHeight());
            const std::uint64_t samples = parts_.rowSamples * static_cast<std::size_t>(to - from);
            // The tables' counts stay below 2^32: only a frame of billions of samples, most of
            // them counted by one thread, ever adds them up early.
            if (started && inTables + samples > UINT32_MAX) {
                addUp(tables, strays);
                strays = {};
                started = false;
            }
            if (!started) {
                std::fill_n(tables, counts, 0);
                inTables = 0;
                straysSeen = 0;
                started = true;
            }
            countLevels(image_, plan_, from, to, tables);
            inTables += samples;
            if (plan_.strays) {
                const std::uint64_t found = strayCount(tables);
                if (found != straysSeen)
                    addStrays(image_, plan_, from, to, strays);
                straysSeen = found;
            }
        }
        if (started)
            addUp(tables, strays);
    }

private:
    std::uint64_t strayCount(const std::uint32_t* tables) const
    {
        std::uint64_t found = 0;
        for (int t = 0; t < plan_.tables; ++t)
            found += tables[static_cast<std::size_t>(t) * plan_.levels + plan_.top + 1];
        return found;
    }

    void addUp(const std::uint32_t* tables, const std::array<StrayRange, 3>& strays)
    {
        std::lock_guard lock(mutex_);
        for (int t = 0; t < plan_.tables; ++t) {
            std::uint64_t* const total = totals_ + static_cast<std::size_t>(plan_.channelOf[static_cast<std::size_t>(t)]) * plan_.levels;
            const std::uint32_t* const table = tables + static_cast<std::size_t>(t) * plan_.levels;
            for (std::size_t level = 0; level < plan_.levels; ++level)
                total[level] += table[level];
        }
        for (std::size_t c = 0; c < strays.size(); ++c)
            strays_[c].add(strays[c]);
    }

    const QonImage& image_;
    const LevelPlan& plan_;
    const Parts parts_;
    std::uint32_t* const tables_;
    const std::size_t tableStride_;
    std::uint64_t* const totals_;
    std::atomic<int> next_{0};
    std::mutex mutex_; // over the totals and strays_
    std::array<StrayRange, 3> strays_{};
};

// A channel's histogram from the counts of its levels.
void describe(const LevelPlan& plan, const std::uint64_t* counts, const StrayRange& strays, ChannelHistogram& out)
{
    out.bins.fill(0);
    std::uint64_t samples = 0, sum = 0;
    std::size_t lowest = plan.levels, highest = 0;
    for (std::size_t level = 0; level <= plan.top; ++level) {
        const std::uint64_t n = counts[level];
        if (n == 0)
            continue;
        out.bins[(level << 8) >> plan.bits] += n;
        samples += n;
        sum += level * n;
        lowest = std::min(lowest, level);
        highest = level;
    }
    const std::uint64_t stray = plan.strays ? counts[plan.top + 1] : 0;
    out.bins[255] += stray;
    out.samples = samples + stray;
    out.zero = counts[0];
    out.clipped = counts[plan.top] + stray;
    out.minimum = samples != 0 ? static_cast<std::uint32_t>(lowest) : stray != 0 ? strays.lowest : 0;
    out.maximum = stray != 0 ? strays.highest : static_cast<std::uint32_t>(highest);
    out.mean = out.samples != 0 ? static_cast<double>(sum + strays.sum) / static_cast<double>(out.samples) : 0.0;
}

double percentOf(std::uint64_t part, std::uint64_t whole)
{
    return whole != 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

} // namespace

double ChannelHistogram::clippedPercent() const
{
    return percentOf(clipped, samples);
}

double ChannelHistogram::zeroPercent() const
{
    return percentOf(zero, samples);
}

void histogramOf(const QonImage& image, FrameHistogram& into)
{
    if (!image.holdsFrame() || image.isEmpty()) {
        into.bits = 0;
        into.channels.clear();
        return;
    }
    const LevelPlan plan = levelPlan(image.pixelFormat());
    const Parts parts = partsOf(image, plan);
    const std::size_t counts = static_cast<std::size_t>(plan.tables) * plan.levels;
    const std::size_t samples = parts.rowSamples * static_cast<std::size_t>(image.ImageHeight());
    const std::size_t worthwhile = std::min(static_cast<std::size_t>(parts.count),
                                            samples / std::max(samplesPerCount * counts, samplesPerHelper));
    const int helpers = worthwhile > 1 ? std::min(static_cast<int>(worthwhile) - 1, WorkerPool::shared().threads()) : 0;

    thread_local Scratch scratch;
    const std::size_t tableStride = (counts + lineCounts - 1) / lineCounts * lineCounts;
    scratch.tables.resize(static_cast<std::size_t>(helpers + 1) * tableStride + lineCounts);
    std::uint32_t* tables = scratch.tables.data();
    tables += (lineCounts - reinterpret_cast<std::uintptr_t>(tables) / sizeof(std::uint32_t) % lineCounts) % lineCounts;
    scratch.totals.assign(static_cast<std::size_t>(plan.channels) * plan.levels, 0);
    Counting job(image, plan, parts, tables, tableStride, scratch.totals.data());
    if (helpers > 0)
        WorkerPool::shared().run(helpers, job);
    else
        job(0);

    into.bits = plan.bits;
    into.channels.resize(static_cast<std::size_t>(plan.channels));
    for (std::size_t c = 0; c < into.channels.size(); ++c) {
        ChannelHistogram& channel = into.channels[c];
        channel.name = plan.layout == ColourLayout::Mono ? 'Y' : "RGB"[c];
        describe(plan, scratch.totals.data() + c * plan.levels, job.strays()[c], channel);
    }
}

} // namespace qon
