// The simulated camera's entry in the camera search: every mode it lists opens and grabs from
// the file written for it.
#include "imaging/backends/simulator/SimulatorFinder.h"
#include "support/FoundCameraFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SimulatorFinder, EachModesFileOpensAndGrabs)
{
    qon::SimulatorFinder finder;
    const std::vector<qon::FoundCamera> cameras = finder.find();
    ASSERT_EQ(cameras.size(), 1u);
    const qon::FoundCamera& camera = cameras.front();
    EXPECT_EQ(camera.id, "Simulator");
    EXPECT_EQ(camera.backend, "Simulator");
    ASSERT_GE(camera.modes.size(), 4u);
    EXPECT_LT(camera.defaultMode, camera.modes.size());
    QTemporaryDir folder;
    for (const qon::CameraMode& mode : camera.modes) {
        const std::filesystem::path path = qon::writeNewConfiguration(
            folder.path().toStdString(), qon::configurationFileName(camera, mode), finder.configuration(camera, mode));
        qon::test::expectOpensAndGrabs(path.string(), mode);
    }
}

} // namespace
