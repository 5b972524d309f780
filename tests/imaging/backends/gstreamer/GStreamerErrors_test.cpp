// Which code an element's error gives when it fails the opening. The real sources' failures
// that this machine can produce are covered by GStreamerOpen_test; a camera that another
// program holds cannot be had here, so its error is made as v4l2src posts it.
#include "imaging/backends/gstreamer/FrameHandoff.h"
#include "imaging/backends/gstreamer/GstErrorCodes.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

namespace {

using qon::ErrorCode;

struct Posted {
    GQuark domain;
    gint code;
    GstFlowReturn flow; // GST_FLOW_OK: no flow return in the message's details
};

ErrorCode codeOf(const Posted& posted)
{
    GError* error = g_error_new_literal(posted.domain, posted.code, "failed");
    GstStructure* details =
        posted.flow == GST_FLOW_OK ? nullptr : gst_structure_new("details", "flow-return", G_TYPE_INT, posted.flow, nullptr);
    GstMessage* message = gst_message_new_error_with_details(nullptr, error, "debug text", details);
    const ErrorCode code = qon::openFailureCode(message);
    gst_message_unref(message);
    g_error_free(error);
    return code;
}

TEST(GStreamerErrors, EachKindOfFailureHasItsCode)
{
    gst_init(nullptr, nullptr);
    const struct {
        const char* what;
        Posted posted;
        ErrorCode expected;
    } cases[] = {
        {"device node missing", {GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND, GST_FLOW_OK}, ErrorCode::DeviceNotFound},
        {"nothing listening", {GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_READ_WRITE, GST_FLOW_OK}, ErrorCode::DeviceNotFound},
        {"file missing", {GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_READ, GST_FLOW_OK}, ErrorCode::DeviceNotFound},
        {"device busy (EBUSY)", {GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_BUSY, GST_FLOW_OK}, ErrorCode::DeviceBusy},
        {"size refused by the driver", {GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_SETTINGS, GST_FLOW_OK},
         ErrorCode::FeatureRefused},
        {"caps not negotiated", {GST_STREAM_ERROR, GST_STREAM_ERROR_FAILED, GST_FLOW_NOT_NEGOTIATED},
         ErrorCode::FeatureRefused},
        {"output nobody takes", {GST_STREAM_ERROR, GST_STREAM_ERROR_FAILED, GST_FLOW_NOT_LINKED},
         ErrorCode::FeatureRefused},
        {"no decoder for the stream", {GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN, GST_FLOW_OK},
         ErrorCode::FeatureRefused},
        {"undecodable stream", {GST_STREAM_ERROR, GST_STREAM_ERROR_CODEC_NOT_FOUND, GST_FLOW_OK},
         ErrorCode::FeatureRefused},
        {"stream stopped by an error", {GST_STREAM_ERROR, GST_STREAM_ERROR_FAILED, GST_FLOW_ERROR},
         ErrorCode::DeviceLost},
        {"read failed (unplugged)", {GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, GST_FLOW_OK}, ErrorCode::DeviceLost},
        {"broken data", {GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE, GST_FLOW_OK}, ErrorCode::DeviceLost},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codeOf(c.posted), c.expected) << c.what;
}

// GStreamer's HTTP source on libsoup 3 says only that its stream failed when the host refuses;
// its report of the request's headers, with a status below HTTP's own codes, is what tells.
TEST(GStreamerErrors, AnHttpRequestWithoutAnswerMakesAStreamFailureCode5)
{
    gst_init(nullptr, nullptr);
    const auto headers = [](guint status) {
        return gst_message_new_element(nullptr, gst_structure_new("http-headers", "uri", G_TYPE_STRING,
                                                                 "http://127.0.0.1:9/video", "http-status-code",
                                                                 G_TYPE_UINT, status, nullptr));
    };
    const struct {
        const char* what;
        bool reported; // whether the source posted its headers report
        guint status;
        ErrorCode expected;
    } cases[] = {
        {"no answer (libsoup 3)", true, 0, ErrorCode::DeviceNotFound},
        {"could not connect (libsoup 2's own code)", true, 4, ErrorCode::DeviceNotFound},
        {"an answer, then a broken stream", true, 200, ErrorCode::DeviceLost},
        {"no report", false, 0, ErrorCode::DeviceLost},
    };
    for (const auto& c : cases) {
        const auto handoff = qon::FrameHandoff::create();
        if (c.reported) {
            GstMessage* report = headers(c.status);
            if (std::string address = qon::unansweredRequest(report); !address.empty())
                handoff->noAnswerFrom(address);
            gst_message_unref(report);
        }
        GError* error = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_FAILED, "Internal data stream error.");
        GstMessage* failed = gst_message_new_error(nullptr, error, "streaming stopped, reason error (-5)");
        handoff->sourceFailed(qon::openFailureCode(failed), qon::describeError(failed));
        gst_message_unref(failed);
        g_error_free(error);
        EXPECT_EQ(handoff->waitFirstFrame(qon::FrameHandoff::Clock::now()), c.expected) << c.what;
    }
}

} // namespace
