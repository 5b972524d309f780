#pragma once

#include "imaging/capture/ConfigReader.h"
#include "imaging/controls/CameraSettings.h"

#include <cstddef>
#include <vector>

namespace qon {

class QonImage;

// The simulated sensor's exposure and gain: every sample of the scene is scaled by
// (ExposureUs / 10000) x 10^(Gain / 20), so the defaults give the scene as it is, and an auto
// exposure brings the frame's mean to mid-grey, as a camera's does.
class SimulatedExposure {
public:
    static constexpr double defaultExposureUs = 10000.0;
    static constexpr double minExposureUs = 10.0;
    static constexpr double maxExposureUs = 1000000.0;
    static constexpr double maxGainDb = 24.0;

    // Reads ExposureUs, Gain and ExposureAuto of [Simulator]; problems go to the reader.
    void read(ConfigReader& reader);

    // What every sample is multiplied by.
    double brightness() const;
    // After a frame: an auto exposure moves towards mid-grey from what the frame shows.
    void follow(const QonImage& frame);

    std::vector<CameraSetting> settings() const;
    SettingOutcome set(SettingId id, double value);

private:
    double exposureUs_ = defaultExposureUs;
    double gainDb_ = 0.0;
    std::size_t autoMode_ = 0; // index into autoModeNames
};

} // namespace qon
