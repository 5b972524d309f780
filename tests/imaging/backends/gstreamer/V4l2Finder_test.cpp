// The V4L2 camera search against GStreamer's real device monitor, with no camera attached: a
// device provider of this test's own offers test cameras with the caps a webcam has, and makes
// GStreamer's test source when one is opened.
#include "imaging/backends/gstreamer/V4l2Finder.h"
#include "imaging/capture/DeviceConfig.h"
#include "imaging/capture/IniEdit.h"
#include "support/FoundCameraFile.h"

#include <QTemporaryDir>

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

struct TestDevice {
    GstDevice parent;
};
struct TestDeviceClass {
    GstDeviceClass parent_class;
};
struct TestProvider {
    GstDeviceProvider parent;
};
struct TestProviderClass {
    GstDeviceProviderClass parent_class;
};

} // namespace

G_DEFINE_TYPE(TestDevice, qon_test_device, GST_TYPE_DEVICE)
G_DEFINE_TYPE(TestProvider, qon_test_provider, GST_TYPE_DEVICE_PROVIDER)

namespace {

// A webcam's caps: raw YUY2 at two sizes (one in two rates), MJPEG at the larger size at the
// NTSC rate and at the smaller one over a range of rates, grey in 8 bits without a rate and in
// 16 bits at 7.5 per second, and H.264, which the back end does not take; and, as virtual
// cameras offer, any size up to sides longer than a configuration takes, and one such size.
constexpr const char* webcamCaps =
    "video/x-raw, format=NV12, width=[ 16, 32767 ], height=[ 16, 32767 ], framerate=5/1; "
    "image/jpeg, width=20000, height=100, framerate=5/1; "
    "video/x-raw, format=YUY2, width=640, height=480, framerate={ 30/1, 15/1 }; "
    "video/x-raw, format=YUY2, width=1280, height=720, framerate=10/1; "
    "image/jpeg, width=1280, height=720, framerate=30000/1001; "
    "image/jpeg, width=640, height=480, framerate=[ 1/1, 30/1 ]; "
    "video/x-raw, format=GRAY8, width=320, height=240; "
    "video/x-raw, format=GRAY16_LE, width=160, height=120, framerate=15/2; "
    "video/x-h264, width=1920, height=1080, framerate=30/1";

GstDevice* testDevice(const char* name, const char* caps, const char* properties)
{
    GstCaps* c = gst_caps_from_string(caps);
    GstStructure* p = gst_structure_from_string(properties, nullptr);
    auto* device = static_cast<GstDevice*>(g_object_new(qon_test_device_get_type(), "display-name", name, "caps", c,
                                                        "device-class", "Video/Source", "properties", p, nullptr));
    gst_caps_unref(c);
    gst_structure_free(p);
    return device;
}

GList* probe(GstDeviceProvider*)
{
    GList* devices = nullptr;
    devices = g_list_append(devices, testDevice("QON Test Camera", webcamCaps,
                                                "props, device.api=v4l2, device.path=/dev/video-qon-test, "
                                                "device.vendor.name=QON, device.serial=T123"));
    // The same camera as a provider that hides V4L2's lists it.
    devices = g_list_append(devices, testDevice("QON Test Camera again", webcamCaps,
                                                "props, api.v4l2.path=/dev/video-qon-test"));
    devices = g_list_append(devices, testDevice("Not a V4L2 camera", webcamCaps, "props, device.api=other"));
    devices = g_list_append(devices, testDevice("QON H.264 Camera", "video/x-h264, width=1920, height=1080",
                                                "props, device.api=v4l2, device.path=/dev/video-qon-h264"));
    return devices;
}

GstElement* createElement(GstDevice*, const gchar* name)
{
    GstElement* source = gst_element_factory_make("videotestsrc", name);
    g_object_set(source, "is-live", TRUE, nullptr);
    return source;
}

} // namespace

static void qon_test_device_class_init(TestDeviceClass* klass)
{
    GST_DEVICE_CLASS(klass)->create_element = createElement;
}

static void qon_test_device_init(TestDevice*) {}

static void qon_test_provider_class_init(TestProviderClass* klass)
{
    GstDeviceProviderClass* provider = GST_DEVICE_PROVIDER_CLASS(klass);
    provider->probe = probe;
    gst_device_provider_class_set_static_metadata(provider, "QON test cameras", "Source/Video",
                                                  "Test cameras with a webcam's caps", "QONSample");
}

static void qon_test_provider_init(TestProvider*) {}

namespace {

using qon::CameraMode;
using qon::FoundCamera;

class V4l2Finder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        gst_init(nullptr, nullptr);
        // Ranked above the machine's own providers, so that its cameras come first.
        ASSERT_TRUE(gst_device_provider_register(nullptr, "qontestcameras", GST_RANK_PRIMARY + 100,
                                                 qon_test_provider_get_type()));
    }

    std::vector<FoundCamera> testCameras()
    {
        std::vector<FoundCamera> cameras = qon::V4l2Finder().find();
        std::erase_if(cameras, [](const FoundCamera& c) { return c.id.rfind("/dev/video-qon-", 0) != 0; });
        return cameras;
    }
};

