// The program users run beside the programs they would compare it with, on the same X server
// (a private Xvfb, as program_bench uses), one after the other: QONSample of this build and the
// peer in turn, a few rounds of each (program, peer, program, peer, ...), so that whatever
// else the machine does meanwhile falls on both.
//
// PeerGigE: a GigE camera, Mono8 at 25 fps (the camera library's fake in a process of its own
// on 127.0.0.1, started afresh for each run), shown by QONSample (opened on a configuration
// of the camera by address, at zoom x1 for 640 x 480 and Full for 2048 x 2048, then free-run)
// and by the camera library's own viewer, arv-viewer-0.8 (the camera chosen in its list and
// started). The viewer takes no camera on its command line: it lists what discovery finds, and
// in the network namespace of the benchmark (only lo, see BenchMain.cpp) that is its own
// in-process fake and ours, which answers the broadcast on lo. PeerGStreamer: a live
// 1280 x 720 30 fps videotestsrc, shown by QONSample (at x1, one frame pixel per screen pixel,
// as ximagesink draws) and by gst-launch-1.0 with the same source into ximagesink.
//
// Each is measured for 4 s of showing frames: the CPU time of its process (user + system, all
// threads), and the part of it spent by its main thread (the GUI's event loop; the rest is
// the camera's receiving and streaming threads), over the pictures it put on the screen
// meanwhile; the X server's CPU time per picture beside it (it copies what the clients send to
// the screen; not part of the ratio). Pictures are counted as the X server
// draws them, through its DAMAGE extension (support/ScreenUpdates.h): the same count for
// every program, one that costs the measured process nothing and that counts only frames that
// reached the screen (a sink that gets two frames between two draws shows one). It counts
// draws: the viewer draws its picture again when its status line changes, once a second (about
// 4 % more pictures than frames), which only makes the peer look cheaper per frame.
//
// Counters (medians of the rounds), for `program` and `peer`: cpu_ms_per_frame, main_pct (the
// main thread's share), frames, fps, server_ms_per_frame, rss_mb and hwm_mb (VmRSS at the end
// and VmHWM). The target is `ratio`, the program's CPU per frame over the peer's, per round:
// at most 0.8 at 640 x 480, 0.15 at 2048 x 2048, 1.0 for GStreamer.
#include "support/ClientProcess.h"
#include "support/ProcessUsage.h"
#include "support/SampleProgram.h"
#include "support/Samples.h"
#include "support/ScreenUpdates.h"
#include "support/Targets.h"
#include "support/XSession.h"

#ifdef QON_GIGE_FAKE_CAMERA // a build with the GenICam back end
#include "GigEFakeProcess.h"
#include "LoopbackOnly.h"

#include <arv.h>
#endif

#include <benchmark/benchmark.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace qon::bench;

constexpr int rounds = 3;
constexpr int showingMs = 4000;

// The GStreamer source of both programs of PeerGStreamer, in gst-launch syntax.
const QString gstreamerSource = QStringLiteral(
    "videotestsrc is-live=true pattern=smpte ! video/x-raw,format=I420,width=1280,height=720,framerate=30/1");

// What one process cost while it showed frames.
struct Showing {
    double pictures = 0, seconds = 0, cpu = 0, mainThreadCpu = 0, serverCpu = 0;
    Memory memory;
};

// A run's Showing, or why there is none.
struct Outcome {
    Showing showing;
    std::string failure;
};

Outcome failed(const std::string& why)
{
    return {{}, why};
}

// Process `pid` (the program `who`) on `x` while `show` runs, its pictures counted on `screen`.
template <typename Show>
Outcome measure(const XServer& x, const std::string& who, pid_t pid, ScreenUpdates& screen, Show show)
{
    if (screen.problem())
        return failed(screen.problem());
    const auto server = static_cast<pid_t>(x.processId());
    Showing s;
    const double cpu = cpuSeconds(pid), mainThread = mainThreadCpuSeconds(pid), serverCpu = cpuSeconds(server);
    screen.restart();
    const auto start = Clock::now();
    show();
    s.seconds = secondsBetween(start, Clock::now());
    s.pictures = screen.pictures();
    s.cpu = cpuSeconds(pid) - cpu;
    s.mainThreadCpu = mainThreadCpuSeconds(pid) - mainThread;
    s.serverCpu = cpuSeconds(server) - serverCpu;
    s.memory = memoryOf(pid);
    if (s.cpu < 0 || s.mainThreadCpu < 0)
        return failed(who + " ended while it showed frames");
    if (s.pictures == 0)
        return failed(who + " showed no frames");
    return {s, {}};
}

// The rounds of one program.
struct Series {
    std::vector<double> cpuPerPicture, mainPct, pictures, fps, serverPerPicture, rssMb, hwmMb;

