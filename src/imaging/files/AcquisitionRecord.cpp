// What the files of a frame record of how it was taken: the TIFF tags and the text keys that
// viewers read, with the rest as one line of JSON.
#include "imaging/files/TiffDirectory.h"
#include "imaging/files/AcquisitionRecord.h"

#include "imaging/core/QonImage.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace qon {
namespace {

// Shared by the TIFF tag and the text key, so both name the same program.
constexpr const char* software = "QONSample";

// The shortest text that reads back as the same double, so 0.1 stays "0.1". std::to_chars ignores
// the locale, so a decimal comma cannot get into the JSON, and it writes no terminator, which is
// why the string is built from its end pointer.
std::string number(double value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// A JSON string: quotes, backslashes and control characters escaped, and every character
// beyond ASCII as \u escapes, so that the text also fits a TIFF ASCII field. Bytes that are no
// UTF-8 become U+FFFD.
std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    // Takes one UTF-16 unit, at most 0xFFFF: the six characters of the escape and the terminator
    // then fit the buffer.
    const auto escape = [&out](std::uint32_t unit) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(unit));
        out += hex;
    };
    // The step is left out of the loop header because each branch moves on by a different number
    // of bytes.
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte == '"' || byte == '\\')
                out += {'\\', static_cast<char>(byte)};
            else if (byte < 0x20)
                escape(byte);
            else
                out += static_cast<char>(byte);
            ++i;
            continue;
        }
        const int length = byte >= 0xF0 && byte < 0xF5 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 && byte < 0xE0 ? 2 : 0;
        std::uint32_t code = length == 4 ? byte & 0x07u : length == 3 ? byte & 0x0Fu : byte & 0x1Fu;
        // The length is checked before any following byte is read, so a sequence cut off by the
        // end of the text is not read past it. For the bytes C3 A9 the loop then joins 3 << 6 and
        // 0x29 into 0xE9.
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are no characters.
        valid = valid && !(length == 3 && code < 0x800) && !(length == 4 && (code < 0x10000 || code > 0x10FFFF))
                && !(code >= 0xD800 && code <= 0xDFFF);
        if (!valid) {
            escape(0xFFFD);
            // Only one byte is given up, so a good character right after a broken sequence
            // survives: E2 82 followed by "A" gives two replacement characters and then the "A".
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            escape(0xD800 + ((code - 0x10000) >> 10));
            escape(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            escape(code);
        }
        i += static_cast<std::size_t>(length);
    }
    out += '"';
    return out;
}

// A default time point, the clock's epoch, stands for no capture time. Testing for it keeps 1970
// from being recorded as a date.
bool known(std::chrono::system_clock::time_point at)
{
    return at != std::chrono::system_clock::time_point{};
}

std::tm localTime(std::chrono::system_clock::time_point at)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    // The _r form fills the caller's struct instead of a buffer shared by the whole process, so
    // threads saving at once do not disturb each other.
    localtime_r(&seconds, &local);
    return local;
}

