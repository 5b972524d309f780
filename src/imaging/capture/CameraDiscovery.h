#pragma once

#include "imaging/capture/ConfigurationText.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qon {

// One way to open a found camera: a size, a pixel format of the program's table (its name),
// and a frame rate where the source fixes one (V4L2 modes).
struct CameraMode {
    std::int32_t width = 0, height = 0;
    // The [Device] PixelFormat that opens the mode. For a V4L2 mode it is what the back end
    // converts the camera's frames to (RGB8, or Mono8 from grey ones); what the camera itself
    // sends, raw samples or JPEG, is in `source`.
    std::string format;
    // What the camera sends in this mode, for the user ("YUY2", "MJPG", "YUY2, MJPG" where the
    // source negotiates either); empty where the camera sends `format` itself.
    std::string source;
    std::optional<double> fps;

    // "2048x1536:BayerRG8" or "640x480:RGB8@30" (a rate to at most three decimals: "@29.97").
    std::string text() const;
};

// One camera attached now, as its back end found it.
struct FoundCamera {
    std::string backend;        // the Backend key's value: "GenICam", "GStreamer", "Simulator"
    std::string id;             // unique; what `qon-cameras --write` takes ("Simulator" for the simulated camera)
    std::string vendor, model, serial;
    std::string address;        // IP address for GigE, device node (/dev/video0) for V4L2, else empty
    std::string interfaceName;  // "GigE", "USB3", "V4L2", "Fake", or empty
    bool inUse = false;         // another program holds it, where the back end can tell
    std::string note;           // why it has no modes, or what else the user should know; may be empty
    std::vector<CameraMode> modes;
    std::size_t defaultMode = 0; // index into modes (GenICam: the current region and format)
};

// Searches one back end's cameras. Each back end that can list cameras has one.
class CameraFinder {
public:
    virtual ~CameraFinder() = default;
    // The cameras found now. Blocks for at most the back end's discovery time; throws
    // std::runtime_error with a short reason when the search itself fails.
    virtual std::vector<FoundCamera> find() = 0;
    // The configuration text that opens `camera` in `mode`, with a comment header saying which
    // camera it was made for and when. Throws std::runtime_error when the camera's id or node
    // cannot be written so that the file reads it back (a line break in it, say).
    virtual std::string configuration(const FoundCamera& camera, const CameraMode& mode) const = 0;
};

// The camera's mode whose text() is `text` (ASCII case ignored), or nullopt.
std::optional<CameraMode> parseMode(const FoundCamera& camera, std::string_view text);

// The file name for a camera and mode, "Maker-Model-Serial_2048x1536_BayerRG8.ini" (with
// "_30fps" after a fixed rate). Every character but ASCII letters, digits, '-', '_' and '.' is
// replaced, so a name a device reports can neither leave the folder nor hide the file.
std::string configurationFileName(const FoundCamera& camera, const CameraMode& mode);

// Writes `text` as a new file named `name` in `folder`, never over an existing file (then
// "<name>_2.ini", "<name>_3.ini", ...), and atomically: the whole text or no file at all. Returns
// the path written. Throws std::runtime_error with a short reason (the folder is not writable,
// the disk is full, `name` is not a plain file name).
std::filesystem::path writeNewConfiguration(const std::filesystem::path& folder, const std::string& name,
                                            const std::string& text);

// The start that every back end's configuration shares: the comment header for the camera
// and mode, then [Device] with Backend, Width, Height, PixelFormat and TimeoutMs. The back
// end adds its own [Device] keys, then its section.
ConfigurationText configurationStart(const FoundCamera& camera, const CameraMode& mode, std::int32_t timeoutMs);

} // namespace qon
