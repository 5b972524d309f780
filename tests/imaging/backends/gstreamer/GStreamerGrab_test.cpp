// The GStreamer back end grabbing from the library's own test source, videotestsrc: what a
// grab gives, when it waits and how a stream's end or failure is reported.
#include "GStreamerSession.h"
#include "support/BackendContract.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using qon::ErrorCode;
using qon::PixelFormat;
using qon::test::barColumn;
using qon::test::GStreamerSession;
using namespace std::chrono_literals;

// A live source at 30 frames per second whose frames say their number (barColumn).
const std::string liveBar = "videotestsrc is-live=true pattern=bar horizontal-speed=-1";

TEST(GStreamerGrab, SolidColourFramesArriveExactlyInEachFormat)
{
    // 33 columns: GStreamer pads every row to a multiple of 4 bytes, which the copy drops.
    struct Case {
        const char* format;
        std::vector<std::uint8_t> pixel;
    };
    const Case cases[] = {
        {"RGB8", {0x33, 0x66, 0x99}},
        {"BGR8", {0x33, 0x66, 0x99}}, // sent B, G, R; stored R, G, B
        // The source's studio-range BT.601 luma: 16 + 65.481 * 0.2 + 128.553 * 0.4 + 24.966 * 0.6
        {"Mono8", {95}},
        {"Mono16", {0x5f, 0x5f}}, // the same luma in 16 bits: 95 * 257, little-endian
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        GStreamerSession s;
        ASSERT_EQ(s.openPipeline(std::string("Width=33\nHeight=7\nPixelFormat=") + c.format,
                                 "videotestsrc pattern=solid-color foreground-color=0xff336699"),
                  ErrorCode::None)
            << s.camera.errorDetail();
        for (int grab = 0; grab < 2; ++grab) {
            const std::uint64_t serial = s.image.serial();
            ASSERT_EQ(s.grab(), ErrorCode::None);
            EXPECT_GT(s.image.serial(), serial);
            EXPECT_TRUE(s.image.holdsFrame());
            const std::size_t bytes = c.pixel.size();
            ASSERT_EQ(s.image.sizeBytes(), 33u * 7u * bytes);
            for (std::size_t i = 0; i < s.image.sizeBytes(); ++i)
                ASSERT_EQ(s.image.data()[i], c.pixel[i % bytes]) << "byte " << i;
        }
    }
}

TEST(GStreamerGrab, RowsKeepTheirColumnsWhenGStreamerPadsThem)
{
    // The bar's left columns are lit in every row; a row read with the wrong stride would
    // shift it.
    GStreamerSession s;
    ASSERT_EQ(s.openPipeline("Width=33\nHeight=5\nPixelFormat=RGB8", "videotestsrc pattern=bar"), ErrorCode::None);
    ASSERT_EQ(s.grab(), ErrorCode::None);
    ASSERT_EQ(barColumn(s.image), 0);
    for (int y = 1; y < 5; ++y)
        EXPECT_TRUE(std::equal(s.image.row(0), s.image.row(0) + s.image.stride(), s.image.row(y))) << "row " << y;
}

TEST(GStreamerGrab, AFileLikeSourceGivesEveryFrameInTurnThenReportsItsEnd)
{
    // A source that is not live is read frame by frame: none is skipped, and the grab after
    // the last frame of num-buffers reports the end, as does every grab after it.
    GStreamerSession s;
    ASSERT_EQ(s.openPipeline("Width=64\nHeight=4\nPixelFormat=Mono8",
                             "videotestsrc num-buffers=3 pattern=bar horizontal-speed=-1"),
              ErrorCode::None);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(s.grab(), ErrorCode::None) << frame;
        EXPECT_EQ(barColumn(s.image), frame);
    }
    EXPECT_EQ(s.grab(), ErrorCode::DeviceLost);
    EXPECT_EQ(s.grab(), ErrorCode::DeviceLost);
    s.camera.close();
    EXPECT_EQ(s.grab(), ErrorCode::NotOpen);
    ASSERT_EQ(s.openPipeline("Width=64\nHeight=4\nPixelFormat=Mono8",
                             "videotestsrc num-buffers=3 pattern=bar horizontal-speed=-1"),
              ErrorCode::None);
    ASSERT_EQ(s.grab(), ErrorCode::None);
    EXPECT_EQ(barColumn(s.image), 0) << "the reopened stream starts again";
}

