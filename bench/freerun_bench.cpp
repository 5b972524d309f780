// Free-run cadence of the real main window on a simulated 4096 x 3072 camera that takes
// 10 ms per frame, shown at Full: 200 ticks of the 50 ms timer, timed at the start of each
// capture cycle (the stopwatch's Start, which the cycle calls first).
//
// Counters: median_ms and p99_ms of the interval between cycle starts (targets 50 +/- 1 and
// < 55), max_ms, and missed: ticks that never started a cycle (target 0).
#include "support/Samples.h"
#include "support/SimulatedWindow.h"

#include "imaging/QonPerformanceCounter.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using namespace qon::bench;

constexpr int ticks = 200;
constexpr double periodSeconds = 0.050;

// The real stopwatch, noting when each Start happens.
class StampingCounter final : public qon::IQonPerformanceCounter {
public:
    explicit StampingCounter(std::function<void()> onStart) : onStart_(std::move(onStart)) {}
    std::vector<Clock::time_point> starts;
    void Start() override
    {
        starts.push_back(Clock::now());
        real_.Start();
        onStart_();
    }
    void GetElapsed(double& milliseconds) override { real_.GetElapsed(milliseconds); }

private:
    qon::QonPerformanceCounter real_;
    std::function<void()> onStart_;
};

void FreerunCadence(benchmark::State& state)
{
    const bool rgb = state.range(0) != 0;
    QEventLoop loop;
    StampingCounter* counter = nullptr;
    SimulatedWindow sim(4096, 3072, rgb ? "RGB8" : "Mono8", 10, [&](qon::frmMain::Parts& parts) {
        auto stamping = std::make_unique<StampingCounter>([&] {
            if (counter->starts.size() == ticks + 1)
                loop.quit();
        });
        counter = stamping.get();
        parts.counter = std::move(stamping);
    });
    if (!sim.window().videoOpen()) {
        state.SkipWithError("the simulated camera did not open");
        return;
    }
    sim.window().show();
    sim.click("cmdDispFull");

    for (auto _ : state) {
        counter->starts.clear();
        const auto begin = Clock::now();
        sim.click("cmdFreerun");
        // Far longer than 200 ticks take; only a stalled window gets here.
        QTimer::singleShot(static_cast<int>(ticks * periodSeconds * 1000 * 3), &loop, &QEventLoop::quit);
        loop.exec();
        sim.click("cmdFreerun");
        state.SetIterationTime(secondsBetween(begin, Clock::now()));
    }
    if (counter->starts.size() < ticks + 1)
        state.SkipWithError("free-run stopped before 200 ticks");
    if (sim.messagesShown != 0)
        state.SkipWithError("a capture reported an error");

    std::vector<double> intervals;
    double missed = 0;
    for (std::size_t i = 1; i < counter->starts.size(); ++i) {
        const double interval = secondsBetween(counter->starts[i - 1], counter->starts[i]);
        intervals.push_back(interval);
        missed += std::max(0.0, std::round(interval / periodSeconds) - 1);
    }
    state.counters["median_ms"] = median(intervals) * 1e3;
    state.counters["p99_ms"] = quantile(intervals, 0.99) * 1e3;
    state.counters["max_ms"] = quantile(intervals, 1.0) * 1e3;
    state.counters["missed"] = missed;
}

} // namespace

BENCHMARK(FreerunCadence)
    ->ArgName("rgb")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
