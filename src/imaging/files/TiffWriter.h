#pragma once

#include "imaging/files/ByteSink.h"

namespace qon {

class QonImage;

// A baseline TIFF file of the frame at full depth (FullDepthRows.h: 16 bits per sample shifted
// to the full range for deep formats, else 8): uncompressed, little-endian, rows top-down in
// strips of about 64 KiB, 72 dpi, with the acquisition tags and SMaxSampleValue, the camera's
// largest value as stored (4095 << 4 for 12 bits). Written a block of rows at a time, so that
// converting takes memory for a block, not for the frame. Throws ControlError for an image
// without pixels or one too large for the format (4 GiB).
void writeTiff(const QonImage& image, const ByteSink& sink);

} // namespace qon
