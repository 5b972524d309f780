#pragma once

#include "imaging/core/QonImage.h"

// The library's sample type, declared here so that this header stays free of its headers.
typedef struct _GstSample GstSample;

namespace qon {

// Copies the sample's frame into `image` when it has the image's format and size: rows
// without the padding GStreamer adds to them, B, G, R reordered. False, with the image left
// alone, otherwise.
bool copySample(GstSample* sample, QonImage& image);

} // namespace qon
