// Free-run cadence of the real main window, shown at Full: 200 ticks of the 50 ms timer, timed
// at the start of each capture cycle (the stopwatch's Start, which the cycle calls first).
//
// FreerunCadence: a simulated 4096 x 3072 camera that takes 10 ms per frame. Counters:
// median_ms and p99_ms of the interval between cycle starts (targets 50 +/- 1 and < 55),
// max_ms, and missed: ticks that never started a cycle (target 0).
//
// `format`: Mono8, RGB8, Mono12 or BayerRG8. `window` 1: the camera settings window is open, so
// the histogram of every frame shown is computed; `window` 2: besides, its exposure box is
// changed every 100 ms, between two values, as a user dragging it does: every change is a set
// on the device during free-run. Counters beside the others: sets made, and frames_per_s
// (target 20.0, and missed 0, as with the window closed).
//
// FreerunGigE: a GigE camera of 2048 x 2048 Mono8 at 25 fps, the camera library's fake in a
// process of its own on 127.0.0.1 (tests/imaging/backends/genicam/GigEFakeCamera.cpp), opened by address,
// behind a 1 Gbit/s link (lo shaped with tc). It needs a network namespace in which only lo is
// up, which the program makes when run as root, and where it may change lo.
// Counters: frames_per_s shown (target 20, one per tick: the camera makes more), camera_fps
// that the camera made meanwhile (told from the frames, which carry their number),
// median_ms of the interval between cycle starts, grab_median_ms and grab_p99_ms of the capture
// time the window shows, and over_frame_time_pct: grabs that took longer than the camera's
// frame time of 40 ms (target about 0: a grab waits at most for the frame on its way).
#include "support/Samples.h"
#include "support/SimulatedWindow.h"
#include "support/StampingCounter.h"

#ifdef QON_GIGE_FAKE_CAMERA // a build with the GenICam back end
#include "GigEFakeProcess.h"
#include "LoopbackOnly.h"
#endif

#include "camera_settings/SettingRow.h"

#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qon::bench;

constexpr int ticks = 200;
constexpr double periodSeconds = 0.050;
constexpr int setEveryMs = 100;
const char* const formats[] = {"Mono8", "RGB8", "Mono12", "BayerRG8"};

// What the camera settings window does during the run.
enum class SettingsWindow { Closed, Open, OpenWithSets };

// The window on `configuration`, with the stopwatch stamping; free-run runs for `ticks` cycles
// per iteration. Null counter: the camera did not open.
struct FreerunWindow {
    FreerunWindow(const std::string& configuration, SettingsWindow settings)
        : sim(configuration, [this](qon::frmMain::Parts& parts) {
              auto stamping = std::make_unique<StampingCounter>([this] {
                  // The frame the last cycle took, as a start sees it.
                  const qon::QonImage& image = sim.window().image();
                  std::uint64_t number = 0;
                  if (image.data() && image.sizeBytes() >= sizeof number)
                      std::memcpy(&number, image.data(), sizeof number);
                  frameNumbers.push_back(number);
                  if (counter->starts.size() == ticks + 1)
                      loop.quit();
              });
              counter = stamping.get();
              parts.counter = std::move(stamping);
          })
    {
        if (!sim.window().videoOpen()) {
            counter = nullptr;
            return;
        }
        sim.window().show();
        sim.click("cmdDispFull");
        if (settings != SettingsWindow::Closed) {
            sim.click("cmdCameraSettings");
            QCoreApplication::processEvents();
        }
        if (settings == SettingsWindow::OpenWithSets)
            changeExposure();
    }

    // The exposure's number box of the settings window, and the two values it alternates
    // between: the exposure as opened and three quarters of it (frames stay as quick).
    void changeExposure()
    {
        for (qon::SettingRow* row : sim.window().findChildren<qon::SettingRow*>())
            if (row->id() == qon::SettingId::ExposureUs)
                exposureBox = row->numberBox();
        if (!exposureBox)
            return;
        const double opened = exposureBox->value();
        exposures = {opened * 3 / 4, opened};
        QObject::connect(&setter, &QTimer::timeout, [this] {
            exposureBox->setValue(exposures[sets % 2]);
            ++sets;
        });
        setter.setInterval(setEveryMs);
    }

    // Runs free-run for one iteration and returns its length in seconds.
    double run()
    {
        counter->starts.clear();
        counter->elapsedMs.clear();
        frameNumbers.clear();
        const auto begin = Clock::now();
        sim.click("cmdFreerun");
        if (exposureBox)
            setter.start();
        // Far longer than 200 ticks take; only a stalled window gets here.
        QTimer::singleShot(static_cast<int>(ticks * periodSeconds * 1000 * 3), &loop, &QEventLoop::quit);
        loop.exec();
        setter.stop();
        sim.click("cmdFreerun");
        return secondsBetween(begin, Clock::now());
    }

    // Why the run does not count, or nullptr.
    const char* failure(SettingsWindow settings) const
    {
        if (settings == SettingsWindow::OpenWithSets && !exposureBox)
            return "the settings window has no exposure box";
        if (counter->starts.size() < ticks + 1)
            return "free-run stopped before 200 ticks";
        if (sim.messagesShown != 0)
            return "a capture reported an error";
        return nullptr;
    }

