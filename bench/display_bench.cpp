// One display update (a new frame written as a camera writes it, then ShowImage and the paint
// it causes) in the main window's 537 x 509 view, for Mono8, Mono12, RGB8 and BayerRG8 frames
// of 1920 x 1080, 4096 x 3072 and 8192 x 6144. Writing the frame (one of two prepared patterns
// of noise and one-pixel lines copied into a buffer no snapshot holds, as the capture layer
// copies a camera's frame) is left out of the timing. Every figure is the median of the ratios
// of pairs measured one after the other (support/Targets.h):
// - x_floor (below zoom 1): update / the floor, one memcpy of the part of the frame on screen
//   (visible rows x visible columns x bytes per pixel, what a true average must read, from the
//   frame just written) plus one memcpy of the view's bytes (what is written); target <= 1.5 at
//   0.5, 0.25 and Full, and for the worst zoom of a sweep from 1/64 to 0.99;
// - x_memcpy (zoom 1 and up): update / one memcpy of a 4096 x 3072 Mono8 frame; target <= 3;
// - err_mean, err_max (Full, and the worst zoom of a sweep): the view's difference from the box
//   average computed here in double precision (a mosaic's: of its 2 x 2 cells), in grey levels;
//   targets <= 0.5 and <= 1.
// With the AScope drawn as well, x_floor and x_memcpy are counters without a target.
#include "imaging/capture/StreamingCopy.h"
#include "imaging/core/QonImage.h"
#include "imaging/display/QonDisplayEx.h"
#include "support/Targets.h"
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
using qon::bench::Bound;
using qon::bench::Clock;

constexpr int viewWidth = 537;
constexpr int viewHeight = 509;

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

// The pattern of the last frame geometry asked for: the benchmarks of one frame run one after
// another, and a large frame's pattern takes a while to make.
const std::vector<std::uint8_t>& patternOf(const qon::QonImage& frame)
{
    static std::tuple<PixelFormat, int, int> made;
    static std::vector<std::uint8_t> pattern;
    const auto geometry = std::make_tuple(frame.pixelFormat(), frame.ImageWidth(), frame.ImageHeight());
    if (pattern.empty() || made != geometry) {
        pattern = {};
        pattern = patternFor(frame);
        made = geometry;
    }
    return pattern;
}

// The "format" argument.
constexpr PixelFormat formats[] = {PixelFormat::Mono8, PixelFormat::RGB8, PixelFormat::BayerRG8, PixelFormat::Mono12};
// The "zoom" argument: 0 is Full, as the main window computes it.
constexpr double zooms[] = {0, 1.0, 4.0, 0.5, 0.25};
enum ZoomName { Full = 0, One = 1, Four = 2, Half = 3, Quarter = 4 };
// The zooms a sweep goes through, and Full.
const std::pair<double, const char*> sweep[] = {
    {1.0 / 64, "1/64"}, {1.0 / 32, "1/32"}, {1.0 / 16, "1/16"}, {1.0 / 8, "1/8"}, {1.0 / 5, "1/5"},
    {0.25, "0.25"},     {1.0 / 3, "1/3"},   {0.4, "0.4"},       {0.5, "0.5"},     {0.6, "0.6"},
    {0.75, "0.75"},     {0.9, "0.9"},       {0.99, "0.99"},     {0, "Full"}};

std::string zoomText(double zoom)
{
    if (zoom == 0)
        return "Full";
    std::string text = std::to_string(zoom);
    text.erase(text.find_last_not_of('0') + 1);
    return text.back() == '.' ? text + "0" : text;
}

// Frame columns (rows) that `count` view pixels from canvas pixel `first` stand for: the first,
// and how many.
std::pair<int, int> visibleRange(int first, int count, double zoom, int length)
{
    const int from = std::clamp(static_cast<int>(std::floor(first / zoom)), 0, length);
    const int to = std::clamp(static_cast<int>(std::ceil((first + count) / zoom)), 0, length);
    return {from, to - from};
}

