// The program's own cost per frame: one capture cycle of the real main window (the Grab
// command through the real capture control on a simulated camera that takes no time, the
// frame into the window's image, ShowImage and the paint it causes, at Full), for three frame
// sizes in Mono8 and RGB8, and at 4096 x 3072 for a packed (Mono12p, unpacked on grab) and a
// 12-bit Bayer format. Beside it, in the same iterations, the display update alone (a new
// frame of the same size shown and painted in the same view) and one memcpy of the frame.
//
// Counters (medians of the iterations, in ms): cycle, display, memcpy (of the frame's bytes in
// memory); x_memcpy is (cycle - display) / memcpy, target <= 2.5: the frame is moved at most
// about twice, unpacking included, and no buffer is allocated per frame.
#include "support/Samples.h"
#include "support/SimulatedWindow.h"

#include "imaging/QonImage.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace qon::bench;

constexpr const char* formats[] = {"Mono8", "RGB8", "Mono12p", "BayerRG12"};

void CaptureCycle(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const char* format = formats[static_cast<std::size_t>(state.range(2))];
    state.SetLabel(format);

    // Declared before the window, which may still refer to it when it closes.
    qon::QonImage other;
    SimulatedWindow sim(width, height, format, 0);
    const qon::QonImage& frame = sim.window().image();
    if (!sim.window().videoOpen() || frame.ImageWidth() != width) {
        state.SkipWithError("the simulated camera did not open");
        return;
    }
    sim.click("cmdDispFull");
    sim.paintNow();
    sim.click("cmdGrab");
    other.allocate(frame.pixelFormat(), width, height);
    std::memcpy(other.data(), frame.data(), frame.sizeBytes());
    std::vector<std::uint8_t> copy(frame.sizeBytes(), 1);

    std::vector<double> cycles, displays, copies;
    for (auto _ : state) {
        const auto start = Clock::now();
        sim.click("cmdGrab");
        sim.paintNow();
        const auto cycled = Clock::now();
        other.markUpdated();
        sim.display().ShowImage(other);
        sim.paintNow();
        const auto displayed = Clock::now();
        std::memcpy(copy.data(), frame.data(), frame.sizeBytes());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        const auto copied = Clock::now();

        cycles.push_back(secondsBetween(start, cycled));
        displays.push_back(secondsBetween(cycled, displayed));
        copies.push_back(secondsBetween(displayed, copied));
        state.SetIterationTime(cycles.back());
    }
    sim.display().ResetDisplay();
    if (sim.messagesShown != 0)
        state.SkipWithError("a capture reported an error");

    const double cycle = median(cycles);
    const double display = median(displays);
    const double memcpyTime = median(copies);
    state.counters["cycle"] = cycle * 1e3;
    state.counters["display"] = display * 1e3;
    state.counters["memcpy"] = memcpyTime * 1e3;
    state.counters["x_memcpy"] = (cycle - display) / memcpyTime;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.sizeBytes()));
}

void frameArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "format"});
    for (int format : {0, 1})
        for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{4096, 3072}, std::pair{8192, 6144}})
            b->Args({w, h, format});
    for (int format : {2, 3})
        b->Args({4096, 3072, format});
}

} // namespace

BENCHMARK(CaptureCycle)->Apply(frameArguments)->Unit(benchmark::kMillisecond)->UseManualTime();
