#pragma once

#include "imaging/backends/gstreamer/GStreamerCamera.h"
#include "support/BackendSession.h"

#include <string>

namespace qon::test {

// [Device] for Backend=GStreamer, then `gstreamer` as the [GStreamer] section's lines.
inline std::string gstreamerIni(const std::string& device, const std::string& gstreamer)
{
    return backendIni("GStreamer", device, gstreamer);
}

struct GStreamerSession : BackendSession<GStreamerCamera> {
    // A source in gst-launch syntax with the [Device] lines.
    ErrorCode openPipeline(const std::string& deviceLines, const std::string& pipeline,
                           const std::string& moreLines = "")
    {
        return open(gstreamerIni(deviceLines, "Pipeline=" + pipeline + "\n" + moreLines));
    }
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
