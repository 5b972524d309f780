#include "imaging/backends/gstreamer/GStreamerCamera.h"

#include "imaging/core/QonImage.h"
#include "imaging/backends/gstreamer/FrameHandoff.h"
#include "imaging/backends/gstreamer/GStreamerConfig.h"
#include "imaging/backends/gstreamer/SampleConverter.h"
#include "imaging/backends/gstreamer/SinkFormat.h"
#include "imaging/backends/gstreamer/SourceBin.h"
#include "imaging/backends/gstreamer/SourceIdentity.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <functional>
#include <mutex>

namespace qon {
namespace {

using Clock = DeviceWorker::Clock;

Clock::time_point deadlineAfter(std::int32_t timeoutMs)
{
    return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

// A pipeline as the back end's worker builds, starts and stops it. Building, starting or
// stopping a source can block for as long as the source likes (a network source connecting to
// a host that does not answer, a device that hangs); the caller waits with a deadline instead.
// A pipeline's stop always comes after its start, and every job queued runs to its end, so no
// pipeline is left unreleased. The caller reads the sink once the first frame has come; until
// then only the worker touches it.
struct Running {
    std::mutex mutex;
    GstElement* pipeline = nullptr;
    GstElement* sink = nullptr; // the pipeline's
    bool built = false;
};

// The source and the sink that keeps its frames, in the configured format when the source gives
// it and otherwise in the source's own, which only a grab converts: a live source makes more
// frames than are grabbed. `pipeline` is set as soon as it exists, also when the build then
// fails.
ErrorCode buildPipeline(const GStreamerConfig& config, const SinkFormat& format, const FrameShape& shape,
                        const std::shared_ptr<FrameHandoff>& handoff, GstElement*& pipeline, GstElement*& sink,
                        std::string& detail)
{
    SourceBin source = config.pipeline.empty() ? cameraSource(config.device, shape) : describedSource(config.pipeline);
    if (!source.bin) {
        detail = std::move(source.detail);
        return source.code;
    }
    pipeline = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)));
    gst_bin_add(GST_BIN(pipeline), source.bin);
    gst_object_unref(source.bin);

    GstElement* appsink = gst_element_factory_make("appsink", "frames");
    if (!appsink) {
        detail = "GStreamer's appsink is missing (gstreamer1.0-plugins-base)";
        return ErrorCode::DeviceNotFound;
    }
    // The caps ask for exactly the configured size and rate; nothing in the pipeline scales, so
    // a source that cannot give that size fails to negotiate instead of being resampled.
    GstCaps* caps = sinkCaps(format, shape);
    g_object_set(appsink, "caps", caps, "sync", FALSE, "max-buffers", 1u, "drop", FALSE, "enable-last-sample", FALSE,
                 nullptr);
    gst_caps_unref(caps);
    gst_bin_add(GST_BIN(pipeline), appsink);
    sink = appsink;
    FrameHandoff::attach(handoff, pipeline, GST_APP_SINK(appsink));
    GstPad* target = gst_element_get_static_pad(appsink, "sink");
    const ErrorCode linked = linkSourceOutput(source.bin, target);
    gst_object_unref(target);
    if (linked == ErrorCode::FeatureRefused)
        detail = "the source cannot give " + std::to_string(shape.width) + " x " + std::to_string(shape.height) + " "
                 + format.name + " frames";
    else if (linked != ErrorCode::None)
        detail = "the pipeline has no output";
    return linked;
}

// A live source is found by its refusal to preroll; its sink then keeps only the newest frame.
void startPipeline(GstElement* pipeline, GstElement* sink, FrameHandoff& handoff)
{
    GstStateChangeReturn result = gst_element_set_state(pipeline, GST_STATE_PAUSED);
    if (result == GST_STATE_CHANGE_NO_PREROLL) {
        g_object_set(sink, "drop", TRUE, nullptr);
        handoff.setLive();
    }
    if (result != GST_STATE_CHANGE_FAILURE)
        result = gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // An element that failed has said why on the bus already; that reason is kept.
    if (result == GST_STATE_CHANGE_FAILURE)
        handoff.fail(ErrorCode::DeviceLost, "the pipeline did not start");
}

// What an opening does with the source: parsing its description, building and starting the
// pipeline, on the worker; the stop queued after it releases whatever it built.
std::function<void()> openingJob(GStreamerConfig config, SinkFormat format, FrameShape shape,
                                 std::shared_ptr<FrameHandoff> handoff, std::shared_ptr<Running> running)
{
    return [config = std::move(config), format, shape, handoff = std::move(handoff), running = std::move(running)] {
        GstElement* pipeline = nullptr;
        GstElement* sink = nullptr;
        std::string detail;
        const ErrorCode code = buildPipeline(config, format, shape, handoff, pipeline, sink, detail);
        {
            std::lock_guard lock(running->mutex);
            running->pipeline = pipeline;
            running->sink = sink;
            running->built = true;
        }
        if (code != ErrorCode::None)
            handoff->fail(code, detail);
        else
            startPipeline(pipeline, sink, *handoff);
    };
}

std::function<void()> stoppingJob(std::shared_ptr<Running> running)
{
    return [running = std::move(running)] {
        GstElement* stopping = nullptr;
        {
            std::lock_guard lock(running->mutex);
            std::swap(stopping, running->pipeline);
            running->sink = nullptr;
        }
        if (stopping) {
            gst_element_set_state(stopping, GST_STATE_NULL);
            gst_object_unref(stopping);
        }
    };
}

std::string openFailureText(ErrorCode code, const DeviceConfig& device, bool built)
{
    switch (code) {
    case ErrorCode::Timeout:
        return built ? "no frame within " + std::to_string(device.timeoutMs) + " ms"
                     : "the pipeline was still being built after " + std::to_string(device.timeoutMs) + " ms";
    case ErrorCode::DeviceLost:
        return "the stream ended before its first frame";
    default:
        return {};
    }
}

} // namespace

