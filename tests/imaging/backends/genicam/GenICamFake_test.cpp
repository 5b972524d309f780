// The GenICam back end against the library's in-process fake camera (Fake_1), which streams
// whatever the trigger says; trigger behaviour is covered by GenICamGigE_test.

#include "imaging/backends/BuiltInBackends.h"
#include "imaging/capture/QonVideo_Tesk.h"
#include "imaging/backends/genicam/GenICamCamera.h"
#include "GenICamSession.h"
#include "LoopbackOnly.h"
#include "support/BackendContract.h"
#include "support/ProcessResources.h"

#include <arv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <set>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Allocations through operator new from this size up fail while set (SIZE_MAX: none do): a
// frame's buffer that cannot be had, with everything else of the test unaffected.
std::atomic<std::size_t> failingAllocationsFrom{SIZE_MAX};

} // namespace

void* operator new(std::size_t size)
{
    if (size >= failingAllocationsFrom.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    if (void* memory = std::malloc(size > 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

namespace {

using qon::ErrorCode;
using qon::test::GenICamSession;
using qon::test::genicamIni;

class GenICamFake : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A Fake_ id never reaches them; an id of no camera ("NoSuchCamera") would search the
        // network and USB for seconds.
        arv_disable_interface("GigEVision");
        arv_disable_interface("USB3Vision");
    }
    void SetUp() override { ASSERT_TRUE(qon::test::onlyLoopbackIsUp()) << qon::test::loopbackOnlyHint; }

    // The fake's pattern at the default exposure and gain: (x + y + frame) mod 255.
    static bool holdsTheRamp(const qon::QonImage& image)
    {
        const int frame = image.row(0)[0];
        for (int y = 0; y < image.ImageHeight(); ++y)
            for (int x = 0; x < image.ImageWidth(); ++x)
                if (image.row(y)[x] != (x + y + frame) % 255)
                    return false;
        return true;
    }

    static std::string fakeIni(const std::string& format = "Mono8", const std::string& extra = "")
    {
        return genicamIni("Width=64\nHeight=48\nPixelFormat=" + format + "\nTimeoutMs=1000", "Camera=Fake_1\n" + extra);
    }
};

TEST_F(GenICamFake, OpensByIdWithTriggerModesAndGrabsTheFakesRampInMono8)
{
    GenICamSession s;
    ASSERT_EQ(s.open(fakeIni()), ErrorCode::None);
    EXPECT_EQ(s.camera.deviceKind(), qon::DeviceKind::GenICamCamera);
    for (int grab = 0; grab < 3; ++grab) {
        const std::uint64_t serial = s.image.serial();
        ASSERT_EQ(s.grab(), ErrorCode::None);
        EXPECT_GT(s.image.serial(), serial);
        EXPECT_TRUE(holdsTheRamp(s.image)) << grab;
    }
}

// The library's discovery broadcasts on every interface of the machine. Opening a fake camera
// must never start one, even with the GigE Vision interface on: a listener on the GigE Vision
// control port of this test's own network namespace sees what would have gone out.
TEST_F(GenICamFake, RepeatedOpensHoldDescriptorsThreadsAndMemoryFlat)
{
    GenICamSession s;
    qon::test::expectNoGrowth("GenICam fake", 200, [&] {
        ASSERT_EQ(s.open(fakeIni()), ErrorCode::None);
        ASSERT_EQ(s.grab(), ErrorCode::None);
        s.camera.close();
    });
}

TEST_F(GenICamFake, OpeningByAFakeIdSendsNoPacket)
{
    const int listener = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in port{};
    port.sin_family = AF_INET;
    port.sin_port = htons(3956);
    port.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&port), sizeof port), 0);
    const auto packetArrived = [listener] {
        char packet[1500];
        return recv(listener, packet, sizeof packet, 0) > 0;
    };
    arv_enable_interface("GigEVision");
    {
        GenICamSession found;
        EXPECT_EQ(found.open(fakeIni()), ErrorCode::None);
        GenICamSession missing;
        EXPECT_EQ(missing.open(genicamIni("Width=64\nHeight=48\nPixelFormat=Mono8", "Camera=Fake_2")),
                  ErrorCode::DeviceNotFound);
        EXPECT_FALSE(packetArrived()) << "opening a fake camera searched the network";
        // The listener does see a search: one for a camera of no such id.
        GenICamSession searched;
        EXPECT_EQ(searched.open(genicamIni("Width=64\nHeight=48\nPixelFormat=Mono8", "Camera=NoSuchCamera")),
                  ErrorCode::DeviceNotFound);
        EXPECT_TRUE(packetArrived());
    }
    arv_disable_interface("GigEVision");
    close(listener);
}

