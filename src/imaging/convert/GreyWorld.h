#pragma once

#include "imaging/core/ViewBalance.h"

namespace qon {

class QonImage;

// The view balance that makes the frame's average colour grey: each colour's mean over the
// frame's samples (a mosaic's raw samples of that colour, before reconstruction), leaving out
// samples at the format's maximum, which say nothing of the colour; the brightest colour keeps a
// gain of 1, so white stays white. Neutral for grey frames and for a colour with no samples.
ViewBalance greyWorld(const QonImage& frame);

} // namespace qon
