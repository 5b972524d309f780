// The simulated camera through the real capture control.
#include "imaging/core/QonImage.h"
#include "imaging/controls/ErrorCodes.h"
#include "imaging/backends/BuiltInBackends.h"
#include "imaging/capture/QonVideo_Tesk.h"
#include "support/BackendContract.h"
#include "support/ProcessResources.h"
#include "support/TempConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace {

using qon::ErrorCode;
using qon::QonImage;
using qon::test::simulatorConfig;
using Clock = std::chrono::steady_clock;

class SimulatedCameraTest : public ::testing::Test, protected qon::test::VideoSession {
protected:
    // Opens a simulated camera and returns the code of the open.
    std::int32_t open(const std::string& device, const std::string& simulator = "")
    {
        return VideoSession::open(simulatorConfig(device, simulator));
    }
    std::vector<std::uint8_t> pixels() const { return {image.data(), image.data() + image.sizeBytes()}; }
    static double millisecondsSince(Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

};

TEST_F(SimulatedCameraTest, GrabsFramesThatDifferIntoThePreparedImage)
{
    ASSERT_EQ(open("Width=33\nHeight=21\nPixelFormat=RGB8", "FrameTimeMs=0"), 0);
    EXPECT_EQ(image.ImageWidth(), 0); // no size until prepared
    video.PrepareImage(image);
    EXPECT_EQ(image.ImageWidth(), 33);
    EXPECT_EQ(image.ImageHeight(), 21);
    EXPECT_EQ(image.pixelFormat(), qon::PixelFormat::RGB8);
    const std::uint8_t* buffer = image.data();

    ASSERT_EQ(grab(), 0);
    const auto first = pixels();
    ASSERT_EQ(grab(), 0);
    EXPECT_NE(pixels(), first);
    EXPECT_EQ(image.data(), buffer) << "a prepared image is filled in place";
}

TEST_F(SimulatedCameraTest, RepeatedOpensHoldDescriptorsThreadsAndMemoryFlat)
{
    qon::test::expectNoGrowth("simulated camera", 200, [&] {
        ASSERT_EQ(open("Width=320\nHeight=240\nPixelFormat=RGB8", "FrameTimeMs=0"), 0);
        video.PrepareImage(image);
        ASSERT_EQ(grab(), 0);
        video.Close();
    });
}

TEST_F(SimulatedCameraTest, FailAtGrabReportsTheDeviceErrorOnceAtThatGrab)
{
    ASSERT_EQ(open("Width=8\nHeight=8\nPixelFormat=Mono8", "FrameTimeMs=0\nFailAtGrab=3"), 0);
    video.PrepareImage(image);
    EXPECT_EQ(grab(), 0);
    EXPECT_EQ(grab(), 0);
    EXPECT_EQ(grab(), qon::toInt(ErrorCode::SimulatedDeviceError));
    EXPECT_EQ(grab(), 0);
    // Counting starts again at every open.
    ASSERT_EQ(open("Width=8\nHeight=8\nPixelFormat=Mono8", "FrameTimeMs=0\nFailAtGrab=1"), 0);
    EXPECT_EQ(grab(), qon::toInt(ErrorCode::SimulatedDeviceError));
}

// Internal trigger: the exposure starts at the grab and takes the frame time.
TEST_F(SimulatedCameraTest, InternalTriggerStartsTheExposureAtTheGrab)
{
    ASSERT_EQ(open("Width=16\nHeight=8\nPixelFormat=Mono8\nTimeoutMs=150", "FrameTimeMs=20"), 0);
    video.PrepareImage(image);
    video.SetTriggerMode(1);
    const auto start = Clock::now();
    ASSERT_EQ(grab(), 0);
    EXPECT_GE(millisecondsSince(start), 19.0);
}

TEST_F(SimulatedCameraTest, ExternalTriggerPulsesDeliverFrames)
{
    ASSERT_EQ(open("Width=16\nHeight=8\nPixelFormat=Mono8\nTimeoutMs=500", "FrameTimeMs=0\nExternalTriggerPeriodMs=30"),
              0);
    video.PrepareImage(image);
    video.SetTriggerMode(2);
    EXPECT_EQ(grab(), 0);
    const auto first = pixels();
    EXPECT_EQ(grab(), 0);
    EXPECT_NE(pixels(), first);
    // Pulses slower than the timeout never arrive in time.
    ASSERT_EQ(open("Width=16\nHeight=8\nPixelFormat=Mono8\nTimeoutMs=20", "ExternalTriggerPeriodMs=5000"), 0);
    video.SetTriggerMode(2);
    EXPECT_EQ(grab(), qon::toInt(ErrorCode::Timeout));
}

// The window never asks for the code after choosing a mode, so each grab reports the refusal
// until a mode the device takes is chosen; those grabs never reach the device (FailAtGrab
// counts the grabs that do).
TEST_F(SimulatedCameraTest, GrabsReportARefusedTriggerModeUntilOneTheDeviceTakesIsSet)
{
    const std::int32_t refused = qon::toInt(ErrorCode::TriggerNotSupported);
    ASSERT_EQ(open("Width=8\nHeight=8\nPixelFormat=Mono8", "FrameTimeMs=0\nTriggers=0\nFailAtGrab=2"), 0);
    video.PrepareImage(image);
    video.SetTriggerMode(0);
    EXPECT_EQ(grab(), 0);
    for (const std::int32_t mode : {1, 2, 7, -1}) {
        video.SetTriggerMode(mode);
        EXPECT_EQ(code(), refused) << mode;
        const std::uint64_t serial = image.serial();
        EXPECT_EQ(grab(), refused) << mode;
        EXPECT_EQ(grab(), refused) << mode;
        EXPECT_EQ(image.serial(), serial) << "mode " << mode << ": a frame was delivered";
    }
    video.SetTriggerMode(0);
    EXPECT_EQ(code(), 0);
    EXPECT_EQ(grab(), qon::toInt(ErrorCode::SimulatedDeviceError)) << "the refused grabs reached the device";
    EXPECT_EQ(grab(), 0);

    // A new open starts in normal mode, with no refusal standing.
    video.SetTriggerMode(1);
    ASSERT_EQ(open("Width=8\nHeight=8\nPixelFormat=Mono8", "FrameTimeMs=0\nTriggers=0"), 0);
    EXPECT_EQ(grab(), 0);
}

// Sample i of row y of any format, as a number.
int sampleAt(const QonImage& image, int x, int y, int channel = 0)
{
    const qon::PixelFormatFacts& f = qon::facts(image.pixelFormat());
    const std::size_t index = static_cast<std::size_t>(x * qon::samplesPerPixel(image.pixelFormat()) + channel);
    if (f.sampleBytes == 1)
        return image.row(y)[index];
    std::uint16_t value = 0;
    std::memcpy(&value, image.row(y) + 2 * index, 2);
    return value;
}

TEST_F(SimulatedCameraTest, GreyFormatsUseTheirWholeRangeAndPackedOnesArriveUnpacked)
{
    struct Case {
        const char* format;
        const char* sameFrameAs; // the unpacked format that must give the same samples
        int width;
    } const cases[] = {
        {"Mono8", nullptr, 300},   {"Mono10", nullptr, 300},  {"Mono14", nullptr, 300},
        {"Mono16", nullptr, 300},  {"Mono10p", "Mono10", 300}, {"Mono10p", "Mono10", 301},
        {"Mono12p", "Mono12", 300}, {"Mono12p", "Mono12", 301}, {"Mono12Packed", "Mono12", 300},
        {"Mono12Packed", "Mono12", 301},
    };
    for (const Case& c : cases) {
        const std::string device = "Width=" + std::to_string(c.width) + "\nHeight=40\nPixelFormat=";
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.width));
        ASSERT_EQ(open(device + c.format, "FrameTimeMs=0"), 0);
        ASSERT_EQ(grab(), 0);
        const int top = (1 << qon::facts(image.pixelFormat()).bits) - 1;
        int lowest = top, highest = 0;
        for (int y = 20; y < 40; ++y) // below the frame number
            for (int x = 0; x < c.width; ++x) {
                lowest = std::min(lowest, sampleAt(image, x, y));
                highest = std::max(highest, sampleAt(image, x, y));
            }
        EXPECT_EQ(lowest, 0);
        EXPECT_EQ(highest, top);
        if (!c.sameFrameAs)
            continue;
        const std::vector<std::uint8_t> unpacked = pixels();
        ASSERT_EQ(open(device + c.sameFrameAs, "FrameTimeMs=0"), 0);
        ASSERT_EQ(grab(), 0);
        EXPECT_EQ(pixels(), unpacked) << "the first frame of " << c.sameFrameAs;
    }
}