// A frame in the view, and the copies an update is compared with.
class Scene {
public:
    Scene(PixelFormat format, int width, int height) : reference_(std::size_t{4096} * 3072, 1), referenceCopy_(reference_.size())
    {
        frame_.allocate(format, width, height);
        pattern_ = &patternOf(frame_);
        writeFrame();
        display_.resize(viewWidth, viewHeight);
        display_.show();
        display_.ShowImage(frame_);
        QCoreApplication::processEvents();
        display_.viewport()->installEventFilter(&paints_);
    }

    const qon::QonImage& frame() const { return frame_; }
    qon::QonDisplayEx& display() { return display_; }
    long long paints() const { return paints_.paints; }

    // Shows the frame at `zoom` (0: Full), scrolled as the control keeps the middle, and sizes
    // the floor's copies for it.
    double look(double zoom, bool aScope = false)
    {
        const int width = frame_.ImageWidth(), height = frame_.ImageHeight();
        if (zoom == 0)
            zoom = std::min(double(viewWidth) / width, double(viewHeight) / height);
        display_.setZoom(zoom);
        display_.setAScope(aScope ? 1 : 0);
        QCoreApplication::processEvents();
        const QSize view = display_.viewSize();
        const auto [x0, columns] = visibleRange(display_.horizontalScrollBar()->value(), view.width(), zoom, width);
        const auto [y0, rows] = visibleRange(display_.verticalScrollBar()->value(), view.height(), zoom, height);
        const std::size_t pixelBytes = qon::bytesPerPixel(frame_.pixelFormat());
        readBytes_ = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) * pixelBytes;
        // Where the update reads: the same part of the frame, in the same state in the caches.
        readFrom_ = std::min(static_cast<std::size_t>(y0) * frame_.stride() + static_cast<std::size_t>(x0) * pixelBytes,
                             frame_.sizeBytes() - readBytes_);
        readCopy_.assign(readBytes_, 1);
        viewSource_.assign(static_cast<std::size_t>(view.width()) * static_cast<std::size_t>(view.height()) * 4, 2);
        viewCopy_.assign(viewSource_.size(), 3);
        return zoom;
    }

    // One update of a frame just written.
    double update()
    {
        writeFrame();
        const auto start = Clock::now();
        display_.ShowImage(frame_);
        // The paint ShowImage asked for, done now rather than at the next turn of the loop.
        QCoreApplication::sendPostedEvents(&display_, QEvent::UpdateRequest);
        return qon::bench::secondsBetween(start, Clock::now());
    }

    // The floor of an update below zoom 1: the bytes it reads of a frame just written and the
    // bytes of the view it writes, each copied once.
    double floor()
    {
        writeFrame();
        const auto start = Clock::now();
        std::memcpy(readCopy_.data(), frame_.data() + readFrom_, readBytes_);
        std::memcpy(viewCopy_.data(), viewSource_.data(), viewSource_.size());
        benchmark::DoNotOptimize(readCopy_.data());
        benchmark::DoNotOptimize(viewCopy_.data());
        benchmark::ClobberMemory();
        return qon::bench::secondsBetween(start, Clock::now());
    }

    // What zoom 1 and up is compared with: one memcpy of a 4096 x 3072 Mono8 frame.
    double frameMemcpy()
    {
        const auto start = Clock::now();
        std::memcpy(referenceCopy_.data(), reference_.data(), reference_.size());
        benchmark::DoNotOptimize(referenceCopy_.data());
        benchmark::ClobberMemory();
        return qon::bench::secondsBetween(start, Clock::now());
    }

    // Each of `pairs` updates and the reference measured after it.
    template <class Reference>
    std::pair<std::vector<double>, std::vector<double>> pairs(int count, Reference reference)
    {
        std::vector<double> updates, references;
        for (int i = 0; i < count; ++i) {
            updates.push_back(update());
            references.push_back(reference());
        }
        return {updates, references};
    }

