#include "imaging/capture/gstreamer/SourceBin.h"

#include <gst/gst.h>

#include <functional>
#include <string_view>

namespace qon {
namespace {

// The element that the source's frames leave the bin through.
constexpr const char* outputName = "qon_output";

SourceBin refused(ErrorCode code, std::string detail)
{
    return SourceBin{nullptr, code, std::move(detail)};
}

// Calls `visit` for every element inside `bin`, nested bins' elements included, until it
// returns false.
void forEachElement(GstBin* bin, const std::function<bool(GstElement*)>& visit)
{
    GstIterator* it = gst_bin_iterate_recurse(bin);
    GValue item = G_VALUE_INIT;
    bool more = true;
    while (more) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK:
            more = visit(GST_ELEMENT(g_value_get_object(&item)));
            g_value_reset(&item);
            break;
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(it);
            break;
        case GST_ITERATOR_ERROR:
        case GST_ITERATOR_DONE:
            more = false;
            break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

bool hasPadTemplate(GstElement* element, GstPadDirection direction)
{
    for (const GList* t = gst_element_class_get_pad_template_list(GST_ELEMENT_GET_CLASS(element)); t; t = t->next)
        if (GST_PAD_TEMPLATE_DIRECTION(static_cast<const GstPadTemplate*>(t->data)) == direction)
            return true;
    return false;
}

// Whether the element's class makes it an end of the stream: one of the '/'-separated words of
// its class name is "Sink" (Sink/File, Generic/Bin/Sink...), or it has no output pads at all
// (splitmuxsink, whose class says Generic/Bin/Muxer, and souphttpclientsink, Generic).
bool endsTheStream(GstElement* element)
{
    if (!hasPadTemplate(element, GST_PAD_SRC))
        return true;
    const char* klass = gst_element_class_get_metadata(GST_ELEMENT_GET_CLASS(element), GST_ELEMENT_METADATA_KLASS);
    std::string_view rest = klass ? klass : "";
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        if (rest.substr(0, slash) == "Sink")
            return true;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    return false;
}

// Why the parsed description may not run, or an empty text.
std::string refusal(GstBin* bin)
{
    std::string why;
    bool makesData = false;
    forEachElement(bin, [&](GstElement* element) {
        // A plain bin of the description's ( ... ) only holds elements, which are checked.
        if (G_OBJECT_TYPE(element) == GST_TYPE_BIN)
            return true;
        if (endsTheStream(element))
            why = std::string("the pipeline ends in a sink of its own: ") + GST_ELEMENT_NAME(element);
        makesData = makesData || !hasPadTemplate(element, GST_PAD_SINK);
        return why.empty();
    });
    if (why.empty() && !makesData)
        why = "the pipeline has no source element";
    return why;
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
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    GstCaps* video = gst_caps_from_string("video/x-raw; image/jpeg");
    gst_device_monitor_add_filter(monitor, "Video/Source", video);
    gst_caps_unref(video);
    GList* devices = gst_device_monitor_get_devices(monitor);
    GstElement* source = devices ? gst_device_create_element(GST_DEVICE(devices->data), nullptr) : nullptr;
    if (!source)
        detail = "no camera found";
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return source;
}

} // namespace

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
    // The output is joined in the description's own syntax, so that the parser links it as it
    // links the description's elements: to pads that appear later (decodebin), after caps.
    GError* error = nullptr;
    GstElement* parsed = gst_parse_bin_from_description_full((description + " ! identity name=" + outputName).c_str(),
                                                             FALSE, nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &error);
    if (!parsed) {
        std::string detail = std::string("the pipeline does not parse: ") + (error ? error->message : "");
        g_clear_error(&error);
        return refused(ErrorCode::InvalidValue, std::move(detail));
    }
    g_clear_error(&error);
    gst_object_ref_sink(parsed);
    if (std::string why = refusal(GST_BIN(parsed)); !why.empty()) {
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
    GstElement* bin = gst_parse_bin_from_description_full(
        (std::string("capsfilter name=shape ! decodebin ! identity name=") + outputName).c_str(), FALSE, nullptr,
        GST_PARSE_FLAG_FATAL_ERRORS, &error);
    if (!bin) {
        std::string detail = std::string("GStreamer cannot decode camera frames here: ") + (error ? error->message : "");
        g_clear_error(&error);
        gst_object_unref(gst_object_ref_sink(camera));
        return refused(ErrorCode::DeviceNotFound, detail);
    }
    g_clear_error(&error);
    gst_object_ref_sink(bin);
    // Raw frames of the shape in any layout (converted later), or JPEG frames of it, which many
    // webcams offer alone at their larger sizes.
    GstCaps* caps = shapedCaps("video/x-raw", nullptr, shape);
    gst_caps_append(caps, shapedCaps("image/jpeg", nullptr, shape));
    GstElement* filter = gst_bin_get_by_name(GST_BIN(bin), "shape");
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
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
    GstPad* ghost = gst_ghost_pad_new("src", pad);
    gst_object_unref(pad);
    gst_element_add_pad(bin, ghost);
    return gst_pad_link(ghost, target) == GST_PAD_LINK_OK ? ErrorCode::None : ErrorCode::FeatureRefused;
}

} // namespace qon
