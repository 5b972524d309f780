#pragma once

#include "imaging/capture/CameraDiscovery.h"

#include <memory>
#include <vector>

namespace qon {

// The camera searches of this build's back ends: GenICam and GStreamer's V4L2 cameras where
// they were built, then the simulated camera, always last. Making them searches nothing.
std::vector<std::unique_ptr<CameraFinder>> builtInFinders();

} // namespace qon
