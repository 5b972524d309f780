#pragma once

#include "imaging/capture/CameraDiscovery.h"

namespace qon {

// The simulated camera, always there: one entry, "Simulator", in a few modes of different
// kinds (grey, mosaic, high bit depth, colour).
class SimulatorFinder final : public CameraFinder {
public:
    std::vector<FoundCamera> find() override;
    std::string configuration(const FoundCamera& camera, const CameraMode& mode) const override;
};

} // namespace qon
