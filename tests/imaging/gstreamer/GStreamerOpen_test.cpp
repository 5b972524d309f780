// Opening GStreamer sources: what is refused before anything runs, and how a source that
// cannot give the configured frames, or is not there, fails the opening.
#include "GStreamerSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <glob.h>
#include <netinet/in.h>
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
    SilentPort()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd_, 8) == 0
            && getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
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
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 0) != 0
            || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        // A queue of one, taken by this connection, which is never accepted.
        filler_ = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(filler_, reinterpret_cast<sockaddr*>(&address), length) == 0)
            port_ = ntohs(address.sin_port);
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

// A port of 127.0.0.1 with nothing listening on it.
int closedPort()
{
    const SilentPort taken;
    return taken.port();
}

bool anyVideoDevice()
{
    glob_t found{};
    const bool any = glob("/dev/video*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    return any;
}

// A file that must come out of a refused opening as it went in.
const std::string untouched = "kept as it was\n";

std::string contents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string repeated(const std::string& element, int times)
{
    std::string chain;
    for (int i = 0; i < times; ++i)
        chain += " ! " + element;
    return chain;
}

TEST(GStreamerOpen, DescriptionsThatAreNotASourceAreRefusedBeforeAnythingRuns)
{
    const auto dir = std::filesystem::path(::testing::TempDir()) / "qon-gstreamer-refused";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string written = (dir / "written.raw").string();
    const auto existing = dir / "existing.mov";
    std::ofstream(existing) << untouched;
    struct Case {
        const char* what;
        std::string pipeline;
        const char* named; // in the detail: the element or property at fault
    };
    const Case cases[] = {
        // Beside the branch that gives the frames, where nothing else stops them.
        {"a sink of its own", "videotestsrc ! tee name=t ! queue ! filesink location=" + written + " t. ! queue",
         "filesink"},
        {"a sink inside a bin", "( videotestsrc ! multifilesink location=" + written + " ) videotestsrc",
         "multifilesink"},
        // Not a sink by its class, but it has no output: it writes its input to files.
        {"an element without outputs", "splitmuxsink location=" + (dir / "part%02d.mkv").string() + " videotestsrc",
         "splitmuxsink"},
        {"a muxer that names a file to recover into",
         "videotestsrc is-live=true ! tee name=t ! queue ! jpegenc ! qtmux moov-recovery-file=" + existing.string()
             + " ! valve drop=true t. ! queue",
         "may only read and transform"},
        {"an encoder", "videotestsrc ! jpegenc ! jpegdec", "jpegenc"},
        {"a queue that keeps its frames in a file",
         "videotestsrc ! queue2 temp-template=" + (dir / "q2-XXXXXX").string()
             + " temp-remove=false max-size-bytes=100000000",
         "temp-template"},
        {"a decoder that downloads to a file", "uridecodebin uri=file://" + existing.string() + " download=true",
         "download"},
        {"frames dumped to the terminal", "videotestsrc ! identity dump=true", "dump"},
        {"a property of a child that appears later", "videotestsrc ! decodebin name=d d::later::location=" + written,
         "does not exist yet"},
        {"two sources, one of them unlinked", "videotestsrc videotestsrc", "videotestsrc"},
        {"a branch that ends nowhere", "videotestsrc ! tee name=t ! queue name=loose t. ! queue", "loose"},
        {"more elements than a camera needs", "videotestsrc" + repeated("identity", 64), "more than 64"},
        {"an element this machine lacks", "videotestsrc ! qonnosuchelement", "qonnosuchelement"},
        {"not gst-launch syntax", "videotestsrc ! ! videoconvert", "parse"},
        {"no source", "videoconvert", "no source"},
        {"links the back end's own output", "videotestsrc qon_output. ! videoconvert", ""},
    };
    for (const Case& c : cases) {
        GStreamerSession s;
        EXPECT_EQ(s.openPipeline(mono64, c.pipeline), ErrorCode::InvalidValue) << c.what;
        EXPECT_NE(s.camera.errorDetail().find(c.named), std::string::npos) << c.what << ": " << s.camera.errorDetail();
        EXPECT_EQ(s.camera.deviceKind(), qon::DeviceKind::None) << c.what;
        EXPECT_EQ(s.grab(), ErrorCode::NotOpen) << c.what;
    }
    EXPECT_EQ(contents(existing), untouched) << "a refused pipeline wrote over a file";
    std::filesystem::remove(existing);
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a refused pipeline wrote a file";
    std::filesystem::remove_all(dir);
}

TEST(GStreamerOpen, DescriptionsThatOnlyReadAndTransformOpen)
{
    for (const std::string& pipeline : {
             "videotestsrc" + repeated("identity", 63), // 64 elements, the most
             std::string("videotestsrc ! tee ! queue ! videoconvert ! videoscale"),
             std::string("videotestsrc pattern = ball ! videoflip method=horizontal-flip ! videorate ! queue2"),
             std::string("( videotestsrc ! video/x-raw,width=64,height=48 ! capsfilter ) ! videobalance saturation=0"),
         }) {
        GStreamerSession s;
        EXPECT_EQ(s.openPipeline(mono64, pipeline), ErrorCode::None) << pipeline << ": " << s.camera.errorDetail();
        EXPECT_EQ(s.grab(), ErrorCode::None) << pipeline;
    }
}

TEST(GStreamerOpen, AHugeDescriptionIsRefusedBeforeItIsParsed)
{
    // Just under the configuration file's 1 MiB limit; parsing it would take minutes.
    GStreamerSession s;
    const auto start = Clock::now();
    EXPECT_EQ(s.openPipeline(mono64, "videotestsrc" + repeated("identity", 95305)), ErrorCode::InvalidValue);
    EXPECT_NE(s.camera.errorDetail().find("95306 elements"), std::string::npos) << s.camera.errorDetail();
    // Generous: this only catches a description that is parsed before it is counted.
    EXPECT_LT(Clock::now() - start, 2s);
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

    // Nothing listening: the source says so at once, whatever the protocol and whatever follows.
    const std::string port = std::to_string(closedPort());
    for (const std::string& unreachable : {
             "rtspsrc location=rtsp://127.0.0.1:" + port + "/stream ! decodebin",
             "souphttpsrc location=http://127.0.0.1:" + port + "/video ! decodebin",
             "souphttpsrc location=http://127.0.0.1:" + port + "/video ! multipartdemux ! jpegdec",
             "souphttpsrc is-live=true location=http://127.0.0.1:" + port + "/video ! multipartdemux ! jpegdec",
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
