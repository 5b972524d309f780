// The program users run, measured as they run it: the QONSample executable of this build on a
// private X server, its configuration chosen in its own dialog (a simulated camera that takes
// no time per frame), opened, one frame grabbed, the zoom chosen ("x1" or "Full"), then free-run
// for a few seconds, all by clicks. Measured: the CPU time (user + system, all threads) the
// process spends during free-run, over the frames it captured meanwhile; the count is the
// camera's frame number, read from the screen at zoom 1 once free-run has stopped. Beside it,
// in the same run, one memcpy of the frame in this process, from and to memory out of the caches.
//
// Counters: cycles (frames captured in free-run), per_s (their rate; the window's timer gives
// 20), cpu_ms (per cycle), memcpy_ms, and x_memcpy = cpu_ms / memcpy_ms, the whole cycle
// (the camera's own drawing, the display, the window, the X11 upload) in frame copies. Beside
// them, server_ms: the X server's CPU time per cycle, which puts the window's pixels on the
// screen (not part of the ratio).
#include "support/FrameNumber.h"
#include "support/Samples.h"
#include "support/XSession.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

using namespace qon::bench;

constexpr const char* formats[] = {"Mono8", "RGB8"};
constexpr const char* zooms[] = {"x1", "Full"};
constexpr int freerunMs = 4000;

// Where the window's controls are, in its own coordinates (the middle of each).
constexpr int grabX = 96, grabY = 56;
constexpr int freerunX = 96, freerunY = 96;
constexpr int zoomX = 136;
constexpr int zoomY[] = {202, 234};
const QRect viewArea(192, 0, 537, 509);
// And in the configuration dialog: the first file of the list, and OK.
constexpr int firstFileX = 330, firstFileY = 66;
constexpr int okX = 460, okY = 300;

// The CPU time of process `pid` so far, all its threads, user and system; negative when it
// cannot be read.
double cpuSeconds(qint64 pid)
{
    clockid_t clock{};
    timespec t{};
    if (clock_getcpuclockid(static_cast<pid_t>(pid), &clock) != 0 || clock_gettime(clock, &t) != 0)
        return -1;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One memcpy of `bytes`, the median of a few, each from and to memory out of the caches, as a
// new frame is in the program's cycle (the program works on each frame once, after 50 ms of
// other work). Warm and back to back, a frame that fits the last-level cache would be copied
// at cache speed, which no capture cycle sees.
double memcpySeconds(std::size_t bytes)
{
    std::vector<std::uint8_t> from(bytes, 1), to(bytes, 2);
    const long cache = sysconf(_SC_LEVEL3_CACHE_SIZE);
    std::vector<std::uint8_t> evict(2 * static_cast<std::size_t>(cache > 0 ? cache : 32L << 20));
    std::vector<double> copies;
    for (int i = 0; i < 11; ++i) {
        std::fill(evict.begin(), evict.end(), static_cast<std::uint8_t>(i));
        benchmark::DoNotOptimize(evict.data());
        benchmark::ClobberMemory();
        const auto start = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        copies.push_back(secondsBetween(start, Clock::now()));
    }
    return median(copies);
}

class Program {
public:
    Program(const XServer& x, const QString& folder)
    {
        process_.setWorkingDirectory(folder);
        process_.setProcessEnvironment(x.environment());
        process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/QONSample"), {});
        process_.waitForStarted(5000);
    }
    ~Program()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool running() const { return process_.state() == QProcess::Running; }
    double cpuSeconds() const { return ::cpuSeconds(process_.processId()); }

private:
    QProcess process_;
};

void ProgramFreerun(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const char* format = formats[static_cast<std::size_t>(state.range(2))];
    const auto zoom = static_cast<std::size_t>(state.range(3));
    state.SetLabel(std::string(format) + " " + zooms[zoom]);

    QTemporaryDir folder;
    std::ofstream(QDir(folder.path()).filePath(QStringLiteral("bench.ini")).toStdString())
        << "[Device]\nBackend=Simulator\nWidth=" << width << "\nHeight=" << height << "\nPixelFormat=" << format
        << "\nTimeoutMs=1000\n[Simulator]\nFrameTimeMs=0\n";
    const XServer x;
    if (x.display().isEmpty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const Program program(x, folder.path());
    const QString window = x.window(QStringLiteral("^QONSample"));
    const QString dialog = x.window(QStringLiteral("ビデオ設定ファイルの選択"));
    if (!program.running() || window.isEmpty() || dialog.isEmpty()) {
        state.SkipWithError("the program did not show its window and configuration dialog");
        return;
    }
    // The folder's only file, then OK; the device opens.
    settle(300);
    x.click(dialog, firstFileX, firstFileY);
    settle(100);
    x.click(dialog, okX, okY);
    settle(1000);
    x.click(window, grabX, grabY);
    settle(500);
    x.click(window, zoomX, zoomY[zoom]);
    settle(500);

    double cpu = 0;
    double serverCpu = 0;
    double seconds = 0;
    for (auto _ : state) {
        const double serverBefore = cpuSeconds(x.processId());
        const double cpuBefore = program.cpuSeconds();
        const auto start = Clock::now();
        x.click(window, freerunX, freerunY);
        settle(freerunMs);
        x.click(window, freerunX, freerunY);
        seconds = secondsBetween(start, Clock::now());
        // The last tick ends; then the program waits, spending nothing.
        settle(300);
        cpu = program.cpuSeconds() - cpuBefore;
        serverCpu = cpuSeconds(x.processId()) - serverBefore;
        state.SetIterationTime(seconds);
    }

    // The frame's corner at zoom 1: "x1" keeps the frame's middle in the view's middle, so
    // scroll to the top and the left.
    if (zoom != 0) {
        x.click(window, zoomX, zoomY[0]);
        settle(200);
    }
    const int wheelX = viewArea.center().x(), wheelY = viewArea.center().y();
    x.wheelUp(window, wheelX, wheelY, 100, false);
    x.wheelUp(window, wheelX, wheelY, 100, true);
    settle(300);
    const std::optional<std::uint64_t> shown =
        FrameNumberReader(width, height).readNearCorner(x.picture(window, viewArea));
    // Frame 1 came from Grab; the rest from free-run.
    if (!shown || *shown < 2) {
        state.SkipWithError("no frame number read from the screen after free-run");
        return;
    }
    const double cycles = static_cast<double>(*shown - 1);
    const std::size_t frameBytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * (state.range(2) == 1 ? 3 : 1);
    const double memcpyTime = memcpySeconds(frameBytes);
    state.counters["cycles"] = cycles;
    state.counters["per_s"] = cycles / seconds;
    state.counters["cpu_ms"] = cpu / cycles * 1e3;
    state.counters["memcpy_ms"] = memcpyTime * 1e3;
    state.counters["x_memcpy"] = cpu / cycles / memcpyTime;
    state.counters["server_ms"] = serverCpu / cycles * 1e3;
}

void frameArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "format", "zoom"});
    for (const auto& [w, h, format] : {std::tuple{1920, 1080, 0}, std::tuple{4096, 3072, 0}, std::tuple{4096, 3072, 1},
                                       std::tuple{8192, 6144, 0}})
        for (int zoom : {0, 1})
            b->Args({w, h, format, zoom});
}

} // namespace

BENCHMARK(ProgramFreerun)->Apply(frameArguments)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
