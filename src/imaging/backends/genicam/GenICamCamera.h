#pragma once

#include "imaging/capture/CaptureBackend.h"
#include "imaging/capture/DeviceWorker.h"

#include <memory>
#include <string>
#include <vector>

namespace qon {

// GigE Vision and USB3 Vision cameras (and the library's built-in fake cameras) through their
// GenICam features. The camera library stays behind the pimpl: its GLib headers must never
// meet Qt's, and its stream and heartbeat threads only ever touch this back end's own state.
class GenICamCamera final : public CaptureBackend {
public:
    // `teardown` releases closed cameras, shared by every GenICam back end of the program.
    explicit GenICamCamera(std::shared_ptr<DeviceWorker> teardown);
    ~GenICamCamera() override;

    ErrorCode open(const DeviceConfig& device, const IniFile& ini) override;
    // In English, as the camera library's own messages are: the formats a camera offers, an
    // address that does not answer, a camera another program controls, a setting refused.
    std::string errorDetail() const override;
    void close() override;
    std::int32_t deviceKind() const override;
    ErrorCode setTriggerMode(TriggerMode mode) override;
    ErrorCode grab(QonImage& image) override;
    // Delivered: the frames the stream completed; dropped: those it failed (incomplete or
    // damaged); never shown: the good frames no grab returned, and those the camera sent that
    // reached no buffer (none was queued, or all their packets were lost).
    StreamStatistics streamStatistics() override;
    // Read and set on the camera's worker like its other calls, while it streams.
    std::vector<CameraSetting> settings() override;
    SettingOutcome set(SettingId id, double value) override;
    // Vendor, model and serial number as the camera's description gave them at open.
    CameraIdentity identity() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace qon
