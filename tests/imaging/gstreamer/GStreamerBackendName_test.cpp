// The capture control finds the GStreamer back end by its name, in a build that has it; in one
// built with QON_WITH_GSTREAMER=OFF the name is unknown (code 3).
#include "imaging/QonImage.h"
#include "imaging/capture/QonVideo_Tesk.h"
#include "support/TempConfig.h"

#include <gtest/gtest.h>

namespace {

TEST(GStreamerBackendName, OpensThroughTheCaptureControlWhenBuilt)
{
    const qon::test::TempConfigDir dir;
    qon::QonVideo_Tesk control;
    control.ConfFilePath(dir.write("gst.ini", "[Device]\nBackend=gstreamer\nWidth=32\nHeight=16\nPixelFormat=RGB8\n"
                                              "[GStreamer]\nPipeline=videotestsrc\n"));
    control.Open();
    std::int32_t code = -1;
    control.GetErrorCode(code);
    std::int32_t kind = -1;
    control.GetDeviceKind(kind);
#ifdef QON_WITH_GSTREAMER
    ASSERT_EQ(code, 0);
    EXPECT_EQ(kind, qon::DeviceKind::NoTriggerModes);
    qon::QonImage image;
    control.PrepareImage(image);
    control.Grab(image);
    control.GetErrorCode(code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(image.hasGeometry(qon::PixelFormat::RGB8, 32, 16));
    EXPECT_TRUE(image.holdsFrame());
    control.Close();
#else
    EXPECT_EQ(code, 3);
    EXPECT_EQ(kind, qon::DeviceKind::None);
#endif
}

} // namespace