// TIFF's DateTime: local time, "YYYY:MM:DD HH:MM:SS".
std::string tiffTime(std::chrono::system_clock::time_point at)
{
    const std::tm t = localTime(at);
    char text[64];
    // std::tm counts years from 1900 and months from 0, hence the two additions.
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
        t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// One line: what is known of the frame beyond maker, model and time of day, keys left out where
// unknown.
std::string json(const QonImage& image)
{
    const Acquisition& a = image.acquisition();
    const PixelFormatFacts& f = facts(image.pixelFormat());
    std::string out = "{";
    // The value goes in as it is, so it must already be JSON: text through jsonString, numbers as
    // digits. A length above 1 means something follows the opening brace, so the first field gets
    // no comma whichever one it is.
    const auto field = [&out](const char* key, const std::string& value) {
        if (out.size() > 1)
            out += ',';
        out.append("\"").append(key).append("\":").append(value);
    };
    const auto optionalNumber = [&field](const char* key, std::optional<double> value) {
        // JSON has no way to write infinity or NaN, so such a reading is dropped like a missing
        // one.
        if (value && std::isfinite(*value))
            field(key, number(*value));
    };
    if (a.camera && !a.camera->backend.empty())
        field("backend", jsonString(a.camera->backend));
    if (a.camera && !a.camera->serial.empty())
        field("serial", jsonString(a.camera->serial));
    field("pixel_format", jsonString(std::string(f.name)));
    field("bits", std::to_string(f.bits));
    optionalNumber("exposure_us", a.exposureUs);
    optionalNumber("gain", a.gain);
    // A unit says nothing without a gain, so it depends on both being set.
    if (a.gain && !a.gainUnit.empty())
        field("gain_unit", jsonString(a.gainUnit));
    optionalNumber("frame_rate", a.frameRate);
    // An array in the order red, green, blue: gains of 1.5, 1 and 2 become [1.5,1,2].
    if (a.whiteBalance) {
        const auto& [r, g, b] = *a.whiteBalance;
        field("white_balance",
            std::string("[").append(number(r)).append(",").append(number(g)).append(",").append(number(b)).append("]"));
    }
    // Zero or less counts as no frame number.
    if (a.frameNumber > 0)
        field("frame", std::to_string(a.frameNumber));
    if (known(a.capturedAt))
        field("captured", jsonString(isoTime(a.capturedAt)));
    // Rounded to three decimals, so 12.34567 is written as 12.346.
    if (a.grabMs)
        optionalNumber("grab_ms", std::round(*a.grabMs * 1000.0) / 1000.0);
    out += '}';
    return out;
}

} // namespace

std::string isoTime(std::chrono::system_clock::time_point at)
{
    // Rounding down rather than towards zero keeps the milliseconds within 0 to 999 before 1970
    // too: a quarter second before the epoch becomes second -1 and 750 ms.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(at);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at - seconds).count();
    const std::tm t = localTime(seconds);
    // Minutes east of UTC. The sign is printed on its own and the parts from the absolute value,
    // because -30 minutes has 0 whole hours and would lose its minus; -210 gives -03:30.
    const long offset = t.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", t.tm_year + 1900, t.tm_mon + 1,
        t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ms), offset < 0 ? '-' : '+', std::labs(offset) / 60,
        std::labs(offset) % 60);
    return text;
}

// The tags go in by ascending number, the order a TIFF directory has on disk. Those for maker,
// model and time are left out when unknown, while the description is written even if it holds
// little more than the pixel format.
void addAcquisitionTags(TiffDirectory& directory, const QonImage& image)
{
    const Acquisition& a = image.acquisition();
    directory.addAscii(270, json(image)); // ImageDescription
    if (a.camera && !a.camera->maker.empty())
        directory.addAscii(271, a.camera->maker); // Make
    if (a.camera && !a.camera->model.empty())
        directory.addAscii(272, a.camera->model); // Model
    // The same 72 per inch for every frame, so it tells nothing of the real scale; baseline TIFF
    // expects the two resolutions and their unit.
    directory.addRationals(282, {{72, 1}});       // XResolution
    directory.addRationals(283, {{72, 1}});       // YResolution
    directory.addShorts(296, {2});                // ResolutionUnit: inch
    directory.addAscii(305, software);            // Software
    if (known(a.capturedAt))
        directory.addAscii(306, tiffTime(a.capturedAt)); // DateTime
}

std::string makerAndModel(const Acquisition& acquisition)
{
    const CameraIdentity* camera = acquisition.camera.get();
    if (!camera)
        return {};
    // With one part empty, plain joining gives the other without a stray space; with both empty
    // the result is empty, which acquisitionText takes as no source.
    if (camera->maker.empty() || camera->model.empty())
        return camera->maker + camera->model;
    return camera->maker + " " + camera->model;
}

// The keys are keywords predefined for PNG text. Unlike the TIFF DateTime, the creation time here
// carries milliseconds and the UTC offset; the description is the same JSON as in the TIFF tag.
std::vector<std::pair<std::string, std::string>> acquisitionText(const QonImage& image)
{
    const Acquisition& a = image.acquisition();
    std::vector<std::pair<std::string, std::string>> text{{"Software", software}};
    if (const std::string source = makerAndModel(a); !source.empty())
        text.emplace_back("Source", source);
    if (known(a.capturedAt))
        text.emplace_back("Creation Time", isoTime(a.capturedAt));
    text.emplace_back("Description", json(image));
    return text;
}

} // namespace qon
