// The GenICam camera search against the camera library's fake cameras: the in-process one of its
// Fake interface, and its GigE Vision fake on 127.0.0.1, found by the library's discovery, which
// stays in this test's network namespace of only lo.
#include "imaging/backends/genicam/GenICamFinder.h"
#include "GigEFakeInProcess.h"
#include "LoopbackOnly.h"
#include "support/FoundCameraFile.h"

#include <QTemporaryDir>

#include <arv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using qon::CameraMode;
using qon::FoundCamera;

// The library's GigE fake in this process, with the library's own description or `description`.
using GigEFake = qon::test::GigEFakeHolder;

class GenICamFinder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        arv_enable_interface("Fake");
        arv_disable_interface("USB3Vision");
    }
    void SetUp() override
    {
        // The search broadcasts on every interface.
        ASSERT_TRUE(qon::test::onlyLoopbackIsUp()) << qon::test::loopbackOnlyHint;
    }

    const FoundCamera* found(const std::vector<FoundCamera>& cameras, const std::string& id)
    {
        const auto it = std::find_if(cameras.begin(), cameras.end(), [&](const FoundCamera& c) { return c.id == id; });
        return it == cameras.end() ? nullptr : &*it;
    }
    std::filesystem::path write(const FoundCamera& camera, const CameraMode& mode)
    {
        return qon::writeNewConfiguration(folder.path().toStdString(), qon::configurationFileName(camera, mode),
                                          finder.configuration(camera, mode));
    }

    qon::GenICamFinder finder;
    QTemporaryDir folder;
};

std::vector<std::string> texts(const std::vector<CameraMode>& modes)
{
    std::vector<std::string> out;
    for (const CameraMode& mode : modes)
        out.push_back(mode.text());
    return out;
}

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Both fakes: their facts, the current region (512 x 512, Mono8) and the full sensor (2048 x
// 2048) in each of the seven formats they offer; each file opens the camera and grabs, the GigE
// one by address with discovery off, and a second file never replaces the first.
TEST_F(GenICamFinder, ListsBothFakesWithTheirModesAndTheirFilesOpen)
{
    const GigEFake gige;
    ASSERT_TRUE(gige.running());
    const std::vector<FoundCamera> cameras = finder.find();
    const FoundCamera* fake = found(cameras, "Fake_1");
    const FoundCamera* network = found(cameras, "Aravis-Fake-GV01");
    ASSERT_NE(fake, nullptr);
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(fake->interfaceName, "Fake");
    EXPECT_EQ(fake->address, "");
    EXPECT_EQ(network->interfaceName, "GigE");
    EXPECT_EQ(network->address, "127.0.0.1");
    EXPECT_EQ(network->serial, "GV01");

    const std::vector<std::string> formats{"BayerBG8", "BayerGB8", "BayerGR8", "BayerRG8", "Mono8", "RGB8", "Mono16"};
    std::vector<std::string> expected;
    for (const char* size : {"512x512:", "2048x2048:"})
        for (const std::string& format : formats)
            expected.push_back(size + format);
    for (const FoundCamera* camera : {fake, network}) {
        SCOPED_TRACE(camera->id);
        EXPECT_EQ(camera->backend, "GenICam");
        EXPECT_EQ(camera->vendor, "Aravis");
        EXPECT_EQ(camera->model, "Fake");
        EXPECT_FALSE(camera->inUse);
        EXPECT_EQ(texts(camera->modes), expected);
        ASSERT_LT(camera->defaultMode, camera->modes.size());
        EXPECT_EQ(camera->modes[camera->defaultMode].text(), "512x512:Mono8");
    }

    const CameraMode& fakeDefault = fake->modes[fake->defaultMode];
    qon::test::expectOpensAndGrabs(write(*fake, fakeDefault).string(), fakeDefault);
    qon::test::expectOpensAndGrabs(write(*fake, *qon::parseMode(*fake, "2048x2048:BayerRG8")).string(),
                                   *qon::parseMode(*fake, "2048x2048:BayerRG8"));

    const CameraMode& networkDefault = network->modes[network->defaultMode];
    const std::filesystem::path first = write(*network, networkDefault);
    const std::filesystem::path second = write(*network, networkDefault);
    EXPECT_EQ(first.filename(), "Aravis-Fake-GV01_512x512_Mono8.ini");
    EXPECT_EQ(second.filename(), "Aravis-Fake-GV01_512x512_Mono8_2.ini");
    EXPECT_NE(fileText(first).find("\nAddress=127.0.0.1 "), std::string::npos) << fileText(first);
    arv_disable_interface("GigEVision");
    qon::test::expectOpensAndGrabs(second.string(), networkDefault);
    arv_enable_interface("GigEVision");
}

// A GigE camera that another program controls is opened for reading only: listed as in use,
// with its modes.
TEST_F(GenICamFinder, ACameraAnotherProgramControlsIsListedInUseWithItsModes)
{
    const GigEFake gige;
    ASSERT_TRUE(gige.running());
    qon::test::VideoSession owner;
    ASSERT_EQ(owner.open("[Device]\nBackend=GenICam\nWidth=64\nHeight=48\nPixelFormat=Mono8\n"
                         "[GenICam]\nAddress=127.0.0.1\n"),
              0);
    const std::vector<FoundCamera> cameras = finder.find();
    const FoundCamera* network = found(cameras, "Aravis-Fake-GV01");
    ASSERT_NE(network, nullptr);
    EXPECT_TRUE(network->inUse);
    EXPECT_FALSE(network->note.empty());
    EXPECT_EQ(network->modes.size(), 14u);
    EXPECT_EQ(owner.grab(), 0) << "the search disturbed the camera's owner";
}

// The back end's default trigger line, Line0, is one that many cameras lack (their first input
// is Line1); opening would refuse it. The file names a line the camera has.
TEST_F(GenICamFinder, TheFileNamesATriggerLineTheCameraHas)
{
    std::string xml = qon::test::fakeDescription();
    const std::string line0 = "<EnumEntry Name=\"Line0\"";
    const std::size_t at = xml.find(line0);
    ASSERT_NE(at, std::string::npos);
    xml.replace(at, line0.size(), "<EnumEntry Name=\"Line1\"");
    const auto path = std::filesystem::path(::testing::TempDir()) / "genicam-finder-line1.xml";
    std::ofstream(path, std::ios::binary) << xml;

    const GigEFake gige(path.string());
    ASSERT_TRUE(gige.running());
    const std::vector<FoundCamera> cameras = finder.find();
    const FoundCamera* network = found(cameras, "Aravis-Fake-GV01");
    ASSERT_NE(network, nullptr);
    const CameraMode& mode = network->modes.at(network->defaultMode);
    const std::filesystem::path file = write(*network, mode);
    EXPECT_NE(fileText(file).find("\nExternalTriggerSource=Line1 "), std::string::npos) << fileText(file);
    qon::test::expectOpensAndGrabs(file.string(), mode);
}

} // namespace
