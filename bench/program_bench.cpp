// The program users run, measured as they run it: the QONSample executable of this build on a
// private X server, its configuration chosen in its own dialog (a simulated camera that takes
// no time per frame), opened, one frame grabbed, the zoom chosen ("x1" or "Full"), then free-run
// for a few seconds, all by clicks.
//
// ProgramFreerun: the CPU time (user + system, all threads) the process spends during
// free-run, over the frames it captured meanwhile; the count is the camera's frame number, read
// from the screen at zoom 1 after each round. Around each round, in this process, one memcpy of
// the frame from and to memory out of the caches. Counters: cycles (frames captured), per_s
// (their rate; the window's timer gives 20), cpu_ms (per cycle), memcpy_ms, server_ms (the X
// server's CPU time per cycle, which puts the window's pixels on the screen, not part of the
// ratio), and x_memcpy = cpu_ms / memcpy_ms per round, the whole cycle (the camera's own
// drawing, the display, the window, the X11 upload) in frame copies: a target of at most 1.5
// at x1 and 2 at Full for 4096 x 3072 and larger frames.
//
// FixedCost: the program's fixed cost per frame against the least a window can do per frame
// (reference_window, built beside it): the program at 640 x 480 Mono8 x1 with everything a user
// may have on during free-run (the camera settings window open, so the histogram follows every
// frame; the pointer over the view, so the value under it follows too; the statistics line),
// and the reference window, on the same X server, in alternating rounds of 80 frames.
// x_reference is the program's CPU time per frame over the reference's, per pair of rounds:
// its median and spread, a target of at most 1.1.
#include "support/FrameNumber.h"
#include "support/ProcessUsage.h"
#include "support/SampleProgram.h"
#include "support/Samples.h"
#include "support/Targets.h"
#include "support/XSession.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

using namespace qon::bench;

constexpr const char* formats[] = {"Mono8", "RGB8"};
constexpr const char* zoomNames[] = {"x1", "Full"};
constexpr int freerunMs = 4000;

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

// The benchmark's configuration, the folder's only file: a simulated camera of `width` x
// `height` in `format` that takes no time per frame.
void writeConfiguration(const QTemporaryDir& folder, int width, int height, const char* format)
{
    std::ofstream(QDir(folder.path()).filePath(QStringLiteral("bench.ini")).toStdString())
        << "[Device]\nBackend=Simulator\nWidth=" << width << "\nHeight=" << height << "\nPixelFormat=" << format
        << "\nTimeoutMs=1000\n[Simulator]\nFrameTimeMs=0\n";
}

// The frame number at the view's corner at zoom 1, scrolled to the frame's top-left.
std::optional<std::uint64_t> shownFrameNumber(const XServer& x, const QString& window, int width, int height)
{
    const QRect& view = SampleProgram::viewArea;
    x.wheelUp(window, view.center().x(), view.center().y(), 100, false);
    x.wheelUp(window, view.center().x(), view.center().y(), 100, true);
    settle(300);
    return FrameNumberReader(width, height).readNearCorner(x.picture(window, view));
}

// One round of free-run at x1 or Full: its CPU time and the X server's, and the frames shown,
// counted by the frame number read at x1 before and after (the view is at x1 when it returns);
// nothing when no frame number was read. `during` runs once free-run is on.
struct Round {
    double cpu = 0, server = 0, seconds = 0;
    std::uint64_t frames = 0;
};
template <class During>
std::optional<Round> freerunRound(const XServer& x, SampleProgram& program, int width, int height, bool full, int ms,
                                  During during)
{
    const std::optional<std::uint64_t> before = shownFrameNumber(x, program.window(), width, height);
    if (full)
        program.showAt(SampleProgram::Zoom::Full);
    const double serverBefore = cpuSeconds(static_cast<pid_t>(x.processId()));
    const double cpuBefore = cpuSeconds(program.pid());
    const auto start = Clock::now();
    program.clickFreerun();
    during();
    settle(ms);
    program.clickFreerun();
    const double seconds = secondsBetween(start, Clock::now());
    // The last tick ends; then the program waits, spending nothing.
    settle(300);
    Round round{cpuSeconds(program.pid()) - cpuBefore, cpuSeconds(static_cast<pid_t>(x.processId())) - serverBefore,
                seconds, 0};
    if (full)
        program.showAt(SampleProgram::Zoom::X1);
    const std::optional<std::uint64_t> after = shownFrameNumber(x, program.window(), width, height);
    if (!before || !after || *after <= *before)
        return std::nullopt;
    round.frames = *after - *before;
    return round;
}

