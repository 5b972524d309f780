#pragma once

#include "imaging/controls/CameraSettings.h"
#include "imaging/core/Acquisition.h"

#include <vector>

namespace qon {

// The device's settings as last read back, for the record every grabbed frame carries: asking
// the device for every frame would cost round trips (a GenICam read is one or more).
class SettingsReadBack {
public:
    // A whole list, as the back end's settings() gives it.
    void replace(std::vector<CameraSetting> settings) { settings_ = std::move(settings); }
    // One setting's read-back after a set; one the list lacks stays unknown.
    void update(SettingId id, double value);
    // Exposure, gain and its unit, the frame rate where it limits the camera, and the camera's
    // balance ratios where it has all three.
    void fill(Acquisition& acquisition) const;

private:
    const CameraSetting* find(SettingId id) const;

    std::vector<CameraSetting> settings_;
};

} // namespace qon
