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
//
// GStreamerLiveConversion: the back end through the real capture control on a live 1280 x 720,
// 30 fps videotestsrc in I420 or YUY2, configured as RGB8 and grabbed every 50 ms (20 of the
// source's 30 frames a second, as free-run shows them): the process's processor time (every
// thread's, GStreamer's streaming threads included) per grabbed frame. Against it, in runs of
// 2 s that alternate with it, the reference: the same source converted by videoconvert into RGB
// in the pipeline, every frame of it, and dropped at the sink (ms per frame the source made).
// x_videoconvert = the back end's time per grabbed frame / the reference's per frame, target
// <= 1. Beside them, also alternating, the way the back end took such a source before it
// converted at the grab: videoconvert in the pipeline and the grab's copy (before_ms per grabbed
// frame, before_x over the reference). And the source alone, its frames neither grabbed nor
// converted (source_ms per frame it made): a grabbed frame carries the making of 1.5 of them,
// which no conversion makes cheaper.
#include "support/CaptureCycle.h"

#include "imaging/backends/BuiltInBackends.h"
#include "imaging/capture/QonVideo_Tesk.h"
#include "imaging/core/QonImage.h"
#include "imaging/controls/QonPerformanceCounter.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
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
    // The target is on RGB8, which a camera gives; Mono8 is measured beside it.
    measureCaptureCycle(state, win, width, "the GStreamer source did not open",
                        state.range(2) != 0 ? "GStreamerCaptureCycle" : nullptr);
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

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The capture control on one source, as the program opens it.
class OpenSource {
public:
    explicit OpenSource(const std::string& pipeline) : control_(qon::builtInBackends())
    {
        const auto path = std::filesystem::temp_directory_path() / "qon-gstreamer-bench.ini";
        std::ofstream(path) << "[Device]\nBackend=GStreamer\nWidth=1280\nHeight=720\nPixelFormat=RGB8\nTimeoutMs=1000\n"
                               "[GStreamer]\nPipeline="
                            << pipeline << "\n";
        control_.ConfFilePath(path.string());
        control_.Open();
        std::filesystem::remove(path);
        control_.PrepareImage(image_);
    }
    ~OpenSource() { control_.Close(); }
    bool failed()
    {
        std::int32_t code = -1;
        control_.GetErrorCode(code);
        return code != 0;
    }
    bool grab()
    {
        control_.Grab(image_);
        return !failed();
    }
    std::uint64_t delivered()
    {
        const auto statistics = control_.GetStreamStatistics();
        return statistics && statistics->delivered ? *statistics->delivered : 0;
    }

private:
    qon::QonVideo_Tesk control_;
    qon::QonImage image_;
};

constexpr auto runLength = std::chrono::seconds(2);
// Past the opening's first frames and the first grabs' allocations.
constexpr auto settling = std::chrono::milliseconds(300);

// Processor time per grabbed frame over one run of grabs every 50 ms; 0 when a grab failed.
double perGrabbedFrame(const std::string& pipeline)
{
    OpenSource source(pipeline);
    if (source.failed())
        return 0;
    const auto tick = std::chrono::milliseconds(50);
    auto next = Clock::now();
    for (const auto settled = next + settling; Clock::now() < settled; next += tick) {
        std::this_thread::sleep_until(next);
        if (!source.grab())
            return 0;
    }
    const double start = processCpuSeconds();
    int grabs = 0;
    for (const auto end = next + runLength; next < end; next += tick, ++grabs) {
        std::this_thread::sleep_until(next);
        if (!source.grab())
            return 0;
    }
    return (processCpuSeconds() - start) / grabs;
}

// Processor time per frame the source made over one run without grabs; 0 when none came.
double perMadeFrame(const std::string& pipeline)
{
    OpenSource source(pipeline);
    if (source.failed())
        return 0;
    std::this_thread::sleep_for(settling);
    const double start = processCpuSeconds();
    const std::uint64_t first = source.delivered();
    std::this_thread::sleep_for(runLength);
    const std::uint64_t made = source.delivered() - first;
    return made == 0 ? 0 : (processCpuSeconds() - start) / static_cast<double>(made);
}

void GStreamerLiveConversion(benchmark::State& state)
{
    const char* format = state.range(0) != 0 ? "YUY2" : "I420";
    state.SetLabel(std::string(format) + " into RGB8");
    // The source of the peer benchmark's pair, which gst-launch-1.0 shows through videoconvert.
    const std::string source = std::string("videotestsrc is-live=true pattern=smpte ! video/x-raw,format=") + format
                               + ",width=1280,height=720,framerate=30/1";
    const std::string converting = source + " ! videoconvert ! video/x-raw,format=RGB";
    std::vector<double> work, reference, before, alone;
    for (auto _ : state) {
        const auto begin = Clock::now();
        work.push_back(perGrabbedFrame(source));
        reference.push_back(perMadeFrame(converting));
        before.push_back(perGrabbedFrame(converting));
        alone.push_back(perMadeFrame(source));
        if (work.back() == 0 || reference.back() == 0 || before.back() == 0 || alone.back() == 0) {
            state.SkipWithError("the GStreamer source did not open, or a grab failed");
            return;
        }
        state.SetIterationTime(secondsBetween(begin, Clock::now()));
    }
    state.counters["cpu_ms"] = median(work) * 1e3;
    state.counters["videoconvert_ms"] = median(reference) * 1e3;
    state.counters["before_ms"] = median(before) * 1e3;
    state.counters["before_x"] = ratioSpread(before, reference).median;
    state.counters["source_ms"] = median(alone) * 1e3;
    reportTarget(state, "x_videoconvert", ratioSpread(work, reference), Bound::AtMost, 1.0,
                 std::string("GStreamerLiveConversion 1280x720 ") + format);
}

} // namespace

BENCHMARK(GStreamerCaptureCycle)
    ->ArgNames({"w", "h", "rgb"})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(GStreamerFreerun)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(GStreamerLiveConversion)
    ->ArgName("yuy2")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
