#pragma once

#include "imaging/core/PixelFormat.h"
#include "imaging/files/FullDepthRows.h"
#include "imaging/files/TiffDirectory.h"

#include <cstdint>

namespace qon {

// The tags of a full-depth image of `format`, `width` x `height`, its samples as `shape` holds
// them, uncompressed: size, samples, photometric interpretation, planar configuration, and
// SMaxSampleValue, the camera's largest value as stored (shifted like every sample). Every
// TIFF page the program writes has them; its strips and acquisition tags are the writer's.
void addFullDepthImageTags(TiffDirectory& directory, PixelFormat format, std::int32_t width, std::int32_t height,
                           const FullDepthShape& shape);

} // namespace qon
