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
#include "support/CaptureCycle.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qon::bench;

constexpr const char* formats[] = {"Mono8", "RGB8", "Mono12p", "BayerRG12"};

void CaptureCycle(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const char* format = formats[static_cast<std::size_t>(state.range(2))];
    state.SetLabel(format);
    SimulatedWindow sim(width, static_cast<int>(state.range(1)), format, 0);
    measureCaptureCycle(state, sim, width, "the simulated camera did not open");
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
