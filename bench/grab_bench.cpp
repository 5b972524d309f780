// The GenICam back end's own work per frame: free-running grabs through the real capture
// control from the camera library's in-process fake camera at its largest region (2048 x 2048,
// Mono8 and RGB8), the image snapshotted after each grab as the display does. The fake draws
// its frames on a thread of its own in this process, so the grab is timed in the CPU time of
// the grabbing thread alone (waiting for the frame costs none). Beside it, in the same
// iterations, one memcpy of the frame's bytes, timed the same way.
//
// Counters (medians of the iterations, in ms): grab_cpu, memcpy; x_memcpy is grab_cpu / memcpy of
// each iteration, its median and spread, target <= 0.2: the frame reaches the image without
// being copied.
#include "support/Samples.h"
#include "support/Targets.h"

#include "imaging/backends/BuiltInBackends.h"
#include "imaging/capture/QonVideo_Tesk.h"
#include "imaging/core/QonImage.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace qon::bench;

constexpr const char* formats[] = {"Mono8", "RGB8"};

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void GenICamGrab(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const char* format = formats[static_cast<std::size_t>(state.range(1))];
    state.SetLabel(format);
    const auto path = std::filesystem::temp_directory_path() / "qon-grab-bench.ini";
    std::ofstream(path) << "[Device]\nBackend=GenICam\nWidth=" << size << "\nHeight=" << size
                        << "\nPixelFormat=" << format << "\nTimeoutMs=2000\n[GenICam]\nCamera=Fake_1\n";
    qon::QonVideo_Tesk control{qon::builtInBackends()};
    control.ConfFilePath(path.string());
    control.Open();
    std::filesystem::remove(path);
    std::int32_t code = -1;
    control.GetErrorCode(code);
    if (code != 0) {
        state.SkipWithError("the fake camera did not open");
        return;
    }
    qon::QonImage image;
    control.PrepareImage(image);
    qon::QonImage shown;
    // Both sides of the memcpy are committed before timing, as the image's buffers are.
    std::vector<std::uint8_t> from(image.sizeBytes(), 1), to(image.sizeBytes(), 2);
    std::vector<double> grabs, copies;
    for (auto _ : state) {
        const double grabStart = threadCpuSeconds();
        control.Grab(image);
        const double grabEnd = threadCpuSeconds();
        control.GetErrorCode(code);
        if (code != 0) {
            state.SkipWithError("a grab failed");
            break;
        }
        shown = image;
        const double copyStart = threadCpuSeconds();
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        const double copyEnd = threadCpuSeconds();
        grabs.push_back(grabEnd - grabStart);
        copies.push_back(copyEnd - copyStart);
        state.SetIterationTime(grabEnd - grabStart);
    }
    control.Close();
    const double grab = median(grabs), copy = median(copies);
    state.counters["grab_cpu"] = grab * 1e3;
    state.counters["memcpy"] = copy * 1e3;
    reportTarget(state, "x_memcpy", ratioSpread(grabs, copies), Bound::AtMost, 0.2,
                 "GenICamGrab " + std::to_string(size) + "x" + std::to_string(size) + " " + format);
}

} // namespace

BENCHMARK(GenICamGrab)
    ->ArgNames({"size", "format"})
    ->Args({2048, 0})
    ->Args({2048, 1})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
