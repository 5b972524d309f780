#pragma once

#include "imaging/controls/CameraSettings.h"
#include "imaging/controls/IQonVideo_Tesk.h"
#include "imaging/controls/StreamStatistics.h"
#include "imaging/core/ViewBalance.h"
#include "imaging/capture/CaptureBackend.h"
#include "imaging/capture/SettingsReadBack.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace qon {

// The capture control: reads the configuration file at Open, creates the back end that its
// [Device] Backend key names, and keeps the code of the last Open or Grab for GetErrorCode.
// While the device refuses the trigger mode last chosen, every Grab reports that refusal.
// Its settings side lists the back end's settings and, for colour frames, the program's own
// white balance of what is shown, which every grabbed frame carries. Its statistics side gives
// the back end's counts of the stream. Every frame grabbed carries its acquisition record: the
// camera, its number since the open, when and how fast it came, and the settings as last read
// back (at the open, and whenever the settings side reads or sets them).
class QonVideo_Tesk final : public IQonVideo_Tesk, public IQonCameraSettings, public IQonStreamStatistics {
public:
    // `factory` makes the back end that a configuration names (builtInBackends() in the program).
    explicit QonVideo_Tesk(BackendFactory factory);
    ~QonVideo_Tesk() override;

    void ConfFilePath(const std::string& path) override;
    void Open() override;
    void Close() override;
    void GetErrorCode(std::int32_t& code) override;
    void GetErrorDetail(std::string& text) override;
    void GetDeviceKind(std::int32_t& kind) override;
    void SetTriggerMode(std::int32_t mode) override;
    void PrepareImage(QonImage& image) override;
    void Grab(QonImage& image) override;

    std::vector<CameraSetting> GetCameraSettings() override;
    SettingOutcome SetCameraSetting(SettingId id, double value) override;
    std::string GetSettingsConfiguration() override;
    void ApplyViewBalance(QonImage& image) override;

    std::optional<StreamStatistics> GetStreamStatistics() override;

private:
    ErrorCode openDevice();
    ErrorCode fitImage(QonImage& image) const;
    void record(QonImage& image, std::chrono::steady_clock::duration grabTime);

    BackendFactory factory_;
    std::string confFilePath_;
    std::unique_ptr<CaptureBackend> backend_;
    DeviceConfig device_;
    ErrorCode lastError_ = ErrorCode::None;
    std::string lastDetail_;
    // The code of the last SetTriggerMode when the device refused the mode; None otherwise.
    ErrorCode modeRefusal_ = ErrorCode::None;
    // The configuration as opened, for writing the settings back into it.
    IniFile ini_;
    ViewBalance viewBalance_;
    bool balanceOffered_ = false;
    std::shared_ptr<const CameraIdentity> camera_;
    SettingsReadBack readBack_;
    std::uint64_t framesGrabbed_ = 0;
};

} // namespace qon
