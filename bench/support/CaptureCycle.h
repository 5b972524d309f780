#pragma once

// The program's own cost per frame, measured the same way for every back end: one capture
// cycle of the real main window (the Grab command through the real capture control, the frame
// into the window's image, ShowImage and the paint it causes, at Full); beside it, in the same
// iterations, the display update alone (a copy of the frame shown and painted in the same
// view) and one memcpy of the frame.
//
// Counters (medians of the iterations, in ms): cycle, display, memcpy; x_memcpy is
// (cycle - display) / memcpy of each iteration, its median and spread: how many times the
// frame's bytes the capture itself moves, a target of at most 2.5.

#include "Samples.h"
#include "SimulatedWindow.h"
#include "Targets.h"

#include "imaging/core/QonImage.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace qon::bench {

// `camera` names the source in the message when it does not open at `width`; `program` the
// benchmark in the target's name, and nothing for a case whose ratio is a counter only.
inline void measureCaptureCycle(benchmark::State& state, SimulatedWindow& win, int width, const char* camera,
                                const char* program = "CaptureCycle")
{
    const QonImage& frame = win.window().image();
    if (!win.window().videoOpen() || frame.ImageWidth() != width) {
        state.SkipWithError(camera);
        return;
    }
    win.click("cmdDispFull");
    win.paintNow();
    win.click("cmdGrab");
    QonImage other;
    other.allocate(frame.pixelFormat(), frame.ImageWidth(), frame.ImageHeight());
    std::memcpy(other.data(), frame.data(), frame.sizeBytes());
    std::vector<std::uint8_t> copy(frame.sizeBytes(), 1);

    std::vector<double> cycles, displays, copies, captures;
    for (auto _ : state) {
        const auto start = Clock::now();
        win.click("cmdGrab");
        win.paintNow();
        const auto cycled = Clock::now();
        other.markUpdated();
        win.display().ShowImage(other);
        win.paintNow();
        const auto displayed = Clock::now();
        std::memcpy(copy.data(), frame.data(), frame.sizeBytes());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        const auto copied = Clock::now();

        cycles.push_back(secondsBetween(start, cycled));
        displays.push_back(secondsBetween(cycled, displayed));
        copies.push_back(secondsBetween(displayed, copied));
        captures.push_back(cycles.back() - displays.back());
        state.SetIterationTime(cycles.back());
    }
    // The display no longer shows the copy, which goes before the window.
    win.display().ResetDisplay();
    if (win.messagesShown != 0)
        state.SkipWithError("a capture reported an error");

    const double cycle = median(cycles);
    const double display = median(displays);
    const double memcpyTime = median(copies);
    state.counters["cycle"] = cycle * 1e3;
    state.counters["display"] = display * 1e3;
    state.counters["memcpy"] = memcpyTime * 1e3;
    const Spread ratio = ratioSpread(captures, copies);
    if (program)
        reportTarget(state, "x_memcpy", ratio, Bound::AtMost, 2.5,
                     std::string(program) + " " + std::to_string(frame.ImageWidth()) + "x"
                         + std::to_string(frame.ImageHeight()) + " " + std::string(nameOf(frame.pixelFormat())));
    else
        state.counters["x_memcpy"] = ratio.median;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.sizeBytes()));
}

} // namespace qon::bench
