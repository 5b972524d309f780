#include "imaging/backends/genicam/GenICamFinder.h"

#include "imaging/backends/genicam/FeatureEntries.h"

#include "imaging/core/PixelFormat.h"
#include "imaging/backends/genicam/ArvErrors.h"
#include "imaging/capture/DeviceConfig.h"

#include <arv.h>

#include <algorithm>
#include <mutex>

namespace qon {
namespace {

// Guards the library's one device list, which a search updates and then reads entry by entry.
std::mutex deviceListMutex;

std::string textOf(const char* text)
{
    return text ? text : "";
}

std::string interfaceNameOf(const std::string& protocol)
{
    if (protocol == "GigEVision")
        return "GigE";
    if (protocol == "USB3Vision")
        return "USB3";
    return protocol;
}

// The formats of the program's table that the camera offers, in the camera's order.
std::vector<PixelFormat> offeredFormats(ArvCamera* camera, GError** error)
{
    guint count = 0;
    gint64* codes = arv_camera_dup_available_pixel_formats(camera, &count, error);
    std::vector<PixelFormat> formats;
    for (guint i = 0; codes && i < count; ++i) {
        // RGB8 and RGB8Packed share a code.
        const std::optional<PixelFormat> format = pixelFormatOfCode(static_cast<std::uint32_t>(codes[i]));
        if (format && std::find(formats.begin(), formats.end(), *format) == formats.end())
            formats.push_back(*format);
    }
    g_free(codes);
    return formats;
}

// The size of a region from the sensor's corner: WidthMax and HeightMax, which count binning,
// or else the sensor's own size, which the back end checks regions against.
void fullSize(ArvCamera* camera, gint& width, gint& height, GError** error)
{
    if (arv_camera_is_feature_available(camera, "WidthMax", nullptr)
        && arv_camera_is_feature_available(camera, "HeightMax", nullptr)) {
        width = static_cast<gint>(arv_camera_get_integer(camera, "WidthMax", error));
        if (!*error)
            height = static_cast<gint>(arv_camera_get_integer(camera, "HeightMax", error));
        return;
    }
    arv_camera_get_sensor_size(camera, &width, &height, error);
}

bool configurable(gint width, gint height)
{
    return width >= 1 && height >= 1 && width <= DeviceConfig::maxSide && height <= DeviceConfig::maxSide;
}

// The current region and the full sensor, each in every format offered, where [Device] can
// give the size (a line-scan camera's full height may be more).
void readModes(ArvCamera* camera, FoundCamera& found, GError** error)
{
    const std::vector<PixelFormat> formats = offeredFormats(camera, error);
    gint x = 0, y = 0, width = 0, height = 0, maxWidth = 0, maxHeight = 0;
    if (!*error)
        arv_camera_get_region(camera, &x, &y, &width, &height, error);
    if (!*error)
        fullSize(camera, maxWidth, maxHeight, error);
    ArvPixelFormat current = 0;
    if (!*error)
        current = arv_camera_get_pixel_format(camera, error);
    if (*error)
        return;
    if (formats.empty()) {
        guint count = 0;
        const char** names = arv_camera_dup_available_pixel_formats_as_strings(camera, &count, nullptr);
        std::vector<std::string> offered(names, names + (names ? count : 0));
        g_free(names);
        found.note = "it offers no pixel format that this program reads (it offers " + joined(offered) + ')';
        return;
    }
    std::vector<std::pair<gint, gint>> sizes;
    if (configurable(width, height))
        sizes.emplace_back(width, height);
    if (configurable(maxWidth, maxHeight) && (maxWidth != width || maxHeight != height))
        sizes.emplace_back(maxWidth, maxHeight);
    if (sizes.empty())
        found.note = "its sizes are larger than a configuration can give";
    for (const auto& [w, h] : sizes)
        for (const PixelFormat format : formats) {
            if (w == width && h == height && facts(format).pfnc == static_cast<std::uint32_t>(current))
                found.defaultMode = found.modes.size();
            found.modes.push_back({w, h, std::string(nameOf(format)), {}, std::nullopt});
        }
}

// The entry of TriggerSource that external trigger mode should use: the first line, or else
// the first entry; empty for a camera without trigger sources.
std::string triggerLine(ArvCamera* camera)
{
    const std::vector<std::string> sources = availableEntries(camera, "TriggerSource");
    const auto line =
        std::find_if(sources.begin(), sources.end(), [](const std::string& s) { return s.rfind("Line", 0) == 0; });
    if (line != sources.end())
        return *line;
    return sources.empty() ? std::string() : sources.front();
}

} // namespace

std::vector<FoundCamera> GenICamFinder::find()
{
    std::lock_guard lock(deviceListMutex);
    triggerLines_.clear();
    arv_update_device_list();
    std::vector<FoundCamera> cameras;
    const unsigned count = arv_get_n_devices();
    for (unsigned i = 0; i < count; ++i) {
        FoundCamera found;
        found.backend = "GenICam";
        found.id = textOf(arv_get_device_id(i));
        found.vendor = textOf(arv_get_device_vendor(i));
        found.model = textOf(arv_get_device_model(i));
        found.serial = textOf(arv_get_device_serial_nbr(i));
        const std::string protocol = textOf(arv_get_device_protocol(i));
        found.interfaceName = interfaceNameOf(protocol);
        if (protocol == "GigEVision")
            found.address = textOf(arv_get_device_address(i));

        GError* error = nullptr;
        ArvCamera* camera = arv_camera_new(found.id.c_str(), &error);
        if (!camera) {
            found.inUse = openErrorCode(error) == ErrorCode::DeviceBusy;
            found.note = found.inUse ? "another program controls it"
                                     : "it cannot be opened: " + textOf(error ? error->message : nullptr);
            g_clear_error(&error);
            cameras.push_back(std::move(found));
            continue;
        }
        // The library opens a GigE camera that another program controls for reading only:
        // enough to list its modes.
        ArvDevice* device = arv_camera_get_device(camera);
        if (ARV_IS_GV_DEVICE(device) && !arv_gv_device_is_controller(ARV_GV_DEVICE(device))) {
            found.inUse = true;
            found.note = "another program controls it";
        }
        readModes(camera, found, &error);
        if (error) {
            found.modes.clear();
            found.defaultMode = 0;
            found.note = "its features cannot be read: " + textOf(error->message);
            g_clear_error(&error);
        }
        if (const std::string line = triggerLine(camera); !line.empty())
            triggerLines_[found.id] = line;
        g_object_unref(camera);
        cameras.push_back(std::move(found));
    }
    return cameras;
}

std::string GenICamFinder::configuration(const FoundCamera& camera, const CameraMode& mode) const
{
    ConfigurationText text = configurationStart(camera, mode, 1000);
    text.key("OffsetX", "0", "the region's left edge on the sensor")
        .key("OffsetY", "0", "its top edge")
        .section("GenICam");
    if (camera.address.empty()) {
        text.key("Camera", camera.id, "the camera's id, as the camera library names it");
    } else {
        text.key("Camera", camera.id, "the camera's id, as the camera library names it (Address is used instead)")
            .key("Address", camera.address, "opened at this address directly, without searching the network");
    }
    const auto line = triggerLines_.find(camera.id);
    text.key("ExternalTriggerSource", line != triggerLines_.end() ? line->second : "Line0",
             "the input line of external trigger mode");
    return text.text();
}

} // namespace qon
