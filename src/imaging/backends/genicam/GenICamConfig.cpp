/*
 * Turns the [GenICam] keys and the region offsets of [Device] into a GenICamConfig. Problems
 * collect in the reader while reading goes on, so the caller must check the reader's error before
 * using the result. cameraAddress both checks the address and puts it into plain form.
 */
#include "imaging/backends/genicam/GenICamConfig.h"

#include "imaging/backends/genicam/GenICamSettings.h"
#include "imaging/capture/DeviceConfig.h"

#include <charconv>

namespace qon {

GenICamConfig GenICamConfig::read(ConfigReader& reader)
{
    GenICamConfig config;
    config.offsetX = static_cast<std::int32_t>(reader.integer("Device", "OffsetX", 0, DeviceConfig::maxSide, 0));
    config.offsetY = static_cast<std::int32_t>(reader.integer("Device", "OffsetY", 0, DeviceConfig::maxSide, 0));
    config.camera = reader.text("GenICam", "Camera", std::string());
    if (const std::string address = reader.text("GenICam", "Address", std::string()); !address.empty()) {
        // Also an address no camera can have: 0.0.0.0 would even open (it reaches this host),
        // and then no frame would ever arrive.
        const std::optional<std::string> usable = cameraAddress(address);
        // The failure is only recorded here: the address stays empty and the keys after it are
        // still read.
        if (!usable)
            reader.fail(ErrorCode::InvalidValue);
        config.address = usable.value_or(std::string());
    }
    readSettingKeys(reader, config);
    config.externalTriggerSource = reader.text("GenICam", "ExternalTriggerSource", std::string("Line0"));
    return config;
}

std::optional<std::string> cameraAddress(const std::string& text)
{
    unsigned octets[4] = {};
    const char* p = text.data();
    const char* const end = p + text.size();
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (p == end || *p != '.')
                return std::nullopt;
            ++p;
        }
        if (p == end || *p < '0' || *p > '9')
            return std::nullopt;
        const auto [next, ec] = std::from_chars(p, end, octets[part]);
        // from_chars reports overflow through `ec`, and the length test refuses padding beyond
        // three digits: "020" is read as decimal 20, "0020" is refused.
        if (ec != std::errc() || octets[part] > 255 || next - p > 3)
            return std::nullopt;
        p = next;
    }
    if (p != end || octets[0] == 0 || octets[0] >= 224)
        return std::nullopt;
    return std::to_string(octets[0]) + '.' + std::to_string(octets[1]) + '.' + std::to_string(octets[2]) + '.'
           + std::to_string(octets[3]);
}

} // namespace qon
