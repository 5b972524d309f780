// What a Pipeline may hold, checked against every element this machine's GStreamer has, and
// how its elements are counted before it is parsed.
#include "imaging/capture/gstreamer/DescriptionPolicy.h"
#include "imaging/capture/gstreamer/DescriptionSize.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

std::string klassOf(GstElementFactory* factory)
{
    const char* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    return klass ? klass : "";
}

bool hasOutputs(GstElementFactory* factory)
{
    for (const GList* t = gst_element_factory_get_static_pad_templates(factory); t; t = t->next)
        if (static_cast<const GstStaticPadTemplate*>(t->data)->direction == GST_PAD_SRC)
            return true;
    return false;
}

// Whether the class says the element writes, sends or ends the stream.
bool writes(const std::string& klass)
{
    for (const char* word : {"Sink", "Muxer", "Encoder", "Formatter", "Payloader"})
        if (("/" + klass + "/").find(std::string("/") + word + "/") != std::string::npos)
            return true;
    return false;
}

// A writable string property whose name says it names a file.
std::vector<std::string> fileProperties(GstElement* element)
{
    std::vector<std::string> found;
    guint count = 0;
    GParamSpec** specs = g_object_class_list_properties(G_OBJECT_GET_CLASS(element), &count);
    for (guint i = 0; i < count; ++i) {
        const std::string name = specs[i]->name;
        if (specs[i]->value_type == G_TYPE_STRING && (specs[i]->flags & G_PARAM_WRITABLE)
            && (specs[i]->flags & G_PARAM_CONSTRUCT_ONLY) == 0)
            for (const char* word : {"location", "file", "path", "template", "dir"})
                if (name.find(word) != std::string::npos) {
                    found.push_back(name);
                    break;
                }
    }
    g_free(specs);
    return found;
}

// The refusal of a bin that holds `element` alone.
std::string refusalOf(GstElement* element)
{
    GstElement* bin = GST_ELEMENT(gst_object_ref_sink(gst_bin_new(nullptr)));
    gst_bin_add(GST_BIN(bin), element);
    const std::string why = qon::descriptionRefusal(GST_BIN(bin), nullptr);
    gst_object_unref(bin);
    return why;
}

TEST(GStreamerDescriptionPolicy, EveryElementThatWritesIsRefused)
{
    ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
    // Every element, those of no listed type (queue2, identity) too.
    GList* factories = gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_ELEMENT_FACTORY);
    std::vector<std::string> writers;
    std::vector<std::string> fileSetters;
    for (GList* f = factories; f; f = f->next) {
        auto* factory = GST_ELEMENT_FACTORY(f->data);
        const std::string name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
        const std::string klass = klassOf(factory);
        // A plain bin or pipeline only holds elements, which are checked one by one.
        if (name == "bin" || name == "pipeline")
            continue;
        if (writes(klass) || !hasOutputs(factory)) {
            GstElement* element = gst_element_factory_create(factory, nullptr);
            if (!element)
                continue;
            const std::string why = refusalOf(element);
            EXPECT_NE(why.find(name), std::string::npos) << name << " (" << klass << "): " << why;
            writers.push_back(name);
            continue;
        }
        // A reading source's location is what it reads.
        if (("/" + klass + "/").find("/Source/") != std::string::npos)
            continue;
        GstElement* probe = gst_element_factory_create(factory, nullptr);
        if (!probe)
            continue;
        const std::vector<std::string> properties = fileProperties(probe);
        gst_object_unref(gst_object_ref_sink(probe));
        for (const std::string& property : properties) {
            GstElement* element = gst_element_factory_create(factory, nullptr);
            g_object_set(element, property.c_str(), "/tmp/qon-never-written", nullptr);
            // Refused for its kind or for the property, and saying which.
            const std::string why = refusalOf(element);
            EXPECT_TRUE(why.find(property) != std::string::npos || why.find(name) != std::string::npos)
                << name << " " << property << ": " << why;
            fileSetters.push_back(name + " " + property);
        }
    }
    gst_plugin_feature_list_free(factories);
    // GStreamer's base and good plugins alone have dozens of sinks, muxers and encoders.
    EXPECT_GT(writers.size(), 20u);
    std::cout << writers.size() << " elements that write, send or end the stream:";
    for (const std::string& w : writers)
        std::cout << ' ' << w;
    std::cout << "\n" << fileSetters.size() << " file properties of other elements:";
    for (const std::string& p : fileSetters)
        std::cout << ' ' << p << ';';
    std::cout << '\n';
}

TEST(GStreamerDescriptionPolicy, ElementsAreCountedFromTheText)
{
    struct Case {
        const char* description;
        std::size_t elements;
    };
    const Case cases[] = {
        {"videotestsrc", 1},
        {"videotestsrc pattern=ball ! videoconvert", 2},
        {"videotestsrc pattern = ball is-live= true ! videoconvert", 2},
        {"videotestsrc ! video/x-raw,width=640,height=480 ! videoconvert", 3},
        {"videotestsrc ! tee name=t ! queue t. ! queue", 4},
        {"( videotestsrc ! identity ) ! queue", 4},
        {"filesrc location=\"/a b/c.mp4\" ! decodebin", 2},
        {"filesrc location='a ! b ! c' ! decodebin", 2},
        {"file:///a/b.webm ! decodebin", 2},
        {"rtspsrc location=rtsp://cam/stream name=src src. ! decodebin", 2},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qon::describedElementCount(c.description), c.elements) << c.description;
}

} // namespace
