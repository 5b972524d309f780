#include "imaging/capture/gstreamer/SourceBin.h"

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

namespace qon {
namespace {

SourceBin refused(ErrorCode code, std::string detail)
{
    return SourceBin{nullptr, code, std::move(detail)};
}

// Calls `visit` for every element inside `bin`, nested bins' elements included, until it
// returns false.
void forEachElement(GstBin* bin, bool recurse, const std::function<bool(GstElement*)>& visit)
{
    GstIterator* it = recurse ? gst_bin_iterate_recurse(bin) : gst_bin_iterate_elements(bin);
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

// Whether one of the '/'-separated words of the element's class is "Sink" (Sink/File,
// Sink/Network, Generic/Bin/Sink...).
bool isSink(GstElement* element)
{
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

bool hasOutputTemplate(GstElement* element, std::optional<GstPadPresence> presence = std::nullopt)
{
    for (const GList* t = gst_element_class_get_pad_template_list(GST_ELEMENT_GET_CLASS(element)); t; t = t->next) {
        const auto* templ = static_cast<const GstPadTemplate*>(t->data);
        if (GST_PAD_TEMPLATE_DIRECTION(templ) == GST_PAD_SRC
            && (!presence || GST_PAD_TEMPLATE_PRESENCE(templ) == *presence))
            return true;
    }
    return false;
}

// Why the parsed description may not run, or an empty text.
std::string refusal(GstBin* bin)
{
    std::string why;
    forEachElement(bin, true, [&](GstElement* element) {
        // A plain bin of the description's ( ... ) only holds elements, which are checked.
        if (G_OBJECT_TYPE(element) == GST_TYPE_BIN)
            return true;
        if (isSink(element))
            why = std::string("the pipeline has a sink of its own: ") + GST_ELEMENT_NAME(element);
        else if (!hasOutputTemplate(element))
            why = std::string("the pipeline has an element without outputs: ") + GST_ELEMENT_NAME(element);
        return why.empty();
    });
    if (!why.empty())
        return why;
    if (GstPad* unfed = gst_bin_find_unlinked_pad(bin, GST_PAD_SINK)) {
        why = std::string("nothing feeds the input of ") + GST_OBJECT_NAME(GST_OBJECT_PARENT(unfed));
        gst_object_unref(unfed);
    }
    return why;
}

GstElement* makeElement(const char* factory, std::string& missing)
{
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (!element)
        missing = std::string("GStreamer has no element ") + factory + " here";
    return element;
}

// The camera's source element: the node's, or the first the device monitor lists.
GstElement* cameraElement(const std::string& devicePath, std::string& detail)
{
    if (!devicePath.empty()) {
        GstElement* source = makeElement("v4l2src", detail);
        if (source)
            g_object_set(source, "device", devicePath.c_str(), nullptr);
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

// Links the first output that appears and takes `target`'s format through a ghost pad of the
// bin; runs in the streaming thread that adds the pad.
struct OutputLink {
    GstElement* bin = nullptr;
    GstPad* target = nullptr;
    std::mutex mutex;
    bool linked = false;

    ~OutputLink() { gst_object_unref(target); }

    static void onPadAdded(GstElement*, GstPad* pad, gpointer data)
    {
        OutputLink& self = **static_cast<std::shared_ptr<OutputLink>*>(data);
        // Outputs that the description links itself (rtspsrc ! decodebin) are its own.
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC || gst_pad_is_linked(pad))
            return;
        std::lock_guard lock(self.mutex);
        if (self.linked)
            return;
        GstPad* ghost = gst_ghost_pad_new(nullptr, pad);
        gst_pad_set_active(ghost, TRUE);
        gst_element_add_pad(self.bin, ghost);
        // Another stream (sound, subtitles) stays unlinked; the pipeline goes on without it.
        if (gst_pad_link(ghost, self.target) == GST_PAD_LINK_OK)
            self.linked = true;
        else
            gst_element_remove_pad(self.bin, ghost);
    }
    static void release(gpointer data, GClosure*) { delete static_cast<std::shared_ptr<OutputLink>*>(data); }
};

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
    GError* error = nullptr;
    GstElement* parsed =
        gst_parse_bin_from_description_full(description.c_str(), FALSE, nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &error);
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
    GstElement* bin = gst_bin_new("camera");
    gst_object_ref_sink(bin);
    gst_bin_add(GST_BIN(bin), camera);
    GstElement* filter = makeElement("capsfilter", detail);
    GstElement* decoder = makeElement("decodebin", detail);
    if (!filter || !decoder) {
        if (filter)
            gst_object_unref(gst_object_ref_sink(filter));
        if (decoder)
            gst_object_unref(gst_object_ref_sink(decoder));
        gst_object_unref(bin);
        return refused(ErrorCode::DeviceNotFound, detail);
    }
    // Raw frames of the shape in any layout (converted later), or JPEG frames of it, which many
    // webcams offer alone at their larger sizes.
    GstCaps* caps = shapedCaps("video/x-raw", nullptr, shape);
    gst_caps_append(caps, shapedCaps("image/jpeg", nullptr, shape));
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_bin_add_many(GST_BIN(bin), filter, decoder, nullptr);
    gst_element_link_many(camera, filter, decoder, nullptr);
    return SourceBin{bin, ErrorCode::None, {}};
}

ErrorCode linkSourceOutput(GstElement* bin, GstPad* target)
{
    if (GstPad* output = gst_bin_find_unlinked_pad(GST_BIN(bin), GST_PAD_SRC)) {
        GstPad* ghost = gst_ghost_pad_new("src", output);
        gst_object_unref(output);
        gst_element_add_pad(bin, ghost);
        return gst_pad_link(ghost, target) == GST_PAD_LINK_OK ? ErrorCode::None : ErrorCode::FeatureRefused;
    }
    auto link = std::make_shared<OutputLink>();
    link->bin = bin;
    link->target = GST_PAD(gst_object_ref(target));
    bool awaited = false;
    forEachElement(GST_BIN(bin), false, [&](GstElement* element) {
        if (hasOutputTemplate(element, GST_PAD_SOMETIMES)) {
            g_signal_connect_data(element, "pad-added", G_CALLBACK(&OutputLink::onPadAdded),
                                  new std::shared_ptr<OutputLink>(link), &OutputLink::release, GConnectFlags(0));
            awaited = true;
        }
        return true;
    });
    return awaited ? ErrorCode::None : ErrorCode::InvalidValue;
}

} // namespace qon
