// Opening and closing GStreamer sources again and again, as a user choosing the configuration
// again does: every pipeline is torn down and freed with its elements, sockets and threads, so
// the process holds no more after 200 cycles than after the first few. And HTTP cameras, served
// here, which GStreamer's HTTP source reaches.
#include "GStreamerSession.h"
#include "support/LoopbackListener.h"
#include "support/ProcessResources.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using qon::ErrorCode;
using qon::test::expectNoGrowth;
using qon::test::GStreamerSession;

// GStreamer's leak tracer, read at the library's start, counts every object made and finalised.
const bool leakTracerOn = setenv("GST_TRACERS", "leaks", 1) == 0;

const std::string rgb320 = "Width=320\nHeight=240\nPixelFormat=RGB8";

GstTracer* leakTracer()
{
    GstTracer* found = nullptr;
    GList* tracers = gst_tracing_get_active_tracers();
    for (GList* t = tracers; t && !found; t = t->next)
        if (g_str_has_prefix(G_OBJECT_TYPE_NAME(t->data), "GstLeaksTracer"))
            found = GST_TRACER(gst_object_ref(t->data));
    g_list_free_full(tracers, gst_object_unref);
    return found;
}

// The back end's elements still alive out of those made since tracking began: made minus
// finalised, by the tracer's own records (which take no reference to the objects).
class ElementsAlive {
public:
    ElementsAlive() : tracer_(leakTracer())
    {
        if (tracer_)
            g_signal_emit_by_name(tracer_, "activity-start-tracking");
    }
    ~ElementsAlive()
    {
        if (tracer_) {
            g_signal_emit_by_name(tracer_, "activity-stop-tracking");
            gst_object_unref(tracer_);
        }
    }
    bool tracing() const { return tracer_ != nullptr; }

    // Pipelines and other elements, by type name; counted from here on again.
    std::map<std::string, int> count() const
    {
        GstStructure* checkpoint = nullptr;
        g_signal_emit_by_name(tracer_, "activity-get-checkpoint", &checkpoint);
        std::map<std::string, int> alive;
        add(checkpoint, "objects-created-list", +1, alive);
        add(checkpoint, "objects-removed-list", -1, alive);
        gst_structure_free(checkpoint);
        std::erase_if(alive, [](const auto& entry) { return entry.second == 0; });
        return alive;
    }

private:
    static void add(const GstStructure* checkpoint, const char* list, int sign, std::map<std::string, int>& alive)
    {
        const GValue* objects = gst_structure_get_value(checkpoint, list);
        for (guint i = 0; objects && i < gst_value_list_get_size(objects); ++i) {
            const GstStructure* object = gst_value_get_structure(gst_value_list_get_value(objects, i));
            const char* name = gst_structure_get_string(object, "type-name");
            if (name && g_type_is_a(g_type_from_name(name), GST_TYPE_ELEMENT))
                alive[name] += sign;
        }
    }

    GstTracer* tracer_;
};

// Runs `cycle` `cycles` times and checks that every element they made has been finalised. The
// tracer's records grow with every object made while it counts, so it counts a few cycles only.
void expectElementsFreed(int cycles, const std::function<void()>& cycle)
{
    const ElementsAlive alive;
    ASSERT_TRUE(alive.tracing()) << "GStreamer's leak tracer did not start";
    for (int i = 0; i < cycles && !::testing::Test::HasFatalFailure(); ++i)
        cycle();
    const auto left = alive.count();
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
}

// One open, grab and close, each of which must succeed.
void cycle(GStreamerSession& s, const std::string& device, const std::string& pipeline)
{
    ASSERT_EQ(s.openPipeline(device, pipeline), ErrorCode::None) << pipeline << ": " << s.camera.errorDetail();
    ASSERT_EQ(s.grab(), ErrorCode::None) << pipeline;
    s.camera.close();
}

