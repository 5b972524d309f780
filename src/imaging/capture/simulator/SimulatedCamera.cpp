/*
 * Simulates a camera whose frames fall due at configured times, so a grab can wait, time out or
 * fail as a real one does. A successful open stores the timing settings, builds one long striped
 * template row and resets the counters and the start time. grab works out from these when the next
 * frame is due in the current trigger mode and sleeps until then; render copies a shifted slice of
 * the template into each image row and draws the frame number on top. After close, grab and
 * setTriggerMode return NotOpen until the next successful open.
 */
#include "imaging/capture/simulator/SimulatedCamera.h"

#include "imaging/QonImage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <thread>

namespace qon {
namespace {

// 5 x 7 digits, one byte per row, the leftmost pixel in bit 4.
constexpr std::array<std::array<std::uint8_t, 7>, 10> digitGlyphs{{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
}};

constexpr int stripePeriod = 256;
constexpr int stripeStepPerFrame = 4;

// Clips at the right and bottom edges, so a number too long for a small image is cut off there. At
// the low side only y0 is clipped; x0 must be zero or more.
void fillRect(QonImage& image, int x0, int y0, int w, int h, std::uint8_t value)
{
    const int x1 = std::min(x0 + w, image.ImageWidth());
    const int y1 = std::min(y0 + h, image.ImageHeight());
    const int bpp = bytesPerPixel(image.pixelFormat());
    for (int y = std::max(y0, 0); y < y1; ++y) {
        if (x1 > x0)
            std::memset(image.row(y) + static_cast<std::size_t>(x0) * bpp, value,
                        static_cast<std::size_t>(x1 - x0) * bpp);
    }
}

void drawNumber(QonImage& image, std::uint64_t number)
{
    const std::string digits = std::to_string(number);
    // A 640 x 480 image gives 480 / 100 = 4, so the box behind a two-digit number is (2 * 6 + 1) *
    // 4 = 52 pixels wide and 9 * 4 = 36 high.
    const int scale = std::clamp(std::min(image.ImageWidth(), image.ImageHeight()) / 100, 1, 16);
    const int left = 4 * scale;
    const int top = 4 * scale;
    fillRect(image, left, top, (static_cast<int>(digits.size()) * 6 + 1) * scale, 9 * scale, 0);
    for (std::size_t d = 0; d < digits.size(); ++d) {
        const auto& glyph = digitGlyphs[static_cast<std::size_t>(digits[d] - '0')];
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx)
                if (glyph[static_cast<std::size_t>(gy)] & (0x10 >> gx))
                    fillRect(image, left + (static_cast<int>(d) * 6 + 1 + gx) * scale, top + (1 + gy) * scale,
                             scale, scale, 255);
    }
}

} // namespace

ErrorCode SimulatedCamera::open(const DeviceConfig& device, const IniFile& ini)
{
    ConfigReader reader(ini);
    frameTime_ = std::chrono::milliseconds(reader.integer("Simulator", "FrameTimeMs", 0, 10000, 10));
    hasTriggers_ = reader.integer("Simulator", "Triggers", 0, 1, 1) == 1;
    triggerPeriod_ = std::chrono::milliseconds(reader.integer("Simulator", "ExternalTriggerPeriodMs", 0, 3600000, 0));
    failAtGrab_ = reader.integer("Simulator", "FailAtGrab", 0, INT32_MAX, 0);
    if (reader.error() != ErrorCode::None)
        return reader.error();

    device_ = device;
    const int bpp = bytesPerPixel(device.pixelFormat);
    // The extra period lets a row start up to 255 pixels in and still find a full image width of
    // template.
    templateRow_.resize(static_cast<std::size_t>(device.width + stripePeriod) * static_cast<std::size_t>(bpp));
    for (int i = 0; i < device.width + stripePeriod; ++i) {
        std::uint8_t* p = templateRow_.data() + static_cast<std::size_t>(i) * bpp;
        const auto v = static_cast<std::uint8_t>(i & 0xFF);
        if (bpp == 1) {
            p[0] = v;
        } else {
            p[0] = v;
            p[1] = static_cast<std::uint8_t>(255 - v);
            // Halving i keeps this channel on the same 256-pixel period: i = 255 gives 191 and i =
            // 256 is back at 64.
            p[2] = static_cast<std::uint8_t>(64 + ((i >> 1) & 0x7F));
        }
    }

    open_ = true;
    mode_ = TriggerMode::Normal;
    openedAt_ = Clock::now();
    lastSensorFrame_ = 0;
    grabs_ = 0;
    framesDelivered_ = 0;
    return ErrorCode::None;
}

void SimulatedCamera::close()
{
    open_ = false;
    templateRow_.clear();
    templateRow_.shrink_to_fit();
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
    return ErrorCode::None;
}

ErrorCode SimulatedCamera::grab(QonImage& image)
{
    if (!open_)
        return ErrorCode::NotOpen;
    ++grabs_;
    // The count includes grabs that time out. Only the grab with this number fails, and 0 turns
    // the failure off.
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
            const std::int64_t lastComplete = (now - openedAt_) / frameTime_;
            // With 10 ms frames, a grab 25 ms after opening finds 2 complete and waits for frame
            // 3, due at 30 ms. The second operand keeps a frame from being returned twice.
            sensorFrame = std::max<std::int64_t>(lastComplete + 1, lastSensorFrame_ + 1);
            readyAt = openedAt_ + sensorFrame * frameTime_;
        }
        break;
    case TriggerMode::Internal:
        readyAt = now + frameTime_;
        break;
    case TriggerMode::External:
        // No period means no trigger ever comes, so the whole timeout passes; it also keeps zero
        // out of the division below.
        if (triggerPeriod_.count() == 0) {
            std::this_thread::sleep_until(now + timeout);
            return ErrorCode::Timeout;
        }
        // Waits for the next trigger and then the exposure: with a 100 ms period and 10 ms frames,
        // a grab at 250 ms is ready at 310 ms.
        readyAt = openedAt_ + ((now - openedAt_) / triggerPeriod_ + 1) * triggerPeriod_ + frameTime_;
        break;
    }
    if (readyAt - now > timeout) {
        std::this_thread::sleep_until(now + timeout);
        return ErrorCode::Timeout;
    }
    std::this_thread::sleep_until(readyAt);

    lastSensorFrame_ = sensorFrame;
    // Raised before rendering, so the first frame after opening shows number 1; failed grabs leave
    // no gap in the numbers.
    ++framesDelivered_;
    render(image);
    image.markUpdated();
    return ErrorCode::None;
}

void SimulatedCamera::render(QonImage& image) const
{
    const int bpp = bytesPerPixel(device_.pixelFormat);
    const std::size_t rowBytes = image.stride();
    // Frame 1 is shifted by 4 pixels, and frame 64 is back at 0.
    const auto shift = static_cast<int>((framesDelivered_ * stripeStepPerFrame) % stripePeriod);
    for (int y = 0; y < image.ImageHeight(); ++y) {
        const auto offset = static_cast<std::size_t>((y + shift) % stripePeriod) * bpp;
        std::memcpy(image.row(y), templateRow_.data() + offset, rowBytes);
    }
    drawNumber(image, framesDelivered_);
}

} // namespace qon
