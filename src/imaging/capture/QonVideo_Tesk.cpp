#include "imaging/capture/QonVideo_Tesk.h"

#include "imaging/capture/SettingsConfiguration.h"
#include "imaging/capture/ViewBalanceSettings.h"
#include "imaging/core/QonImage.h"

#include <array>
#include <chrono>
#include <new>

namespace qon {

QonVideo_Tesk::QonVideo_Tesk(BackendFactory factory) : factory_(std::move(factory)) {}

QonVideo_Tesk::~QonVideo_Tesk()
{
    Close();
}

void QonVideo_Tesk::ConfFilePath(const std::string& path)
{
    confFilePath_ = path;
}

void QonVideo_Tesk::Open()
{
    // Opening again without Close releases the device first rather than leaking it.
    Close();
    lastDetail_.clear();
    lastError_ = openDevice();
}

ErrorCode QonVideo_Tesk::openDevice()
{
    DeviceConfiguration config;
    if (const ErrorCode read = DeviceConfiguration::fromFile(confFilePath_, config); read != ErrorCode::None)
        return read;

    ConfigReader reader(config.ini);
    const ViewBalance balance = view_balance::read(reader);
    if (reader.error() != ErrorCode::None)
        return reader.error();

    std::unique_ptr<CaptureBackend> backend = factory_(config.device.backend);
    if (!backend)
        return ErrorCode::UnknownBackend;
    if (const ErrorCode opened = backend->open(config.device, config.ini); opened != ErrorCode::None) {
        lastDetail_ = backend->errorDetail();
        return opened;
    }
    backend_ = std::move(backend);
    device_ = config.device;
    std::vector<CameraSetting> settings = backend_->settings();
    balanceOffered_ = view_balance::offered(device_.pixelFormat, settings);
    readBack_.replace(std::move(settings));
    CameraIdentity identity = backend_->identity();
    if (identity.backend.empty())
        identity.backend = device_.backend;
    camera_ = std::make_shared<const CameraIdentity>(std::move(identity));
    framesGrabbed_ = 0;
    viewBalance_ = balanceOffered_ ? balance : ViewBalance{};
    ini_ = std::move(config.ini);
    return ErrorCode::None;
}

void QonVideo_Tesk::Close()
{
    if (backend_) {
        backend_->close();
        backend_.reset();
    }
    modeRefusal_ = ErrorCode::None;
}

void QonVideo_Tesk::GetErrorCode(std::int32_t& code)
{
    code = toInt(lastError_);
}

void QonVideo_Tesk::GetErrorDetail(std::string& text)
{
    text = lastDetail_;
}

void QonVideo_Tesk::GetDeviceKind(std::int32_t& kind)
{
    kind = backend_ ? backend_->deviceKind() : DeviceKind::None;
}

void QonVideo_Tesk::SetTriggerMode(std::int32_t mode)
{
    if (!backend_) {
        lastError_ = ErrorCode::NotOpen;
        return;
    }
    lastError_ = mode < 0 || mode > static_cast<std::int32_t>(TriggerMode::External)
                     ? ErrorCode::TriggerNotSupported
                     : backend_->setTriggerMode(static_cast<TriggerMode>(mode));
    // The window does not ask for the code after choosing a mode, so a mode the device
    // refused is reported by every grab until one it takes is set: the list would otherwise
    // show a mode that is not in force.
    const bool refused = lastError_ == ErrorCode::TriggerNotSupported || lastError_ == ErrorCode::FeatureRefused;
    modeRefusal_ = refused ? lastError_ : ErrorCode::None;
}

void QonVideo_Tesk::PrepareImage(QonImage& image)
{
    if (!backend_) {
        lastError_ = ErrorCode::NotOpen;
        return;
    }
    if (const ErrorCode fitted = fitImage(image); fitted != ErrorCode::None)
        lastError_ = fitted;
}

ErrorCode QonVideo_Tesk::fitImage(QonImage& image) const
{
    try {
        image.allocate(device_.pixelFormat, device_.width, device_.height);
    } catch (const std::bad_alloc&) {
        image.clear();
        return ErrorCode::OutOfMemory;
    }
    return ErrorCode::None;
}

void QonVideo_Tesk::Grab(QonImage& image)
{
    if (!backend_) {
        lastError_ = ErrorCode::NotOpen;
        return;
    }
    // Without touching the device: a frame of the mode still in force is not the one asked for.
    if (modeRefusal_ != ErrorCode::None) {
        lastError_ = modeRefusal_;
        return;
    }
    // An image that was not prepared for this device is fitted once here, so a frame never
    // lands in a buffer of the wrong size.
    if (!image.hasGeometry(device_.pixelFormat, device_.width, device_.height) || image.data() == nullptr) {
        if (const ErrorCode fitted = fitImage(image); fitted != ErrorCode::None) {
            lastError_ = fitted;
            return;
        }
    }
    const auto started = std::chrono::steady_clock::now();
    try {
        lastError_ = backend_->grab(image);
    } catch (const std::bad_alloc&) {
        // No buffer for the new frame while a viewer still holds the last one; the image keeps it.
        lastError_ = ErrorCode::OutOfMemory;
    }
    if (lastError_ == ErrorCode::None)
        record(image, std::chrono::steady_clock::now() - started);
    ApplyViewBalance(image);
}

void QonVideo_Tesk::record(QonImage& image, std::chrono::steady_clock::duration grabTime)
{
    Acquisition acquisition;
    acquisition.capturedAt = std::chrono::system_clock::now();
    acquisition.grabMs = std::chrono::duration<double, std::milli>(grabTime).count();
    acquisition.camera = camera_;
    acquisition.frameNumber = ++framesGrabbed_;
    readBack_.fill(acquisition);
    // A camera that balances its own frames gives its ratios; else the program's gains, where
    // they change anything.
    if (!acquisition.whiteBalance && balanceOffered_ && !viewBalance_.isNeutral())
        acquisition.whiteBalance = std::array{viewBalance_.red, viewBalance_.green, viewBalance_.blue};
    image.setAcquisition(std::move(acquisition));
}

std::vector<CameraSetting> QonVideo_Tesk::GetCameraSettings()
{
    if (!backend_)
        return {};
    std::vector<CameraSetting> settings = backend_->settings();
    // An empty list from a device that has settings is one that did not answer.
    if (!settings.empty())
        readBack_.replace(settings);
    if (balanceOffered_) {
        const std::vector<CameraSetting> balance = view_balance::settings(viewBalance_);
        settings.insert(settings.end(), balance.begin(), balance.end());
    }
    return settings;
}

SettingOutcome QonVideo_Tesk::SetCameraSetting(SettingId id, double value)
{
    if (!backend_)
        return {ErrorCode::NotOpen, 0.0, {}};
    if (isViewBalance(id)) {
        if (!balanceOffered_)
            return {ErrorCode::FeatureRefused, 1.0, "the frames are not in colour, or the camera balances them"};
        return view_balance::set(viewBalance_, id, value);
    }
    SettingOutcome outcome = backend_->set(id, value);
    // A refusal's value may be no read-back (a setting the device does not offer now).
    if (outcome.code == ErrorCode::None)
        readBack_.update(id, outcome.value);
    return outcome;
}

std::string QonVideo_Tesk::GetSettingsConfiguration()
{
    if (!backend_)
        return {};
    std::vector<IniChange> changes = settingChanges(device_.backend, backend_->settings());
    if (balanceOffered_) {
        const std::vector<IniChange> balance = view_balance::changes(viewBalance_);
        changes.insert(changes.end(), balance.begin(), balance.end());
    }
    return withChanges(ini_.text(), changes);
}

void QonVideo_Tesk::ApplyViewBalance(QonImage& image)
{
    image.setViewBalance(balanceOffered_ ? viewBalance_ : ViewBalance{});
}

std::optional<StreamStatistics> QonVideo_Tesk::GetStreamStatistics()
{
    if (!backend_)
        return std::nullopt;
    return backend_->streamStatistics();
}

} // namespace qon
