/*
 * Turns messages from a pipeline's bus into error codes and into text for the user. Each function
 * only reads the message it is given, which stays the caller's, and frees the copies it parsed out
 * of it. No state is kept between calls.
 */
#include "imaging/backends/gstreamer/GstErrorCodes.h"

#include <gst/gst.h>

namespace qon {
namespace {

// Elements report a stream that stopped because nothing downstream took its format as an
// internal data-flow error that carries the flow return.
bool stoppedUnnegotiated(GstMessage* error)
{
    const GstStructure* details = nullptr;
    // The details still belong to the message, so they are not freed; they stay null when the
    // element attached none.
    gst_message_parse_error_details(error, &details);
    gint flow = GST_FLOW_OK;
    return details && gst_structure_get_int(details, "flow-return", &flow)
           && (flow == GST_FLOW_NOT_NEGOTIATED || flow == GST_FLOW_NOT_LINKED);
}

ErrorCode resourceErrorCode(gint code)
{
    switch (code) {
    case GST_RESOURCE_ERROR_NOT_FOUND:
    case GST_RESOURCE_ERROR_OPEN_READ:
    case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
        // A node that exists but cannot be opened for reading gets the same code as a missing one.
        return ErrorCode::DeviceNotFound;
    case GST_RESOURCE_ERROR_BUSY:
        return ErrorCode::DeviceBusy;
    case GST_RESOURCE_ERROR_SETTINGS:
        return ErrorCode::FeatureRefused;
    default:
        return ErrorCode::DeviceLost;
    }
}

} // namespace

ErrorCode openFailureCode(GstMessage* error)
{
    GError* gerror = nullptr;
    gst_message_parse_error(error, &gerror, nullptr);
    ErrorCode code = ErrorCode::DeviceLost;
    // Tested before the domains: this failure arrives as a general stream error, which no branch
    // below matches, so it would end as DeviceLost. The domain has to be compared along with the
    // code, because each domain numbers its codes from the start.
    if (stoppedUnnegotiated(error))
        code = ErrorCode::FeatureRefused;
    else if (gerror && gerror->domain == GST_RESOURCE_ERROR)
        code = resourceErrorCode(gerror->code);
    else if (gerror && gerror->domain == GST_CORE_ERROR
             && (gerror->code == GST_CORE_ERROR_NEGOTIATION || gerror->code == GST_CORE_ERROR_MISSING_PLUGIN))
        code = ErrorCode::FeatureRefused;
    else if (gerror && gerror->domain == GST_STREAM_ERROR
             && (gerror->code == GST_STREAM_ERROR_FORMAT || gerror->code == GST_STREAM_ERROR_WRONG_TYPE
                 || gerror->code == GST_STREAM_ERROR_CODEC_NOT_FOUND || gerror->code == GST_STREAM_ERROR_TYPE_NOT_FOUND))
        code = ErrorCode::FeatureRefused;
    g_clear_error(&gerror);
    return code;
}

std::string describeError(GstMessage* error)
{
    GError* gerror = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(error, &gerror, &debug);
    // Builds "element: message (debug)", leaving out the brackets when there is no debug text.
    std::string text = GST_MESSAGE_SRC_NAME(error) ? GST_MESSAGE_SRC_NAME(error) : "pipeline";
    text += ": ";
    text += gerror && gerror->message ? gerror->message : "error";
    if (debug && *debug) {
        text += " (";
        text += debug;
        text += ')';
    }
    g_clear_error(&gerror);
    g_free(debug);
    return text;
}

std::string unansweredRequest(GstMessage* message)
{
    const GstStructure* report = gst_message_get_structure(message);
    guint status = 0;
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT || !report || !gst_structure_has_name(report, "http-headers")
        || !gst_structure_get_uint(report, "http-status-code", &status))
        return {};
    // HTTP's own codes start at 100; below are the library's transport failures (or none).
    const char* uri = gst_structure_get_string(report, "uri");
    // A report with status 404 was answered and gives an empty string; one with status 0 gives the
    // address, or "the server" if the report has no uri, so that the result is never empty for a
    // missing address.
    return status < 100 ? std::string(uri ? uri : "the server") : std::string();
}

} // namespace qon
