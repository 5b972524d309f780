// The simulated camera's exposure and gain, changed live through the capture control, its auto
// exposure, the program's own white balance, and the settings written back to a configuration.
#include "imaging/core/QonImage.h"
#include "support/TempConfig.h"
#include "support/VideoSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace qon;
using qon::test::simulatorConfig;

namespace {

// Drives a simulated camera through a video session and checks the delivered pixels against values
// worked out here. Camera opens a configuration text and prepares its image before the first grab;
// samplesOf and meanShare then reduce a grabbed image to plain numbers. Settings are changed
// between grabs, and the outcome of the set, the camera's own list of settings and the next frame
// have to agree. The last test writes the settings out as text and opens a second camera from it.
std::vector<std::uint16_t> samplesOf(const QonImage& image)
{
    // The count comes from the bytes, so a 320x240 image of two-byte samples gives 153600 / 2 =
    // 76800 values.
    const PixelFormatFacts& f = facts(image.pixelFormat());
    std::vector<std::uint16_t> out(image.sizeBytes() / f.sampleBytes);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Two-byte samples are copied, in the host's byte order, because reading the byte buffer
        // through a uint16_t pointer would break the aliasing rules.
        if (f.sampleBytes == 1)
            out[i] = image.data()[i];
        else
            std::memcpy(&out[i], image.data() + 2 * i, 2);
    }
    return out;
}

// Mean of all samples, channels together, as a share of full scale: 0 is black and 1 is saturated.
// With 12 bits the divisor is 4095, so a mean of 1023.75 gives 0.25. An image without samples
// would give 0 / 0, which is NaN.
double meanShare(const QonImage& image)
{
    const std::vector<std::uint16_t> s = samplesOf(image);
    double sum = 0;
    for (const std::uint16_t v : s)
        sum += v;
    return sum / static_cast<double>(s.size()) / ((1 << facts(image.pixelFormat()).bits) - 1);
}

struct Camera : test::VideoSession {
    // Opens a simulated camera, and prepares the image once it is open.
    std::int32_t open(const std::string& device, const std::string& simulator)
    {
        return openText(simulatorConfig(device, simulator));
    }
    std::int32_t openText(const std::string& text)
    {
        // The call must be qualified: the two-argument open above hides the base's open, so a
        // plain open(text) would not compile.
        const std::int32_t opened = VideoSession::open(text);
        if (opened == 0)
            video.PrepareImage(image);
        return opened;
    }
    // Asks the camera for its list at each call, so the value is the present one. Empty means that
    // the camera does not list the setting at all, which the white balance test relies on.
    std::optional<CameraSetting> setting(SettingId id)
    {
        for (const CameraSetting& s : video.GetCameraSettings())
            if (s.id == id)
                return s;
        return std::nullopt;
    }
};

const char* mono12 = "Width=320\nHeight=240\nPixelFormat=Mono12";

// Every sample of the scene is scaled by (ExposureUs / 10000) x 10^(Gain / 20) and clipped; the
// defaults give the scene as it was.
TEST(SimulatedExposure, ScalesEverySampleOfTheSceneAndTheDefaultsChangeNothing)
{
    Camera plain;
    ASSERT_EQ(plain.open(mono12, ""), 0);
    ASSERT_EQ(plain.grab(), 0);
    // The reference for all rows. Each row opens a new camera and compares its first frame with
    // this first frame, so both show the same scene.
    const std::vector<std::uint16_t> scene = samplesOf(plain.image);
    // The frame's number, top left, is drawn after the scene and stays legible.
    const auto inNumberBox = [&](std::size_t i) { return i % 320 < 64 && i / 320 < 32; };

    // Exposure and gain multiply: in the third row a quarter of the exposure and a gain of 6 give
    // 0.25 x 1.995, about 0.499, close to the second row but not equal to it.
    struct Row {
        const char* keys;
        double factor;
    } rows[] = {{"ExposureUs=10000\nGain=0", 1.0},
                {"ExposureUs=5000", 0.5},
                {"ExposureUs=2500\nGain=6", 0.25 * std::pow(10.0, 6.0 / 20.0)},
                {"ExposureUs=40000", 4.0}};
    for (const Row& row : rows) {
        Camera c;
        ASSERT_EQ(c.open(mono12, row.keys), 0) << row.keys;
        ASSERT_EQ(c.grab(), 0);
        const std::vector<std::uint16_t> got = samplesOf(c.image);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < scene.size(); ++i) {
            // Mono has one sample per pixel, so index 9664 is column 64 of row 30 and already
            // outside the box.
            if (inNumberBox(i))
                continue;
            // Rounded first and then clipped: 2001 x 0.5 = 1000.5 becomes 1001, and 1500 x 4 =
            // 6000 becomes 4095.
            const auto expected = static_cast<std::uint16_t>(std::min(4095.0, std::round(scene[i] * row.factor)));
            // Counted rather than expected one by one, so that a failing row gives one message
            // instead of thousands.
            wrong += got[i] != expected;
        }
        EXPECT_EQ(wrong, 0u) << row.keys;
    }
}

