#include "imaging/backends/gstreamer/V4l2Finder.h"

#include "imaging/backends/gstreamer/GStreamerConfig.h"
#include "imaging/capture/DeviceConfig.h"

#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace qon {
namespace {

// The largest term the FrameRate key takes.
constexpr std::int64_t maxRateTerm = 1000000;

std::string stringOf(gchar* text)
{
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

std::string property(const GstStructure* properties, const char* name)
{
    const char* value = properties ? gst_structure_get_string(properties, name) : nullptr;
    return value ? value : "";
}

// The device node, from the V4L2 provider's properties or from those of a provider that hides
// it (PipeWire's); empty for a device that is not a V4L2 camera.
std::string deviceNode(const GstStructure* properties)
{
    if (std::string node = property(properties, "api.v4l2.path"); !node.empty())
        return node;
    return property(properties, "device.api") == "v4l2" ? property(properties, "device.path") : std::string();
}

// The sides of a size field that a configuration can give: itself, each of a list, or a range's
// maximum (at most the largest side that [Device] takes).
std::vector<std::int32_t> sides(const GValue* value)
{
    if (!value)
        return {};
    if (G_VALUE_HOLDS_INT(value)) {
        const std::int32_t side = g_value_get_int(value);
        if (side < 1 || side > DeviceConfig::maxSide)
            return {};
        return {side};
    }
    if (GST_VALUE_HOLDS_INT_RANGE(value))
        return {std::min(gst_value_get_int_range_max(value), DeviceConfig::maxSide)};
    std::vector<std::int32_t> out;
    if (GST_VALUE_HOLDS_LIST(value))
        for (guint i = 0; i < gst_value_list_get_size(value); ++i)
            for (const std::int32_t v : sides(gst_value_list_get_value(value, i)))
                out.push_back(v);
    return out;
}

std::optional<double> rateOf(int numerator, int denominator)
{
    // 0/1 is a source of variable rate.
    if (numerator <= 0 || denominator <= 0)
        return std::nullopt;
    return static_cast<double>(numerator) / denominator;
}

// The frame rates of a framerate field: itself, each of a list, or a range's maximum; one
// without a rate where the field is missing.
std::vector<std::optional<double>> rates(const GValue* value)
{
    if (!value)
        return {std::nullopt};
    if (GST_VALUE_HOLDS_FRACTION(value))
        return {rateOf(gst_value_get_fraction_numerator(value), gst_value_get_fraction_denominator(value))};
    if (GST_VALUE_HOLDS_FRACTION_RANGE(value))
        return rates(gst_value_get_fraction_range_max(value));
    std::vector<std::optional<double>> out;
    if (GST_VALUE_HOLDS_LIST(value))
        for (guint i = 0; i < gst_value_list_get_size(value); ++i)
            for (const std::optional<double> rate : rates(gst_value_list_get_value(value, i)))
                out.push_back(rate);
    return out;
}

std::vector<std::string> strings(const GValue* value)
{
    if (!value)
        return {};
    if (G_VALUE_HOLDS_STRING(value))
        return {g_value_get_string(value)};
    std::vector<std::string> out;
    if (GST_VALUE_HOLDS_LIST(value))
        for (guint i = 0; i < gst_value_list_get_size(value); ++i)
            for (std::string s : strings(gst_value_list_get_value(value, i)))
                out.push_back(std::move(s));
    return out;
}

// The image format that the back end converts a raw format into, or empty for one that
// GStreamer's converter does not know: grey stays grey, the rest becomes RGB8. Never Mono16:
// the back end takes that only as the camera sends it, and which raw format a camera of several
// sends is the negotiation's choice.
std::string programFormatOfRaw(const std::string& raw)
{
    const GstVideoFormat format = gst_video_format_from_string(raw.c_str());
    if (format == GST_VIDEO_FORMAT_UNKNOWN)
        return {};
    return GST_VIDEO_FORMAT_INFO_IS_GRAY(gst_video_format_get_info(format)) ? "Mono8" : "RGB8";
}

// Adds a mode, or the source to the mode of the same text: the back end takes raw or JPEG
// frames of the size as the camera negotiates, so one configuration opens both.
void addMode(std::vector<CameraMode>& modes, CameraMode mode)
{
    const std::string text = mode.text();
    const auto same = std::find_if(modes.begin(), modes.end(), [&](const CameraMode& m) { return m.text() == text; });
    if (same == modes.end()) {
        modes.push_back(std::move(mode));
        return;
    }
    if ((", " + same->source + ", ").find(", " + mode.source + ", ") == std::string::npos)
        same->source += ", " + mode.source;
}

// Largest first, then fastest first.
std::vector<CameraMode> modesOf(const GstCaps* caps)
{
    std::vector<CameraMode> modes;
    for (guint i = 0; caps && i < gst_caps_get_size(caps); ++i) {
        const GstStructure* s = gst_caps_get_structure(caps, i);
        const std::string media = gst_structure_get_name(s);
        std::vector<std::pair<std::string, std::string>> formats; // program format, source
        if (media == "video/x-raw") {
            for (const std::string& raw : strings(gst_structure_get_value(s, "format")))
                if (std::string format = programFormatOfRaw(raw); !format.empty())
                    formats.emplace_back(std::move(format), raw);
        } else if (media == "image/jpeg") {
            formats.emplace_back("RGB8", "MJPG");
        }
        const std::vector<std::int32_t> widths = sides(gst_structure_get_value(s, "width"));
        const std::vector<std::int32_t> heights = sides(gst_structure_get_value(s, "height"));
        const std::vector<std::optional<double>> fps = rates(gst_structure_get_value(s, "framerate"));
        for (const auto& [format, source] : formats)
            for (const std::int32_t width : widths)
                for (const std::int32_t height : heights)
                    for (const std::optional<double> rate : fps)
                        addMode(modes, CameraMode{width, height, format, source, rate});
    }
    std::stable_sort(modes.begin(), modes.end(), [](const CameraMode& a, const CameraMode& b) {
        const std::int64_t areaA = std::int64_t{a.width} * a.height, areaB = std::int64_t{b.width} * b.height;
        if (areaA != areaB)
            return areaA > areaB;
        return a.fps.value_or(0) > b.fps.value_or(0);
    });
    return modes;
}

FoundCamera foundCamera(GstDevice* device, std::string node)
{
    FoundCamera found;
    found.backend = "GStreamer";
    found.id = node;
    found.address = std::move(node);
    found.interfaceName = "V4L2";
    found.model = stringOf(gst_device_get_display_name(device));
    GstStructure* properties = gst_device_get_properties(device);
    found.vendor = property(properties, "device.vendor.name");
    found.serial = property(properties, "device.serial");
    if (properties)
        gst_structure_free(properties);
    GstCaps* caps = gst_device_get_caps(device);
    found.modes = modesOf(caps);
    if (caps)
        gst_caps_unref(caps);
    if (found.modes.empty())
        found.note = "it sends neither raw video nor JPEG";
    return found;
}

// The fraction of GStreamer's caps that gave `fps`: the closest fraction of terms the FrameRate
// key takes, found by continued fractions, is the caps' own (30000/1001, not 29.97).
FrameRate frameRateOf(double fps)
{
    std::int64_t numerator = 1, denominator = 0, previousNumerator = 0, previousDenominator = 1;
    FrameRate best{static_cast<std::int32_t>(std::clamp<double>(std::round(fps), 1, maxRateTerm)), 1};
    double rest = fps;
    for (int term = 0; term < 32; ++term) {
        const double whole = std::floor(rest);
        const std::int64_t n = static_cast<std::int64_t>(whole) * numerator + previousNumerator;
        const std::int64_t d = static_cast<std::int64_t>(whole) * denominator + previousDenominator;
        if (n > maxRateTerm || d > maxRateTerm)
            break;
        // The first term of a rate below one frame per second is 0.
        if (n >= 1) {
            best = FrameRate{static_cast<std::int32_t>(n), static_cast<std::int32_t>(d)};
            if (std::abs(static_cast<double>(n) / static_cast<double>(d) - fps) <= 1e-12 * fps)
                break;
        }
        if (rest - whole < 1e-12)
            break;
        previousNumerator = numerator;
        previousDenominator = denominator;
        numerator = n;
        denominator = d;
        rest = 1.0 / (rest - whole);
    }
    return best;
}

std::string frameRateText(double fps)
{
    const FrameRate rate = frameRateOf(fps);
    return std::to_string(rate.numerator) + (rate.denominator == 1 ? "" : '/' + std::to_string(rate.denominator));
}

} // namespace

std::vector<FoundCamera> V4l2Finder::find()
{
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        const std::string why = std::string("GStreamer did not start: ") + (error ? error->message : "");
        g_clear_error(&error);
        throw std::runtime_error(why);
    }
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    GList* devices = gst_device_monitor_get_devices(monitor);
    std::vector<FoundCamera> cameras;
    // A camera that two providers list (V4L2's and PipeWire's) is one.
    std::set<std::string> nodes;
    for (GList* d = devices; d; d = d->next) {
        GstDevice* device = GST_DEVICE(d->data);
        GstStructure* properties = gst_device_get_properties(device);
        std::string node = deviceNode(properties);
        if (properties)
            gst_structure_free(properties);
        if (!node.empty() && nodes.insert(node).second)
            cameras.push_back(foundCamera(device, std::move(node)));
    }
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return cameras;
}

std::string V4l2Finder::configuration(const FoundCamera& camera, const CameraMode& mode) const
{
    // Many webcams take a second or so for their first frame.
    ConfigurationText text = configurationStart(camera, mode, 2000);
    text.section("GStreamer").key("Device", camera.address, "the camera's device node");
    if (mode.fps)
        text.key("FrameRate", frameRateText(*mode.fps), "frames per second");
    return text.text();
}

} // namespace qon
