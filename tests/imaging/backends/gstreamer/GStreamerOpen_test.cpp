// Opening GStreamer sources: how a source that cannot give the configured frames, or is not
// there, fails the opening (what a description may hold: GStreamerDescriptionPolicy_test).
#include "GStreamerSession.h"
#include "support/LoopbackListener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <glob.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using qon::ErrorCode;
using qon::test::GStreamerSession;
using qon::test::gstreamerIni;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string mono64 = "Width=64\nHeight=48\nPixelFormat=Mono8";

// A TCP port on 127.0.0.1 that takes connections (the system completes them from the listen
// queue) and never says a word.
class SilentPort {
public:
    SilentPort() { fd_ = qon::test::listenOnLoopback(8, port_); }
    ~SilentPort() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A TCP port on 127.0.0.1 whose listen queue is full: the system drops further connection
// requests, so a client's connect hangs (retrying) until the port closes.
class FullPort {
public:
    FullPort()
    {
        int listening = 0;
        listener_ = qon::test::listenOnLoopback(0, listening);
        if (listening == 0)
            return;
        // A queue of one, taken by this connection, which is never accepted.
        filler_ = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = qon::test::loopbackAddress(listening);
        if (connect(filler_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            port_ = listening;
    }
    ~FullPort() { close(); }
    int port() const { return port_; }
    // From now on connection attempts are refused: a hanging one ends at its next retry.
    void close()
    {
        if (filler_ >= 0)
            ::close(filler_);
        if (listener_ >= 0)
            ::close(listener_);
        filler_ = listener_ = -1;
    }

private:
    int listener_ = -1;
    int filler_ = -1;
    int port_ = 0;
};

bool anyVideoDevice()
{
    glob_t found{};
    const bool any = glob("/dev/video*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    return any;
}

TEST(GStreamerOpen, FramesTheSourceCannotGiveFailTheOpeningWithCode13)
{
    struct Case {
        const char* what;
        std::string device;
        std::string pipeline;
        std::string more;
    };
    const Case cases[] = {
        {"a larger size than the source's", "Width=640\nHeight=480\nPixelFormat=RGB8",
         "videotestsrc ! video/x-raw,width=320,height=240", ""},
        {"a smaller size than the source's", "Width=160\nHeight=120\nPixelFormat=Mono8",
         "videotestsrc ! video/x-raw,width=320,height=240", ""},
        {"sound instead of pictures", mono64, "audiotestsrc", ""},
        {"16 bits from an 8-bit source", "Width=64\nHeight=48\nPixelFormat=Mono16",
         "videotestsrc ! video/x-raw,format=GRAY8", ""},
        {"a frame rate the source does not run at", mono64, "videotestsrc ! video/x-raw,framerate=25/1",
         "FrameRate=30"},
        {"a live source of another size", "Width=640\nHeight=480\nPixelFormat=RGB8",
         "videotestsrc is-live=true ! video/x-raw,width=320,height=240", ""},
        // Known only once the stream runs: the source picks its own size behind the decoder.
        {"a size the source picks by itself", "Width=640\nHeight=480\nPixelFormat=RGB8", "videotestsrc ! decodebin", ""},
        {"a format GStreamer's sources do not give", "Width=64\nHeight=48\nPixelFormat=Mono12", "videotestsrc", ""},
    };
    for (const Case& c : cases) {
        GStreamerSession s;
        EXPECT_EQ(s.openPipeline(c.device, c.pipeline, c.more), ErrorCode::FeatureRefused)
            << c.what << ": " << s.camera.errorDetail();
        EXPECT_FALSE(s.camera.errorDetail().empty()) << c.what;
        EXPECT_EQ(s.grab(), ErrorCode::NotOpen) << c.what;
    }
}

TEST(GStreamerOpen, InvalidKeysGiveCode4)
{
    for (const std::string& lines : {std::string("Device=/dev/video0\nPipeline=videotestsrc"),
                                     std::string("Pipeline=videotestsrc\nFrameRate=fast"),
                                     std::string("Pipeline=videotestsrc\nFrameRate=0")}) {
        GStreamerSession s;
        EXPECT_EQ(s.open(gstreamerIni(mono64, lines)), ErrorCode::InvalidValue) << lines;
    }
}

TEST(GStreamerOpen, AMissingCameraIsCode5)
{
    GStreamerSession s;
    EXPECT_EQ(s.open(gstreamerIni(mono64, "Device=/dev/qon-no-such-video9")), ErrorCode::DeviceNotFound);
    EXPECT_NE(s.camera.errorDetail().find("qon-no-such-video9"), std::string::npos) << s.camera.errorDetail();
    EXPECT_EQ(s.grab(), ErrorCode::NotOpen);
    if (anyVideoDevice())
        GTEST_SKIP() << "this machine has a camera: the first one found would open";
    EXPECT_EQ(s.open(gstreamerIni(mono64, "")), ErrorCode::DeviceNotFound);
    EXPECT_EQ(s.camera.errorDetail(), "no camera found");
}

TEST(GStreamerOpen, ANetworkSourceThatDoesNotAnswerFailsWithinTheTimeout)
{
    const SilentPort silent;
    ASSERT_NE(silent.port(), 0);
    GStreamerSession s;
    const auto start = Clock::now();
    EXPECT_EQ(s.openPipeline(mono64 + "\nTimeoutMs=500",
                             "rtspsrc location=rtsp://127.0.0.1:" + std::to_string(silent.port()) + "/stream ! decodebin"),
              ErrorCode::Timeout)
        << s.camera.errorDetail();
    // Generous: this only catches an opening that waits for the source's own network timeout.
    EXPECT_LT(Clock::now() - start, 2500ms);
    EXPECT_EQ(s.grab(), ErrorCode::NotOpen);

    // Nothing listening: the source says so at once, whatever the protocol (HTTP cameras:
    // GStreamerCycles_test).
    const std::string port = std::to_string(qon::test::closedLoopbackPort());
    for (const std::string& unreachable : {
             "rtspsrc location=rtsp://127.0.0.1:" + port + "/stream ! decodebin",
             "tcpclientsrc host=127.0.0.1 port=" + port + " ! decodebin",
         }) {
        EXPECT_EQ(s.openPipeline(mono64, unreachable), ErrorCode::DeviceNotFound)
            << unreachable << ": " << s.camera.errorDetail();
        EXPECT_FALSE(s.camera.errorDetail().empty()) << unreachable;
    }

    // And a source that works opens after both.
    EXPECT_EQ(s.openPipeline(mono64, "videotestsrc"), ErrorCode::None);
    EXPECT_EQ(s.grab(), ErrorCode::None);
}

TEST(GStreamerOpen, ASourceThatHangsWhileStartingHoldsNeitherOpenNorClosePastTheTimeout)
{
    // tcpclientsrc connects while it starts, and its connect hangs on a full listen queue.
    FullPort full;
    ASSERT_NE(full.port(), 0);
    GStreamerSession s;
    const std::string hanging = "tcpclientsrc host=127.0.0.1 port=" + std::to_string(full.port()) + " ! decodebin";
    auto start = Clock::now();
    EXPECT_EQ(s.openPipeline(mono64 + "\nTimeoutMs=400", hanging), ErrorCode::Timeout) << s.camera.errorDetail();
    // Generous: these only catch a call that waits for the hanging source.
    EXPECT_LT(Clock::now() - start, 1500ms);
    // Its release waits behind the start; opening meanwhile waits TimeoutMs for it, then says
    // the source is still held.
    start = Clock::now();
    EXPECT_EQ(s.openPipeline(mono64 + "\nTimeoutMs=400", "videotestsrc"), ErrorCode::DeviceBusy);
    EXPECT_LT(Clock::now() - start, 1500ms);
    EXPECT_EQ(s.camera.deviceKind(), qon::DeviceKind::None);

    // Once the connect has failed, the release ends and sources open again.
    full.close();
    ErrorCode reopened = ErrorCode::DeviceBusy;
    const auto giveUp = Clock::now() + 30s;
    while (reopened == ErrorCode::DeviceBusy && Clock::now() < giveUp)
        reopened = s.openPipeline(mono64 + "\nTimeoutMs=400", "videotestsrc");
    EXPECT_EQ(reopened, ErrorCode::None);
    EXPECT_EQ(s.grab(), ErrorCode::None);
}

} // namespace