TEST(GStreamerGrab, ASourceErrorIsReportedFromThenOn)
{
    GStreamerSession s;
    ASSERT_EQ(s.openPipeline("Width=64\nHeight=4\nPixelFormat=Mono8", liveBar + " ! identity error-after=4"),
              ErrorCode::None)
        << s.camera.errorDetail();
    ErrorCode code = ErrorCode::None;
    for (int grab = 0; grab < 10 && code == ErrorCode::None; ++grab)
        code = s.grab();
    EXPECT_EQ(code, ErrorCode::DeviceLost);
    for (int grab = 0; grab < 3; ++grab)
        EXPECT_EQ(s.grab(), ErrorCode::DeviceLost);
    s.camera.close();
    ASSERT_EQ(s.openPipeline("Width=64\nHeight=4\nPixelFormat=Mono8", liveBar), ErrorCode::None);
    EXPECT_EQ(s.grab(), ErrorCode::None);
}

TEST(GStreamerGrab, ALiveSourceGivesTheFirstFrameAfterTheCallNeverAQueuedOne)
{
    // Two frames a second. The grab after a pause of 700 ms comes when the next frame has
    // been waiting for about 200 ms and the one after it is 300 ms away: it must wait for that.
    GStreamerSession s;
    ASSERT_EQ(s.openPipeline("Width=64\nHeight=4\nPixelFormat=Mono8\nTimeoutMs=2000", liveBar, "FrameRate=2"),
              ErrorCode::None);
    ASSERT_EQ(s.grab(), ErrorCode::None);
    int last = barColumn(s.image);
    // Back to back, each grab waits for a new frame.
    ASSERT_EQ(s.grab(), ErrorCode::None);
    EXPECT_EQ(barColumn(s.image), last + 1);
    last = barColumn(s.image);
    std::this_thread::sleep_for(700ms);
    ASSERT_EQ(s.grab(), ErrorCode::None);
    EXPECT_EQ(barColumn(s.image), last + 2) << "the frame that arrived during the pause is stale";
}

// Frames a grab returned, and the statistics' account of them: every frame that reached the
// sink was returned, replaced unseen (never shown), or is the one the sink holds now (or the one
// about to enter it).
void expectEveryFrameAccountedFor(const qon::StreamStatistics& s, std::uint64_t returned)
{
    ASSERT_TRUE(s.delivered && s.neverShown);
    EXPECT_FALSE(s.dropped) << "the sink cannot tell a frame lost before it";
    EXPECT_GE(*s.delivered, returned + *s.neverShown);
    EXPECT_LE(*s.delivered, returned + *s.neverShown + 2);
}

TEST(GStreamerGrab, StreamStatisticsCountALiveSourcesFramesAndThoseReplacedBeforeAGrab)
{
    // 30 frames a second, grabbed 10 times a second: two of every three are never shown.
    GStreamerSession s;
    ASSERT_EQ(s.openPipeline("Width=64\nHeight=4\nPixelFormat=Mono8", liveBar), ErrorCode::None);
    ASSERT_EQ(s.grab(), ErrorCode::None);
    std::uint64_t returned = 1;
    const qon::StreamStatistics first = s.camera.streamStatistics();
    expectEveryFrameAccountedFor(first, returned);
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 1; tick <= 30; ++tick) {
        std::this_thread::sleep_until(start + tick * 100ms);
        ASSERT_EQ(s.grab(), ErrorCode::None) << tick;
        ++returned;
    }
    const qon::StreamStatistics last = s.camera.streamStatistics();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    expectEveryFrameAccountedFor(last, returned);
    // Generous, for a loaded machine: this checks the counting, not the source's clock.
    const double delivered = static_cast<double>(*last.delivered - *first.delivered) / seconds;
    const double neverShown = static_cast<double>(*last.neverShown - *first.neverShown) / seconds;
    EXPECT_GT(delivered, 22.0);
    EXPECT_LT(delivered, 38.0);
    EXPECT_GT(neverShown, 12.0);
    EXPECT_LT(neverShown, 28.0);
    ::testing::Test::RecordProperty("DeliveredPerSecond", std::to_string(delivered));
    ::testing::Test::RecordProperty("NeverShownPerSecond", std::to_string(neverShown));
}

