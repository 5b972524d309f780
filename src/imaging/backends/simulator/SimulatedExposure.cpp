/*
 * Holds the simulated sensor's exposure, gain and auto mode, and turns the first two into one
 * brightness factor. After a frame, an auto mode measures its mean and scales the exposure by what
 * is missing to mid-grey. As brightness is proportional to exposure, one step nearly gets there
 * unless samples clip, in which case it takes several frames. While an auto mode is on it alone
 * changes the exposure: a manual change is refused, and the setting is listed as locked.
 */
#include "imaging/backends/simulator/SimulatedExposure.h"

#include "imaging/capture/SettingText.h"
#include "imaging/core/QonImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace qon {
namespace {

// Positions in autoModeNames. A mode at any other position never switches itself off and corrects
// after each frame.
constexpr std::size_t autoOff = 0, autoOnce = 1;
// Once stops when the mean is this close to mid-grey.
constexpr double onceTolerance = 0.02;

// The mean sample of a frame as a share of the format's maximum, from a sparse sample of it.
double meanShare(const QonImage& frame)
{
    const PixelFormatFacts& f = facts(frame.pixelFormat());
    const std::size_t samples = frame.sizeBytes() / f.sampleBytes;
    if (samples == 0)
        return 0.0;
    // Larger frames are thinned: 640 x 480 one-byte samples give 307200 / 65536 = 4, made 5, so
    // 61440 are read. The step is kept odd because an even one would land on even-numbered samples
    // only, which in a mosaic row of even width are all one colour.
    const std::size_t step = std::max<std::size_t>(1, samples / 65536) | 1;
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < samples; i += step, ++count) {
        std::uint16_t v = 0;
        if (f.sampleBytes == 1) {
            v = frame.data()[i];
        } else {
            // Copying the two bytes avoids reading the byte buffer through a pointer of another
            // type, whatever its alignment.
            std::memcpy(&v, frame.data() + 2 * i, 2);
        }
        sum += v;
    }
    return sum / static_cast<double>(count) / static_cast<double>((1u << f.bits) - 1);
}

} // namespace

void SimulatedExposure::read(ConfigReader& reader)
{
    exposureUs_ = reader.optionalDecimal("Simulator", "ExposureUs", minExposureUs, maxExposureUs)
                      .value_or(Decimal{defaultExposureUs, 0})
                      .value;
    gainDb_ = reader.optionalDecimal("Simulator", "Gain", 0.0, maxGainDb).value_or(Decimal{}).value;
    autoMode_ = reader.entry("Simulator", "ExposureAuto", autoModeNames, autoOff);
}

double SimulatedExposure::brightness() const
{
    // Gain counts in amplitude decibels, 20 for a factor of ten: 5000 µs at 20 dB gives 0.5 x 10 =
    // 5.
    return exposureUs_ / defaultExposureUs * std::pow(10.0, gainDb_ / 20.0);
}

void SimulatedExposure::follow(const QonImage& frame)
{
    if (autoMode_ == autoOff)
        return;
    const double share = meanShare(frame);
    // The tolerance is relative to mid-grey, so Once ends when the share lies between 0.49 and
    // 0.51, and the exposure reached stays in force.
    if (autoMode_ == autoOnce && std::abs(share - 0.5) <= onceTolerance * 0.5) {
        autoMode_ = autoOff;
        return;
    }
    // A frame that is all black says nothing of how far: double the exposure.
    const double ratio = share > 0.0 ? 0.5 / share : 2.0;
    // A mean of 0.25 at 10000 µs gives a ratio of 2 and so 20000 µs. The limits also stop the
    // doubling on frames that stay black.
    exposureUs_ = std::clamp(std::round(exposureUs_ * ratio), minExposureUs, maxExposureUs);
}

std::vector<CameraSetting> SimulatedExposure::settings() const
{
    CameraSetting exposure;
    exposure.id = SettingId::ExposureUs;
    exposure.minimum = minExposureUs;
    exposure.maximum = maxExposureUs;
    exposure.increment = 1.0;
    exposure.unit = "µs";
    exposure.value = exposureUs_;
    if (autoMode_ != autoOff) {
        exposure.writable = false;
        exposure.lockReason = "set by ExposureAuto";
    }
    CameraSetting autoExposure;
    autoExposure.id = SettingId::ExposureAuto;
    autoExposure.choices.assign(std::begin(autoModeNames), std::end(autoModeNames));
    autoExposure.value = static_cast<double>(autoMode_);
    CameraSetting gain;
    gain.id = SettingId::Gain;
    gain.maximum = maxGainDb;
    gain.increment = 0.1;
    gain.unit = "dB";
    gain.value = gainDb_;
    return {exposure, autoExposure, gain};
}

// A refused change to one of the three settings held here returns the value still in force, and an
// accepted one the value after rounding, so the caller learns what really applies.
SettingOutcome SimulatedExposure::set(SettingId id, double value)
{
    switch (id) {
    case SettingId::ExposureUs:
        if (autoMode_ != autoOff)
            return {ErrorCode::FeatureRefused, exposureUs_, "set by ExposureAuto"};
        // Written as a negated range test so that NaN, for which every comparison is false, is
        // refused as well.
        if (!(value >= minExposureUs && value <= maxExposureUs))
            return {ErrorCode::FeatureRefused, exposureUs_, outsideRange(minExposureUs, maxExposureUs)};
        exposureUs_ = std::round(value);
        return {ErrorCode::None, exposureUs_, {}};
    case SettingId::ExposureAuto:
        // The value becomes an index into autoModeNames, so it must be a whole number within the
        // list before the cast below.
        if (!(value >= 0 && value < static_cast<double>(std::size(autoModeNames))) || value != std::floor(value))
            return {ErrorCode::FeatureRefused, static_cast<double>(autoMode_), "no such mode"};
        autoMode_ = static_cast<std::size_t>(value);
        return {ErrorCode::None, value, {}};
    case SettingId::Gain:
        if (!(value >= 0.0 && value <= maxGainDb))
            return {ErrorCode::FeatureRefused, gainDb_, outsideRange(0.0, maxGainDb)};
        // Rounded to the 0.1 dB increment that settings() announces: 1.26 becomes 1.3.
        gainDb_ = std::round(value * 10.0) / 10.0;
        return {ErrorCode::None, gainDb_, {}};
    // Listed one by one without a default, so a compiler that warns about unhandled enumerators
    // points here when SettingId grows.
    case SettingId::GainAuto:
    case SettingId::FrameRateEnable:
    case SettingId::FrameRate:
    case SettingId::BlackLevel:
    case SettingId::Gamma:
    case SettingId::BalanceWhiteAuto:
    case SettingId::BalanceRatioRed:
    case SettingId::BalanceRatioGreen:
    case SettingId::BalanceRatioBlue:
    case SettingId::ViewBalanceRed:
    case SettingId::ViewBalanceGreen:
    case SettingId::ViewBalanceBlue:
        break;
    }
    return {ErrorCode::FeatureRefused, 0.0, "the device has no such setting"};
}

} // namespace qon
