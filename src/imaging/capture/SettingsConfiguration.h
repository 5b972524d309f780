#pragma once

#include "imaging/capture/IniEdit.h"
#include "imaging/controls/CameraSettings.h"

#include <string_view>
#include <vector>

namespace qon {

// The keys of the back end's section that open a device with `settings` as they read back now.
// A value that an auto mode drives continuously, and a frame rate that does not limit the
// camera, are taken out: opening would fight the camera over them.
std::vector<IniChange> settingChanges(std::string_view section, const std::vector<CameraSetting>& settings);

} // namespace qon
