// Network cameras over RTSP, served here on 127.0.0.1 by GStreamer's RTSP server library and
// opened through the capture control with the Pipeline lines of the documentation: H.264,
// H.265 and JPEG streams, their frames at the camera's rate in free-run, the camera going away
// and coming back. A stream whose encoder or decoder this machine lacks is skipped.
#include "support/VideoSession.h"

#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using qon::ErrorCode;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int framesPerSecond = 30;
constexpr auto tick = 50ms; // the window's free-run
constexpr int timeoutMs = 3000;

// A camera on 127.0.0.1 that serves `launch` (gst-launch syntax, its payloader named pay0) at
// /stream, a pipeline of its own to each client, from a thread of its own. Port 0 takes a free one.
class RtspCamera {
public:
    RtspCamera(const std::string& launch, int port)
    {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        server_ = gst_rtsp_server_new();
        gst_rtsp_server_set_address(server_, "127.0.0.1");
        gst_rtsp_server_set_service(server_, std::to_string(port).c_str());
        GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server_);
        GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
        gst_rtsp_media_factory_set_launch(factory, launch.c_str());
        gst_rtsp_mount_points_add_factory(mounts, "/stream", factory);
        g_object_unref(mounts);
        source_ = gst_rtsp_server_attach(server_, context_);
        if (source_ != 0)
            port_ = gst_rtsp_server_get_bound_port(server_);
        thread_ = std::thread([this] { g_main_loop_run(loop_); });
    }
    ~RtspCamera()
    {
        stop();
        g_main_loop_quit(loop_);
        thread_.join();
        g_object_unref(server_);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    RtspCamera(const RtspCamera&) = delete;
    RtspCamera& operator=(const RtspCamera&) = delete;

    // 0 when the server could not listen.
    int port() const { return port_; }
    // Closes every client's connection and the listening socket: the camera is gone.
    void stop()
    {
        if (source_ == 0)
            return;
        gst_rtsp_server_client_filter(
            server_, [](GstRTSPServer*, GstRTSPClient*, gpointer) { return GST_RTSP_FILTER_REMOVE; }, nullptr);
        if (GSource* listening = g_main_context_find_source_by_id(context_, source_))
            g_source_destroy(listening);
        source_ = 0;
    }

private:
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GstRTSPServer* server_ = nullptr;
    guint source_ = 0;
    int port_ = 0;
    std::thread thread_;
};

struct Stream {
    const char* name;
    std::vector<const char*> elements; // what the camera and the Pipeline need
    const char* encoding;              // the camera's, after its raw frames
    const char* decoding;              // the Pipeline's, after rtspsrc
};

const Stream streams[] = {
    {"H264",
     {"x264enc", "rtph264pay", "rtph264depay", "h264parse", "avdec_h264"},
     "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=30 ! rtph264pay name=pay0 pt=96",
     "rtph264depay ! h264parse ! avdec_h264"},
    {"H265",
     {"x265enc", "rtph265pay", "rtph265depay", "h265parse", "avdec_h265"},
     "x265enc tune=zerolatency speed-preset=ultrafast key-int-max=30 ! rtph265pay name=pay0 pt=96",
     "rtph265depay ! h265parse ! avdec_h265"},
    {"JPEG", {"jpegenc", "rtpjpegpay", "rtpjpegdepay", "jpegdec"}, "jpegenc ! rtpjpegpay name=pay0 pt=26",
     "rtpjpegdepay ! jpegdec"},
};

class GStreamerRtsp : public ::testing::TestWithParam<Stream> {
protected:
    void SetUp() override
    {
        gst_init(nullptr, nullptr);
        for (const char* element : GetParam().elements)
            if (GstElementFactory* factory = gst_element_factory_find(element))
                gst_object_unref(factory);
            else
                GTEST_SKIP() << element << " is not installed";
    }

