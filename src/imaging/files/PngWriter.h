#pragma once

#include "imaging/files/ByteSink.h"

namespace qon {

class QonImage;

// A PNG file of the frame at full depth, with the samples a full-depth TIFF file holds
// (FullDepthRows.h: 16-bit grey or R, G, B shifted to the full range for deep formats, else 8
// bits), deflated a block of rows at a time. Besides the pixels: sBIT (the camera's significant
// bits), pHYs (72 dpi), tIME (the capture, in UTC) and the acquisition record as text keys
// (tEXt, iTXt for text beyond Latin-1's ASCII part). Throws ControlError for an image without
// pixels, std::bad_alloc without memory for the compressor.
void writePng(const QonImage& image, const ByteSink& sink);

} // namespace qon
