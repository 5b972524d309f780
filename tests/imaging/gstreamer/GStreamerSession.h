#pragma once

#include "imaging/QonImage.h"
#include "imaging/capture/ConfigReader.h"
#include "imaging/capture/DeviceConfig.h"
#include "imaging/capture/IniFile.h"
#include "imaging/capture/gstreamer/GStreamerCamera.h"

#include <string>

namespace qon::test {

// [Device] for Backend=GStreamer, then `gstreamer` as the [GStreamer] section's lines.
inline std::string gstreamerIni(const std::string& device, const std::string& gstreamer)
{
    return "[Device]\nBackend=GStreamer\n" + device + "\n[GStreamer]\n" + gstreamer + "\n";
}

// A GStreamer back end opened from configuration text, with an image of the configured geometry.
struct GStreamerSession {
    GStreamerCamera camera;
    DeviceConfig device;
    QonImage image;

    ErrorCode open(const std::string& iniText)
    {
        IniFile ini;
        if (const ErrorCode parsed = IniFile::parse(iniText, ini); parsed != ErrorCode::None)
            return parsed;
        ConfigReader reader(ini);
        device = DeviceConfig::read(reader);
        if (reader.error() != ErrorCode::None)
            return reader.error();
        image.allocate(device.pixelFormat, device.width, device.height);
        return camera.open(device, ini);
    }
    // A source in gst-launch syntax with the [Device] lines.
    ErrorCode openPipeline(const std::string& deviceLines, const std::string& pipeline,
                           const std::string& moreLines = "")
    {
        return open(gstreamerIni(deviceLines, "Pipeline=" + pipeline + "\n" + moreLines));
    }
    ErrorCode grab() { return camera.grab(image); }
};

// The moving bar of `videotestsrc pattern=bar horizontal-speed=-1`: frame n has its bar's left
// edge at column n mod width, so the column tells which frame of the stream an image holds.
inline int barColumn(const QonImage& image)
{
    const int width = image.ImageWidth();
    const int bytes = bytesPerPixel(image.pixelFormat());
    const auto lit = [&](int x) { return image.row(0)[x * bytes] > 128; };
    for (int x = 0; x < width; ++x)
        if (lit(x) && !lit((x + width - 1) % width))
            return x;
    return -1;
}

} // namespace qon::test