    void add(const Showing& s)
    {
        cpuPerPicture.push_back(s.cpu / s.pictures);
        mainPct.push_back(s.cpu > 0 ? 100 * s.mainThreadCpu / s.cpu : 0);
        pictures.push_back(s.pictures);
        fps.push_back(s.pictures / s.seconds);
        serverPerPicture.push_back(s.serverCpu / s.pictures);
        rssMb.push_back(s.memory.rssMb);
        hwmMb.push_back(s.memory.hwmMb);
    }

    void report(benchmark::State& state, const std::string& who) const
    {
        state.counters[who + "_cpu_ms_per_frame"] = median(cpuPerPicture) * 1e3;
        state.counters[who + "_main_pct"] = median(mainPct);
        state.counters[who + "_frames"] = median(pictures);
        state.counters[who + "_fps"] = median(fps);
        state.counters[who + "_server_ms_per_frame"] = median(serverPerPicture) * 1e3;
        state.counters[who + "_rss_mb"] = median(rssMb);
        state.counters[who + "_hwm_mb"] = median(hwmMb);
    }
};

// Runs `program` and `peer` (each a function of the X server giving an Outcome) in turn for
// `rounds` rounds and reports them, the ratio against `limit`.
template <typename Program, typename Peer>
void compare(benchmark::State& state, const XServer& x, Program program, Peer peer, double limit,
             const std::string& name)
{
    Series programs, peers;
    for (auto _ : state) {
        double seconds = 0;
        for (int round = 0; round < rounds; ++round) {
            for (const bool ofProgram : {true, false}) {
                const Outcome outcome = ofProgram ? program(x) : peer(x);
                if (!outcome.failure.empty()) {
                    state.SkipWithError(outcome.failure.c_str());
                    return;
                }
                (ofProgram ? programs : peers).add(outcome.showing);
                seconds += outcome.showing.seconds;
            }
        }
        state.SetIterationTime(seconds);
    }
    programs.report(state, "program");
    peers.report(state, "peer");
    reportTarget(state, "ratio", ratioSpread(programs.cpuPerPicture, peers.cpuPerPicture), Bound::AtMost, limit,
                 name);
}

// QONSample on the configuration `ini`, shown at `zoom` in free-run.
Outcome programShowing(const XServer& x, const std::string& ini, SampleProgram::Zoom zoom)
{
    QTemporaryDir folder;
    std::ofstream(QDir(folder.path()).filePath(QStringLiteral("bench.ini")).toStdString()) << ini;
    SampleProgram program(x, folder.path());
    if (!program.open(zoom))
        return failed("QONSample did not show its window and configuration dialog");
    ScreenUpdates screen(x.display(), program.window(), SampleProgram::viewArea);
    return measure(x, "QONSample", program.pid(), screen, [&] {
        program.clickFreerun();
        settle(showingMs);
        program.clickFreerun();
        // The last tick's picture (a tick's cycle and paint take well under 50 ms).
        settle(100);
    });
}

// Whether GStreamer has the element `factory` (a plugin that may not be installed).
bool gstreamerHas(const QString& factory)
{
    QProcess inspect;
    inspect.start(QStringLiteral("gst-inspect-1.0"), {QStringLiteral("--exists"), factory});
    return inspect.waitForFinished(10000) && inspect.exitStatus() == QProcess::NormalExit && inspect.exitCode() == 0;
}

// Why a peer cannot run: `missing`, which the benchmarks' own setup installs.
std::string notInstalled(const std::string& missing)
{
    return missing + " is not installed; scripts/setup.sh --bench installs it";
}

#ifdef QON_GIGE_FAKE_CAMERA
constexpr int frameRate = 25;

// The fake as QONSample's configuration sets it, for the viewer, which starts a camera as it
// finds it: the region, Mono8 and the frame rate.
bool setUpCamera(int width, int height)
{
    GError* error = nullptr;
    ArvCamera* camera = arv_camera_new("127.0.0.1", &error);
    if (camera) {
        arv_camera_set_pixel_format(camera, ARV_PIXEL_FORMAT_MONO_8, &error);
        if (!error)
            arv_camera_set_region(camera, 0, 0, width, height, &error);
        if (!error)
            arv_camera_set_frame_rate(camera, frameRate, &error);
        g_object_unref(camera);
    }
    const bool done = camera && !error;
    g_clear_error(&error);
    return done;
}