    std::vector<double> intervals() const
    {
        std::vector<double> seconds;
        for (std::size_t i = 1; i < counter->starts.size(); ++i)
            seconds.push_back(secondsBetween(counter->starts[i - 1], counter->starts[i]));
        return seconds;
    }

    // Ticks that never started a cycle.
    double missedTicks() const { return qon::bench::missedTicks(counter->starts, periodSeconds); }
    double framesPerSecond() const
    {
        return static_cast<double>(counter->starts.size() - 1)
               / secondsBetween(counter->starts.front(), counter->starts.back());
    }

    QEventLoop loop;
    QTimer setter;
    QDoubleSpinBox* exposureBox = nullptr;
    std::vector<double> exposures;
    int sets = 0;
    StampingCounter* counter = nullptr;
    // What the first 8 bytes of the image hold at each cycle start.
    std::vector<std::uint64_t> frameNumbers;
    SimulatedWindow sim;
};

void FreerunCadence(benchmark::State& state)
{
    const auto settings = static_cast<SettingsWindow>(state.range(1));
    FreerunWindow run("[Device]\nBackend=Simulator\nWidth=4096\nHeight=3072\nPixelFormat="
                          + std::string(formats[state.range(0)]) + "\n[Simulator]\nFrameTimeMs=10\n",
                      settings);
    if (!run.counter) {
        state.SkipWithError("the simulated camera did not open");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(run.run());
    if (const char* failure = run.failure(settings))
        state.SkipWithError(failure);

    const std::vector<double> intervals = run.intervals();
    state.counters["median_ms"] = median(intervals) * 1e3;
    state.counters["p99_ms"] = quantile(intervals, 0.99) * 1e3;
    state.counters["max_ms"] = quantile(intervals, 1.0) * 1e3;
    state.counters["missed"] = run.missedTicks();
    state.counters["frames_per_s"] = run.framesPerSecond();
    state.counters["sets"] = run.sets;
}

#ifdef QON_GIGE_FAKE_CAMERA
void FreerunGigE(benchmark::State& state)
{
    const auto settings = static_cast<SettingsWindow>(state.range(0));
    if (!qon::test::onlyLoopbackIsUp()) {
        state.SkipWithError(qon::test::loopbackOnlyHint);
        return;
    }
    // A real GigE link: a frame of 4 MiB takes 33 ms of a 25 fps camera's 40, so a grab that
    // passed over the frame on its way would wait most of a frame time more. Loopback alone
    // moves it in a few milliseconds.
    if (std::system("tc qdisc replace dev lo root tbf rate 1gbit burst 64kb latency 200ms") != 0) {
        state.SkipWithError("tc (iproute2) could not make lo a 1 Gbit/s link");
        return;
    }
    qon::test::GigEFakeProcess camera(QON_GIGE_FAKE_CAMERA);
    if (!camera.running()) {
        state.SkipWithError("the GigE fake camera program did not start");
        return;
    }
    FreerunWindow run("[Device]\nBackend=GenICam\nWidth=2048\nHeight=2048\nPixelFormat=Mono8\nTimeoutMs=1000\n"
                      "[GenICam]\nAddress=127.0.0.1\nFrameRate=25\n",
                      settings);
    if (!run.counter) {
        state.SkipWithError("the GigE camera did not open");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(run.run());
    if (const char* failure = run.failure(settings))
        state.SkipWithError(failure);

    // The fake writes each frame's number into its first bytes, so the frames the camera made
    // between two cycles tell from the frames they took. Numbers run 1 to 65535 and round.
    const std::vector<double> intervals = run.intervals();
    const std::vector<std::uint64_t>& numbers = run.frameNumbers;
    std::uint64_t made = 0;
    for (std::size_t i = 2; i < numbers.size(); ++i)
        made += numbers[i] >= numbers[i - 1] ? numbers[i] - numbers[i - 1] : numbers[i] + 65535 - numbers[i - 1];
    const double madeSpan = secondsBetween(run.counter->starts[1], run.counter->starts.back());
    state.counters["frames_per_s"] = run.framesPerSecond();
    state.counters["missed"] = run.missedTicks();
    state.counters["sets"] = run.sets;
    state.counters["camera_fps"] = static_cast<double>(made) / madeSpan;
    state.counters["median_ms"] = median(intervals) * 1e3;
    state.counters["grab_median_ms"] = median(run.counter->elapsedMs);
    state.counters["grab_p99_ms"] = quantile(run.counter->elapsedMs, 0.99);
    const auto& grabs = run.counter->elapsedMs;
    const auto overFrameTime = std::count_if(grabs.begin(), grabs.end(), [](double ms) { return ms > 1000.0 / 25; });
    state.counters["over_frame_time_pct"] = grabs.empty() ? 0.0 : 100.0 * overFrameTime / grabs.size();
}
#endif

} // namespace

BENCHMARK(FreerunCadence)
    ->ArgNames({"format", "window"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 2})
    ->Args({2, 1})
    ->Args({3, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
#ifdef QON_GIGE_FAKE_CAMERA
BENCHMARK(FreerunGigE)->ArgName("window")->Arg(0)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
#endif