TEST_F(SimulatedCameraTest, BayerFramesShowColourBarsThroughTheirMosaic)
{
    // The colour each order's top-left cell samples, row by row.
    struct Order {
        const char* name;
        std::array<int, 4> cell; // channel at (0,0), (1,0), (0,1), (1,1): 0 R, 1 G, 2 B
    } const orders[] = {{"RG", {0, 1, 1, 2}}, {"GR", {1, 0, 2, 1}}, {"GB", {1, 2, 0, 1}}, {"BG", {2, 1, 1, 0}}};
    // Bars of 40 pixels: white, yellow, cyan, green, magenta, red, blue, black.
    const std::array<std::array<bool, 3>, 8> bars{{{true, true, true}, {true, true, false}, {false, true, true},
                                                   {false, true, false}, {true, false, true}, {true, false, false},
                                                   {false, false, true}, {false, false, false}}};
    for (const Order& order : orders) {
        for (const int bits : {8, 12, 16}) {
            const std::string format = std::string("Bayer") + order.name + std::to_string(bits);
            SCOPED_TRACE(format);
            ASSERT_EQ(open("Width=320\nHeight=60\nPixelFormat=" + format, "FrameTimeMs=0"), 0);
            ASSERT_EQ(grab(), 0);
            const int top = (1 << bits) - 1;
            for (int bar = 0; bar < 8; ++bar)
                for (int y = 30; y < 32; ++y) // in the bars, below the frame number
                    for (int x = bar * 40 + 10; x < bar * 40 + 12; ++x) {
                        const int channel = order.cell[static_cast<std::size_t>((y & 1) * 2 + (x & 1))];
                        EXPECT_EQ(sampleAt(image, x, y), bars[static_cast<std::size_t>(bar)][static_cast<std::size_t>(channel)] ? top : 0)
                            << "bar " << bar << " at " << x << "," << y;
                    }
            // The ramp below the bars: 0 at the left, the full range at the right.
            EXPECT_EQ(sampleAt(image, 0, 58), 0);
            EXPECT_EQ(sampleAt(image, 319, 59), top);
        }
    }
}

