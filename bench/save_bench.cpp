// Saving a frame: SaveImage of the real file writer to a file in a temporary folder, against a
// plain write() plus fsync() of the same number of bytes to a new file in the same folder,
// alternating in the same iterations. The writer saves atomically (a temporary file synced and
// renamed), so the plain write pays for the sync too. SaveBmp: Mono8 and RGB8 frames as BMP
// files; SaveTiff: a Mono16 frame as a 16-bit grey TIFF file.
//
// Counters: save_MBps, plain_MBps (medians of the iterations), and x_plain = the plain write's
// time over the save's in each iteration (the save's rate over the plain one's), its median and
// spread, target >= 0.5.
#include "support/Samples.h"
#include "support/Targets.h"

#include "imaging/files/QonFileAccess.h"
#include "imaging/core/QonImage.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using namespace qon::bench;

// Writes every byte of `bytes` to a new file and syncs it; false on any failure.
bool plainWrite(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// A frame of varied samples within the format's significant bits.
qon::QonImage frameOf(qon::PixelFormat format, int width, int height)
{
    qon::QonImage frame;
    frame.allocate(format, width, height);
    const qon::PixelFormatFacts& f = qon::facts(format);
    const std::size_t samples = frame.sizeBytes() / static_cast<std::size_t>(f.sampleBytes);
    for (std::size_t i = 0; i < samples; ++i) {
        const auto sample = static_cast<std::uint32_t>((i * 7 + i / 4099) & ((1u << f.bits) - 1));
        if (f.sampleBytes == 1)
            frame.data()[i] = static_cast<std::uint8_t>(sample);
        else
            reinterpret_cast<std::uint16_t*>(frame.data())[i] = static_cast<std::uint16_t>(sample);
    }
    frame.markUpdated();
    return frame;
}

// `label` names the file's kind and the frame in the target.
void saveAgainstPlainWrite(benchmark::State& state, const qon::QonImage& frame, const QString& name,
                           const std::string& label)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    const std::string plain = dir.filePath(QStringLiteral("plain.bin")).toStdString();
    qon::QonFileAccess writer;
    writer.FileName(file.toStdString());
    writer.SaveImage(frame);
    const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(QFileInfo(file).size()), 0x5A);

    std::vector<double> saves, plains;
    for (auto _ : state) {
        const auto start = Clock::now();
        writer.SaveImage(frame);
        const auto saved = Clock::now();
        if (!plainWrite(plain, bytes)) {
            state.SkipWithError("the plain write failed");
            break;
        }
        const auto written = Clock::now();
        saves.push_back(secondsBetween(start, saved));
        plains.push_back(secondsBetween(saved, written));
        state.SetIterationTime(saves.back());
    }
    const double megabytes = static_cast<double>(bytes.size()) / 1e6;
    const double saveMBps = megabytes / median(saves);
    const double plainMBps = megabytes / median(plains);
    state.counters["save_MBps"] = saveMBps;
    state.counters["plain_MBps"] = plainMBps;
    // Rates: the plain write's time over the save's, pair by pair.
    reportTarget(state, "x_plain", ratioSpread(plains, saves), Bound::AtLeast, 0.5, label);
}

void SaveBmp(benchmark::State& state)
{
    const qon::PixelFormat format = state.range(2) ? qon::PixelFormat::RGB8 : qon::PixelFormat::Mono8;
    saveAgainstPlainWrite(state, frameOf(format, static_cast<int>(state.range(0)), static_cast<int>(state.range(1))),
                          QStringLiteral("frame.bmp"),
                          std::string("SaveBmp 4096x3072 ") + (format == qon::PixelFormat::RGB8 ? "RGB8" : "Mono8"));
}

void SaveTiff(benchmark::State& state)
{
    saveAgainstPlainWrite(state,
                          frameOf(qon::PixelFormat::Mono16, static_cast<int>(state.range(0)),
                                  static_cast<int>(state.range(1))),
                          QStringLiteral("frame.tif"), "SaveTiff 4096x3072 Mono16");
}

} // namespace

BENCHMARK(SaveBmp)
    ->ArgNames({"w", "h", "rgb"})
    ->Args({4096, 3072, 0})
    ->Args({4096, 3072, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(SaveTiff)->ArgNames({"w", "h"})->Args({4096, 3072})->Unit(benchmark::kMillisecond)->UseManualTime();
