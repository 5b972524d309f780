/*
 * Builds the bin that makes the frames, either from a description or around a camera element, and
 * later joins it to the rest of the pipeline. Both ways end the bin in an identity element of one
 * fixed name, which linkSourceOutput() looks up and exposes through a ghost pad. A bin that is
 * returned carries a full reference for the caller to release; a refusal releases what was made
 * and returns only a code and a detail.
 */
#include "imaging/backends/gstreamer/SourceBin.h"

#include "imaging/backends/gstreamer/DescriptionPolicy.h"
#include "imaging/backends/gstreamer/DescriptionSize.h"

#include <gst/gst.h>

namespace qon {
namespace {

// The element that the source's frames leave the bin through.
constexpr const char* outputName = "qon_output";

SourceBin refused(ErrorCode code, std::string detail)
{
    return SourceBin{nullptr, code, std::move(detail)};
}

// The camera's source element: the node's, or the first the device monitor lists.
GstElement* cameraElement(const std::string& devicePath, std::string& detail)
{
    if (!devicePath.empty()) {
        GstElement* source = gst_element_factory_make("v4l2src", nullptr);
        if (source)
            g_object_set(source, "device", devicePath.c_str(), nullptr);
        else
            detail = "GStreamer has no V4L2 source here (gstreamer1.0-plugins-good)";
        return source;
    }
    // The monitor is not started, so asking it for devices probes the providers once.
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    GstCaps* video = gst_caps_from_string("video/x-raw; image/jpeg");
    gst_device_monitor_add_filter(monitor, "Video/Source", video);
    gst_caps_unref(video);
    GList* devices = gst_device_monitor_get_devices(monitor);
    // The new element does not depend on the list, so the list and the monitor can go before it is
    // returned, still floating.
    GstElement* source = devices ? gst_device_create_element(GST_DEVICE(devices->data), nullptr) : nullptr;
    if (!source)
        detail = "no camera found";
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return source;
}

} // namespace

// The caller owns the caps. A format or frame rate that is not given is left out, which lets any
// value of it match.
GstCaps* shapedCaps(const char* media, const char* format, const FrameShape& shape)
{
    GstCaps* caps = gst_caps_new_simple(media, "width", G_TYPE_INT, shape.width, "height", G_TYPE_INT, shape.height,
                                        nullptr);
    if (format)
        gst_caps_set_simple(caps, "format", G_TYPE_STRING, format, nullptr);
    if (shape.frameRate)
        gst_caps_set_simple(caps, "framerate", GST_TYPE_FRACTION, shape.frameRate->numerator,
                            shape.frameRate->denominator, nullptr);
    return caps;
}

SourceBin describedSource(const std::string& description)
{
    // Counted on the text, before the parser creates a single element.
    if (const std::size_t count = describedElementCount(description); count > maxDescribedElements)
        return refused(ErrorCode::InvalidValue, "the pipeline has " + std::to_string(count) + " elements, more than "
                                                    + std::to_string(maxDescribedElements));
    // The output is joined in the description's own syntax, so that the parser links it as it
    // links the description's elements: to pads that appear later (decodebin), after caps.
    GError* error = nullptr;
    // FALSE keeps the parser from making ghost pads of its own, since linkSourceOutput() adds the
    // output's. The fatal flag turns a missing element into a failed parse instead of a partial
    // bin.
    GstElement* parsed = gst_parse_bin_from_description_full((description + " ! identity name=" + outputName).c_str(),
                                                             FALSE, nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &error);
    if (!parsed) {
        std::string detail = std::string("the pipeline does not parse: ") + (error ? error->message : "");
        g_clear_error(&error);
        return refused(ErrorCode::InvalidValue, std::move(detail));
    }
    g_clear_error(&error);
    // The parser's reference is floating; sunk, it is ours, and one unref releases it on the
    // refusal below or at the caller.
    gst_object_ref_sink(parsed);
    GstElement* output = gst_bin_get_by_name(GST_BIN(parsed), outputName);
    const std::string why = descriptionRefusal(GST_BIN(parsed), output);
    if (output)
        gst_object_unref(output);
    if (!why.empty()) {
        gst_object_unref(parsed);
        return refused(ErrorCode::InvalidValue, std::move(why));
    }
    return SourceBin{parsed, ErrorCode::None, {}};
}

SourceBin cameraSource(const std::string& devicePath, const FrameShape& shape)
{
    std::string detail;
    GstElement* camera = cameraElement(devicePath, detail);
    if (!camera)
        return refused(ErrorCode::DeviceNotFound, detail);
    return cameraBin(camera, shape);
}

SourceBin cameraBin(GstElement* camera, const FrameShape& shape)
{
    GError* error = nullptr;
    // decodebin shows its source pad only once it knows the stream, so the parser delays that
    // link. The filter's sink pad stays free for the camera.
    GstElement* bin = gst_parse_bin_from_description_full(
        (std::string("capsfilter name=shape ! decodebin ! identity name=") + outputName).c_str(), FALSE, nullptr,
        GST_PARSE_FLAG_FATAL_ERRORS, &error);
    if (!bin) {
        std::string detail = std::string("GStreamer cannot decode camera frames here: ") + (error ? error->message : "");
        g_clear_error(&error);
        // No bin has taken the camera yet, so the reference this function took over ends here.
        gst_object_unref(gst_object_ref_sink(camera));
        return refused(ErrorCode::DeviceNotFound, detail);
    }
    g_clear_error(&error);
    gst_object_ref_sink(bin);
    // Raw frames of the shape in any layout (converted later), or JPEG frames of it, which many
    // webcams offer alone at their larger sizes.
    GstCaps* caps = shapedCaps("video/x-raw", nullptr, shape);
    // Appending takes over the second caps, so only the first is released below.
    gst_caps_append(caps, shapedCaps("image/jpeg", nullptr, shape));
    GstElement* filter = gst_bin_get_by_name(GST_BIN(bin), "shape");
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    // Added before it is linked, as elements link inside a common parent; the bin takes over the
    // floating reference.
    gst_bin_add(GST_BIN(bin), camera);
    gst_element_link(camera, filter);
    gst_object_unref(filter);
    return SourceBin{bin, ErrorCode::None, {}};
}

ErrorCode linkSourceOutput(GstElement* bin, GstPad* target)
{
    GstElement* output = gst_bin_get_by_name(GST_BIN(bin), outputName);
    GstPad* pad = output ? gst_element_get_static_pad(output, "src") : nullptr;
    if (output)
        gst_object_unref(output);
    // A description that swallowed the output's text into its own (an open quote) has none.
    if (!pad || gst_pad_is_linked(pad)) {
        if (pad)
            gst_object_unref(pad);
        return ErrorCode::InvalidValue;
    }
    // The ghost pad keeps its own hold on the pad it stands for, and the bin takes over the ghost
    // when it is added.
    GstPad* ghost = gst_ghost_pad_new("src", pad);
    gst_object_unref(pad);
    gst_element_add_pad(bin, ghost);
    return gst_pad_link(ghost, target) == GST_PAD_LINK_OK ? ErrorCode::None : ErrorCode::FeatureRefused;
}

} // namespace qon
