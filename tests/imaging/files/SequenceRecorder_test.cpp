// The recorder with the simulated camera's frames: every frame handed over reads back as it was
// taken, in order, from a stack, TIFF files and DNG files; a full queue drops the newest frames;
// a sequence that cannot start leaves what exists as it was.
#include "imaging/files/SequenceRecorder.h"

#include "imaging/controls/ControlError.h"
#include "support/RecordedFiles.h"
#include "support/VideoSession.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qon::RecordingFormat;
using qon::SequenceRecorder;
using Clock = qon::IQonRecorder::Clock;
using namespace qon::test;

// `count` frames of a simulated camera that never waits, each kept as it was taken.
std::vector<qon::QonImage> simulatedFrames(const std::string& format, int width, int height, int count)
{
    VideoSession camera;
    EXPECT_EQ(camera.open("[Device]\nBackend=Simulator\nWidth=" + std::to_string(width) + "\nHeight="
                          + std::to_string(height) + "\nPixelFormat=" + format + "\n[Simulator]\nFrameTimeMs=0\n"),
              0);
    std::vector<qon::QonImage> frames;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(camera.grab(), 0);
        frames.push_back(camera.image);
    }
    return frames;
}

// Its frame number, the first field of an index line.
std::uint64_t frameNumberOf(const QString& line)
{
    return line.section(QLatin1Char(','), 0, 0).toULongLong();
}

class Recorder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// 100 frames at once, into a queue that holds them all: none dropped, and each page or file
// holds its frame's samples, as full-depth files store them (a DNG the raw ones), with the
// frame's line in the index.
TEST_F(Recorder, EveryFrameReadsBackAsTaken)
{
    struct Case {
        const char* what;
        RecordingFormat format;
        const char* pixelFormat;
        const char* name;
        bool shifted;
    };
    const Case cases[] = {
        {"a stack of Mono12 frames", RecordingFormat::TiffStack, "Mono12", "stack.tif", true},
        {"a TIFF file per Mono8 frame", RecordingFormat::FilePerFrame, "Mono8", "mono.tif", true},
        {"a DNG file per BayerRG8 frame", RecordingFormat::FilePerFrame, "BayerRG8", "raw.dng", false},
    };
    constexpr int count = 100;
    const QString python = pythonWithTifffile();
    ASSERT_FALSE(python.isEmpty());
    for (const Case& c : cases) {
        const std::vector<qon::QonImage> frames = simulatedFrames(c.pixelFormat, 160, 120, count);
        SequenceRecorder recorder({std::uint64_t{1} << 30, count});
        recorder.Start(path(QString::fromLatin1(c.name)).toStdString(), c.format);
        for (const qon::QonImage& frame : frames)
            recorder.Record(frame);
        const qon::RecordingProgress done = recorder.Stop(Clock::time_point::max());
        EXPECT_EQ(done.written, count) << c.what;
        EXPECT_EQ(done.dropped, 0u) << c.what;
        EXPECT_TRUE(done.failure.empty()) << c.what << ": " << done.failure;

        const QString name = QString::fromLatin1(c.name);
        const QString stem = path(name.section(QLatin1Char('.'), 0, 0));
        QStringList files;
        if (c.format == RecordingFormat::TiffStack) {
            files << path(name);
        } else {
            for (int i = 1; i <= count; ++i)
                files << stem + QStringLiteral("_%1.").arg(i, 6, 10, QLatin1Char('0')) + name.section(QLatin1Char('.'), 1);
        }
        const std::map<QString, TiffRead> read = readWithTifffile(python, files);
        std::vector<std::string> pages;
        for (const QString& file : files) {
            const TiffRead& r = read.at(file);
            pages.insert(pages.end(), r.pages.begin(), r.pages.end());
        }
        if (c.format == RecordingFormat::TiffStack) {
            const TiffRead& stack = read.at(files[0]);
            EXPECT_EQ(stack.shape, (std::vector<long long>{count, 120, 160})) << c.what;
            EXPECT_EQ(stack.dtype, "uint16") << c.what;
            EXPECT_FALSE(stack.bigTiff) << c.what;
        }
        ASSERT_EQ(pages.size(), static_cast<std::size_t>(count)) << c.what;
        const QStringList lines = indexLines(stem + QStringLiteral(".csv"));
        ASSERT_EQ(lines.size(), count) << c.what;
        for (int i = 0; i < count; ++i) {
            const qon::Acquisition& taken = frames[static_cast<std::size_t>(i)].acquisition();
            EXPECT_EQ(pages[static_cast<std::size_t>(i)], samplesDigest(frames[static_cast<std::size_t>(i)], c.shifted))
                << c.what << ": frame " << i + 1;
            const QStringList fields = lines[i].split(QLatin1Char(','));
            ASSERT_EQ(fields.size(), 5) << c.what << ": " << lines[i].toStdString();
            EXPECT_EQ(fields[0].toULongLong(), taken.frameNumber) << c.what;
            const QDateTime captured = QDateTime::fromString(fields[1], Qt::ISODateWithMs);
            EXPECT_EQ(captured.toMSecsSinceEpoch(),
                      std::chrono::duration_cast<std::chrono::milliseconds>(taken.capturedAt.time_since_epoch()).count())
                << c.what << ": " << fields[1].toStdString();
            EXPECT_DOUBLE_EQ(fields[2].toDouble(), taken.grabMs.value_or(-1)) << c.what;
            EXPECT_DOUBLE_EQ(fields[3].toDouble(), taken.exposureUs.value_or(-1)) << c.what;
            EXPECT_DOUBLE_EQ(fields[4].toDouble(), taken.gain.value_or(-1)) << c.what;
        }
    }
}