TEST(SimulatedExposure, ASetAppliesToTheNextFrameAndReadsBack)
{
    Camera c;
    ASSERT_EQ(c.open(mono12, ""), 0);
    ASSERT_EQ(c.grab(), 0);
    const double before = meanShare(c.image);

    SettingOutcome set = c.video.SetCameraSetting(SettingId::ExposureUs, 2500.4);
    EXPECT_EQ(set.code, ErrorCode::None);
    EXPECT_EQ(set.value, 2500.0) << "the read-back, on the sensor's step";
    ASSERT_EQ(c.grab(), 0);
    // 2500 is a quarter of the default 10000. The mean takes in the number box, which is not
    // scaled, so the quarter holds only approximately.
    EXPECT_NEAR(meanShare(c.image), before / 4, 0.02);

    set = c.video.SetCameraSetting(SettingId::Gain, 12.04);
    EXPECT_EQ(set.code, ErrorCode::None);
    EXPECT_NEAR(set.value, 12.0, 1e-9);
    ASSERT_EQ(c.grab(), 0);
    // A gain of 12 is a factor of 10^0.6, about 3.98, which almost undoes the quarter: the mean is
    // back near its first value.
    EXPECT_NEAR(meanShare(c.image), before / 4 * std::pow(10.0, 0.6), 0.03);
    EXPECT_EQ(c.setting(SettingId::Gain)->value, set.value);
}

TEST(SimulatedExposure, ValuesOutsideTheRangeAreRefusedWithAReason)
{
    Camera c;
    // Starts away from the default of 10000, so that the check after the loop tells a kept value
    // from one that was reset.
    ASSERT_EQ(c.open(mono12, "ExposureUs=3000"), 0);
    for (const auto& [id, value] : {std::pair{SettingId::ExposureUs, 5.0}, std::pair{SettingId::ExposureUs, 2e6},
                                    std::pair{SettingId::Gain, -1.0}, std::pair{SettingId::Gain, 30.0}}) {
        const SettingOutcome out = c.video.SetCameraSetting(id, value);
        EXPECT_EQ(out.code, ErrorCode::FeatureRefused) << value;
        EXPECT_FALSE(out.reason.empty());
    }
    EXPECT_EQ(c.setting(SettingId::ExposureUs)->value, 3000.0);
    EXPECT_EQ(c.setting(SettingId::Gain)->value, 0.0);
    // In a configuration they are what any value out of range is: code 4.
    Camera bad;
    EXPECT_EQ(bad.open(mono12, "ExposureUs=5"), toInt(ErrorCode::InvalidValue));
    EXPECT_EQ(bad.open(mono12, "ExposureAuto=Sometimes"), toInt(ErrorCode::InvalidValue));
}

TEST(SimulatedExposure, AutoExposureBringsTheFrameToMidGreyAndOnceStopsThere)
{
    // The two starts are 1/100 and 100 times the default: in the first no scene sample exceeds 41
    // of 4095, in the second every one from 41 up is clipped. The control has to find its way from
    // both ends.
    for (const char* start : {"ExposureUs=100", "ExposureUs=1000000"}) {
        Camera c;
        ASSERT_EQ(c.open(mono12, std::string(start) + "\nExposureAuto=Continuous"), 0);
        EXPECT_FALSE(c.setting(SettingId::ExposureUs)->writable) << "the auto mode drives it";
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(c.grab(), 0);
        EXPECT_NEAR(meanShare(c.image), 0.5, 0.03) << start;
    }
    Camera once;
    ASSERT_EQ(once.open(mono12, "ExposureUs=200"), 0);
    // Modes are set by number: 1 is Once, 0 is Off, and 2, used further down, is written out as
    // Continuous.
    EXPECT_EQ(once.video.SetCameraSetting(SettingId::ExposureAuto, 1).code, ErrorCode::None);
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(once.grab(), 0);
    EXPECT_EQ(once.setting(SettingId::ExposureAuto)->value, 0.0) << "Once ends in Off";
    const double settled = once.setting(SettingId::ExposureUs)->value;
    // One more frame after Once has ended: the exposure must stay exactly where it settled.
    ASSERT_EQ(once.grab(), 0);
    EXPECT_EQ(once.setting(SettingId::ExposureUs)->value, settled);
    EXPECT_NEAR(meanShare(once.image), 0.5, 0.03);
}

