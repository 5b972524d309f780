#include "imaging/backends/gstreamer/DescriptionPolicy.h"

#include "imaging/core/AsciiCase.h"
#include "imaging/backends/gstreamer/DescriptionSize.h"

#include <gst/gst.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

namespace qon {
namespace {

// The words of a factory's class ("Codec/Decoder/Video") that make an element one that only
// reads or transforms.
constexpr std::array allowedClassWords{
    std::string_view("Source"),    std::string_view("Demuxer"), std::string_view("Depayloader"),
    std::string_view("Parser"),    std::string_view("Decoder"), std::string_view("Converter"),
    std::string_view("Scaler"),    std::string_view("Deinterlace"),
};
// Words that make it one that writes, sends or ends the stream, whatever else its class says.
constexpr std::array refusedClassWords{
    std::string_view("Sink"),     std::string_view("Muxer"),     std::string_view("Encoder"),
    std::string_view("Formatter"), std::string_view("Payloader"), std::string_view("Encryptor"),
};
// Elements of a generic class that only pass, queue or shape the frames.
constexpr std::array allowedFactories{
    std::string_view("queue"),     std::string_view("queue2"),    std::string_view("multiqueue"),
    std::string_view("tee"),       std::string_view("identity"),  std::string_view("capsfilter"),
    std::string_view("videorate"), std::string_view("videocrop"), std::string_view("videoflip"),
    std::string_view("videobalance"), std::string_view("videobox"), std::string_view("rtpjitterbuffer"),
};
// Properties that make an element write to disk or to the terminal, whatever its kind.
constexpr std::array writingProperties{
    std::string_view("temp-template"), std::string_view("temp-location"), std::string_view("recovery"),
    std::string_view("download"),      std::string_view("dump"),
};
// What a string property's name or description calls a file: words that begin with these
// ("filename", "paths"), and words that end in "file" ("datafile") other than "profile".
constexpr std::array fileWords{
    std::string_view("file"),     std::string_view("path"),   std::string_view("template"),
    std::string_view("director"), std::string_view("folder"), std::string_view("location"),
};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& words, std::string_view word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Whether a property's name ("moov-recovery-file") has one of `words` in it.
template <std::size_t N>
bool nameMentions(std::string_view name, const std::array<std::string_view, N>& words)
{
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return name.find(w) != name.npos; });
}

// Whether `text` (a property's name or description) speaks of a file, a path or a folder.
bool speaksOfFiles(std::string_view text)
{
    const std::string lower = lowerAscii(text);
    std::size_t at = 0;
    while (at < lower.size()) {
        const std::size_t begin = lower.find_first_of("abcdefghijklmnopqrstuvwxyz", at);
        if (begin == std::string::npos)
            break;
        std::size_t end = lower.find_first_not_of("abcdefghijklmnopqrstuvwxyz", begin);
        end = end == std::string::npos ? lower.size() : end;
        const std::string_view word = std::string_view(lower).substr(begin, end - begin);
        const bool endsInFile = word.size() > 4 && word.substr(word.size() - 4) == "file" && word != "profile";
        if (endsInFile || std::any_of(fileWords.begin(), fileWords.end(),
                                      [&](std::string_view w) { return word.substr(0, w.size()) == w; }))
            return true;
        at = end;
    }
    return false;
}

