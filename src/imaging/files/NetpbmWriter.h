#pragma once

#include "imaging/files/ByteSink.h"

namespace qon {

class QonImage;

// A binary Netpbm file of a frame deeper than 8 bits, at its full depth: maxval 2^bits - 1 and
// the samples as the camera gave them, two bytes each, most significant first (the format's
// own rule above 255). `colour`: P6, R, G, B (a mosaic's reconstructed, a mono frame's equal);
// else P5, grey, of a mono frame. Written a block of rows at a time. Throws ControlError for a
// frame of 8 bits, or a colour frame as grey.
void writeNetpbm(const QonImage& image, bool colour, const ByteSink& sink);

} // namespace qon
