#pragma once

#include "imaging/controls/CameraSettings.h"

#include <QString>

namespace qon {

// What the settings window calls a setting, with the unit the device names for it.
QString settingLabel(const CameraSetting& setting);
// An entry of a choice ("Continuous") as the window shows it.
QString entryLabel(const std::string& entry);

} // namespace qon
