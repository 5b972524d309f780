#pragma once

#include "imaging/core/PixelFormat.h"

#include <optional>

namespace qon {

// How a pixel format of the image reaches the sink: GStreamer's name for the same layout, the
// layout the image keeps it in (R, G, B for BGR8), which a conversion writes, and whether the
// back end converts the source's frames into it. Formats of higher bit depth are never
// converted into, since a deeper copy of 8-bit samples would pass for a measurement.
struct SinkFormat {
    PixelFormat format;
    const char* name;
    const char* stored;
    bool converted;
};

// nullopt for the formats that GStreamer's sources do not give (packed, mosaic, and 10 to
// 14 bits in 16-bit samples, which its 16-bit grey cannot be told from).
std::optional<SinkFormat> sinkFormatFor(PixelFormat format);
// The image format of GStreamer's format name.
std::optional<PixelFormat> pixelFormatOfSink(const char* name);

} // namespace qon
