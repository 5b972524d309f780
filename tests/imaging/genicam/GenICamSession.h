#pragma once

// Qt-free on purpose: the GenICam tests include the camera library's GLib headers.

#include "imaging/QonImage.h"
#include "imaging/capture/ConfigReader.h"
#include "imaging/capture/DeviceConfig.h"
#include "imaging/capture/IniFile.h"
#include "imaging/capture/genicam/GenICamCamera.h"

#include <string>

namespace qon::test {

// A GenICam back end opened from configuration text, with an image of the configured geometry.
struct GenICamSession {
    GenICamCamera camera;
    DeviceConfig device;
    QonImage image;

    ErrorCode open(const std::string& iniText)
    {
        IniFile ini;
        if (const ErrorCode parsed = IniFile::parse(iniText, ini); parsed != ErrorCode::None)
            return parsed;
        ConfigReader reader(ini);
        device = DeviceConfig::read(reader);
        if (reader.error() != ErrorCode::None)
            return reader.error();
        image.allocate(device.pixelFormat, device.width, device.height);
        return camera.open(device, ini);
    }
    ErrorCode grab() { return camera.grab(image); }
};

// [Device] for Backend=GenICam, then `genicam` as the [GenICam] section's lines.
inline std::string genicamIni(const std::string& device, const std::string& genicam)
{
    return "[Device]\nBackend=GenICam\n" + device + "\n[GenICam]\n" + genicam + "\n";
}

} // namespace qon::test
