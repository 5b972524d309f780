// The GStreamer back end in the real main window.
//
// GStreamerCaptureCycle: one Grab cycle (the Grab command through the real capture control,
// the frame into the window's image, ShowImage and the paint it causes, at Full) on a
// 1920 x 1080 videotestsrc that is not live, so the next frame is always ready; beside it, in
// the same iterations, the display update alone and one memcpy of the frame. Counters
// (medians, in ms): cycle, display, memcpy; x_memcpy is (cycle - display) / memcpy, target
// <= 2.5 for RGB8. The source's drawing and conversion run in GStreamer's streaming thread;
// the grab's own work is taking the frame from the sink and copying it into the image once.
// Mono8 is shown beside it: its memcpy is a third of RGB8's, so the fixed cost of handing a
// frame over from the streaming thread (about 0.1 ms) weighs three times as much.
//
// GStreamerFreerun: 100 free-run ticks from a live videotestsrc at 30 frames per second,
// 640 x 480 RGB8: fps is the rate of new frames shown (target 20: one every 50 ms tick),
// missed the ticks that showed no new frame (target 0).
#include "support/CaptureCycle.h"

#include "imaging/core/QonImage.h"
#include "imaging/controls/QonPerformanceCounter.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qon::bench;

// A configuration of a GStreamer source.
std::string gstreamerConfiguration(int width, int height, const char* format, const std::string& pipeline)
{
    return "[Device]\nBackend=GStreamer\nWidth=" + std::to_string(width) + "\nHeight=" + std::to_string(height)
           + "\nPixelFormat=" + format + "\n[GStreamer]\nPipeline=" + pipeline + "\n";
}

void GStreamerCaptureCycle(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const char* format = state.range(2) != 0 ? "RGB8" : "Mono8";
    state.SetLabel(format);
    SimulatedWindow win(gstreamerConfiguration(width, static_cast<int>(state.range(1)), format, "videotestsrc"),
                        [](qon::frmMain::Parts&) {});
    measureCaptureCycle(state, win, width, "the GStreamer source did not open");
}

// The real stopwatch, noting after each grab when it ended and which frame the image holds.
class FrameNotingCounter final : public qon::IQonPerformanceCounter {
public:
    explicit FrameNotingCounter(std::function<void()> onGrabbed) : onGrabbed_(std::move(onGrabbed)) {}
    std::vector<std::pair<Clock::time_point, std::uint64_t>> grabs;
    const qon::QonImage* image = nullptr;
    void Start() override { real_.Start(); }
    void GetElapsed(double& milliseconds) override
    {
        real_.GetElapsed(milliseconds);
        grabs.emplace_back(Clock::now(), image->serial());
        onGrabbed_();
    }

private:
    qon::QonPerformanceCounter real_;
    std::function<void()> onGrabbed_;
};

void GStreamerFreerun(benchmark::State& state)
{
    constexpr std::size_t ticks = 100;
    QEventLoop loop;
    FrameNotingCounter* counter = nullptr;
    SimulatedWindow win(gstreamerConfiguration(640, 480, "RGB8", "videotestsrc is-live=true pattern=ball"),
                        [&](qon::frmMain::Parts& parts) {
                            auto noting = std::make_unique<FrameNotingCounter>([&] {
                                if (counter->grabs.size() == ticks + 1)
                                    loop.quit();
                            });
                            counter = noting.get();
                            parts.counter = std::move(noting);
                        });
    if (!win.window().videoOpen()) {
        state.SkipWithError("the GStreamer source did not open");
        return;
    }
    counter->image = &win.window().image();
    win.window().show();
    win.click("cmdDispFull");

    for (auto _ : state) {
        counter->grabs.clear();
        const auto begin = Clock::now();
        win.click("cmdFreerun");
        // Far longer than 100 ticks take; only a stalled window gets here.
        QTimer::singleShot(static_cast<int>(ticks * 50 * 3), &loop, &QEventLoop::quit);
        loop.exec();
        win.click("cmdFreerun");
        state.SetIterationTime(secondsBetween(begin, Clock::now()));
    }
    if (counter->grabs.size() < ticks + 1)
        state.SkipWithError("free-run stopped before 100 ticks");
    if (win.messagesShown != 0)
        state.SkipWithError("a capture reported an error");

    double missed = 0;
    for (std::size_t i = 1; i < counter->grabs.size(); ++i)
        if (counter->grabs[i].second == counter->grabs[i - 1].second)
            ++missed;
    const double span = secondsBetween(counter->grabs.front().first, counter->grabs.back().first);
    state.counters["fps"] = (static_cast<double>(counter->grabs.size() - 1) - missed) / span;
    state.counters["missed"] = missed;
}

} // namespace

BENCHMARK(GStreamerCaptureCycle)
    ->ArgNames({"w", "h", "rgb"})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(GStreamerFreerun)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
