// One display update (ShowImage and the paint it causes) in the main window's 537 x 509 view,
// for small to very large Mono8 and RGB8 frames and 4096 x 3072 BayerRG8 and Mono12 ones,
// beside one memcpy of a 4096 x 3072 Mono8 frame measured in the same run. Counters, from the
// medians of the iterations: x_memcpy (update time / memcpy time, target <= 3) and x_smallest
// (update time / the 1920 x 1080 update of the same format and zoom, target <= 1.5).
#include "imaging/QonImage.h"
#include "imaging/display/QonDisplayEx.h"
#include "support/Samples.h"

#include <QCoreApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using qon::PixelFormat;
using qon::bench::Clock;

constexpr int viewWidth = 537;
constexpr int viewHeight = 509;

double memcpySeconds = 0;
// Update time of the smallest frame, by format and zoom name.
std::map<std::pair<int, int>, double> smallestSeconds;

void fillFrame(qon::QonImage& frame)
{
    // Every byte written, so the pages are real and the content varies like a camera's; deep
    // samples within their format's range.
    const qon::PixelFormatFacts& f = qon::facts(frame.pixelFormat());
    const std::size_t samples = frame.stride() / static_cast<std::size_t>(f.sampleBytes);
    for (int y = 0; y < frame.ImageHeight(); ++y) {
        std::uint8_t* row = frame.row(y);
        for (std::size_t i = 0; i < samples; ++i) {
            const auto value = static_cast<unsigned>(i * 7 + static_cast<std::size_t>(y) * 3);
            if (f.sampleBytes == 1)
                row[i] = static_cast<std::uint8_t>(value);
            else
                reinterpret_cast<std::uint16_t*>(row)[i] = static_cast<std::uint16_t>(value & ((1u << f.bits) - 1));
        }
    }
    frame.markUpdated();
}

// The median time of one iteration: a few iterations preempted on a busy machine do not move it.
template <class Body>
double timed(benchmark::State& state, Body body)
{
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        body();
        samples.push_back(qon::bench::secondsBetween(start, Clock::now()));
    }
    return qon::bench::median(samples);
}

void Memcpy_4096x3072_Mono8(benchmark::State& state)
{
    qon::QonImage frame;
    frame.allocate(PixelFormat::Mono8, 4096, 3072);
    fillFrame(frame);
    std::vector<std::uint8_t> copy(frame.sizeBytes(), 1);
    memcpySeconds = timed(state, [&] {
        std::memcpy(copy.data(), frame.data(), frame.sizeBytes());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.sizeBytes()));
}

struct PaintCounter : QObject {
    benchmark::IterationCount count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

enum ZoomName { Full = 0, One = 1, Four = 2 };
// The "format" argument.
constexpr PixelFormat formats[] = {PixelFormat::Mono8, PixelFormat::RGB8, PixelFormat::BayerRG8, PixelFormat::Mono12};

void DisplayUpdate(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const PixelFormat format = formats[state.range(2)];
    const auto zoomName = static_cast<ZoomName>(state.range(3));

    qon::QonImage frame;
    frame.allocate(format, width, height);
    fillFrame(frame);
    qon::QonDisplayEx display;
    display.resize(viewWidth, viewHeight);
    display.show();
    QCoreApplication::processEvents();
    // "Full" as the main window computes it.
    const double fit = std::min(double(viewWidth) / width, double(viewHeight) / height);
    display.setZoom(zoomName == Full ? fit : zoomName == One ? 1.0 : 4.0);

    PaintCounter paints;
    display.installEventFilter(&paints);
    const double seconds = timed(state, [&] {
        // A new frame every time, as in free-run: nothing drawn from the last one is reused.
        frame.markUpdated();
        display.ShowImage(frame);
        // The paint ShowImage asked for, done now rather than at the next turn of the loop.
        QCoreApplication::sendPostedEvents(&display, QEvent::UpdateRequest);
    });

    if (paints.count < state.iterations())
        state.SkipWithError("an update did not paint");
    state.SetLabel(std::string(qon::nameOf(format)));

    const auto key = std::make_pair(static_cast<int>(state.range(2)), static_cast<int>(zoomName));
    if (width == 1920)
        smallestSeconds[key] = seconds;
    if (memcpySeconds > 0)
        state.counters["x_memcpy"] = seconds / memcpySeconds;
    if (smallestSeconds.count(key))
        state.counters["x_smallest"] = seconds / smallestSeconds[key];
}

void frameArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "format", "zoom"});
    for (int zoom : {Full, One, Four}) {
        for (int format : {0, 1})
            for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{4096, 3072}, std::pair{8192, 6144}})
                b->Args({w, h, format, zoom});
        for (int format : {2, 3})
            b->Args({4096, 3072, format, zoom});
    }
}

} // namespace

BENCHMARK(Memcpy_4096x3072_Mono8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DisplayUpdate)->Apply(frameArguments)->Unit(benchmark::kMillisecond)->UseRealTime();
