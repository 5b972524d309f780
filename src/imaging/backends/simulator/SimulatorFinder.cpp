/*
 * Offers the simulated camera to discovery without probing anything, and writes the configuration
 * file for a chosen mode. The common device section comes from configurationStart, and the
 * simulator's own keys are chained after it.
 */
#include "imaging/backends/simulator/SimulatorFinder.h"

namespace qon {

std::vector<FoundCamera> SimulatorFinder::find()
{
    FoundCamera camera;
    camera.backend = "Simulator";
    camera.id = "Simulator";
    camera.vendor = "QONSample";
    camera.model = "Simulator";
    camera.note = "a camera without hardware";
    camera.modes = {
        {640, 480, "Mono8", {}, std::nullopt},
        {640, 480, "BayerRG8", {}, std::nullopt},
        {1280, 1024, "Mono12", {}, std::nullopt},
        {640, 480, "RGB8", {}, std::nullopt},
    };
    return {camera};
}

std::string SimulatorFinder::configuration(const FoundCamera& camera, const CameraMode& mode) const
{
    // These keys, defaults and ranges repeat what SimulatedCamera::open reads, so change both
    // together. The 1000 is the timeout in milliseconds, far above the 10 ms frame time.
    return configurationStart(camera, mode, 1000)
        .section("Simulator")
        .key("FrameTimeMs", "10", "0..10000: how long one exposure and readout take")
        .key("Triggers", "1", "0 | 1: 0 is a camera without trigger modes")
        .key("ExternalTriggerPeriodMs", "0", "pulses on the external trigger line; 0: none")
        .key("FailAtGrab", "0", "N: the N-th grab after opening reports a device error; 0: never")
        .text();
}

} // namespace qon
