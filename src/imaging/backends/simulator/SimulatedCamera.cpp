/*
 * Plays a camera against a steady clock: opening reads the settings and restarts the clock and
 * counters, and a grab works out when its frame is ready, sleeps until then and paints it. The
 * trigger mode decides how that moment is found. A frame is painted with the exposure as it stood
 * before the grab and is then measured by the auto exposure, so a correction shows from the next
 * frame on. While closed, grabs, mode changes and setting changes are refused with NotOpen.
 */
#include "imaging/backends/simulator/SimulatedCamera.h"

#include "imaging/core/QonImage.h"

#include <algorithm>
#include <thread>

namespace qon {

ErrorCode SimulatedCamera::open(const DeviceConfig& device, const IniFile& ini)
{
    ConfigReader reader(ini);
    frameTime_ = std::chrono::milliseconds(reader.integer("Simulator", "FrameTimeMs", 0, 10000, 10));
    hasTriggers_ = reader.integer("Simulator", "Triggers", 0, 1, 1) == 1;
    triggerPeriod_ = std::chrono::milliseconds(reader.integer("Simulator", "ExternalTriggerPeriodMs", 0, 3600000, 0));
    failAtGrab_ = reader.integer("Simulator", "FailAtGrab", 0, INT32_MAX, 0);
    SimulatedExposure exposure;
    exposure.read(reader);
    // The reader keeps its error, so one check after the last read covers every key. The exposure
    // was read into a local, so a bad configuration leaves exposure_ as it was.
    if (reader.error() != ErrorCode::None)
        return reader.error();

    device_ = device;
    exposure_ = exposure;
    pattern_ = SensorPattern(device.pixelFormat, device.width, device.height);

    open_ = true;
    mode_ = TriggerMode::Normal;
    openedAt_ = Clock::now();
    lastSensorFrame_ = 0;
    grabs_ = 0;
    frames_.open(openedAt_, frameTime_, triggerPeriod_);
    return ErrorCode::None;
}

void SimulatedCamera::close()
{
    open_ = false;
    pattern_ = SensorPattern();
}

std::int32_t SimulatedCamera::deviceKind() const
{
    return hasTriggers_ ? DeviceKind::SimulatedCamera : DeviceKind::NoTriggerModes;
}

ErrorCode SimulatedCamera::setTriggerMode(TriggerMode mode)
{
    if (!open_)
        return ErrorCode::NotOpen;
    if (mode != TriggerMode::Normal && !hasTriggers_)
        return ErrorCode::TriggerNotSupported;
    mode_ = mode;
    frames_.setMode(mode, Clock::now());
    return ErrorCode::None;
}

ErrorCode SimulatedCamera::grab(QonImage& image)
{
    if (!open_)
        return ErrorCode::NotOpen;
    ++grabs_;
    // Equality makes the error strike once per opening: with 3, the third grab fails and the
    // fourth goes ahead. Grabs that time out count too.
    if (failAtGrab_ > 0 && grabs_ == failAtGrab_)
        return ErrorCode::SimulatedDeviceError;

    const Clock::time_point now = Clock::now();
    const auto timeout = std::chrono::milliseconds(device_.timeoutMs);
    Clock::time_point readyAt = now;
    std::int64_t sensorFrame = lastSensorFrame_;
    switch (mode_) {
    case TriggerMode::Normal:
        // The running sensor exposes frame k from openedAt + (k - 1) * frameTime to
        // openedAt + k * frameTime. A grab returns the first frame that completes after the
        // call, never one already complete, as a camera does once its stale buffers are
        // dropped: the wait is at most one frame time, so free-run keeps the sensor's rate.
        if (frameTime_.count() > 0) {
            // Integer division counts whole frame times: with 10 ms frames, a grab 25 ms after
            // opening gets 2 here, so it waits for frame 3, ready at 30 ms.
            const std::int64_t lastComplete = (now - openedAt_) / frameTime_;
            // The second term keeps a frame already returned from being returned again.
            sensorFrame = std::max<std::int64_t>(lastComplete + 1, lastSensorFrame_ + 1);
            readyAt = openedAt_ + sensorFrame * frameTime_;
        }
        break;
    case TriggerMode::Internal:
        readyAt = now + frameTime_;
        break;
    case TriggerMode::External:
        // No pulses will come, so the grab waits out its timeout; returning here also keeps a zero
        // period out of the division below.
        if (triggerPeriod_.count() == 0) {
            std::this_thread::sleep_until(now + timeout);
            return ErrorCode::Timeout;
        }
        // Pulses are counted from the opening, and the frame follows its pulse by one frame time.
        // With a 100 ms period and 10 ms frames, a grab at 250 ms waits for the pulse at 300 ms
        // and returns at 310 ms.
        readyAt = openedAt_ + ((now - openedAt_) / triggerPeriod_ + 1) * triggerPeriod_ + frameTime_;
        break;
    }
    // A frame that would come too late still costs the caller the whole timeout; the image and
    // lastSensorFrame_ stay untouched.
    if (readyAt - now > timeout) {
        std::this_thread::sleep_until(now + timeout);
        return ErrorCode::Timeout;
    }
    std::this_thread::sleep_until(readyAt);

    lastSensorFrame_ = sensorFrame;
    image.beginFrame();
    pattern_.paint(image, frames_.frameReturned(), exposure_.brightness());
    exposure_.follow(image);
    image.markUpdated();
    return ErrorCode::None;
}

std::vector<CameraSetting> SimulatedCamera::settings()
{
    return open_ ? exposure_.settings() : std::vector<CameraSetting>{};
}

StreamStatistics SimulatedCamera::streamStatistics()
{
    return open_ ? frames_.statistics(Clock::now()) : StreamStatistics{};
}

SettingOutcome SimulatedCamera::set(SettingId id, double value)
{
    if (!open_)
        return {ErrorCode::NotOpen, 0.0, {}};
    return exposure_.set(id, value);
}

CameraIdentity SimulatedCamera::identity() const
{
    return {"Simulator", "QONSample", "Simulator", {}};
}

} // namespace qon
