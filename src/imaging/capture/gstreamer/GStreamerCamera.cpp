#include "imaging/capture/gstreamer/GStreamerCamera.h"

#include "imaging/QonImage.h"
#include "imaging/capture/BackgroundRelease.h"
#include "imaging/capture/gstreamer/FrameHandoff.h"
#include "imaging/capture/gstreamer/GStreamerConfig.h"
#include "imaging/capture/gstreamer/SampleCopy.h"
#include "imaging/capture/gstreamer/SinkFormat.h"
#include "imaging/capture/gstreamer/SourceBin.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

namespace qon {
namespace {

using Clock = BackgroundRelease::Clock;

Clock::time_point deadlineAfter(std::int32_t timeoutMs)
{
    return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

// Where the process's pipelines start and stop, one after another. Starting or stopping a
// source can block for as long as the source likes (a network source connecting to a host that
// does not answer, a device that hangs); the caller waits with a deadline instead. A pipeline's
// stop always comes after its start, and every job queued runs to its end, so no pipeline is
// left unreleased; at exit the jobs still queued are run.
BackgroundRelease& stateChanges()
{
    static BackgroundRelease worker;
    return worker;
}

// Brings the pipeline up away from the caller, so that a source that blocks while starting does
// not hold it past its deadline. A live source is found by its refusal to preroll; its sink then
// keeps only the newest frame.
void startPipeline(GstElement* pipeline, GstElement* sink, std::shared_ptr<FrameHandoff> handoff)
{
    gst_object_ref(pipeline);
    gst_object_ref(sink);
    stateChanges().releaseLater([pipeline, sink, handoff = std::move(handoff)] {
        GstStateChangeReturn result = gst_element_set_state(pipeline, GST_STATE_PAUSED);
        if (result == GST_STATE_CHANGE_NO_PREROLL) {
            g_object_set(sink, "drop", TRUE, nullptr);
            handoff->setLive();
        }
        if (result != GST_STATE_CHANGE_FAILURE)
            result = gst_element_set_state(pipeline, GST_STATE_PLAYING);
        // An element that failed has said why on the bus already; that reason is kept.
        if (result == GST_STATE_CHANGE_FAILURE)
            handoff->fail(ErrorCode::DeviceLost, "the pipeline did not start");
        gst_object_unref(sink);
        gst_object_unref(pipeline);
    });
}

std::string openFailureText(ErrorCode code, const DeviceConfig& device)
{
    switch (code) {
    case ErrorCode::Timeout:
        return "no frame within " + std::to_string(device.timeoutMs) + " ms";
    case ErrorCode::DeviceLost:
        return "the stream ended before its first frame";
    default:
        return {};
    }
}

} // namespace

struct GStreamerCamera::Impl {
    DeviceConfig device;
    GstElement* pipeline = nullptr;
    GstElement* sink = nullptr; // the pipeline's
    std::shared_ptr<FrameHandoff> handoff;
    std::string detail;

    ErrorCode build(const GStreamerConfig& config, const SinkFormat& format);
    void release(bool waitForIt);
};

ErrorCode GStreamerCamera::Impl::build(const GStreamerConfig& config, const SinkFormat& format)
{
    const FrameShape shape{device.width, device.height, config.frameRate};
    SourceBin source = config.pipeline.empty() ? cameraSource(config.device, shape) : describedSource(config.pipeline);
    if (!source.bin) {
        detail = std::move(source.detail);
        return source.code;
    }
    pipeline = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)));
    gst_bin_add(GST_BIN(pipeline), source.bin);
    gst_object_unref(source.bin);

    sink = gst_element_factory_make("appsink", "frames");
    GstElement* head = sink;
    GstElement* convert = format.converted ? gst_element_factory_make("videoconvert", nullptr) : nullptr;
    if (!sink || (format.converted && !convert)) {
        detail = "GStreamer's appsink or videoconvert is missing (gstreamer1.0-plugins-base)";
        if (sink)
            gst_object_unref(gst_object_ref_sink(sink));
        if (convert)
            gst_object_unref(gst_object_ref_sink(convert));
        sink = nullptr;
        return ErrorCode::DeviceNotFound;
    }
    // The caps ask for exactly the configured frame; nothing in the pipeline scales, so a
    // source that cannot give that size fails to negotiate instead of being resampled.
    GstCaps* caps = shapedCaps("video/x-raw", format.name, shape);
    g_object_set(sink, "caps", caps, "sync", FALSE, "max-buffers", 1u, "drop", FALSE, "enable-last-sample", FALSE,
                 nullptr);
    gst_caps_unref(caps);
    gst_bin_add(GST_BIN(pipeline), sink);
    if (convert) {
        gst_bin_add(GST_BIN(pipeline), convert);
        gst_element_link(convert, sink);
        head = convert;
    }
    handoff = FrameHandoff::attach(pipeline, GST_APP_SINK(sink));
    GstPad* target = gst_element_get_static_pad(head, "sink");
    const ErrorCode linked = linkSourceOutput(source.bin, target);
    gst_object_unref(target);
    if (linked == ErrorCode::FeatureRefused)
        detail = "the source cannot give " + std::to_string(shape.width) + " x " + std::to_string(shape.height) + " "
                 + format.name + " frames";
    else if (linked != ErrorCode::None)
        detail = "the pipeline has no output";
    return linked;
}

