// Recording during free-run: 200 ticks of the 50 ms timer (10 s) of the real window on a
// simulated 4096 x 3072 Mono8 camera that takes 10 ms per frame, every frame shown recorded
// through the real recorder, then free-run stopped, which ends the sequence once its queue is
// written. `disk` 0 records to a tmpfs (/dev/shm), 1 to a folder under the build's folder;
// `files` 0 records a TIFF stack, 1 a TIFF file per frame.
//
// Counters: missed ticks that never started a cycle (target 0), dropped frames that found the
// queue full (target 0 on the tmpfs), written, MB_per_s: the bytes written over the time from
// free-run's start to the end of the sequence (its last frames written after the last tick
// included), and x_needed: that over the 252 MB/s of 20 frames a second (about 1 where the
// disk keeps up; on a slower disk, what it holds).
#include "support/Samples.h"
#include "support/SimulatedWindow.h"
#include "support/StampingCounter.h"

#include "dialogs/IFileSaveDialog.h"
#include "imaging/files/SequenceRecorder.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QInputDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace qon::bench;

constexpr int ticks = 200;
constexpr double periodSeconds = 0.050;
constexpr int width = 4096, height = 3072;

class AnsweringSaveDialog final : public qon::IFileSaveDialog {
public:
    explicit AnsweringSaveDialog(QString path) : path_(std::move(path)) {}
    void setStrPattern(const QString&) override {}
    void setStrDefaultExtension(const QString&) override {}
    void setStrStartFolder(const QString&) override {}
    void Show() override {}
    QString strFilePath() const override { return path_; }

private:
    QString path_;
};

// The real recorder, keeping what the sequence did in all.
class KeepingRecorder final : public qon::IQonRecorder {
public:
    void Start(const std::string& path, qon::RecordingFormat format) override { real_.Start(path, format); }
    void Record(const qon::QonImage& frame) override { real_.Record(frame); }
    qon::RecordingProgress GetProgress() const override { return real_.GetProgress(); }
    qon::RecordingProgress Stop(Clock::time_point deadline) override
    {
        done = real_.Stop(deadline);
        return done;
    }
    qon::RecordingProgress done;

private:
    qon::SequenceRecorder real_;
};

// Takes entry `choice` of the format dialog once it is up.
void answerFormatDialog(int choice)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, choice] {
        if (auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            input->setTextValue(input->comboBoxItems().at(choice));
            input->accept();
            poll->deleteLater();
        }
    });
    poll->start(10);
}

void RecordFreerun(benchmark::State& state)
{
    const bool onDisk = state.range(0) == 1;
    const int choice = static_cast<int>(state.range(1));
    QTemporaryDir folder(onDisk ? QCoreApplication::applicationDirPath() + QStringLiteral("/record_bench-XXXXXX")
                                : QStringLiteral("/dev/shm/record_bench-XXXXXX"));
    if (!folder.isValid()) {
        state.SkipWithError("no folder to record to");
        return;
    }
    QEventLoop loop;
    StampingCounter* counter = nullptr;
    KeepingRecorder* recorder = nullptr;
    AnsweringSaveDialog saveDialog(folder.filePath(QStringLiteral("run.tif")));
    SimulatedWindow sim(width, height, "Mono8", 10, [&](qon::frmMain::Parts& parts) {
        auto stamping = std::make_unique<StampingCounter>([&] {
            if (counter->starts.size() == ticks + 1)
                loop.quit();
        });
        counter = stamping.get();
        parts.counter = std::move(stamping);
        auto keeping = std::make_unique<KeepingRecorder>();
        recorder = keeping.get();
        parts.recorder = std::move(keeping);
        parts.makeFileSaveDialog = [&](qon::frmMain&, qon::IMessageBoxes&) -> qon::IFileSaveDialog* { return &saveDialog; };
    });
    if (!sim.window().videoOpen()) {
        state.SkipWithError("the simulated camera did not open");
        return;
    }
    sim.window().show();
    sim.click("cmdDispFull");

    double seconds = 0;
    for (auto _ : state) {
        answerFormatDialog(choice);
        sim.click("cmdRecord");
        counter->starts.clear();
        const auto begin = Clock::now();
        sim.click("cmdFreerun");
        // Far longer than 200 ticks take; only a stalled window gets here.
        QTimer::singleShot(static_cast<int>(ticks * periodSeconds * 1000 * 3), &loop, &QEventLoop::quit);
        loop.exec();
        sim.click("cmdFreerun");
        seconds = secondsBetween(begin, Clock::now());
        state.SetIterationTime(seconds);
    }
    if (counter->starts.size() < ticks + 1)
        state.SkipWithError("free-run stopped before 200 ticks");
    else if (sim.messagesShown != 0 || !recorder->done.failure.empty())
        state.SkipWithError(("the recording failed: " + recorder->done.failure).c_str());

    const double neededMBps = 20.0 * width * height / 1e6;
    const double mbps = static_cast<double>(recorder->done.bytes) / 1e6 / seconds;
    state.counters["missed"] = missedTicks(counter->starts, periodSeconds);
    state.counters["dropped"] = static_cast<double>(recorder->done.dropped);
    state.counters["written"] = static_cast<double>(recorder->done.written);
    state.counters["MB_per_s"] = mbps;
    state.counters["x_needed"] = mbps / neededMBps;
}

} // namespace

BENCHMARK(RecordFreerun)
    ->ArgNames({"disk", "files"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
