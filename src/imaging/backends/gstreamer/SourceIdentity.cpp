/*
 * Finds the element that makes the frames and derives the camera's identity from its properties,
 * falling back step by step to the element's kind. A pipeline without a source keeps only the back
 * end's name.
 */
#include "imaging/backends/gstreamer/SourceIdentity.h"

#include <gst/gst.h>

#include <string>

namespace qon {
namespace {

// The first element that makes frames, inside bins too; a full reference, or nullptr.
GstElement* firstSource(GstBin* bin)
{
    GstIterator* sources = gst_bin_iterate_sources(bin);
    GValue item = G_VALUE_INIT;
    GstElement* found = nullptr;
    // An inner bin without a source gives nullptr and the search goes on; a result other than OK
    // ends it.
    while (!found && gst_iterator_next(sources, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        // The extra reference outlives the reset below, which drops the iterator's.
        found = GST_IS_BIN(element) ? firstSource(GST_BIN(element)) : GST_ELEMENT(gst_object_ref(element));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(sources);
    return found;
}

// A string property of the element, empty where it has none.
std::string stringProperty(GstElement* element, const char* name)
{
    const GParamSpec* property = g_object_class_find_property(G_OBJECT_GET_CLASS(element), name);
    // Checked first, because reading a property that the element lacks makes GLib warn.
    if (!property || property->value_type != G_TYPE_STRING || !(property->flags & G_PARAM_READABLE))
        return {};
    gchar* value = nullptr;
    g_object_get(element, name, &value, nullptr);
    std::string text = value ? value : "";
    g_free(value);
    return text;
}

} // namespace

CameraIdentity sourceIdentity(GstElement* pipeline)
{
    CameraIdentity identity{"GStreamer", {}, {}, {}};
    GstElement* source = GST_IS_BIN(pipeline) ? firstSource(GST_BIN(pipeline)) : nullptr;
    if (!source)
        return identity;
    identity.serial = stringProperty(source, "device");
    identity.model = stringProperty(source, "device-name");
    if (identity.model.empty())
        identity.model = identity.serial;
    // A videotestsrc has neither property, so its model becomes "videotestsrc" and its serial
    // stays empty.
    if (identity.model.empty())
        if (GstElementFactory* factory = gst_element_get_factory(source))
            identity.model = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    gst_object_unref(source);
    return identity;
}

} // namespace qon