TEST_F(SimulatedCameraTest, FramesCarryAOnePixelColumnAndRowAtFullScale)
{
    // At 5/8 of a 320 x 64 frame: column 200 and row 40; a mosaic's are a cell wide (white).
    struct Case {
        const char* format;
        int lineWidth;
    } const cases[] = {{"Mono8", 1}, {"Mono12", 1}, {"Mono10p", 1}, {"RGB8", 1}, {"BayerRG8", 2}, {"BayerGB12", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(open(std::string("Width=320\nHeight=64\nPixelFormat=") + c.format, "FrameTimeMs=0"), 0);
        ASSERT_EQ(grab(), 0);
        const int top = (1 << qon::facts(image.pixelFormat()).bits) - 1;
        const int channels = qon::samplesPerPixel(image.pixelFormat());
        const auto lit = [&](int x, int y) {
            for (int ch = 0; ch < channels; ++ch)
                if (sampleAt(image, x, y, ch) != top)
                    return false;
            return true;
        };
        for (int y = 20; y < 64; ++y) // below the frame number
            for (int x = 200; x < 200 + c.lineWidth; ++x)
                ASSERT_TRUE(lit(x, y)) << x << "," << y;
        for (int y = 40; y < 40 + c.lineWidth; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_TRUE(lit(x, y)) << x << "," << y;
        bool besideLit = true;
        for (int y = 20; y < 64; ++y)
            besideLit = besideLit && lit(200 + c.lineWidth, y) && lit(199, y);
        EXPECT_FALSE(besideLit) << "the line is no wider";
    }
}

TEST_F(SimulatedCameraTest, FramesLargerThanTheCacheAreDrawnAsSmallerOnesAre)
{
    // 4096 x 2100 takes the path past the cache in every format here; 4096 x 400 does not. Rows
    // 210 to 239 lie below both frame numbers and above both horizontal lines, where the two
    // frames' first rows must agree sample for sample, the vertical line included.
    const std::size_t first = 210, count = 30;
    for (const char* format : {"Mono8", "Mono16", "RGB8", "BayerRG8"}) {
        SCOPED_TRACE(format);
        std::vector<std::uint8_t> rows[2];
        for (const int height : {400, 2100}) {
            ASSERT_EQ(open("Width=4096\nHeight=" + std::to_string(height) + "\nPixelFormat=" + format, "FrameTimeMs=0"), 0);
            ASSERT_EQ(grab(), 0);
            const std::uint8_t* from = image.row(static_cast<int>(first));
            rows[height == 2100].assign(from, from + image.stride() * count);
        }
        EXPECT_EQ(rows[0], rows[1]);
    }
}

// Running freely, the sensor completes a frame every frame time from the open, grabbed or not;
// on internal trigger it makes one for each grab.
TEST_F(SimulatedCameraTest, StreamStatisticsCountTheSensorsFramesAndThoseNoGrabReturned)
{
    constexpr auto frameTime = std::chrono::milliseconds(20);
    const Clock::time_point beforeOpen = Clock::now();
    ASSERT_EQ(open("Width=16\nHeight=8\nPixelFormat=Mono8", "FrameTimeMs=20"), 0);
    const Clock::time_point afterOpen = Clock::now();
    // The frames the sensor completed by the reading, within what the ends of the open and of
    // the reading allow.
    const auto read = [&] {
        const Clock::time_point before = Clock::now();
        const std::optional<qon::StreamStatistics> s = video.GetStreamStatistics();
        const Clock::time_point after = Clock::now();
        EXPECT_TRUE(s && s->delivered && s->neverShown && s->dropped == 0u);
        if (s && s->delivered) {
            EXPECT_GE(*s->delivered, static_cast<std::uint64_t>((before - afterOpen) / frameTime));
            EXPECT_LE(*s->delivered, static_cast<std::uint64_t>((after - beforeOpen) / frameTime));
        }
        return s.value_or(qon::StreamStatistics{0, 0, 0});
    };
    std::this_thread::sleep_for(5 * frameTime);
    qon::StreamStatistics s = read();
    EXPECT_EQ(s.neverShown, s.delivered) << "no grab yet";
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(grab(), 0);
    s = read();
    EXPECT_EQ(*s.delivered - *s.neverShown, 3u) << "the frames returned";

    video.SetTriggerMode(1);
    ASSERT_EQ(code(), 0);
    const std::optional<qon::StreamStatistics> triggered = video.GetStreamStatistics();
    ASSERT_TRUE(triggered);
    std::this_thread::sleep_for(2 * frameTime);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(grab(), 0);
    const std::optional<qon::StreamStatistics> after = video.GetStreamStatistics();
    ASSERT_TRUE(after);
    EXPECT_EQ(*after->delivered, *triggered->delivered + 2) << "one frame for each grab, none between";
    EXPECT_EQ(after->neverShown, triggered->neverShown);
}


using qon::test::BackendContract;
using qon::test::ContractRow;

// The sensor's clock starts at the open; at 400 ms a frame, the grab's wait tells the frames
// apart. Timing out: external trigger without pulses, and a sensor slower than TimeoutMs.
INSTANTIATE_TEST_SUITE_P(
    Simulator, BackendContract,
    ::testing::Values(
        ContractRow{.name = "TriggerModes",
                    .config = simulatorConfig("Width=64\nHeight=48\nPixelFormat=Mono12"),
                    .failing = simulatorConfig("Width=64\nHeight=0\nPixelFormat=Mono12"),
                    .failureHasDetail = false,
                    .kind = qon::DeviceKind::SimulatedCamera,
                    .paced = simulatorConfig("Width=64\nHeight=48\nPixelFormat=Mono12", "FrameTimeMs=400"),
                    .pacedFrameMs = 400,
                    .timingOut = simulatorConfig("Width=64\nHeight=48\nPixelFormat=Mono12\nTimeoutMs=300",
                                                 "ExternalTriggerPeriodMs=0"),
                    .timingOutMode = qon::TriggerMode::External},
        ContractRow{.name = "NoTriggerModes",
                    .config = simulatorConfig("Width=33\nHeight=21\nPixelFormat=RGB8", "Triggers=0"),
                    .failing = simulatorConfig("Width=33\nHeight=21\nPixelFormat=Mono42"),
                    .failureHasDetail = false,
                    .kind = qon::DeviceKind::NoTriggerModes,
                    .paced = simulatorConfig("Width=33\nHeight=21\nPixelFormat=RGB8", "Triggers=0\nFrameTimeMs=400"),
                    .pacedFrameMs = 400,
                    .timingOut = simulatorConfig("Width=33\nHeight=21\nPixelFormat=RGB8\nTimeoutMs=300",
                                                 "Triggers=0\nFrameTimeMs=5000")}),
    qon::test::contractRowName);

} // namespace