// The camera library's viewer on a fresh fake camera of `width` x `height`: the camera chosen
// in its list, started, then shown for the time measured.
Outcome viewerShowing(const XServer& x, int width, int height)
{
    const qon::test::GigEFakeProcess camera(QON_GIGE_FAKE_CAMERA);
    if (!camera.running())
        return failed("the GigE fake camera program did not start");
    if (!setUpCamera(width, height))
        return failed("the GigE fake camera did not take the region, format and frame rate");
    const ClientProcess viewer(x, QStringLiteral("arv-viewer-0.8"), {});
    const QString window = x.window(QStringLiteral("^Aravis Viewer$"));
    if (!viewer.running() || window.isEmpty())
        return failed("arv-viewer-0.8 did not show its window");
    // Its list of cameras, found at start: its own in-process fake first, then ours; then its
    // start button, below the list.
    settle(1000);
    x.click(window, 157, 117);
    settle(500);
    x.click(window, 78, 277);
    if (x.window(QStringLiteral("^Aravis-Fake-GV01$")) != window)
        return failed("arv-viewer-0.8 did not start the GigE fake camera");
    // Its pipeline starts and the window takes its size.
    settle(1500);
    ScreenUpdates screen(x.display(), window);
    return measure(x, "arv-viewer-0.8", viewer.pid(), screen, [] { settle(showingMs); });
}

void PeerGigE(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto zoom = static_cast<SampleProgram::Zoom>(state.range(2));
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    state.SetLabel(size + " Mono8 " + (zoom == SampleProgram::Zoom::X1 ? "x1" : "Full") + ", peer arv-viewer-0.8");
    if (!qon::test::onlyLoopbackIsUp()) {
        state.SkipWithError(qon::test::loopbackOnlyHint);
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("arv-viewer-0.8")).isEmpty()) {
        state.SkipWithError(notInstalled("arv-viewer-0.8 (Debian aravis-tools)").c_str());
        return;
    }
    if (!gstreamerHas(QStringLiteral("gtksink"))) {
        state.SkipWithError(notInstalled("gtksink, the viewer's video sink (Debian gstreamer1.0-gtk3)").c_str());
        return;
    }
    const XServer x;
    if (x.display().isEmpty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const std::string ini = "[Device]\nBackend=GenICam\nWidth=" + std::to_string(width) + "\nHeight="
                            + std::to_string(height) + "\nPixelFormat=Mono8\nTimeoutMs=1000\n"
                            + "[GenICam]\nAddress=127.0.0.1\nFrameRate=" + std::to_string(frameRate) + "\n";
    // The viewer converts a whole frame to 32-bit colour and scales that down for every picture
    // (its toolkit's 2D library on its GUI thread); QONSample averages the 8-bit frame into the
    // view once.
    const double limit = width * height > 1000000 ? 0.15 : 0.8;
    compare(
        state, x,
        [&](const XServer& server) {
            const qon::test::GigEFakeProcess camera(QON_GIGE_FAKE_CAMERA);
            if (!camera.running())
                return failed("the GigE fake camera program did not start");
            return programShowing(server, ini, zoom);
        },
        [&](const XServer& server) { return viewerShowing(server, width, height); }, limit, "PeerGigE " + size);
}
#endif

void PeerGStreamer(benchmark::State& state)
{
    state.SetLabel("1280x720 RGB8 x1, peer gst-launch-1.0 ! videoconvert ! ximagesink");
    if (QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty()
        || !gstreamerHas(QStringLiteral("ximagesink"))) {
        state.SkipWithError(notInstalled("gst-launch-1.0 or ximagesink (Debian gstreamer1.0-x)").c_str());
        return;
    }
    const XServer x;
    if (x.display().isEmpty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const std::string ini = "[Device]\nBackend=GStreamer\nWidth=1280\nHeight=720\nPixelFormat=RGB8\nTimeoutMs=1000\n"
                            "[GStreamer]\nPipeline="
                            + gstreamerSource.toStdString() + "\n";
    const QStringList launch = gstreamerSource.split(QLatin1Char(' '))
                               + QStringList{QStringLiteral("!"), QStringLiteral("videoconvert"), QStringLiteral("!"),
                                             QStringLiteral("ximagesink")};
    compare(
        state, x, [&](const XServer& server) { return programShowing(server, ini, SampleProgram::Zoom::X1); },
        [&](const XServer& server) {
            const ClientProcess pipeline(server, QStringLiteral("gst-launch-1.0"), launch);
            const QString window = server.window(QStringLiteral("^gst-launch-1.0$"));
            if (!pipeline.running() || window.isEmpty())
                return failed("gst-launch-1.0 did not show its window");
            settle(1000);
            ScreenUpdates screen(server.display(), window);
            return measure(server, "gst-launch-1.0", pipeline.pid(), screen, [] { settle(showingMs); });
        },
        1.0, "PeerGStreamer 1280x720");
}

} // namespace

#ifdef QON_GIGE_FAKE_CAMERA
BENCHMARK(PeerGigE)
    ->ArgNames({"w", "h", "zoom"})
    ->Args({640, 480, 0})
    ->Args({2048, 2048, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
#endif
BENCHMARK(PeerGStreamer)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