TEST_F(V4l2Finder, ListsEachCameraOnceWithItsRawAndJpegModes)
{
    const std::vector<FoundCamera> cameras = testCameras();
    ASSERT_EQ(cameras.size(), 2u);
    const FoundCamera& webcam = cameras[0];
    EXPECT_EQ(webcam.id, "/dev/video-qon-test");
    EXPECT_EQ(webcam.address, "/dev/video-qon-test");
    EXPECT_EQ(webcam.backend, "GStreamer");
    EXPECT_EQ(webcam.interfaceName, "V4L2");
    EXPECT_EQ(webcam.model, "QON Test Camera");
    EXPECT_EQ(webcam.vendor, "QON");
    EXPECT_EQ(webcam.serial, "T123");
    struct Listed {
        std::string text, source;
    };
    const std::vector<Listed> expected{
        {"16384x16384:RGB8@5", "NV12"}, {"1280x720:RGB8@29.97", "MJPG"}, {"1280x720:RGB8@10", "YUY2"},
        {"640x480:RGB8@30", "YUY2, MJPG"}, {"640x480:RGB8@15", "YUY2"}, {"320x240:Mono8", "GRAY8"},
        {"160x120:Mono8@7.5", "GRAY16_LE"},
    };
    ASSERT_EQ(webcam.modes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(webcam.modes[i].text(), expected[i].text) << i;
        EXPECT_EQ(webcam.modes[i].source, expected[i].source) << i;
    }

    const FoundCamera& h264 = cameras[1];
    EXPECT_EQ(h264.id, "/dev/video-qon-h264");
    EXPECT_TRUE(h264.modes.empty());
    EXPECT_FALSE(h264.note.empty());
}

// The written keys open the node in the mode; with the node left out the back end opens the
// device monitor's first camera, this test's, which proves the size, format and rate keys on a
// real pipeline.
TEST_F(V4l2Finder, TheFileNamesTheNodeAndTheModeAndOpens)
{
    const std::vector<FoundCamera> cameras = testCameras();
    ASSERT_FALSE(cameras.empty());
    const FoundCamera& webcam = cameras[0];
    struct Case {
        const char* mode;
        const char* format;
        const char* frameRate;
    } const cases[] = {
        {"1280x720:RGB8@29.97", "RGB8", "30000/1001"},
        {"640x480:RGB8@30", "RGB8", "30"},
        {"320x240:Mono8", "Mono8", nullptr},
        {"160x120:Mono8@7.5", "Mono8", "15/2"},
    };
    GList* first = nullptr;
    {
        GstDeviceMonitor* monitor = gst_device_monitor_new();
        gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
        first = gst_device_monitor_get_devices(monitor);
        gst_object_unref(monitor);
    }
    gchar* firstName = first ? gst_device_get_display_name(GST_DEVICE(first->data)) : nullptr;
    const bool oursFirst = firstName && std::string(firstName) == "QON Test Camera";
    g_free(firstName);
    g_list_free_full(first, gst_object_unref);

    QTemporaryDir folder;
    const qon::V4l2Finder finder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::optional<CameraMode> mode = qon::parseMode(webcam, c.mode);
        ASSERT_TRUE(mode);
        const std::string text = finder.configuration(webcam, *mode);
        qon::DeviceConfiguration read;
        ASSERT_EQ(qon::DeviceConfiguration::fromText(text, read), qon::ErrorCode::None) << text;
        EXPECT_EQ(read.device.backend, "GStreamer");
        EXPECT_EQ(read.device.width, mode->width);
        EXPECT_EQ(read.device.height, mode->height);
        EXPECT_EQ(read.device.pixelFormat, qon::pixelFormatNamed(c.format));
        EXPECT_EQ(read.ini.value("GStreamer", "Device"), "/dev/video-qon-test");
        EXPECT_EQ(read.ini.value("GStreamer", "FrameRate"), c.frameRate ? std::optional<std::string>(c.frameRate)
                                                                        : std::nullopt);
        if (!oursFirst)
            continue;
        const std::string anyCamera = qon::withChanges(text, {{"GStreamer", "Device", std::nullopt}});
        const std::filesystem::path path = qon::writeNewConfiguration(
            folder.path().toStdString(), qon::configurationFileName(webcam, *mode), anyCamera);
        qon::test::expectOpensAndGrabs(path.string(), *mode);
    }
    if (!oursFirst)
        GTEST_SKIP() << "a camera of this machine comes first in the device monitor: the files were not opened";
}

} // namespace