// Free-running while a viewer holds the frame before, as the window's display does: the image
// takes each frame over from the stream's buffers, so its pixels cycle through the few buffers
// the back end owns (a copy would alternate between the image's own two), and the camera never
// writes into the held frame.
TEST_F(GenICamFake, FramesAreTakenOverFromTheStreamAndAHeldFrameNeverChanges)
{
    GenICamSession s;
    ASSERT_EQ(s.open(fakeIni()), ErrorCode::None);
    qon::QonImage shown;
    std::vector<std::uint8_t> shownPixels;
    std::set<const std::uint8_t*> buffers;
    for (int grab = 0; grab < 50; ++grab) {
        ASSERT_EQ(s.grab(), ErrorCode::None) << grab;
        ASSERT_TRUE(holdsTheRamp(s.image)) << grab;
        buffers.insert(s.image.data());
        ASSERT_FALSE(shown.sharesPixelsWith(s.image)) << grab;
        ASSERT_TRUE(std::equal(shownPixels.begin(), shownPixels.end(), shown.data())) << grab;
        shown = s.image;
        shownPixels.assign(shown.data(), shown.data() + shown.sizeBytes());
    }
    // Four queued on the stream, the image's and the viewer's.
    EXPECT_GE(buffers.size(), 3u);
    EXPECT_LE(buffers.size(), 6u);
}