void GStreamerCamera::Impl::release(bool waitForIt)
{
    if (!pipeline)
        return;
    GstElement* stopping = pipeline;
    pipeline = nullptr;
    sink = nullptr;
    handoff.reset();
    // After the start, if that still runs: the queue keeps the order.
    stateChanges().releaseLater([stopping] {
        gst_element_set_state(stopping, GST_STATE_NULL);
        gst_object_unref(stopping);
    });
    // A source that answers is released here, so that opening it again finds it free; one
    // that hangs is left to the worker once the timeout has passed.
    if (waitForIt)
        stateChanges().waitIdle(deadlineAfter(device.timeoutMs));
}

GStreamerCamera::GStreamerCamera() : impl_(std::make_unique<Impl>()) {}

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
    const GStreamerConfig config = GStreamerConfig::read(reader);
    if (reader.error() != ErrorCode::None)
        return reader.error();
    const std::optional<SinkFormat> format = sinkFormatFor(device.pixelFormat);
    if (!format) {
        d.detail = "GStreamer sources give Mono8, Mono16, RGB8 and BGR8 frames";
        return ErrorCode::FeatureRefused;
    }
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        d.detail = std::string("GStreamer did not start: ") + (error ? error->message : "");
        g_clear_error(&error);
        return ErrorCode::DeviceNotFound;
    }
    d.device = device;
    // A pipeline closed before may still hold the device.
    if (!stateChanges().waitIdle(deadlineAfter(device.timeoutMs))) {
        d.detail = "a pipeline closed before is still being released";
        return ErrorCode::DeviceBusy;
    }
    ErrorCode code = d.build(config, *format);
    if (code == ErrorCode::None) {
        startPipeline(d.pipeline, d.sink, d.handoff);
        code = d.handoff->waitFirstFrame(deadlineAfter(device.timeoutMs));
        if (code != ErrorCode::None) {
            d.detail = d.handoff->failureText();
            if (d.detail.empty())
                d.detail = openFailureText(code, device);
        }
    }
    if (code != ErrorCode::None)
        d.release(false);
    return code;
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
    return impl_->pipeline ? DeviceKind::NoTriggerModes : DeviceKind::None;
}

ErrorCode GStreamerCamera::setTriggerMode(TriggerMode mode)
{
    if (!impl_->pipeline)
        return ErrorCode::NotOpen;
    return mode == TriggerMode::Normal ? ErrorCode::None : ErrorCode::TriggerNotSupported;
}

ErrorCode GStreamerCamera::grab(QonImage& image)
{
    Impl& d = *impl_;
    if (!d.pipeline)
        return ErrorCode::NotOpen;
    const auto calledAt = Clock::now();
    GstSample* sample = nullptr;
    const ErrorCode code = d.handoff->take(GST_APP_SINK(d.sink), calledAt,
                                           calledAt + std::chrono::milliseconds(d.device.timeoutMs), sample);
    if (code != ErrorCode::None)
        return code;
    // The caps fix the format and size; a frame that still does not fit is a broken source.
    const bool copied = copySample(sample, image);
    gst_sample_unref(sample);
    if (!copied)
        return ErrorCode::DeviceLost;
    image.markUpdated();
    return ErrorCode::None;
}

} // namespace qon
