#pragma once

#include "imaging/capture/CameraDiscovery.h"

#include <map>
#include <string>

namespace qon {

// The cameras of the camera library's interfaces that are on (GigE Vision and USB3 Vision by
// default; its fake cameras where a program turns the Fake interface on). Each is opened briefly
// to read its pixel formats and sizes; a GigE camera that another program controls adds the
// library's wait for control, about 5 s. find() runs the library's discovery, a broadcast on
// every network interface of the machine, so it runs only when a user asks for a search. The
// library keeps one device list per process: searches on several threads take turns, and no
// GenICam camera should be opened while one runs (opening with an empty Camera key updates
// that list too).
class GenICamFinder final : public CameraFinder {
public:
    std::vector<FoundCamera> find() override;
    // For a camera that the last find() listed, the file also names an input line that the
    // camera has for external trigger mode (the back end's default Line0 may not be one).
    std::string configuration(const FoundCamera& camera, const CameraMode& mode) const override;

private:
    std::map<std::string, std::string> triggerLines_; // by camera id
};

} // namespace qon