private:
    // As a camera: into a buffer no snapshot holds, one of the two patterns after the other.
    void writeFrame()
    {
        frame_.beginFrame();
        qon::copyPlane(frame_.data(), pattern_->data() + (frames_++ & 1) * frame_.stride(), frame_.stride(),
                       frame_.stride(), static_cast<std::size_t>(frame_.ImageHeight()));
        qon::storeFence();
        frame_.markUpdated();
    }

    qon::QonImage frame_;
    const std::vector<std::uint8_t>* pattern_ = nullptr;
    std::size_t frames_ = 0;
    qon::QonDisplayEx display_;
    qon::test::PaintCounter paints_;
    std::size_t readFrom_ = 0, readBytes_ = 0;
    std::vector<std::uint8_t> readCopy_, viewSource_, viewCopy_;
    std::vector<std::uint8_t> reference_, referenceCopy_;
};

std::string lineName(const qon::QonImage& frame)
{
    return "DisplayUpdate " + std::to_string(frame.ImageWidth()) + "x" + std::to_string(frame.ImageHeight()) + " "
        + std::string(qon::nameOf(frame.pixelFormat()));
}

// The view's difference from the box average of what the format averages: its own values
// (Mono8, RGB8), its top 8 bits (Mono12), or a mosaic's 2 x 2 cells (R, the rounded mean of the
// greens, B).
qon::test::Difference viewError(qon::QonDisplayEx& display, const qon::QonImage& frame, double zoom)
{
    const qon::PixelFormatFacts& f = qon::facts(frame.pixelFormat());
    const int shift = f.bits - 8;
    const auto value = [&](int y, int i) {
        return f.sampleBytes == 1 ? frame.row(y)[i] : reinterpret_cast<const std::uint16_t*>(frame.row(y))[i] >> shift;
    };
    const QPoint scroll(display.horizontalScrollBar()->value(), display.verticalScrollBar()->value());
    const QSize drawn(std::min(qon::zoomedLength(frame.ImageWidth(), zoom) - scroll.x(), display.viewSize().width()),
                      std::min(qon::zoomedLength(frame.ImageHeight(), zoom) - scroll.y(), display.viewSize().height()));
    const QImage shot = display.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (f.layout == qon::ColourLayout::Bayer) {
        const QSize cells((frame.ImageWidth() + 1) / 2, (frame.ImageHeight() + 1) / 2);
        const qon::MosaicSite red = qon::redSite(f.mosaic);
        const auto cell = [&](int x, int y, int c) {
            const int redX = 2 * x + red.x, redY = 2 * y + red.y, blueX = 2 * x + 1 - red.x, blueY = 2 * y + 1 - red.y;
            if (c == 0)
                return value(redY, redX);
            if (c == 2)
                return value(blueY, blueX);
            return (value(redY, blueX) + value(blueY, redX) + 1) / 2;
        };
        return qon::test::differenceFrom(shot, qon::test::boxAverage(cells, 3, 2 * zoom, scroll, drawn, cell));
    }
    const int channels = qon::samplesPerPixel(frame.pixelFormat());
    return qon::test::differenceFrom(
        shot, qon::test::boxAverage(QSize(frame.ImageWidth(), frame.ImageHeight()), channels, zoom, scroll, drawn,
                                    [&](int x, int y, int c) { return value(y, x * channels + c); }));
}

