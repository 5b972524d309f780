#include "imaging/backends/gstreamer/FrameHandoff.h"

#include "imaging/backends/gstreamer/GstErrorCodes.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

namespace qon {
namespace {

using Shared = std::shared_ptr<FrameHandoff>;

void releaseShared(gpointer data)
{
    delete static_cast<Shared*>(data);
}

} // namespace

struct FrameHandoffCallbacks {
    static GstPadProbeReturn onBuffer(GstPad* pad, GstPadProbeInfo*, gpointer data)
    {
        (*static_cast<Shared*>(data))->arriving(GST_APP_SINK(GST_PAD_PARENT(pad)));
        return GST_PAD_PROBE_OK;
    }
    static GstFlowReturn onNewSample(GstAppSink*, gpointer data)
    {
        (*static_cast<Shared*>(data))->arrived();
        return GST_FLOW_OK;
    }
    static void onEos(GstAppSink*, gpointer data) { (*static_cast<Shared*>(data))->ended(); }
    // Nobody pops the bus: every message is looked at where it is posted and dropped. A
    // dropped message is the handler's to release; each one holds its element, so one kept
    // would keep the whole pipeline alive.
    static GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data)
    {
        FrameHandoff& handoff = **static_cast<Shared*>(data);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
            handoff.sourceFailed(openFailureCode(message), describeError(message));
        else if (std::string address = unansweredRequest(message); !address.empty())
            handoff.noAnswerFrom(std::move(address));
        gst_message_unref(message);
        return GST_BUS_DROP;
    }
};

std::shared_ptr<FrameHandoff> FrameHandoff::create()
{
    return Shared(new FrameHandoff());
}

void FrameHandoff::attach(const std::shared_ptr<FrameHandoff>& handoff, GstElement* pipeline, GstAppSink* sink)
{
    GstAppSinkCallbacks callbacks{};
    callbacks.eos = &FrameHandoffCallbacks::onEos;
    callbacks.new_sample = &FrameHandoffCallbacks::onNewSample;
    gst_app_sink_set_callbacks(sink, &callbacks, new Shared(handoff), releaseShared);
    GstPad* pad = gst_element_get_static_pad(GST_ELEMENT(sink), "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &FrameHandoffCallbacks::onBuffer, new Shared(handoff),
                      releaseShared);
    gst_object_unref(pad);
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, &FrameHandoffCallbacks::onBusMessage, new Shared(handoff), releaseShared);
    gst_object_unref(bus);
}

void FrameHandoff::setLive()
{
    std::lock_guard lock(mutex_);
    live_ = true;
}

void FrameHandoff::fail(ErrorCode code, std::string text)
{
    {
        std::lock_guard lock(mutex_);
        if (failure_ != ErrorCode::None)
            return;
        failure_ = code;
        failureText_ = std::move(text);
    }
    changed_.notify_all();
}

void FrameHandoff::noAnswerFrom(std::string address)
{
    std::lock_guard lock(mutex_);
    unanswered_ = std::move(address);
}

void FrameHandoff::sourceFailed(ErrorCode code, std::string text)
{
    {
        std::lock_guard lock(mutex_);
        if (code == ErrorCode::DeviceLost && !unanswered_.empty()) {
            code = ErrorCode::DeviceNotFound;
            text = "no answer from " + unanswered_ + ": " + text;
        }
    }
    fail(code, std::move(text));
}

void FrameHandoff::arriving(GstAppSink* sink)
{
    bool live = false;
    {
        std::lock_guard lock(mutex_);
        ++delivered_;
        live = live_;
    }
    if (!live)
        return;
    // The sink keeps one frame: the one it holds now, which no grab has taken, makes way for this
    // one here rather than in the sink, where it would go uncounted. A grab that takes it first
    // leaves nothing to replace.
    if (GstSample* stale = gst_app_sink_try_pull_sample(sink, 0)) {
        gst_sample_unref(stale);
        std::lock_guard lock(mutex_);
        ++replaced_;
    }
}

void FrameHandoff::arrived()
{
    {
        std::lock_guard lock(mutex_);
        ++arrivals_;
        lastArrival_ = Clock::now();
    }
    changed_.notify_all();
}

void FrameHandoff::ended()
{
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
}

ErrorCode FrameHandoff::waitFirstFrame(Clock::time_point deadline)
{
    std::unique_lock lock(mutex_);
    if (!changed_.wait_until(lock, deadline, [this] { return arrivals_ > 0 || ended_ || failure_ != ErrorCode::None; }))
        return ErrorCode::Timeout;
    if (failure_ != ErrorCode::None)
        return failure_;
    return arrivals_ > 0 ? ErrorCode::None : ErrorCode::DeviceLost;
}

ErrorCode FrameHandoff::take(GstAppSink* sink, Clock::time_point calledAt, Clock::time_point deadline,
                             GstSample*& sample)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (failure_ != ErrorCode::None)
            return ErrorCode::DeviceLost;
        const std::uint64_t seen = arrivals_;
        // A live sink's frame that arrived before the call is stale: the next one replaces it.
        if (!live_ || lastArrival_ >= calledAt) {
            lock.unlock();
            sample = gst_app_sink_try_pull_sample(sink, 0);
            lock.lock();
            if (sample)
                return ErrorCode::None;
        }
        // The sink reports the end only once its queued frames have been taken.
        if (ended_)
            return ErrorCode::DeviceLost;
        if (!changed_.wait_until(lock, deadline,
                                 [&] { return arrivals_ != seen || ended_ || failure_ != ErrorCode::None; }))
            return ErrorCode::Timeout;
    }
}

std::string FrameHandoff::failureText() const
{
    std::lock_guard lock(mutex_);
    return failureText_;
}

StreamStatistics FrameHandoff::statistics() const
{
    std::lock_guard lock(mutex_);
    return {delivered_, std::nullopt, replaced_};
}

} // namespace qon