// Calls `visit` for every element inside `bin`, nested bins' elements included.
void forEachElement(GstBin* bin, const std::function<void(GstElement*)>& visit)
{
    GstIterator* it = gst_bin_iterate_recurse(bin);
    GValue item = G_VALUE_INIT;
    bool more = true;
    while (more) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK:
            visit(GST_ELEMENT(g_value_get_object(&item)));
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

std::string_view factoryName(GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    const char* name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : nullptr;
    return name ? name : "";
}

// Whether one of the '/'-separated words of `klass` is in `words`.
template <std::size_t N>
bool classHasWord(std::string_view klass, const std::array<std::string_view, N>& words)
{
    while (!klass.empty()) {
        const std::size_t slash = klass.find('/');
        if (contains(words, klass.substr(0, slash)))
            return true;
        klass = slash == std::string_view::npos ? std::string_view() : klass.substr(slash + 1);
    }
    return false;
}

std::string_view classOf(GstElement* element)
{
    const char* klass = gst_element_class_get_metadata(GST_ELEMENT_GET_CLASS(element), GST_ELEMENT_METADATA_KLASS);
    return klass ? klass : "";
}

bool isSource(GstElement* element)
{
    return classHasWord(classOf(element), std::array{std::string_view("Source")});
}

std::string named(GstElement* element)
{
    return std::string(GST_ELEMENT_NAME(element)) + " (" + std::string(factoryName(element)) + ")";
}

// Why the element's kind writes, sends or ends the stream, or an empty text.
std::string writerRefusal(GstElement* element)
{
    const std::string_view klass = classOf(element);
    // An element without outputs can only end the stream somewhere else (splitmuxsink's class
    // says Generic/Bin/Muxer, souphttpclientsink's Generic).
    if (!hasPadTemplate(element, GST_PAD_SRC) || classHasWord(klass, refusedClassWords))
        return "the pipeline may only read and transform frames: " + named(element) + " is a " + std::string(klass)
               + " element";
    return {};
}

// Why the element is of no kind known to only read or transform, or an empty text.
std::string kindRefusal(GstElement* element)
{
    const std::string_view klass = classOf(element);
    if (classHasWord(klass, allowedClassWords) || contains(allowedFactories, factoryName(element)))
        return {};
    return "the pipeline may only read and transform frames: " + named(element) + " (" + std::string(klass)
           + ") is not one of the elements allowed";
}

// Whether the element holds `value` of `property` as an element of its kind is made: some set
// a value of their own at birth (rsndvdbin its device), which the description did not set.
bool madeWith(GstElement* element, GParamSpec* property, const GValue* value, GstElement*& pristine)
{
    if (!pristine) {
        GstElementFactory* factory = gst_element_get_factory(element);
        pristine = factory ? gst_element_factory_create(factory, nullptr) : nullptr;
        if (!pristine)
            return false;
        gst_object_ref_sink(pristine);
    }
    GValue made = G_VALUE_INIT;
    g_value_init(&made, property->value_type);
    g_object_get_property(G_OBJECT(pristine), property->name, &made);
    const bool same = g_param_values_cmp(property, value, &made) == 0;
    g_value_unset(&made);
    return same;
}

// Why a property set on the element may not be, or an empty text. A property at its default
// value, or at the value an element of its kind is made with, was not set by the description.
std::string propertyRefusal(GstElement* element)
{
    guint count = 0;
    GParamSpec** properties = g_object_class_list_properties(G_OBJECT_GET_CLASS(element), &count);
    GstElement* pristine = nullptr;
    std::string why;
    for (guint i = 0; i < count && why.empty(); ++i) {
        GParamSpec* property = properties[i];
        const std::string_view name = g_param_spec_get_name(property);
        if ((property->flags & G_PARAM_READABLE) == 0 || (property->flags & G_PARAM_WRITABLE) == 0 || name == "name"
            || name == "parent")
            continue;
        GValue value = G_VALUE_INIT;
        g_value_init(&value, property->value_type);
        g_object_get_property(G_OBJECT(element), property->name, &value);
        if (!g_param_value_defaults(property, &value)) {
            const char* blurb = g_param_spec_get_blurb(property);
            const bool writes = nameMentions(name, writingProperties);
            // A source's own file or address is what it reads.
            const bool namesFile = G_VALUE_HOLDS_STRING(&value) && !isSource(element)
                                   && (speaksOfFiles(name) || (blurb && speaksOfFiles(blurb)));
            if ((writes || namesFile) && !madeWith(element, property, &value, pristine))
                why = "the pipeline may not write files or dump frames: " + named(element) + " sets "
                      + std::string(name);
        }
        g_value_unset(&value);
    }
    g_free(properties);
    if (pristine)
        gst_object_unref(pristine);
    return why;
}

// The parser sets a property of a child that does not exist yet (name::child::property) once
// the child appears, long after this check.
bool waitsForChildren(GstElement* element)
{
    if (!GST_IS_CHILD_PROXY(element))
        return false;
    const guint added = g_signal_lookup("child-added", G_OBJECT_TYPE(element));
    return added != 0 && g_signal_has_handler_pending(element, added, 0, FALSE);
}

// An output that is always there left unlinked: a second source whose frames go nowhere, a
// branch that ends in mid-air. Pads that come and go (decodebin's, tee's) are linked as they
// appear, and so are inputs that wait for them.
GstPad* unlinkedOutput(GstElement* element)
{
    GstPad* found = nullptr;
    GstIterator* it = gst_element_iterate_src_pads(element);
    GValue item = G_VALUE_INIT;
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* pad = GST_PAD(g_value_get_object(&item));
        GstPadTemplate* templ = gst_pad_get_pad_template(pad);
        const bool always = !templ || GST_PAD_TEMPLATE_PRESENCE(templ) == GST_PAD_ALWAYS;
        if (templ)
            gst_object_unref(templ);
        if (always && !gst_pad_is_linked(pad))
            found = GST_PAD(gst_object_ref(pad));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

std::string linkRefusal(GstElement* element)
{
    GstPad* pad = unlinkedOutput(element);
    if (!pad)
        return {};
    std::string why = "the pipeline leaves the output of " + named(element) + " unlinked (pad "
                      + GST_PAD_NAME(pad) + ")";
    gst_object_unref(pad);
    return why;
}

// Whether the description made `element` itself, rather than an element of it making it as
// part of its own work (decodebin's typefind): the description's elements are the parsed bin's
// and those of the plain bins of its ( ... ).
bool madeByDescription(GstElement* element, GstBin* parsed)
{
    GstObject* parent = gst_object_get_parent(GST_OBJECT(element));
    const bool made = parent && (parent == GST_OBJECT(parsed) || G_OBJECT_TYPE(parent) == GST_TYPE_BIN);
    if (parent)
        gst_object_unref(parent);
    return made;
}

} // namespace

std::string descriptionRefusal(GstBin* parsed, GstElement* output)
{
    // The first reason of the gravest kind is told: an element that writes, then one that is
    // not known to only read, then the shape of the description.
    std::string writes;
    std::string unknown;
    std::string shape;
    const auto keep = [](std::string& first, std::string why) {
        if (first.empty())
            first = std::move(why);
    };
    std::size_t elements = 0;
    bool makesData = false;
    if (waitsForChildren(GST_ELEMENT(parsed)))
        shape = "the pipeline sets a property of an element that does not exist yet";
    forEachElement(parsed, [&](GstElement* element) {
        const bool made = madeByDescription(element, parsed);
        if (waitsForChildren(element))
            keep(shape, "the pipeline sets a property of an element that does not exist yet: inside "
                            + std::string(GST_ELEMENT_NAME(element)));
        // A plain bin of the description's ( ... ) holds elements, which are checked; its pads
        // are the ghosts of theirs.
        if (G_OBJECT_TYPE(element) == GST_TYPE_BIN) {
            ++elements;
            return;
        }
        if (element == output)
            return;
        // What an element makes inside itself is its own kind's business, but a property the
        // description sets there through name::child::property is checked as well.
        if (made) {
            ++elements;
            keep(writes, writerRefusal(element));
            keep(unknown, kindRefusal(element));
            keep(shape, linkRefusal(element));
            makesData = makesData || !hasPadTemplate(element, GST_PAD_SINK);
        }
        keep(writes, propertyRefusal(element));
    });
    if (elements > maxDescribedElements)
        keep(shape, "the pipeline has " + std::to_string(elements) + " elements, more than "
                        + std::to_string(maxDescribedElements));
    if (!makesData)
        keep(shape, "the pipeline has no source element");
    return !writes.empty() ? writes : !unknown.empty() ? unknown : shape;
}

} // namespace qon
