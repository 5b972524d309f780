// The capture control finds the GStreamer back end by its name and opens the samples, in a
// build that has it; in one built with QON_WITH_GSTREAMER=OFF the name is unknown (code 3).
#include "imaging/core/QonImage.h"
#include "imaging/backends/BuiltInBackends.h"
#include "imaging/capture/QonVideo_Tesk.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Both fields start at -1, so an error code that was never written cannot pass for the 0, 3 or 5
// that the tests expect.
struct Opened {
    std::int32_t code = -1;
    std::int32_t kind = -1;
};

// Open() is not asked for a result: its outcome is read back through GetErrorCode. The control
// stays open on return, so the caller can go on to grab from it.
Opened openSample(qon::QonVideo_Tesk& control, const char* name)
{
    control.ConfFilePath(std::string(QON_SOURCE_DIR) + "/configs/" + name);
    control.Open();
    Opened opened;
    control.GetErrorCode(opened.code);
    control.GetDeviceKind(opened.kind);
    return opened;
}

TEST(GStreamerBackendName, TheTestPatternSampleOpensWhenTheBackEndIsBuilt)
{
    qon::QonVideo_Tesk control(qon::builtInBackends());
    const Opened opened = openSample(control, "gstreamer-test.ini");
#ifdef QON_WITH_GSTREAMER
    // Stops the test here on a failed open, before anything is grabbed.
    ASSERT_EQ(opened.code, 0);
    EXPECT_EQ(opened.kind, qon::DeviceKind::NoTriggerModes);
    qon::QonImage image;
    control.PrepareImage(image);
    std::int32_t code = -1;
    // The code is read after each grab, so a failure in the first is not hidden by a later
    // success.
    for (int grab = 0; grab < 3; ++grab) {
        control.Grab(image);
        control.GetErrorCode(code);
        EXPECT_EQ(code, 0) << grab;
    }
    EXPECT_TRUE(image.hasGeometry(qon::PixelFormat::RGB8, 640, 480));
    EXPECT_TRUE(image.holdsFrame());
    control.Close();
#else
    EXPECT_EQ(opened.code, 3);
    EXPECT_EQ(opened.kind, qon::DeviceKind::None);
#endif
}

TEST(GStreamerBackendName, TheWebcamSampleWantsItsCamera)
{
    // With a camera present the open could succeed, and the code expected below would not come.
    if (std::filesystem::exists("/dev/video0"))
        GTEST_SKIP() << "this machine has /dev/video0";
    qon::QonVideo_Tesk control(qon::builtInBackends());
    const Opened opened = openSample(control, "webcam.ini");
#ifdef QON_WITH_GSTREAMER
    // 5 means the name was found but the device was not; 3 means the name itself was unknown.
    EXPECT_EQ(opened.code, 5);
#else
    EXPECT_EQ(opened.code, 3);
#endif
    EXPECT_EQ(opened.kind, qon::DeviceKind::None);
}

} // namespace
