// What a Pipeline may hold: descriptions that write files, dump frames or run away are refused
// before anything runs, checked through the back end and against every element this machine's
// GStreamer has; and how elements are counted before a description is parsed.
#include "GStreamerSession.h"
#include "imaging/backends/gstreamer/DescriptionPolicy.h"
#include "imaging/backends/gstreamer/DescriptionSize.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using qon::ErrorCode;
using qon::test::GStreamerSession;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string mono64 = "Width=64\nHeight=48\nPixelFormat=Mono8";

// A file that must come out of a refused opening as it went in.
const std::string untouched = "kept as it was\n";

std::string contents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string repeated(const std::string& element, int times)
{
    std::string chain;
    for (int i = 0; i < times; ++i)
        chain += " ! " + element;
    return chain;
}

TEST(GStreamerDescriptionPolicy, DescriptionsThatAreNotASourceAreRefusedBeforeAnythingRuns)
{
    const auto dir = std::filesystem::path(::testing::TempDir()) / "qon-gstreamer-refused";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string written = (dir / "written.raw").string();
    const auto existing = dir / "existing.mov";
    std::ofstream(existing) << untouched;
    struct Case {
        const char* what;
        std::string pipeline;
        const char* named; // in the detail: the element or property at fault
    };
    const Case cases[] = {
        // Beside the branch that gives the frames, where nothing else stops them.
        {"a sink of its own", "videotestsrc ! tee name=t ! queue ! filesink location=" + written + " t. ! queue",
         "filesink"},
        {"a sink inside a bin", "( videotestsrc ! multifilesink location=" + written + " ) videotestsrc",
         "multifilesink"},
        // Not a sink by its class, but it has no output: it writes its input to files.
        {"an element without outputs", "splitmuxsink location=" + (dir / "part%02d.mkv").string() + " videotestsrc",
         "splitmuxsink"},
        {"a muxer that names a file to recover into",
         "videotestsrc is-live=true ! tee name=t ! queue ! jpegenc ! qtmux moov-recovery-file=" + existing.string()
             + " ! valve drop=true t. ! queue",
         "may only read and transform"},
        {"an encoder", "videotestsrc ! jpegenc ! jpegdec", "jpegenc"},
        {"a queue that keeps its frames in a file",
         "videotestsrc ! queue2 temp-template=" + (dir / "q2-XXXXXX").string()
             + " temp-remove=false max-size-bytes=100000000",
         "temp-template"},
        {"a decoder that downloads to a file", "uridecodebin uri=file://" + existing.string() + " download=true",
         "download"},
        {"frames dumped to the terminal", "videotestsrc ! identity dump=true", "dump"},
        {"a property of a child that appears later", "videotestsrc ! decodebin name=d d::later::location=" + written,
         "does not exist yet"},
        {"two sources, one of them unlinked", "videotestsrc videotestsrc", "videotestsrc"},
        {"a branch that ends nowhere", "videotestsrc ! tee name=t ! queue name=loose t. ! queue", "loose"},
        {"more elements than a camera needs", "videotestsrc" + repeated("identity", 64), "more than 64"},
        {"an element this machine lacks", "videotestsrc ! qonnosuchelement", "qonnosuchelement"},
        {"not gst-launch syntax", "videotestsrc ! ! videoconvert", "parse"},
        {"no source", "videoconvert", "no source"},
        {"links the back end's own output", "videotestsrc qon_output. ! videoconvert", ""},
    };
    for (const Case& c : cases) {
        GStreamerSession s;
        EXPECT_EQ(s.openPipeline(mono64, c.pipeline), ErrorCode::InvalidValue) << c.what;
        EXPECT_NE(s.camera.errorDetail().find(c.named), std::string::npos) << c.what << ": " << s.camera.errorDetail();
        EXPECT_EQ(s.camera.deviceKind(), qon::DeviceKind::None) << c.what;
        EXPECT_EQ(s.grab(), ErrorCode::NotOpen) << c.what;
    }
    EXPECT_EQ(contents(existing), untouched) << "a refused pipeline wrote over a file";
    std::filesystem::remove(existing);
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a refused pipeline wrote a file";
    std::filesystem::remove_all(dir);
}

TEST(GStreamerDescriptionPolicy, DescriptionsThatOnlyReadAndTransformOpen)
{
    for (const std::string& pipeline : {
             "videotestsrc" + repeated("identity", 63), // 64 elements, the most
             std::string("videotestsrc ! tee ! queue ! videoconvert ! videoscale"),
             std::string("videotestsrc pattern = ball ! videoflip method=horizontal-flip ! videorate ! queue2"),
             std::string("( videotestsrc ! video/x-raw,width=64,height=48 ! capsfilter ) ! videobalance saturation=0"),
         }) {
        GStreamerSession s;
        EXPECT_EQ(s.openPipeline(mono64, pipeline), ErrorCode::None) << pipeline << ": " << s.camera.errorDetail();
        EXPECT_EQ(s.grab(), ErrorCode::None) << pipeline;
    }
}

TEST(GStreamerDescriptionPolicy, AHugeDescriptionIsRefusedBeforeItIsParsed)
{
    // Just under the configuration file's 1 MiB limit; parsing it would take minutes.
    GStreamerSession s;
    const auto start = Clock::now();
    EXPECT_EQ(s.openPipeline(mono64, "videotestsrc" + repeated("identity", 95305)), ErrorCode::InvalidValue);
    EXPECT_NE(s.camera.errorDetail().find("95306 elements"), std::string::npos) << s.camera.errorDetail();
    // Generous: this only catches a description that is parsed before it is counted.
    EXPECT_LT(Clock::now() - start, 2s);
}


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
    GParamSpec** properties = g_object_class_list_properties(G_OBJECT_GET_CLASS(element), &count);
    for (guint i = 0; i < count; ++i) {
        const std::string name = properties[i]->name;
        if (properties[i]->value_type == G_TYPE_STRING && (properties[i]->flags & G_PARAM_WRITABLE)
            && (properties[i]->flags & G_PARAM_CONSTRUCT_ONLY) == 0)
            for (const char* word : {"location", "file", "path", "template", "dir"})
                if (name.find(word) != std::string::npos) {
                    found.push_back(name);
                    break;
                }
    }
    g_free(properties);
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
        // As made, with nothing set, no element is taken for one that writes files.
        const std::string unset = refusalOf(probe);
        EXPECT_EQ(unset.find("may not write files"), std::string::npos) << name << ": " << unset;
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