void DisplayUpdate(benchmark::State& state)
{
    const auto zoomName = static_cast<ZoomName>(state.range(3));
    const bool aScope = state.range(4) != 0;
    Scene scene(formats[state.range(2)], static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const double zoom = scene.look(zooms[zoomName], aScope);
    const bool below = zoom < 1.0;

    std::vector<double> updates, references;
    for (auto _ : state) {
        updates.push_back(scene.update());
        references.push_back(below ? scene.floor() : scene.frameMemcpy());
        state.SetIterationTime(updates.back());
    }
    if (scene.paints() < state.iterations())
        state.SkipWithError("an update did not paint");
    state.SetLabel(std::string(qon::nameOf(scene.frame().pixelFormat())));

    const std::string name = lineName(scene.frame()) + " " + zoomText(zooms[zoomName]) + (aScope ? " AScope" : "");
    const char* counter = below ? "x_floor" : "x_memcpy";
    const qon::bench::Spread ratio = qon::bench::ratioSpread(updates, references);
    if (aScope)
        state.counters[counter] = ratio.median;
    else
        qon::bench::reportTarget(state, counter, ratio, Bound::AtMost, below ? 1.5 : 3.0, name);
    if (zoomName == Full && !aScope) {
        // The frame written last is the one shown and compared.
        scene.display().ShowImage(scene.frame());
        const qon::test::Difference d = viewError(scene.display(), scene.frame(), zoom);
        qon::bench::reportTarget(state, "err_mean", {d.mean, d.mean, d.mean}, Bound::AtMost, 0.5, name);
        qon::bench::reportTarget(state, "err_max", {d.largest, d.largest, d.largest}, Bound::AtMost, 1.0, name);
    }
}

// Every zoom of the sweep, and the worst of their ratios to the floor and of their views'
// differences from the box average as the line's targets.
void DisplaySweep(benchmark::State& state)
{
    Scene scene(formats[state.range(2)], static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    constexpr int pairsPerZoom = 15;
    qon::bench::Spread worst;
    const char* worstZoom = "";
    double worstMean = -1, worstLargest = -1;
    const char *worstMeanZoom = "", *worstLargestZoom = "";
    for (auto _ : state) {
        double seconds = 0;
        for (const auto& [zoom, text] : sweep) {
            const double shown = scene.look(zoom);
            const auto [updates, floors] = scene.pairs(pairsPerZoom, [&] { return scene.floor(); });
            const qon::bench::Spread ratio = qon::bench::ratioSpread(updates, floors);
            for (const double update : updates)
                seconds += update;
            state.counters[std::string("x_floor@") + text] = ratio.median;
            if (ratio.median > worst.median) {
                worst = ratio;
                worstZoom = text;
            }
            // The frame written last is the one shown and compared.
            scene.display().ShowImage(scene.frame());
            const qon::test::Difference d = viewError(scene.display(), scene.frame(), shown);
            if (d.mean > worstMean) {
                worstMean = d.mean;
                worstMeanZoom = text;
            }
            if (d.largest > worstLargest) {
                worstLargest = d.largest;
                worstLargestZoom = text;
            }
        }
        state.SetIterationTime(seconds);
    }
    if (scene.paints() < state.iterations() * pairsPerZoom * static_cast<long long>(std::size(sweep)))
        state.SkipWithError("an update did not paint");
    state.SetLabel(std::string(qon::nameOf(scene.frame().pixelFormat())) + " worst at " + worstZoom);
    qon::bench::reportTarget(state, "x_floor", worst, Bound::AtMost, 1.5,
                             lineName(scene.frame()) + " sweep (worst at " + worstZoom + ")");
    qon::bench::reportTarget(state, "err_mean", {worstMean, worstMean, worstMean}, Bound::AtMost, 0.5,
                             lineName(scene.frame()) + " sweep (worst at " + worstMeanZoom + ")");
    qon::bench::reportTarget(state, "err_max", {worstLargest, worstLargest, worstLargest}, Bound::AtMost, 1.0,
                             lineName(scene.frame()) + " sweep (worst at " + worstLargestZoom + ")");
}

constexpr std::pair<int, int> sizes[] = {{1920, 1080}, {4096, 3072}, {8192, 6144}};

void frameArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "format", "zoom", "ascope"});
    // The lines of one frame together, so its pattern is made once.
    for (const auto& [w, h] : sizes)
        for (int format : {0, 3, 1, 2}) {
            for (int zoom : {Full, Half, Quarter})
                b->Args({w, h, format, zoom, 0});
            // Zoom 1 and up on every size of the 8-bit formats, on 4096 x 3072 of the others.
            if (format < 2 || w == 4096)
                for (int zoom : {One, Four})
                    b->Args({w, h, format, zoom, 0});
            // The overlay on top, on one frame size of every format.
            if (w == 4096)
                for (int zoom : {Full, Half, One, Four})
                    b->Args({w, h, format, zoom, 1});
        }
}

void sweepArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "format"});
    for (const auto& [w, h] : sizes)
        for (int format : {0, 3, 1, 2})
            b->Args({w, h, format});
}

} // namespace

// A fixed number of iterations: the frame written before each update and each reference
// (outside the timing) would otherwise make the fast cases of large frames run for minutes.
BENCHMARK(DisplayUpdate)->Apply(frameArguments)->Iterations(40)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(DisplaySweep)->Apply(sweepArguments)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
