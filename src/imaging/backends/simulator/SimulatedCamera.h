#pragma once

#include "imaging/capture/CaptureBackend.h"
#include "imaging/backends/simulator/SensorFrames.h"
#include "imaging/backends/simulator/SensorPattern.h"
#include "imaging/backends/simulator/SimulatedExposure.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace qon {

// A camera without hardware: a sensor that reads out a frame every FrameTimeMs, trigger modes,
// an external trigger line with a configurable pulse period, and an error on demand. Its frames
// (SensorPattern) come in every pixel format and carry their number, so successive ones differ;
// their brightness follows the exposure and gain, which can be changed while it runs.
class SimulatedCamera final : public CaptureBackend {
public:
    ErrorCode open(const DeviceConfig& device, const IniFile& ini) override;
    void close() override;
    std::int32_t deviceKind() const override;
    ErrorCode setTriggerMode(TriggerMode mode) override;
    ErrorCode grab(QonImage& image) override;
    std::vector<CameraSetting> settings() override;
    SettingOutcome set(SettingId id, double value) override;
    // From the sensor's clock (SensorFrames): delivered, the frames it completed; never shown,
    // those no grab returned; dropped, none.
    StreamStatistics streamStatistics() override;
    CameraIdentity identity() const override;

private:
    using Clock = std::chrono::steady_clock;

    DeviceConfig device_;
    std::chrono::milliseconds frameTime_{0};
    std::chrono::milliseconds triggerPeriod_{0};
    bool hasTriggers_ = true;
    std::int64_t failAtGrab_ = 0;

    bool open_ = false;
    TriggerMode mode_ = TriggerMode::Normal;
    Clock::time_point openedAt_;
    std::int64_t lastSensorFrame_ = 0;
    std::int64_t grabs_ = 0;
    SensorFrames frames_;
    SensorPattern pattern_;
    SimulatedExposure exposure_;
};

} // namespace qon
