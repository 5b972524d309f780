#pragma once

// Qt-free on purpose: back-end tests include their camera library's GLib headers.

#include "imaging/core/QonImage.h"
#include "imaging/capture/DeviceConfig.h"
#include "imaging/capture/DeviceWorker.h"

#include <memory>
#include <string>

namespace qon::test {

// A back end opened from configuration text, with an image of the configured geometry. Its
// worker is the back end's own, as builtInBackends() gives it; the session's end waits for it.
template <class Backend>
struct BackendSession {
    std::shared_ptr<DeviceWorker> worker = std::make_shared<DeviceWorker>();
    Backend camera{worker};
    DeviceConfig device;
    QonImage image;

    // The configuration is read as the capture control reads its file at Open; the image is
    // then given the configured geometry, as the control's PrepareImage gives it.
    ErrorCode open(const std::string& iniText)
    {
        DeviceConfiguration config;
        if (const ErrorCode read = DeviceConfiguration::fromText(iniText, config); read != ErrorCode::None)
            return read;
        device = config.device;
        image.allocate(device.pixelFormat, device.width, device.height);
        return camera.open(device, config.ini);
    }
    ErrorCode grab() { return camera.grab(image); }
};

// [Device] for Backend=`backend`, then `sectionLines` in the back end's own section of that name.
inline std::string backendIni(const std::string& backend, const std::string& device, const std::string& sectionLines)
{
    return "[Device]\nBackend=" + backend + "\n" + device + "\n[" + backend + "]\n" + sectionLines + "\n";
}

} // namespace qon::test
