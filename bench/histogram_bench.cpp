// The histogram of one 4096 x 3072 frame (Mono8, Mono12, BayerRG8 and RGB8), as the camera
// settings window asks for it on every shown frame, against one memcpy of the frame's bytes in
// the same iterations. Both start from memory, as a new frame does: before each, a buffer
// larger than the caches is read, outside the timing.
//
// Counters, from the medians of the iterations: ms, memcpy_ms, and x_memcpy = ms / memcpy_ms of
// each iteration, its median and spread (target <= 0.5 for Mono8, Mono12 and BayerRG8).
#include "imaging/core/QonImage.h"
#include "imaging/measure/FrameHistogram.h"
#include "support/Samples.h"
#include "support/Targets.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qon::PixelFormat;
using qon::bench::Clock;

constexpr int width = 4096, height = 3072;
constexpr PixelFormat formats[] = {PixelFormat::Mono8, PixelFormat::Mono12, PixelFormat::BayerRG8, PixelFormat::RGB8};

// Reads a buffer several times the largest last-level caches, so neither the frame nor the
// memcpy's destination is cached when the timing starts.
void evictCaches()
{
    static std::vector<std::uint8_t> other(std::size_t{256} << 20, 1);
    unsigned sum = 0;
    for (std::size_t i = 0; i < other.size(); i += 64)
        sum += other[i];
    benchmark::DoNotOptimize(sum);
}

// Repeatable noise over the format's range.
void fillNoise(qon::QonImage& frame)
{
    const qon::PixelFormatFacts& f = qon::facts(frame.pixelFormat());
    const std::size_t samples = frame.sizeBytes() / static_cast<std::size_t>(f.sampleBytes);
    frame.beginFrame();
    for (std::size_t i = 0; i < samples; ++i) {
        std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u;
        h ^= h >> 15;
        const auto value = static_cast<std::uint16_t>(h & ((1u << f.bits) - 1));
        if (f.sampleBytes == 1)
            frame.data()[i] = static_cast<std::uint8_t>(value);
        else
            std::memcpy(frame.data() + 2 * i, &value, 2);
    }
    frame.markUpdated();
}

void Histogram(benchmark::State& state)
{
    const PixelFormat format = formats[state.range(0)];
    state.SetLabel(std::string(qon::nameOf(format)));
    qon::QonImage frame;
    frame.allocate(format, width, height);
    fillNoise(frame);
    std::vector<std::uint8_t> copy(frame.sizeBytes(), 1);
    qon::FrameHistogram histogram;
    // The first frame starts the threads and sizes the tables, as the first shown frame does.
    qon::histogramOf(frame, histogram);

    std::vector<double> histograms, copies;
    for (auto _ : state) {
        evictCaches();
        auto start = Clock::now();
        std::memcpy(copy.data(), frame.data(), frame.sizeBytes());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        copies.push_back(qon::bench::secondsBetween(start, Clock::now()));

        evictCaches();
        start = Clock::now();
        qon::histogramOf(frame, histogram);
        benchmark::DoNotOptimize(histogram.channels.data());
        histograms.push_back(qon::bench::secondsBetween(start, Clock::now()));
        state.SetIterationTime(histograms.back());
    }
    std::uint64_t counted = 0;
    for (const qon::ChannelHistogram& channel : histogram.channels)
        counted += channel.samples;
    if (counted != frame.sizeBytes() / static_cast<std::size_t>(qon::facts(format).sampleBytes))
        state.SkipWithError("the histogram missed samples");

    const double seconds = qon::bench::median(histograms);
    const double memcpySeconds = qon::bench::median(copies);
    state.counters["ms"] = seconds * 1e3;
    state.counters["memcpy_ms"] = memcpySeconds * 1e3;
    // The pairs' ratio: the memcpy and the histogram of one iteration, one after the other.
    const qon::bench::Spread ratio = qon::bench::ratioSpread(histograms, copies);
    if (format == PixelFormat::RGB8)
        state.counters["x_memcpy"] = ratio.median;
    else
        qon::bench::reportTarget(state, "x_memcpy", ratio, qon::bench::Bound::AtMost, 0.5,
                                 "Histogram 4096x3072 " + std::string(qon::nameOf(format)));
}

} // namespace

// A fixed number of iterations: reading the buffer that empties the caches takes longer than
// what is measured.
BENCHMARK(Histogram)->ArgName("format")->DenseRange(0, 3)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