TEST(GStreamerGrab, StreamStatisticsOfASourceThatIsNotLiveShowEveryFrame)
{
    GStreamerSession s;
    ASSERT_EQ(s.openPipeline("Width=64\nHeight=4\nPixelFormat=Mono8", "videotestsrc"), ErrorCode::None);
    for (std::uint64_t returned = 1; returned <= 5; ++returned) {
        ASSERT_EQ(s.grab(), ErrorCode::None);
        const qon::StreamStatistics now = s.camera.streamStatistics();
        expectEveryFrameAccountedFor(now, returned);
        EXPECT_EQ(now.neverShown, 0u);
    }
}

// A source that is not live and stalls after its first frame, without an end: fdsrc on a pipe
// that holds one 64 x 48 Mono8 frame and whose writer stays open. The pipe's read end is always
// the descriptor that the row's configuration names; each case gets a fresh pipe there.
int stalledPipeDescriptor()
{
    static const int descriptor = [] {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return -1;
        close(ends[1]);
        return ends[0];
    }();
    return descriptor;
}

std::shared_ptr<void> freshStalledPipe()
{
    int ends[2];
    if (stalledPipeDescriptor() < 0 || pipe2(ends, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for the stalled source";
        return nullptr;
    }
    const std::vector<char> frame(64 * 48, 0x40);
    const bool written = write(ends[1], frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
    const bool placed = dup3(ends[0], stalledPipeDescriptor(), O_CLOEXEC) >= 0;
    close(ends[0]);
    if (!written || !placed) {
        close(ends[1]);
        ADD_FAILURE() << "the stalled source's pipe could not be set up";
        return nullptr;
    }
    return std::shared_ptr<int>(new int(ends[1]), [](int* writer) {
        close(*writer);
        delete writer;
    });
}

using qon::test::BackendContract;
using qon::test::ContractRow;
using qon::test::gstreamerIni;

const std::string contractDevice = "Width=64\nHeight=48\nPixelFormat=Mono8";
const std::string noSuchElement = gstreamerIni(contractDevice, "Pipeline=videotestsrc ! qonnosuchelement");
const std::string liveI420 = "videotestsrc is-live=true ! video/x-raw,format=I420";

INSTANTIATE_TEST_SUITE_P(
    GStreamer, BackendContract,
    ::testing::Values(
        ContractRow{.name = "Live",
                    .config = gstreamerIni(contractDevice, "Pipeline=videotestsrc is-live=true"),
                    .failing = noSuchElement,
                    .failureHasDetail = true,
                    .kind = qon::DeviceKind::NoTriggerModes,
                    .paced = gstreamerIni(contractDevice, "Pipeline=videotestsrc is-live=true\nFrameRate=5/2"),
                    .pacedFrameMs = 400,
                    // One frame every 5 s: the first opens the device, the next is far later.
                    .timingOut = gstreamerIni(contractDevice + "\nTimeoutMs=300",
                                              "Pipeline=videotestsrc is-live=true\nFrameRate=1/5")},
        // Frames in the source's own format, converted by the grab that returns them.
        ContractRow{.name = "LiveConverted",
                    .config = gstreamerIni(contractDevice, "Pipeline=" + liveI420),
                    .failing = noSuchElement,
                    .failureHasDetail = true,
                    .kind = qon::DeviceKind::NoTriggerModes,
                    .paced = gstreamerIni(contractDevice, "Pipeline=" + liveI420 + "\nFrameRate=5/2"),
                    .pacedFrameMs = 400,
                    .timingOut =
                        gstreamerIni(contractDevice + "\nTimeoutMs=300", "Pipeline=" + liveI420 + "\nFrameRate=1/5")},
        ContractRow{.name = "NotLive",
                    .config = gstreamerIni(contractDevice, "Pipeline=videotestsrc"),
                    .failing = noSuchElement,
                    .failureHasDetail = true,
                    .kind = qon::DeviceKind::NoTriggerModes,
                    .notPaced = "a source that is not live makes each frame as it is taken, none of its own accord; "
                                "AFileLikeSourceGivesEveryFrameInTurnThenReportsItsEnd checks that none is skipped",
                    // The first grab takes the frame that the source has made.
                    .timingOut = gstreamerIni(contractDevice + "\nTimeoutMs=300",
                                              "Pipeline=fdsrc fd=" + std::to_string(stalledPipeDescriptor())
                                                  + " ! rawvideoparse width=64 height=48 format=gray8"),
                    .timingOutMayGiveOneFrame = true,
                    .device = freshStalledPipe}),
    qon::test::contractRowName);

} // namespace