// Frames handed over faster than the disk takes them: those that find the queue full are
// dropped and counted, the rest are written in order, each with its line. At the deadline
// those still queued are dropped too.
TEST_F(Recorder, AFullQueueDropsTheNewestFrames)
{
    constexpr int count = 30;
    const std::vector<qon::QonImage> frames = simulatedFrames("Mono8", 512, 512, count);
    const std::uint64_t frameBytes = frames[0].sizeBytes();
    struct Case {
        const char* what;
        qon::RecorderLimits limits;
        bool stopAtOnce;
    };
    const Case cases[] = {
        {"two frames", {std::uint64_t{1} << 30, 2}, false},
        {"two and a half frames' bytes", {frameBytes * 5 / 2, 1000}, false},
        {"a deadline that has passed", {std::uint64_t{1} << 30, 1000}, true},
    };
    const QString python = pythonWithTifffile();
    ASSERT_FALSE(python.isEmpty());
    for (const Case& c : cases) {
        const QString stack = path(QStringLiteral("%1.tif").arg(&c - cases));
        SequenceRecorder recorder(c.limits);
        recorder.Start(stack.toStdString(), RecordingFormat::TiffStack);
        for (const qon::QonImage& frame : frames)
            recorder.Record(frame);
        const qon::RecordingProgress done = recorder.Stop(c.stopAtOnce ? Clock::now() : Clock::time_point::max());
        EXPECT_EQ(done.written + done.dropped, count) << c.what;
        EXPECT_GT(done.dropped, 0u) << c.what;
        if (done.written == 0) {
            EXPECT_FALSE(QFile::exists(stack)) << c.what;
            continue;
        }
        const QStringList lines = indexLines(path(QStringLiteral("%1.csv").arg(&c - cases)));
        const TiffRead read = readWithTifffile(python, {stack}).at(stack);
        ASSERT_EQ(read.pages.size(), done.written) << c.what;
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(done.written)) << c.what;
        std::uint64_t before = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const std::uint64_t number = frameNumberOf(lines[i]);
            EXPECT_GT(number, before) << c.what << ": in the order handed over";
            before = number;
            ASSERT_TRUE(number >= 1 && number <= count) << c.what;
            EXPECT_EQ(read.pages[static_cast<std::size_t>(i)], samplesDigest(frames[number - 1], true)) << c.what;
        }
        if (!c.stopAtOnce) {
            EXPECT_EQ(frameNumberOf(lines[0]), 1u) << c.what << ": the first frame always finds room";
        }
    }
}

// A sequence whose files exist already, or whose folder does not, is refused before anything
// is written, and what exists stays as it was; one that ends without frames leaves nothing.
TEST_F(Recorder, ASequenceThatCannotStartLeavesTheFolderAsItWas)
{
    struct Case {
        const char* what;
        const char* existing; // a file there before
        const char* name;
        RecordingFormat format;
    };
    const Case cases[] = {
        {"the stack exists", "run.tif", "run.tif", RecordingFormat::TiffStack},
        {"its index exists", "run.csv", "run.tif", RecordingFormat::TiffStack},
        {"the first numbered file exists", "run_000001.dng", "run.dng", RecordingFormat::FilePerFrame},
        {"the folder does not exist", nullptr, "missing/run.tif", RecordingFormat::TiffStack},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        if (c.existing) {
            QFile file(folder.filePath(QString::fromLatin1(c.existing)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("earlier");
        }
        SequenceRecorder recorder;
        EXPECT_THROW(recorder.Start(folder.filePath(QString::fromLatin1(c.name)).toStdString(), c.format),
                     qon::ControlError) << c.what;
        const QStringList left = QDir(folder.path()).entryList(QDir::Files);
        EXPECT_EQ(left, c.existing ? QStringList{QString::fromLatin1(c.existing)} : QStringList{}) << c.what;
        if (c.existing) {
            QFile file(folder.filePath(QString::fromLatin1(c.existing)));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "earlier") << c.what;
        }
    }
    for (const RecordingFormat format : {RecordingFormat::TiffStack, RecordingFormat::FilePerFrame}) {
        SequenceRecorder recorder;
        recorder.Start(path(QStringLiteral("empty.tif")).toStdString(), format);
        EXPECT_EQ(recorder.Stop(Clock::time_point::max()).written, 0u);
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
}

} // namespace