void ProgramFreerun(benchmark::State& state)
{
    constexpr int rounds = 2;
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const char* format = formats[static_cast<std::size_t>(state.range(2))];
    const auto zoom = static_cast<std::size_t>(state.range(3));
    const std::string name = "ProgramFreerun " + std::to_string(width) + "x" + std::to_string(height) + " " + format
                             + " " + zoomNames[zoom];
    state.SetLabel(std::string(format) + " " + zoomNames[zoom]);

    QTemporaryDir folder;
    writeConfiguration(folder, width, height, format);
    const XServer x;
    if (x.display().isEmpty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    SampleProgram program(x, folder.path());
    if (!program.open(SampleProgram::Zoom::X1)) {
        state.SkipWithError("the program did not show its window and configuration dialog");
        return;
    }
    const std::size_t frameBytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * (state.range(2) == 1 ? 3 : 1);

    std::vector<double> cpus, copies, servers, rates;
    double cycles = 0;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            const double copyBefore = memcpySeconds(frameBytes);
            const std::optional<Round> round = freerunRound(x, program, width, height, zoom == 1, freerunMs, [] {});
            if (!round) {
                state.SkipWithError("no frame number read from the screen after free-run");
                return;
            }
            copies.push_back((copyBefore + memcpySeconds(frameBytes)) / 2);
            const auto frames = static_cast<double>(round->frames);
            cpus.push_back(round->cpu / frames);
            servers.push_back(round->server / frames);
            rates.push_back(frames / round->seconds);
            cycles += frames;
        }
        state.SetIterationTime(1);
    }
    state.counters["cycles"] = cycles;
    state.counters["per_s"] = median(rates);
    state.counters["cpu_ms"] = median(cpus) * 1e3;
    state.counters["memcpy_ms"] = median(copies) * 1e3;
    state.counters["server_ms"] = median(servers) * 1e3;
    const Spread ratio = ratioSpread(cpus, copies);
    if (width >= 4096)
        reportTarget(state, "x_memcpy", ratio, Bound::AtMost, zoom == 0 ? 1.5 : 2.0, name);
    else
        state.counters["x_memcpy"] = ratio.median;
}

// The reference window's CPU time per frame over `frames` frames; negative when it did not run.
double referenceSeconds(const XServer& x, int frames)
{
    QProcess reference;
    reference.setProcessEnvironment(x.environment());
    reference.start(QCoreApplication::applicationDirPath() + QStringLiteral("/reference_window"),
                    {QString::number(frames)});
    const auto lineRead = [&reference](const char* line) {
        while (reference.waitForReadyRead(10000))
            while (reference.canReadLine())
                if (reference.readLine().trimmed() == line)
                    return true;
        return false;
    };
    double cpu = -1;
    if (reference.waitForStarted(5000) && lineRead("started")) {
        const double before = cpuSeconds(static_cast<pid_t>(reference.processId()));
        if (lineRead("done"))
            cpu = (cpuSeconds(static_cast<pid_t>(reference.processId())) - before) / frames;
    }
    reference.kill();
    reference.waitForFinished(5000);
    return cpu;
}

void FixedCost(benchmark::State& state)
{
    constexpr int width = 640, height = 480, frames = 80, rounds = 3;
    // The camera settings button, and a place on the view away from the frame's corner.
    constexpr int settingsX = 96, settingsY = 424;
    constexpr int pointerX = 460, pointerY = 300;
    state.SetLabel("Mono8 x1, settings window open, pointer on the view");
    QTemporaryDir folder;
    writeConfiguration(folder, width, height, "Mono8");
    const XServer x;
    if (x.display().isEmpty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    SampleProgram program(x, folder.path());
    if (!program.open(SampleProgram::Zoom::X1)) {
        state.SkipWithError("the program did not show its window and configuration dialog");
        return;
    }
    x.click(program.window(), settingsX, settingsY);
    if (x.window(QStringLiteral("^カメラ設定$")).isEmpty()) {
        state.SkipWithError("the camera settings window did not open");
        return;
    }
    settle(500);

    std::vector<double> programs, references;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            const double reference = referenceSeconds(x, frames);
            settle(300);
            const std::optional<Round> round = freerunRound(x, program, width, height, false, frames * 50,
                                                            [&] { x.pointTo(program.window(), pointerX, pointerY); });
            if (reference < 0 || !round) {
                state.SkipWithError("a round did not run: no reference, or no frame number read");
                return;
            }
            references.push_back(reference);
            programs.push_back(round->cpu / static_cast<double>(round->frames));
        }
        state.SetIterationTime(1);
    }
    state.counters["program_ms"] = median(programs) * 1e3;
    state.counters["reference_ms"] = median(references) * 1e3;
    reportTarget(state, "x_reference", ratioSpread(programs, references), Bound::AtMost, 1.1,
                 "FixedCost 640x480 Mono8 x1");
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

BENCHMARK(FixedCost)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(ProgramFreerun)->Apply(frameArguments)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
