#pragma once

#include "imaging/capture/ConfigReader.h"
#include "imaging/capture/IniEdit.h"
#include "imaging/controls/CameraSettings.h"
#include "imaging/core/PixelFormat.h"
#include "imaging/core/ViewBalance.h"

#include <vector>

namespace qon {

// The program's own white balance as settings of the capture control: offered for every
// mosaic, and for colour frames of a camera that does not balance them itself. Kept in
// [Device] as WhiteBalanceRed, WhiteBalanceGreen and WhiteBalanceBlue.
namespace view_balance {

inline constexpr double minimumGain = 0.1;
inline constexpr double maximumGain = 16.0;

// The keys; a missing one is a gain of 1. Problems go to the reader.
ViewBalance read(ConfigReader& reader);
bool offered(PixelFormat format, const std::vector<CameraSetting>& deviceSettings);
std::vector<CameraSetting> settings(const ViewBalance& balance);
SettingOutcome set(ViewBalance& balance, SettingId id, double value);
std::vector<IniChange> changes(const ViewBalance& balance);

} // namespace view_balance
} // namespace qon
