// The GenICam back end against the library's in-process fake camera (Fake_1), which streams
// whatever the trigger says; trigger behaviour is covered by GenICamGigE_test.

#include "imaging/capture/QonVideo_Tesk.h"
#include "imaging/capture/genicam/GenICamCamera.h"
#include "GenICamSession.h"

#include <arv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using qon::ErrorCode;
using qon::test::GenICamSession;
using qon::test::genicamIni;

class GenICamFake : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Opening by id then never waits for network or USB discovery.
        arv_disable_interface("GigEVision");
        arv_disable_interface("USB3Vision");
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
        // The fake draws (x + y + frame) mod 255 at the default exposure and gain.
        const int frame = s.image.row(0)[0];
        for (int y = 0; y < s.image.ImageHeight(); ++y)
            for (int x = 0; x < s.image.ImageWidth(); ++x)
                ASSERT_EQ(s.image.row(y)[x], (x + y + frame) % 255) << x << "," << y;
    }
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

TEST_F(GenICamFake, RefusedAndInvalidValuesMapToTheirCodes)
{
    struct Case {
        const char* what;
        std::string ini;
        ErrorCode expected;
    };
    const Case cases[] = {
        {"no such camera", genicamIni("Width=64\nHeight=48\nPixelFormat=Mono8", "Camera=NoSuchCamera"),
         ErrorCode::DeviceNotFound},
        {"address not IPv4", fakeIni("Mono8", "Address=300.1.2.3"), ErrorCode::InvalidValue},
        {"frame rate not a number", fakeIni("Mono8", "FrameRate=fast"), ErrorCode::InvalidValue},
        {"negative exposure", fakeIni("Mono8", "ExposureUs=-5"), ErrorCode::InvalidValue},
        {"wider than the sensor", genicamIni("Width=4096\nHeight=48\nPixelFormat=Mono8", "Camera=Fake_1"),
         ErrorCode::FeatureRefused},
        {"region past the sensor's edge",
         genicamIni("Width=64\nHeight=48\nOffsetX=2040\nPixelFormat=Mono8", "Camera=Fake_1"),
         ErrorCode::FeatureRefused},
        {"exposure beyond the camera's range", fakeIni("Mono8", "ExposureUs=100000000"), ErrorCode::FeatureRefused},
        {"gain beyond the camera's range", fakeIni("Mono8", "Gain=1000"), ErrorCode::FeatureRefused},
        {"no such trigger line", fakeIni("Mono8", "ExternalTriggerSource=Line7"), ErrorCode::FeatureRefused},
    };
    for (const Case& c : cases) {
        GenICamSession s;
        EXPECT_EQ(s.open(c.ini), c.expected) << c.what;
        EXPECT_EQ(s.camera.deviceKind(), qon::DeviceKind::None) << c.what;
        EXPECT_EQ(s.grab(), ErrorCode::NotOpen) << c.what;
    }
}

TEST_F(GenICamFake, AcceptedSettingsOpenAndEveryTriggerModeIsAccepted)
{
    GenICamSession s;
    ASSERT_EQ(s.open(genicamIni("Width=32\nHeight=16\nOffsetX=8\nOffsetY=4\nPixelFormat=Mono8",
                                "Camera=Fake_1\nExposureUs=5000\nGain=2\nFrameRate=50\nExternalTriggerSource=Line0")),
              ErrorCode::None);
    for (const auto mode : {qon::TriggerMode::Internal, qon::TriggerMode::External, qon::TriggerMode::Normal})
        EXPECT_EQ(s.camera.setTriggerMode(mode), ErrorCode::None) << static_cast<int>(mode);
    EXPECT_EQ(s.grab(), ErrorCode::None);
}

TEST_F(GenICamFake, ClosesAndReopens)
{
    GenICamSession s;
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(s.open(fakeIni(round % 2 ? "RGB8" : "Mono8")), ErrorCode::None) << round;
        EXPECT_EQ(s.grab(), ErrorCode::None) << round;
        s.camera.close();
        EXPECT_EQ(s.camera.deviceKind(), qon::DeviceKind::None);
        EXPECT_EQ(s.grab(), ErrorCode::NotOpen);
        EXPECT_EQ(s.camera.setTriggerMode(qon::TriggerMode::Normal), ErrorCode::NotOpen);
    }
}

TEST_F(GenICamFake, TheCaptureControlOpensTheBackEndByName)
{
    const auto path = std::filesystem::path(::testing::TempDir()) / "genicam-fake-control.ini";
    std::ofstream(path) << fakeIni("RGB8");
    qon::QonVideo_Tesk control;
    control.ConfFilePath(path.string());
    control.Open();
    std::int32_t code = -1;
    control.GetErrorCode(code);
    ASSERT_EQ(code, 0);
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

} // namespace