    std::string cameraLaunch() const
    {
        return "( videotestsrc is-live=true ! video/x-raw,format=I420,width=320,height=240,framerate="
               + std::to_string(framesPerSecond) + "/1 ! " + GetParam().encoding + " )";
    }
    std::int32_t open(int port)
    {
        return session.open("[Device]\nBackend=GStreamer\nWidth=320\nHeight=240\nPixelFormat=RGB8\nTimeoutMs="
                            + std::to_string(timeoutMs) + "\n[GStreamer]\nPipeline=rtspsrc location=rtsp://127.0.0.1:"
                            + std::to_string(port) + "/stream latency=200 ! " + GetParam().decoding + "\n");
    }
    std::uint64_t delivered()
    {
        return session.video.GetStreamStatistics().value_or(qon::StreamStatistics{}).delivered.value_or(0);
    }
    std::string detail()
    {
        std::string text;
        session.video.GetErrorDetail(text);
        return text;
    }

    qon::test::VideoSession session;
};

TEST_P(GStreamerRtsp, FreerunGetsEveryFrameTheCameraSends)
{
    RtspCamera camera(cameraLaunch(), 0);
    ASSERT_NE(camera.port(), 0);
    ASSERT_EQ(open(camera.port()), 0) << detail();

    // A grab every tick, as the window's free-run: the camera's 30 frames a second reach the
    // back end whatever the grabs take, each grab a new one.
    std::this_thread::sleep_for(500ms);
    const std::uint64_t before = delivered();
    const auto start = Clock::now();
    auto next = start;
    std::uint64_t serial = session.image.serial();
    for (int grab = 0; grab < 60; ++grab) {
        ASSERT_EQ(session.grab(), 0) << "grab " << grab;
        EXPECT_GT(session.image.serial(), serial);
        serial = session.image.serial();
        next += tick;
        std::this_thread::sleep_until(next);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double rate = static_cast<double>(delivered() - before) / seconds;
    std::cout << GetParam().name << ": " << rate << " frames per second delivered in free-run\n";
    // Well above the 20 grabs a second, which a source held back by its grabs would run at.
    EXPECT_GT(rate, 0.85 * framesPerSecond);
    EXPECT_LT(rate, 1.1 * framesPerSecond);
}

TEST_P(GStreamerRtsp, ACameraThatGoesAwayIsLostWithinTimeoutMsAndOpensAgainWhenBack)
{
    auto camera = std::make_unique<RtspCamera>(cameraLaunch(), 0);
    const int port = camera->port();
    ASSERT_NE(port, 0);
    ASSERT_EQ(open(port), 0) << detail();
    ASSERT_EQ(session.grab(), 0);

    camera->stop();
    const auto stopped = Clock::now();
    std::int32_t code = 0;
    while (code == 0 && Clock::now() - stopped < 10s) {
        const auto called = Clock::now();
        code = session.grab();
        // Generous: this only catches a grab that waits past its TimeoutMs.
        EXPECT_LT(Clock::now() - called, std::chrono::milliseconds(timeoutMs) + 1s);
    }
    const auto lostAfter = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopped);
    std::cout << GetParam().name << ": code " << code << " " << lostAfter.count() << " ms after the camera stopped\n";
    EXPECT_EQ(code, qon::toInt(ErrorCode::DeviceLost));
    EXPECT_LT(lostAfter, std::chrono::milliseconds(timeoutMs));
    // And at once from then on.
    for (int grab = 0; grab < 3; ++grab) {
        const auto called = Clock::now();
        EXPECT_EQ(session.grab(), qon::toInt(ErrorCode::DeviceLost));
        EXPECT_LT(Clock::now() - called, 500ms);
    }

    // The camera back on its port: the configuration opens it again.
    camera = std::make_unique<RtspCamera>(cameraLaunch(), port);
    ASSERT_EQ(camera->port(), port);
    session.video.Close();
    ASSERT_EQ(open(port), 0) << detail();
    EXPECT_EQ(session.grab(), 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, GStreamerRtsp, ::testing::ValuesIn(streams),
                         [](const ::testing::TestParamInfo<Stream>& info) { return std::string(info.param.name); });

} // namespace