struct GStreamerCamera::Impl {
    std::shared_ptr<DeviceWorker> pipelines;
    DeviceConfig device;
    std::shared_ptr<Running> running; // while open
    GstElement* sink = nullptr;       // the running pipeline's, once open
    std::shared_ptr<FrameHandoff> handoff;
    std::unique_ptr<SampleConverter> frames; // while open
    std::string detail;
    CameraIdentity camera;

    void release(bool waitForIt);
};

void GStreamerCamera::Impl::release(bool waitForIt)
{
    if (!running)
        return;
    sink = nullptr;
    camera = {};
    handoff.reset();
    frames.reset();
    // After the opening's job, if that still runs: the queue keeps the order.
    pipelines->post(stoppingJob(std::move(running)));
    // A source that answers is released here, so that opening it again finds it free; one
    // that hangs is left to the worker once the timeout has passed.
    if (waitForIt)
        pipelines->waitIdle(deadlineAfter(device.timeoutMs));
}

GStreamerCamera::GStreamerCamera(std::shared_ptr<DeviceWorker> pipelines) : impl_(std::make_unique<Impl>())
{
    impl_->pipelines = std::move(pipelines);
}

GStreamerCamera::~GStreamerCamera()
{
    close();
}

ErrorCode GStreamerCamera::open(const DeviceConfig& device, const IniFile& ini)
{
    close();
    Impl& d = *impl_;
    d.detail.clear();
    ConfigReader reader(ini);
    GStreamerConfig config = GStreamerConfig::read(reader);
    if (reader.error() != ErrorCode::None)
        return reader.error();
    const std::optional<SinkFormat> format = sinkFormatFor(device.pixelFormat);
    if (!format) {
        d.detail = "GStreamer sources give Mono8, Mono16, RGB8 and BGR8 frames";
        return ErrorCode::FeatureRefused;
    }
    // The library's first start reads every plugin, which takes longer than a source's
    // TimeoutMs on a fresh machine; it is done once and does not wait for any device.
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        d.detail = std::string("GStreamer did not start: ") + (error ? error->message : "");
        g_clear_error(&error);
        return ErrorCode::DeviceNotFound;
    }
    d.device = device;
    const auto deadline = deadlineAfter(device.timeoutMs);
    // A pipeline closed before may still hold the device.
    if (!d.pipelines->waitIdle(deadline)) {
        d.detail = "a pipeline closed before is still being released";
        return ErrorCode::DeviceBusy;
    }
    d.handoff = FrameHandoff::create();
    d.running = std::make_shared<Running>();
    const FrameShape shape{device.width, device.height, config.frameRate};
    d.pipelines->post(openingJob(std::move(config), *format, shape, d.handoff, d.running));
    const ErrorCode code = d.handoff->waitFirstFrame(deadline);
    if (code != ErrorCode::None) {
        d.detail = d.handoff->failureText();
        if (d.detail.empty()) {
            std::lock_guard lock(d.running->mutex);
            d.detail = openFailureText(code, device, d.running->built);
        }
        d.release(false);
        return code;
    }
    {
        std::lock_guard lock(d.running->mutex);
        d.sink = d.running->sink;
        // Once a frame has come: a camera's source knows its device's name when it has opened it.
        d.camera = sourceIdentity(d.running->pipeline);
    }
    // The conversion of the caps the first frame came with is made now, so that a source whose
    // format cannot be converted fails the opening, as a pipeline that could not negotiate does.
    d.frames = std::make_unique<SampleConverter>(*format);
    GstPad* pad = gst_element_get_static_pad(d.sink, "sink");
    GstCaps* caps = gst_pad_get_current_caps(pad);
    gst_object_unref(pad);
    d.detail = d.frames->prepare(caps);
    if (caps)
        gst_caps_unref(caps);
    if (!d.detail.empty()) {
        d.release(true);
        return ErrorCode::FeatureRefused;
    }
    return ErrorCode::None;
}

std::string GStreamerCamera::errorDetail() const
{
    return impl_->detail;
}

void GStreamerCamera::close()
{
    impl_->release(true);
}

std::int32_t GStreamerCamera::deviceKind() const
{
    return impl_->running ? DeviceKind::NoTriggerModes : DeviceKind::None;
}

ErrorCode GStreamerCamera::setTriggerMode(TriggerMode mode)
{
    if (!impl_->running)
        return ErrorCode::NotOpen;
    return mode == TriggerMode::Normal ? ErrorCode::None : ErrorCode::TriggerNotSupported;
}

ErrorCode GStreamerCamera::grab(QonImage& image)
{
    Impl& d = *impl_;
    if (!d.running)
        return ErrorCode::NotOpen;
    const auto calledAt = Clock::now();
    GstSample* sample = nullptr;
    const ErrorCode code = d.handoff->take(GST_APP_SINK(d.sink), calledAt,
                                           calledAt + std::chrono::milliseconds(d.device.timeoutMs), sample);
    if (code != ErrorCode::None)
        return code;
    // The caps fix the size; a frame that still does not fit is a broken source.
    const bool filled = d.frames->fill(sample, image);
    gst_sample_unref(sample);
    if (!filled)
        return ErrorCode::DeviceLost;
    image.markUpdated();
    return ErrorCode::None;
}

StreamStatistics GStreamerCamera::streamStatistics()
{
    return impl_->running ? impl_->handoff->statistics() : StreamStatistics{};
}

CameraIdentity GStreamerCamera::identity() const
{
    return impl_->camera;
}

} // namespace qon
