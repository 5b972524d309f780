// One display update (a new frame written as a camera writes it, then ShowImage and the paint
// it causes) in the main window's 537 x 509 view, for small to very large Mono8 and RGB8 frames
// and 4096 x 3072 BayerRG8 and Mono12 ones, at Full, 0.5, 1 and 4. Writing the frame (a copy of
// one of two prepared patterns of noise and one-pixel lines into a buffer no snapshot holds) is
// left out of the timing (PauseTiming / ResumeTiming, and outside the timed samples).
//
// Counters, from the medians of the iterations:
// - x_memcpy: update time / one memcpy of a 4096 x 3072 Mono8 frame (target <= 3);
// - x_smallest: update time / the 1920 x 1080 update of the same format and zoom (target <= 1.5);
// - x_visible: update time / one memcpy of the visible part of the frame (visible rows x visible
//   columns x bytes per pixel, what a true area average must read), measured in the same run
//   (target <= 1.5 below zoom 1 for Mono8 and RGB8);
// - err_mean, err_max (Full only): the view's difference from the box average of the frame
//   computed here in double precision, in grey levels (targets <= 0.5 and <= 1).
#include "imaging/core/QonImage.h"
#include "imaging/display/QonDisplayEx.h"
#include "support/Samples.h"
#include "../tests/imaging/display/BoxAverage.h"
#include "../tests/support/PaintCounter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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
// Update time of the smallest frame, by format, zoom name and AScope.
std::map<std::tuple<int, int, bool>, double> smallestSeconds;

// Repeatable noise of `bits` bits.
unsigned noise(std::size_t i, unsigned bits)
{
    std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h & ((1u << bits) - 1);
}

// One frame's rows and one more: the frame copied from row 0 or from row 1 are the two patterns
// that alternate. Noise over the format's range with a bright one-pixel vertical line and
// horizontal line (for a mosaic, on one colour's sites), the detail an average must keep.
std::vector<std::uint8_t> patternFor(const qon::QonImage& frame)
{
    const qon::PixelFormatFacts& f = qon::facts(frame.pixelFormat());
    const int samplesPerPixel = qon::samplesPerPixel(frame.pixelFormat());
    const std::size_t rowSamples = frame.stride() / static_cast<std::size_t>(f.sampleBytes);
    const int rows = frame.ImageHeight() + 1;
    const int lineX = frame.ImageWidth() / 3 * 2 + 1;
    const int lineY = frame.ImageHeight() / 3 * 2 + 1;
    const unsigned top = (1u << f.bits) - 1;
    std::vector<std::uint8_t> pattern(frame.stride() * static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y)
        for (std::size_t i = 0; i < rowSamples; ++i) {
            const int x = static_cast<int>(i) / samplesPerPixel;
            const unsigned value = x == lineX || y == lineY ? top : noise(y * rowSamples + i, f.bits);
            if (f.sampleBytes == 1)
                pattern[y * frame.stride() + i] = static_cast<std::uint8_t>(value);
            else
                reinterpret_cast<std::uint16_t*>(pattern.data() + y * frame.stride())[i] = static_cast<std::uint16_t>(value);
        }
    return pattern;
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
    frame.beginFrame();
    std::memset(frame.data(), 7, frame.sizeBytes());
    std::vector<std::uint8_t> copy(frame.sizeBytes(), 1);
    memcpySeconds = timed(state, [&] {
        std::memcpy(copy.data(), frame.data(), frame.sizeBytes());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.sizeBytes()));
}

enum ZoomName { Full = 0, One = 1, Four = 2, Half = 3 };
// The "format" argument.
constexpr PixelFormat formats[] = {PixelFormat::Mono8, PixelFormat::RGB8, PixelFormat::BayerRG8, PixelFormat::Mono12};

// Frame columns (rows) that `count` view pixels from canvas pixel `first` stand for.
int visibleLength(int first, int count, double zoom, int length)
{
    const int from = static_cast<int>(std::floor(first / zoom));
    const int to = static_cast<int>(std::ceil((first + count) / zoom));
    return std::clamp(to, 0, length) - std::clamp(from, 0, length);
}

// The Full view's difference from the box average, for the formats drawn from their own (Mono8,
// RGB8) or top 8 bits (Mono12).
void errorCounters(benchmark::State& state, qon::QonDisplayEx& display, const qon::QonImage& frame, double zoom)
{
    const qon::PixelFormatFacts& f = qon::facts(frame.pixelFormat());
    if (f.layout == qon::ColourLayout::Bayer)
        return;
    const int channels = qon::samplesPerPixel(frame.pixelFormat());
    const int shift = f.bits - 8;
    const QSize drawn(std::min(qon::zoomedLength(frame.ImageWidth(), zoom), display.viewSize().width()),
                      std::min(qon::zoomedLength(frame.ImageHeight(), zoom), display.viewSize().height()));
    const qon::test::BoxView reference = qon::test::boxAverage(
        QSize(frame.ImageWidth(), frame.ImageHeight()), channels, zoom, QPoint(0, 0), drawn, [&](int x, int y, int c) {
            const std::size_t i = static_cast<std::size_t>(x) * channels + c;
            return f.sampleBytes == 1 ? frame.row(y)[i] : reinterpret_cast<const std::uint16_t*>(frame.row(y))[i] >> shift;
        });
    const qon::test::Difference d =
        qon::test::differenceFrom(display.grab().toImage().convertToFormat(QImage::Format_RGB32), reference);
    state.counters["err_mean"] = d.mean;
    state.counters["err_max"] = d.largest;
}

