/*
 * Reads the camera settings through a shared ConfigReader and returns them even when a key was
 * bad, so the caller has to check the reader's error before using them. Numeric limits are passed
 * to the reader, while the address gets its own check here. That check looks at the text alone,
 * with no name lookup.
 */
#include "imaging/capture/genicam/GenICamConfig.h"

#include "imaging/capture/DeviceConfig.h"

#include <charconv>

namespace qon {

GenICamConfig GenICamConfig::read(ConfigReader& reader)
{
    GenICamConfig config;
    config.offsetX = static_cast<std::int32_t>(reader.integer("Device", "OffsetX", 0, DeviceConfig::maxSide, 0));
    config.offsetY = static_cast<std::int32_t>(reader.integer("Device", "OffsetY", 0, DeviceConfig::maxSide, 0));
    config.camera = reader.text("GenICam", "Camera", std::string());
    config.address = reader.text("GenICam", "Address", std::string());
    if (!config.address.empty() && !isIpv4Address(config.address))
        reader.fail(ErrorCode::InvalidValue);
    config.exposureUs = reader.optionalNumber("GenICam", "ExposureUs", 0.0, 1e9);
    config.gain = reader.optionalNumber("GenICam", "Gain", -1e6, 1e6);
    config.frameRate = reader.optionalNumber("GenICam", "FrameRate", 1e-3, 1e6);
    config.externalTriggerSource = reader.text("GenICam", "ExternalTriggerSource", std::string("Line0"));
    return config;
}

bool isIpv4Address(const std::string& text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (p == end || *p != '.')
                return false;
            ++p;
        }
        if (p == end || *p < '0' || *p > '9')
            return false;
        unsigned value = 0;
        const auto [next, ec] = std::from_chars(p, end, value);
        // The length test catches zero padding that the value test lets through: "0001" reads as 1
        // but spans four characters, while "001" passes.
        if (ec != std::errc() || value > 255 || next - p > 3)
            return false;
        p = next;
    }
    // Text left after the fourth number fails, so 1.2.3.4.5 is refused.
    return p == end;
}

} // namespace qon
