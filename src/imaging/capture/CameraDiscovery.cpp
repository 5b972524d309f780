/*
 * Turns a found camera and one of its modes into text: the mode's short form, a configuration file
 * name and the opening part of the configuration itself. The short form works both ways, since
 * parseMode finds a mode by comparing against what CameraMode::text writes. Words that come from
 * the camera pass through fileNamePart before they enter a file name, but go into the
 * configuration as they are.
 */
#include "imaging/capture/CameraDiscovery.h"

#include "imaging/core/AsciiCase.h"

#include <cstdio>
#include <ctime>

namespace qon {
namespace {

// Longest run of the camera's own words in a file name, well within the 255 bytes that file
// systems allow a name.
constexpr std::size_t maxCameraNameLength = 100;

// Up to three decimals without trailing zeros: 29.97 is printed as 29.970 and becomes 29.97, while
// 30.000 becomes "30." and then 30. The decimal point stops the erasing, so the zero of 30
// survives.
std::string rateText(double fps)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", fps);
    std::string out = text;
    out.erase(out.find_last_not_of('0') + 1);
    if (out.back() == '.')
        out.pop_back();
    return out;
}

bool safeInFileName(char c)
{
    // Explicit ASCII ranges do not depend on the locale as isalnum does; each byte of a multi-byte
    // UTF-8 character fails them.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
           || c == '.';
}

// `text` with every run of other characters as one '_', and without '_' or '.' at its ends (a
// leading dot would hide the file).
std::string fileNamePart(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        const char kept = safeInFileName(c) ? c : '_';
        // An underscore is added only if the last character is not one already: "Cam (A)" becomes
        // "Cam_A_", and the trimming below leaves "Cam_A".
        if (kept != '_' || out.empty() || out.back() != '_')
            out += kept;
    }
    const std::size_t first = out.find_first_not_of("_.");
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of("_.") - first + 1);
}

// Joins the parts that have usable characters with '-'. The id steps in only when vendor, model
// and serial all come out empty, and a fixed word after that, so the name is never empty.
std::string cameraFileName(const FoundCamera& camera)
{
    std::string name;
    for (const std::string* part : {&camera.vendor, &camera.model, &camera.serial})
        if (const std::string safe = fileNamePart(*part); !safe.empty())
            name += (name.empty() ? "" : "-") + safe;
    if (name.empty())
        name = fileNamePart(camera.id);
    if (name.empty())
        name = "camera";
    // The cut can leave a '_' or '.' at the end, so the shortened name is trimmed again.
    if (name.size() > maxCameraNameLength)
        name = fileNamePart(name.substr(0, maxCameraNameLength));
    return name;
}

std::string localTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the caller's own structure, where localtime would use one shared by all threads.
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// "Maker Model, serial 123, GigE at 192.168.1.20"
std::string cameraDescription(const FoundCamera& camera)
{
    std::string text = camera.vendor;
    if (!camera.model.empty())
        text += (text.empty() ? "" : " ") + camera.model;
    if (!camera.serial.empty())
        text += ", serial " + camera.serial;
    if (!camera.interfaceName.empty() || !camera.address.empty()) {
        text += ", " + camera.interfaceName;
        if (!camera.address.empty())
            text += (camera.interfaceName.empty() ? "" : " at ") + camera.address;
    }
    return text;
}

} // namespace

std::string CameraMode::text() const
{
    std::string out = std::to_string(width) + 'x' + std::to_string(height) + ':' + format;
    if (fps)
        out += '@' + rateText(*fps);
    return out;
}

// The text must match a mode's whole short form apart from case: "@30.0" does not find a mode
// written "@30". If two modes read alike, the first wins.
std::optional<CameraMode> parseMode(const FoundCamera& camera, std::string_view text)
{
    for (const CameraMode& mode : camera.modes)
        if (equalsIgnoringAsciiCase(mode.text(), text))
            return mode;
    return std::nullopt;
}

std::string configurationFileName(const FoundCamera& camera, const CameraMode& mode)
{
    // Gives for example "Maker-Model-123_640x480_Mono8_29.97fps.ini".
    std::string name = cameraFileName(camera) + '_' + std::to_string(mode.width) + 'x' + std::to_string(mode.height)
                       + '_' + fileNamePart(mode.format);
    if (mode.fps)
        name += '_' + fileNamePart(rateText(*mode.fps)) + "fps";
    return name + ".ini";
}

// Returned with the Device section last, so a finder can go on chaining its own sections, as
// SimulatorFinder does.
ConfigurationText configurationStart(const FoundCamera& camera, const CameraMode& mode, std::int32_t timeoutMs)
{
    ConfigurationText text;
    text.comment(cameraDescription(camera) + " (id " + camera.id + ')');
    text.comment("Made on " + localTimeNow() + " for its mode " + mode.text()
                 + (mode.source.empty() ? "" : ", which the camera sends as " + mode.source) + '.');
    text.section("Device");
    text.key("Backend", camera.backend, "the back end that opens the camera");
    text.key("Width", std::to_string(mode.width), "pixels");
    text.key("Height", std::to_string(mode.height), "pixels");
    text.key("PixelFormat", mode.format,
             mode.source.empty() ? "as the camera sends it" : "converted from what the camera sends");
    text.key("TimeoutMs", std::to_string(timeoutMs), "longest wait for a frame or trigger, in milliseconds");
    return text;
}

} // namespace qon
