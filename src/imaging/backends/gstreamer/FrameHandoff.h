#pragma once

#include "imaging/controls/ErrorCodes.h"
#include "imaging/controls/StreamStatistics.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// The library's own names for its objects; its headers stay out of this one.
typedef struct _GstElement GstElement;
typedef struct _GstAppSink GstAppSink;
typedef struct _GstSample GstSample;

namespace qon {

// What the pipeline's streaming threads tell the grabbing thread: that a frame arrived at the
// sink, that the stream ended, or that an element failed. The streaming threads only ever
// touch this; the frames themselves stay in the sink until a grab pulls one.
//
// A live source (a camera, a network stream) runs at its own pace and the sink keeps only
// its newest frame, so a grab takes the first frame that arrives after the call. A source that
// is not live (a file, a test pattern) is read as frames are taken: the sink holds the next
// one, and the streaming thread waits with the one after it, so every grab gets the next
// frame of the stream at once and none is skipped.
//
// The frames that reach the sink are counted as they come; a live sink's frame that no grab
// took is replaced by the next, and counted as never shown.
class FrameHandoff {
public:
    using Clock = std::chrono::steady_clock;

    // Before the pipeline exists: the opening waits on it while the pipeline is built.
    static std::shared_ptr<FrameHandoff> create();
    // Watches `sink` and the bus of `pipeline`; their callbacks share the handoff, so a late
    // one never outlives it.
    static void attach(const std::shared_ptr<FrameHandoff>& handoff, GstElement* pipeline, GstAppSink* sink);

    // Once the pipeline turned out to be live, before it plays.
    void setLive();
    // Keeps the first failure: its code for the opening and its text for the user.
    void fail(ErrorCode code, std::string text);
    // A failure the source reported on the bus. A source whose request got no answer, which
    // then only reports a generic stream error, is one that is not there (5).
    void sourceFailed(ErrorCode code, std::string text);
    // An HTTP request of the source that got no answer at all.
    void noAnswerFrom(std::string address);

    // The opening's wait for the first frame: None, the failure's code, DeviceLost when the
    // stream ended first, Timeout at `deadline`.
    ErrorCode waitFirstFrame(Clock::time_point deadline);
    // A grab called at `calledAt`: None with `sample` to unreference; DeviceLost once the
    // source failed or the stream ended; Timeout at `deadline`.
    ErrorCode take(GstAppSink* sink, Clock::time_point calledAt, Clock::time_point deadline, GstSample*& sample);
    std::string failureText() const;
    // Delivered and never shown since the pipeline was built; nothing is dropped that it knows of.
    StreamStatistics statistics() const;

private:
    friend struct FrameHandoffCallbacks;
    FrameHandoff() = default;
    // A frame about to enter `sink`, on the streaming thread.
    void arriving(GstAppSink* sink);
    void arrived();
    void ended();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool live_ = false;
    std::uint64_t arrivals_ = 0;
    std::uint64_t delivered_ = 0;
    std::uint64_t replaced_ = 0;
    Clock::time_point lastArrival_{};
    bool ended_ = false;
    ErrorCode failure_ = ErrorCode::None;
    std::string failureText_;
    std::string unanswered_;
};

} // namespace qon