TEST(ViewBalanceSettings, OfferedForColourFramesAndCarriedByEveryGrab)
{
    struct Row {
        const char* format;
        bool offered;
    } rows[] = {{"Mono8", false}, {"Mono12", false}, {"RGB8", true}, {"BayerGB12", true}};
    for (const Row& row : rows) {
        Camera c;
        ASSERT_EQ(c.open(std::string("Width=32\nHeight=24\nPixelFormat=") + row.format, ""), 0);
        EXPECT_EQ(c.setting(SettingId::ViewBalanceRed).has_value(), row.offered) << row.format;
        // Also tried on the mono formats, where the set must fail and the grabbed image must keep
        // a factor of 1.0.
        const SettingOutcome out = c.video.SetCameraSetting(SettingId::ViewBalanceBlue, 1.75);
        EXPECT_EQ(out.code == ErrorCode::None, row.offered) << row.format;
        ASSERT_EQ(c.grab(), 0);
        EXPECT_EQ(c.image.viewBalance().blue, row.offered ? 1.75 : 1.0) << row.format;
    }
}

// What the settings window writes: the file as opened with the settings as they read back, so
// that opening it gives the same values.
TEST(SettingsConfiguration, OpensTheSameDeviceWithTheSameReadBacks)
{
    Camera c;
    ASSERT_EQ(c.open("Width=32\nHeight=24\nPixelFormat=BayerRG8  ; the sensor's own\nTimeoutMs=2000",
                     "FrameTimeMs=5\nExposureUs=8000"),
              0);
    // Differs from the 8000 in the opened text, so the written text must carry the live value and
    // not a copy of the old line.
    ASSERT_EQ(c.video.SetCameraSetting(SettingId::ExposureUs, 2500).code, ErrorCode::None);
    ASSERT_EQ(c.video.SetCameraSetting(SettingId::Gain, 3.5).code, ErrorCode::None);
    ASSERT_EQ(c.video.SetCameraSetting(SettingId::ViewBalanceRed, 1.625).code, ErrorCode::None);
    ASSERT_EQ(c.video.SetCameraSetting(SettingId::ViewBalanceBlue, 2.125).code, ErrorCode::None);
    const std::string text = c.video.GetSettingsConfiguration();
    EXPECT_NE(text.find("PixelFormat=BayerRG8  ; the sensor's own"), std::string::npos) << text;
    EXPECT_NE(text.find("FrameTimeMs=5"), std::string::npos) << text;
    // The line end is part of the search, so 25000 or 2500.0 would not match.
    EXPECT_NE(text.find("ExposureUs=2500\n"), std::string::npos) << text;

    Camera again;
    ASSERT_EQ(again.openText(text), 0) << text;
    const auto before = c.video.GetCameraSettings();
    const auto after = again.video.GetCameraSettings();
    // Must stop the test on a mismatch, since the loop below indexes both lists by the first one's
    // size.
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].id, before[i].id);
        EXPECT_EQ(after[i].value, before[i].value) << i;
    }

    // A value that an auto mode drives is left to it, not written beside it.
    ASSERT_EQ(c.video.SetCameraSetting(SettingId::ExposureAuto, 2).code, ErrorCode::None);
    const std::string automatic = c.video.GetSettingsConfiguration();
    EXPECT_NE(automatic.find("ExposureAuto=Continuous"), std::string::npos) << automatic;
    // Neither the 2500 set live nor the 8000 of the opened text may remain.
    EXPECT_EQ(automatic.find("ExposureUs="), std::string::npos) << automatic;
    c.video.Close();
    EXPECT_TRUE(c.video.GetSettingsConfiguration().empty());
    EXPECT_TRUE(c.video.GetCameraSettings().empty());
}

} // namespace
