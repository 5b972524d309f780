// What the back end puts behind a camera: a webcam's raw frames or its JPEG frames of the
// configured size, never another size. No camera is attached here, so stand-ins made of
// GStreamer's own elements play the camera: one that offers any raw size (as videotestsrc does),
// and ones that offer a single size as JPEG only, as many webcams do at their larger sizes.
#include "imaging/backends/gstreamer/GstErrorCodes.h"
#include "imaging/backends/gstreamer/SourceBin.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using qon::ErrorCode;

constexpr GstClockTime patience = 10 * GST_SECOND;
constexpr GstClockTime slice = 50 * GST_MSECOND;

struct Outcome {
    int width = 0;
    int height = 0;
    std::string format;
    ErrorCode failure = ErrorCode::None;
};

// Runs the camera bin around `standIn` into an appsink that asks for RGB at 1280 x 720.
Outcome runCamera(const char* standIn)
{
    GError* error = nullptr;
    GstElement* camera = gst_parse_bin_from_description(standIn, TRUE, &error);
    EXPECT_NE(camera, nullptr) << (error ? error->message : "");
    g_clear_error(&error);
    const qon::FrameShape shape{1280, 720, std::nullopt};
    qon::SourceBin source = qon::cameraBin(camera, shape);
    EXPECT_NE(source.bin, nullptr) << source.detail;

    GstElement* pipeline = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)));
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    GstCaps* caps = qon::shapedCaps("video/x-raw", "RGB", shape);
    g_object_set(sink, "caps", caps, "sync", FALSE, nullptr);
    gst_caps_unref(caps);
    gst_bin_add_many(GST_BIN(pipeline), source.bin, convert, sink, nullptr);
    gst_object_unref(source.bin);
    gst_element_link(convert, sink);
    GstPad* target = gst_element_get_static_pad(convert, "sink");
    EXPECT_EQ(qon::linkSourceOutput(source.bin, target), ErrorCode::None);
    gst_object_unref(target);

    Outcome outcome;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // A frame or an error, whichever comes first.
    for (GstClockTime waited = 0; waited < patience && outcome.width == 0 && outcome.failure == ErrorCode::None;
         waited += slice) {
        if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), slice)) {
            const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
            gst_structure_get_int(s, "width", &outcome.width);
            gst_structure_get_int(s, "height", &outcome.height);
            outcome.format = gst_structure_get_string(s, "format");
            gst_sample_unref(sample);
        } else if (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
            outcome.failure = qon::openFailureCode(message);
            gst_message_unref(message);
        }
    }
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return outcome;
}

TEST(GStreamerCameraBin, TakesRawFramesOfTheSizeFromACameraThatOffersMany)
{
    gst_init(nullptr, nullptr);
    // Left alone, the test source would settle on 320 x 240.
    const Outcome raw = runCamera("videotestsrc num-buffers=5");
    EXPECT_EQ(raw.failure, ErrorCode::None);
    EXPECT_EQ(raw.width, 1280);
    EXPECT_EQ(raw.height, 720);
    EXPECT_EQ(raw.format, "RGB");
}

TEST(GStreamerCameraBin, DecodesACameraThatOffersTheSizeOnlyAsJpeg)
{
    gst_init(nullptr, nullptr);
    const Outcome jpeg = runCamera("videotestsrc num-buffers=5 ! video/x-raw,width=1280,height=720 ! jpegenc");
    EXPECT_EQ(jpeg.failure, ErrorCode::None);
    EXPECT_EQ(jpeg.width, 1280);
    EXPECT_EQ(jpeg.height, 720);
    EXPECT_EQ(jpeg.format, "RGB");
}

TEST(GStreamerCameraBin, ACameraWithoutTheSizeFailsToNegotiate)
{
    gst_init(nullptr, nullptr);
    const Outcome other = runCamera("videotestsrc num-buffers=5 ! video/x-raw,width=640,height=480 ! jpegenc");
    EXPECT_EQ(other.width, 0) << "a frame of another size was scaled or passed on";
    EXPECT_EQ(other.failure, ErrorCode::FeatureRefused);
}

} // namespace