void DisplayUpdate(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const PixelFormat format = formats[state.range(2)];
    const auto zoomName = static_cast<ZoomName>(state.range(3));
    const bool aScope = state.range(4) != 0;

    qon::QonImage frame;
    frame.allocate(format, width, height);
    const std::vector<std::uint8_t> pattern = patternFor(frame);
    std::size_t frames = 0;
    const auto writeFrame = [&] {
        // As a camera: into a buffer no snapshot holds, one of the two patterns after the other.
        frame.beginFrame();
        std::memcpy(frame.data(), pattern.data() + (frames++ & 1) * frame.stride(), frame.sizeBytes());
        frame.markUpdated();
    };
    writeFrame();
    qon::QonDisplayEx display;
    display.resize(viewWidth, viewHeight);
    display.show();
    display.ShowImage(frame);
    QCoreApplication::processEvents();
    // "Full" as the main window computes it.
    const double fit = std::min(double(viewWidth) / width, double(viewHeight) / height);
    const double zoom = zoomName == Full ? fit : zoomName == Half ? 0.5 : zoomName == One ? 1.0 : 4.0;
    display.setZoom(zoom);
    display.setAScope(aScope ? 1 : 0);
    QCoreApplication::processEvents();

    const QSize view = display.viewSize();
    const std::size_t visibleBytes =
        static_cast<std::size_t>(visibleLength(display.verticalScrollBar()->value(), view.height(), zoom, height))
        * static_cast<std::size_t>(visibleLength(display.horizontalScrollBar()->value(), view.width(), zoom, width))
        * qon::bytesPerPixel(format);
    std::vector<std::uint8_t> copy(visibleBytes, 1);

    // Each update, and the memcpy it is compared with, of a frame just written.
    qon::test::PaintCounter paints;
    display.viewport()->installEventFilter(&paints);
    std::vector<double> updates, copies;
    for (auto _ : state) {
        state.PauseTiming();
        writeFrame();
        state.ResumeTiming();
        auto start = Clock::now();
        display.ShowImage(frame);
        // The paint ShowImage asked for, done now rather than at the next turn of the loop.
        QCoreApplication::sendPostedEvents(&display, QEvent::UpdateRequest);
        updates.push_back(qon::bench::secondsBetween(start, Clock::now()));

        state.PauseTiming();
        writeFrame();
        start = Clock::now();
        std::memcpy(copy.data(), frame.data(), visibleBytes);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        copies.push_back(qon::bench::secondsBetween(start, Clock::now()));
        state.ResumeTiming();
    }
    const double seconds = qon::bench::median(updates);

    if (paints.paints < state.iterations())
        state.SkipWithError("an update did not paint");
    state.SetLabel(std::string(qon::nameOf(format)));

    const auto key = std::make_tuple(static_cast<int>(state.range(2)), static_cast<int>(zoomName), aScope);
    if (width == 1920)
        smallestSeconds[key] = seconds;
    if (memcpySeconds > 0)
        state.counters["x_memcpy"] = seconds / memcpySeconds;
    if (smallestSeconds.count(key))
        state.counters["x_smallest"] = seconds / smallestSeconds[key];
    state.counters["x_visible"] = seconds / qon::bench::median(copies);
    if (zoomName == Full && !aScope) {
        // The frame written last, for the memcpy, is the one shown and compared.
        display.ShowImage(frame);
        errorCounters(state, display, frame, zoom);
    }
}

void frameArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "format", "zoom", "ascope"});
    for (int zoom : {Full, Half, One, Four}) {
        for (int format : {0, 1})
            for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{4096, 3072}, std::pair{8192, 6144}})
                b->Args({w, h, format, zoom, 0});
        for (int format : {2, 3})
            b->Args({4096, 3072, format, zoom, 0});
    }
    // The overlay on top, on one frame size of every format.
    for (int zoom : {Full, Half, One, Four})
        for (int format : {0, 1, 2, 3})
            b->Args({4096, 3072, format, zoom, 1});
}

} // namespace

BENCHMARK(Memcpy_4096x3072_Mono8)->Unit(benchmark::kMillisecond)->UseRealTime();
// A fixed number of iterations: the frame written before each (outside the timing) would
// otherwise make the fast cases of large frames run for minutes.
BENCHMARK(DisplayUpdate)->Apply(frameArguments)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();