TEST(GStreamerCycles, LiveAndNotLiveSourcesAreFreedAtEveryClose)
{
    ASSERT_TRUE(leakTracerOn);
    // The last gives frames that the grab converts, with a conversion made at every opening.
    for (const char* pipeline :
         {"videotestsrc is-live=true", "videotestsrc", "videotestsrc is-live=true ! video/x-raw,format=I420"}) {
        SCOPED_TRACE(pipeline);
        GStreamerSession s;
        expectNoGrowth(pipeline, 200, [&] { cycle(s, rgb320, pipeline); });
        expectElementsFreed(10, [&] { cycle(s, rgb320, pipeline); });
    }
}

// A camera that sends JPEG frames over HTTP as one multipart stream, on 127.0.0.1, to every
// client that connects: `parts` frames, then the end of the connection.
class MjpegServer {
public:
    MjpegServer(std::vector<std::uint8_t> jpeg, int parts) : jpeg_(std::move(jpeg)), parts_(parts)
    {
        listener_ = qon::test::listenOnLoopback(16, port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~MjpegServer()
    {
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    void serve()
    {
        while (!stopping_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0)
                continue;
            answer(client);
            ::close(client);
        }
    }
    void answer(int client) const
    {
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=frame\r\n\r\n";
        for (int i = 0; i < parts_; ++i) {
            reply += "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(jpeg_.size()) + "\r\n\r\n";
            reply.append(jpeg_.begin(), jpeg_.end());
            reply += "\r\n";
        }
        send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    std::vector<std::uint8_t> jpeg_;
    int parts_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// One 320 x 240 test picture as JPEG, made by GStreamer's own encoder.
std::vector<std::uint8_t> testJpeg()
{
    gst_init(nullptr, nullptr);
    GstElement* pipeline = gst_parse_launch(
        "videotestsrc num-buffers=1 ! video/x-raw,width=320,height=240 ! jpegenc ! appsink name=out", nullptr);
    std::vector<std::uint8_t> jpeg;
    if (!pipeline)
        return jpeg;
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(out), 10 * GST_SECOND)) {
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            jpeg.assign(map.data, map.data + map.size);
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(out);
    gst_object_unref(pipeline);
    return jpeg;
}

TEST(GStreamerCycles, AnHttpCameraWhereNothingListensIsCode5)
{
    const std::string port = std::to_string(qon::test::closedLoopbackPort());
    for (const std::string& unreachable : {
             "souphttpsrc location=http://127.0.0.1:" + port + "/video ! decodebin",
             "souphttpsrc location=http://127.0.0.1:" + port + "/video ! multipartdemux ! jpegdec",
             "souphttpsrc is-live=true location=http://127.0.0.1:" + port + "/video ! multipartdemux ! jpegdec",
         }) {
        GStreamerSession s;
        EXPECT_EQ(s.openPipeline(rgb320, unreachable), ErrorCode::DeviceNotFound)
            << unreachable << ": " << s.camera.errorDetail();
        EXPECT_NE(s.camera.errorDetail().find("127.0.0.1:" + port), std::string::npos) << s.camera.errorDetail();
    }
}

TEST(GStreamerCycles, AnHttpCameraIsFreedAtEveryCloseAndEveryFailedOpen)
{
    const std::vector<std::uint8_t> jpeg = testJpeg();
    ASSERT_FALSE(jpeg.empty());
    const MjpegServer camera(jpeg, 4);
    ASSERT_NE(camera.port(), 0);
    const std::string http = "souphttpsrc location=http://127.0.0.1:" + std::to_string(camera.port())
                             + "/video ! multipartdemux ! jpegdec";
    const std::string unreachable = "souphttpsrc location=http://127.0.0.1:" + std::to_string(qon::test::closedLoopbackPort())
                                    + "/video ! multipartdemux ! jpegdec";
    GStreamerSession s;
    // A failed opening releases its pipeline in the background; the next opening waits for it.
    const auto failedThenWorking = [&] {
        ASSERT_EQ(s.openPipeline(rgb320, unreachable), ErrorCode::DeviceNotFound) << s.camera.errorDetail();
        cycle(s, rgb320, http);
    };
    expectNoGrowth("HTTP camera", 50, failedThenWorking);
    expectElementsFreed(5, failedThenWorking);
}

} // namespace
