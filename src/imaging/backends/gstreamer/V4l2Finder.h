#pragma once

#include "imaging/capture/CameraDiscovery.h"

namespace qon {

// The V4L2 cameras that GStreamer's device monitor lists, by their device nodes: each in every
// size and frame rate that it sends as raw video or as JPEG, as the frames the back end
// converts those to (RGB8, or Mono8 from grey).
class V4l2Finder final : public CameraFinder {
public:
    std::vector<FoundCamera> find() override;
    std::string configuration(const FoundCamera& camera, const CameraMode& mode) const override;
};

} // namespace qon