// Frames taken over from a stream outlive it: closing releases the stream on the teardown
// worker while the image and a snapshot still hold its buffers.
TEST_F(GenICamFake, FramesStayReadableAfterTheCameraIsClosed)
{
    GenICamSession s;
    ASSERT_EQ(s.open(fakeIni()), ErrorCode::None);
    ASSERT_EQ(s.grab(), ErrorCode::None);
    const qon::QonImage snapshot = s.image;
    ASSERT_EQ(s.grab(), ErrorCode::None);
    s.camera.close();
    ASSERT_TRUE(s.worker->waitIdle(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    EXPECT_TRUE(holdsTheRamp(snapshot));
    EXPECT_TRUE(holdsTheRamp(s.image));
}

// With every buffer held by snapshots, a frame is copied into a new buffer of the image; when
// none can be had, the grab fails (the capture control reports code 12) and the stream keeps
// its buffer, so the camera still streams once memory is back.
TEST_F(GenICamFake, AGrabWithoutMemoryForItsFrameKeepsTheStreamsBuffers)
{
    GenICamSession s;
    ASSERT_EQ(s.open(fakeIni()), ErrorCode::None);
    std::vector<qon::QonImage> held{s.image};
    for (int grab = 0; grab < 3; ++grab) {
        ASSERT_EQ(s.grab(), ErrorCode::None);
        held.push_back(s.image);
    }
    failingAllocationsFrom = s.image.sizeBytes();
    for (int grab = 0; grab < 6; ++grab)
        EXPECT_THROW(s.grab(), std::bad_alloc) << grab;
    failingAllocationsFrom = SIZE_MAX;
    held.clear();
    for (int grab = 0; grab < 8; ++grab) {
        ASSERT_EQ(s.grab(), ErrorCode::None) << grab;
        EXPECT_TRUE(holdsTheRamp(s.image)) << grab;
    }
}

TEST_F(GenICamFake, TheSampleConfigurationOpensAndGrabs)
{
    qon::QonVideo_Tesk control{qon::builtInBackends()};
    control.ConfFilePath(std::string(QON_SOURCE_DIR) + "/configs/genicam-fake.ini");
    control.Open();
    std::int32_t code = -1;
    control.GetErrorCode(code);
    ASSERT_EQ(code, 0);
    qon::QonImage image;
    control.PrepareImage(image);
    control.Grab(image);
    control.GetErrorCode(code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(image.hasGeometry(qon::PixelFormat::Mono8, 640, 480));
}

TEST_F(GenICamFake, RgbFramesFillTheWholeImage)
{
    GenICamSession s;
    ASSERT_EQ(s.open(fakeIni("RGB8")), ErrorCode::None);
    ASSERT_EQ(s.grab(), ErrorCode::None);
    ASSERT_EQ(s.image.sizeBytes(), 64u * 48u * 3u);
    // The fake's colour pattern is its own; what matters is that every row was written.
    for (int y = 0; y < s.image.ImageHeight(); ++y) {
        const std::uint8_t* row = s.image.row(y);
        EXPECT_TRUE(std::any_of(row, row + s.image.stride(), [](std::uint8_t v) { return v != 0; })) << "row " << y;
    }
}

// Every format the fake camera offers opens, streams and arrives in the image as that format
// (16-bit samples for Mono16, the mosaic kept for Bayer); one it does not offer is refused with
// the offered ones named.
TEST_F(GenICamFake, EachFormatTheCameraOffersArrivesAsThatFormat)
{
    for (const char* name : {"Mono8", "Mono16", "BayerRG8", "BayerGR8", "BayerGB8", "BayerBG8", "RGB8"}) {
        SCOPED_TRACE(name);
        GenICamSession s;
        ASSERT_EQ(s.open(fakeIni(name)), ErrorCode::None);
        ASSERT_EQ(s.grab(), ErrorCode::None);
        EXPECT_EQ(qon::nameOf(s.image.pixelFormat()), name);
        EXPECT_EQ(s.image.sizeBytes(), 64u * 48u * static_cast<unsigned>(qon::bytesPerPixel(s.image.pixelFormat())));
        EXPECT_TRUE(s.image.holdsFrame());
    }
    GenICamSession s;
    EXPECT_EQ(s.open(fakeIni("Mono12p")), ErrorCode::FeatureRefused);
    EXPECT_EQ(s.camera.errorDetail(),
              "The camera offers no Mono12p; it offers BayerBG8, BayerGB8, BayerGR8, BayerRG8, Mono8, RGB8, Mono16.");
}

// The fake's gain is an integer from 0 to 10; its exposure time is held in whole microseconds
// (10 to 10000000); its frame rate in whole microseconds of frame period (0.1 to 1000 fps).
TEST_F(GenICamFake, RefusedAndInvalidValuesMapToTheirCodesAndDetails)
{
    struct Case {
        const char* what;
        std::string ini;
        ErrorCode expected;
        std::string detail; // the back end's words, when they matter here
    };
    const Case cases[] = {
        {"no such camera", genicamIni("Width=64\nHeight=48\nPixelFormat=Mono8", "Camera=NoSuchCamera"),
         ErrorCode::DeviceNotFound, ""},
        {"no such fake camera", genicamIni("Width=64\nHeight=48\nPixelFormat=Mono8", "Camera=Fake_2"),
         ErrorCode::DeviceNotFound, "No camera Fake_2 was found."},
        {"address not IPv4", fakeIni("Mono8", "Address=300.1.2.3"), ErrorCode::InvalidValue, ""},
        {"frame rate not a number", fakeIni("Mono8", "FrameRate=fast"), ErrorCode::InvalidValue, ""},
        {"negative exposure", fakeIni("Mono8", "ExposureUs=-5"), ErrorCode::InvalidValue, ""},
        {"wider than the sensor", genicamIni("Width=4096\nHeight=48\nPixelFormat=Mono8", "Camera=Fake_1"),
         ErrorCode::FeatureRefused,
         "The region 4096 x 48 at (0, 0) goes past the edge of the camera's sensor of 2048 x 2048."},
        {"region past the sensor's edge",
         genicamIni("Width=64\nHeight=48\nOffsetX=2040\nPixelFormat=Mono8", "Camera=Fake_1"),
         ErrorCode::FeatureRefused, ""},
        {"exposure beyond the camera's range", fakeIni("Mono8", "ExposureUs=100000000"), ErrorCode::FeatureRefused,
         "ExposureUs=100000000: the camera refused it (its range is 10 to 10000000)."},
        {"exposure finer than the camera takes", fakeIni("Mono8", "ExposureUs=2500.5"), ErrorCode::FeatureRefused,
         "ExposureUs=2500.5: the camera set 2500 instead (its range is 10 to 10000000)."},
        {"exposure 0, which the library skips", fakeIni("Mono8", "ExposureUs=0"), ErrorCode::FeatureRefused, ""},
        {"gain beyond the camera's range", fakeIni("Mono8", "Gain=1000"), ErrorCode::FeatureRefused,
         "Gain=1000: the camera refused it (its range is 0 to 10)."},
        {"decimal gain on an integer gain", fakeIni("Mono8", "Gain=2.5"), ErrorCode::FeatureRefused,
         "Gain=2.5: the camera set 2 instead (its range is 0 to 10)."},
        {"negative gain, which the library skips", fakeIni("Mono8", "Gain=-1"), ErrorCode::FeatureRefused, ""},
        {"frame rate beyond the camera's range", fakeIni("Mono8", "FrameRate=2000"), ErrorCode::FeatureRefused,
         "FrameRate=2000: the camera set 1000 instead (its range is 0.1 to 1000)."},
        {"frame rate finer than the camera takes", fakeIni("Mono8", "FrameRate=30.0000"), ErrorCode::FeatureRefused,
         "FrameRate=30.0000: the camera set 30.0003 instead (its range is 0.1 to 1000)."},
        {"no such trigger line", fakeIni("Mono8", "ExternalTriggerSource=Line7"), ErrorCode::FeatureRefused,
         "The camera has no trigger source Line7 (ExternalTriggerSource); it has Line0, Software."},
    };
    for (const Case& c : cases) {
        GenICamSession s;
        EXPECT_EQ(s.open(c.ini), c.expected) << c.what;
        if (!c.detail.empty()) {
            EXPECT_EQ(s.camera.errorDetail(), c.detail) << c.what;
        }
        EXPECT_EQ(s.camera.deviceKind(), qon::DeviceKind::None) << c.what;
        EXPECT_EQ(s.grab(), ErrorCode::NotOpen) << c.what;
    }
}

TEST_F(GenICamFake, AcceptedSettingsOpenAndEveryTriggerModeIsAccepted)
{
    GenICamSession s;
    // The fake sets 30.0003 fps for 30 (a whole period of 33333 us): 30 to the precision written.
    ASSERT_EQ(s.open(genicamIni("Width=32\nHeight=16\nOffsetX=8\nOffsetY=4\nPixelFormat=Mono8",
                                "Camera=Fake_1\nExposureUs=5000\nGain=2.0\nFrameRate=30\nExternalTriggerSource=Line0")),
              ErrorCode::None);
    for (const auto mode : {qon::TriggerMode::Internal, qon::TriggerMode::External, qon::TriggerMode::Normal})
        EXPECT_EQ(s.camera.setTriggerMode(mode), ErrorCode::None) << static_cast<int>(mode);
    EXPECT_EQ(s.grab(), ErrorCode::None);
}

// The same camera closed and opened again in another format streams that format: the stream
// and its buffers are made anew at each opening. (Code 7 after a close and reopening through
// the capture control are the contract's, below.)
TEST_F(GenICamFake, ACameraReopenedInAnotherFormatStreamsThatFormat)
{
    GenICamSession s;
    for (int round = 0; round < 3; ++round) {
        const char* format = round % 2 ? "RGB8" : "Mono8";
        ASSERT_EQ(s.open(fakeIni(format)), ErrorCode::None) << round;
        ASSERT_EQ(s.grab(), ErrorCode::None) << round;
        EXPECT_EQ(qon::nameOf(s.image.pixelFormat()), format) << round;
        s.camera.close();
    }
}

TEST_F(GenICamFake, TheCaptureControlOpensTheBackEndByNameAndPassesOnItsDetail)
{
    const auto path = std::filesystem::path(::testing::TempDir()) / "genicam-fake-control.ini";
    qon::QonVideo_Tesk control{qon::builtInBackends()};
    control.ConfFilePath(path.string());
    std::int32_t code = -1;
    std::string detail;
    std::ofstream(path) << fakeIni("Mono8", "Gain=2.5");
    control.Open();
    control.GetErrorCode(code);
    control.GetErrorDetail(detail);
    EXPECT_EQ(code, qon::toInt(ErrorCode::FeatureRefused));
    EXPECT_EQ(detail, "Gain=2.5: the camera set 2 instead (its range is 0 to 10).");

    std::ofstream(path) << fakeIni("RGB8");
    control.Open();
    control.GetErrorCode(code);
    control.GetErrorDetail(detail);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(detail, "");
    std::int32_t kind = -1;
    control.GetDeviceKind(kind);
    EXPECT_EQ(kind, qon::DeviceKind::GenICamCamera);
    qon::QonImage image;
    control.Grab(image);
    control.GetErrorCode(code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(image.hasGeometry(qon::PixelFormat::RGB8, 64, 48));
    control.Close();
    std::filesystem::remove(path);
}


using qon::test::BackendContract;
using qon::test::ContractRow;

// The library's in-process fake, by its id (found without a search of the network).
INSTANTIATE_TEST_SUITE_P(
    GenICamFake, BackendContract,
    ::testing::Values(ContractRow{
        .name = "Fake1",
        .config = genicamIni("Width=64\nHeight=48\nPixelFormat=Mono8", "Camera=Fake_1"),
        .failing = genicamIni("Width=4096\nHeight=48\nPixelFormat=Mono8", "Camera=Fake_1"),
        .failureHasDetail = true,
        .kind = qon::DeviceKind::GenICamCamera,
        .paced = genicamIni("Width=64\nHeight=48\nPixelFormat=Mono8", "Camera=Fake_1\nFrameRate=2.5"),
        .pacedFrameMs = 400,
        .noTimeout = "the in-process fake makes frames in every trigger mode, and at its slowest rate (0.1 frames "
                     "per second) it still completes one every 10 s, on its own clock, while its thread sleeps "
                     "through the release of a closed camera; the GigE row of GenICamGigE_test times out the "
                     "GenICam back end (external trigger on a line that never fires)"}),
    qon::test::contractRowName);

} // namespace
