#pragma once

#include "imaging/capture/CaptureBackend.h"

namespace qon {

// The back ends of this build: the simulated camera, and each hardware back end that was built
// (a Backend name without one gives code 3).
BackendFactory builtInBackends();

} // namespace qon
