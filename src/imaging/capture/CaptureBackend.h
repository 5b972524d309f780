#pragma once

#include "imaging/capture/DeviceConfig.h"
#include "imaging/controls/CameraSettings.h"
#include "imaging/controls/ErrorCodes.h"
#include "imaging/controls/StreamStatistics.h"
#include "imaging/capture/IniFile.h"
#include "imaging/core/Acquisition.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qon {

class QonImage;

// One kind of device behind the capture control. Calls come from one thread; a back end may
// run threads of its own inside, but grab() returns only when the frame is in the image, or
// with an error code within the configured timeout.
class CaptureBackend {
public:
    virtual ~CaptureBackend() = default;

    // Opens the device that `device` and the back end's own section of `ini` describe.
    virtual ErrorCode open(const DeviceConfig& device, const IniFile& ini) = 0;
    // After a failed open: what the back end knows beyond the code, for the user; may be empty.
    virtual std::string errorDetail() const { return {}; }
    virtual void close() = 0;
    virtual std::int32_t deviceKind() const = 0;
    virtual ErrorCode setTriggerMode(TriggerMode mode) = 0;
    // `image` already has the configured format and size.
    virtual ErrorCode grab(QonImage& image) = 0;

    // The settings the device offers now, with their read-back values, in the order of
    // SettingId; none by default (a back end without camera controls). Also called while the
    // device streams, between grabs, and bounded by the device's timeout like a grab.
    virtual std::vector<CameraSetting> settings() { return {}; }
    // Sets one of those settings and reads it back. A value the device keeps otherwise (on its
    // step) is None with the read-back; out of range or refused: FeatureRefused with the
    // read-back and a short reason, as for one the device does not list now; a device that
    // stops answering: the codes a grab would give.
    virtual SettingOutcome set(SettingId id, double value);
    // The stream's counts since the device was opened; none known by default. Called between
    // grabs, also while the device streams, and never waits on the device: it reads only what
    // the back end and its stream count as frames go by.
    virtual StreamStatistics streamStatistics() { return {}; }
    // The configuration key that a setting is written to in the back end's own section, or
    // nullptr for one that has no key there.
    static const char* configurationKey(SettingId id);
    // The camera as the back end knows it once open, for the files of its frames. Nothing by
    // default: the capture control then records the back end's name as the configuration
    // gives it, and nothing more.
    virtual CameraIdentity identity() const { return {}; }
};

// Creates the back end that a configuration's Backend key names (ASCII case ignored), or
// nullptr when this build has none of that name.
using BackendFactory = std::function<std::unique_ptr<CaptureBackend>(std::string_view name)>;

} // namespace qon
