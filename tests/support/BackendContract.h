#pragma once

// What every back end must do, as one parameterised suite. A back end's own test program
// includes this once and instantiates it with its rows (INSTANTIATE_TEST_SUITE_P), so a back end
// left out of the build leaves its rows out. Devices are opened through the capture control
// itself, as the program opens them.

#include "imaging/core/QonImage.h"
#include "imaging/backends/BuiltInBackends.h"
#include "imaging/controls/ErrorCodes.h"
#include "imaging/capture/QonVideo_Tesk.h"
#include "support/TempConfig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace qon::test {

// One back end and a device of it: a configuration that opens, one that fails, and what the
// device kind must be once it is open.
struct ContractRow {
    std::string name;        // the row's name in the test's name: letters and digits only
    std::string config;      // a whole configuration file that opens the device
    std::string failing;     // one that fails to open
    bool failureHasDetail;   // whether the back end says more than the code about that failure
    std::int32_t kind;       // GetDeviceKind once open
};

inline std::string contractRowName(const ::testing::TestParamInfo<ContractRow>& info)
{
    return info.param.name;
}

class BackendContract : public ::testing::TestWithParam<ContractRow> {
protected:
    std::int32_t code()
    {
        std::int32_t c = -1;
        video.GetErrorCode(c);
        return c;
    }
    std::int32_t open(const std::string& text)
    {
        video.ConfFilePath(dir.write("camera.ini", text));
        video.Open();
        return code();
    }
    std::int32_t open() { return open(GetParam().config); }
    std::int32_t grab(QonImage& into)
    {
        video.Grab(into);
        return code();
    }
    std::int32_t grab() { return grab(image); }
    std::int32_t kind()
    {
        std::int32_t k = -1;
        video.GetDeviceKind(k);
        return k;
    }
    static std::vector<std::uint8_t> pixels(const QonImage& i) { return {i.data(), i.data() + i.sizeBytes()}; }

    TempConfigDir dir;
    QonVideo_Tesk video{builtInBackends()};
    QonImage image;
};

TEST_P(BackendContract, GrabBeforeOpenAndAfterCloseIsCode7)
{
    EXPECT_EQ(grab(), toInt(ErrorCode::NotOpen));
    EXPECT_EQ(kind(), DeviceKind::None);
    ASSERT_EQ(open(), 0);
    video.Close();
    EXPECT_EQ(grab(), toInt(ErrorCode::NotOpen));
    EXPECT_EQ(kind(), DeviceKind::None);
}

TEST_P(BackendContract, TheImageHasTheConfiguredGeometryAndHoldsAFrameOnlyOnceGrabbed)
{
    ASSERT_EQ(open(), 0);
    video.PrepareImage(image);
    EXPECT_FALSE(image.holdsFrame());
    ASSERT_EQ(grab(), 0);
    EXPECT_TRUE(image.holdsFrame());
    EXPECT_GT(image.ImageWidth(), 0);
    EXPECT_GT(image.ImageHeight(), 0);
    // A second grab into an image of another size refits it to the device's.
    QonImage other;
    other.allocate(PixelFormat::Mono8, 3, 3);
    ASSERT_EQ(grab(other), 0);
    EXPECT_EQ(other.ImageWidth(), image.ImageWidth());
    EXPECT_EQ(other.ImageHeight(), image.ImageHeight());
    EXPECT_EQ(other.pixelFormat(), image.pixelFormat());
}

TEST_P(BackendContract, CloseThenReopenGivesFreshFrames)
{
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(grab(), 0);
    const std::uint64_t before = image.serial();
    video.Close();
    ASSERT_EQ(open(), 0);
    for (int i = 0; i < 3; ++i) {
        const std::uint64_t serial = image.serial();
        ASSERT_EQ(grab(), 0) << i;
        EXPECT_GT(image.serial(), serial) << i;
    }
    EXPECT_GT(image.serial(), before);
}

TEST_P(BackendContract, AGrabReturnsWithinTheTimeout)
{
    ASSERT_EQ(open(), 0);
    // Every row's TimeoutMs is at most 2 s; generous, this only catches a grab that hangs.
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t c = grab();
        EXPECT_TRUE(c == 0 || c == toInt(ErrorCode::Timeout)) << c;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << i;
    }
}

TEST_P(BackendContract, TheDeviceKindSaysWhetherItHasTriggerModes)
{
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(kind(), GetParam().kind);
    for (const TriggerMode mode : {TriggerMode::Internal, TriggerMode::External, TriggerMode::Normal}) {
        video.SetTriggerMode(static_cast<std::int32_t>(mode));
        if (mode != TriggerMode::Normal && GetParam().kind == DeviceKind::NoTriggerModes) {
            EXPECT_EQ(grab(), toInt(ErrorCode::TriggerNotSupported)) << static_cast<int>(mode);
        }
    }
    // Back in normal mode, frames come again.
    EXPECT_EQ(grab(), 0);
}

TEST_P(BackendContract, AFailedOpenGivesACodeAndWhatTheBackEndKnows)
{
    EXPECT_NE(open(GetParam().failing), 0);
    std::string detail;
    video.GetErrorDetail(detail);
    if (GetParam().failureHasDetail) {
        EXPECT_FALSE(detail.empty());
    }
    EXPECT_EQ(grab(), toInt(ErrorCode::NotOpen));
    // And the device opens after it.
    EXPECT_EQ(open(), 0);
    EXPECT_EQ(grab(), 0);
}

TEST_P(BackendContract, AHeldFrameNeverChangesWhenTheNextIsGrabbed)
{
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(grab(), 0);
    const QonImage held = image;
    const std::vector<std::uint8_t> heldPixels = pixels(held);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(grab(), 0) << i;
    EXPECT_EQ(pixels(held), heldPixels);
}

} // namespace qon::test
