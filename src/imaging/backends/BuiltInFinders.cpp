/*
 * Builds a new, caller-owned list of camera finders on each call; build switches decide which
 * hardware finders join, while the simulator's needs none, so the list is never empty.
 */
#include "imaging/backends/BuiltInFinders.h"

#include "imaging/backends/simulator/SimulatorFinder.h"
#ifdef QON_WITH_GENICAM
#include "imaging/backends/genicam/GenICamFinder.h"
#endif
#ifdef QON_WITH_GSTREAMER
#include "imaging/backends/gstreamer/V4l2Finder.h"
#endif

namespace qon {

std::vector<std::unique_ptr<CameraFinder>> builtInFinders()
{
    std::vector<std::unique_ptr<CameraFinder>> finders;
#ifdef QON_WITH_GENICAM
    finders.push_back(std::make_unique<GenICamFinder>());
#endif
#ifdef QON_WITH_GSTREAMER
    finders.push_back(std::make_unique<V4l2Finder>());
#endif
    finders.push_back(std::make_unique<SimulatorFinder>());
    return finders;
}

} // namespace qon
