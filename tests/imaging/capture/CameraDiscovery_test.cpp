// What every camera search shares: the modes' text, the file names made of what devices report
// (outside input), the configuration text, and new files that never replace one.
#include "imaging/capture/CameraDiscovery.h"

#include "imaging/capture/DeviceConfig.h"
#include "support/SmallTmpfs.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include <sys/mount.h>

namespace {

namespace fs = std::filesystem;
using qon::CameraMode;
using qon::FoundCamera;

// Follows a found camera from its record to a configuration file on disk. Modes are turned into
// text and looked up again by it, device names are turned into a file name and a leading comment,
// and the finished text is written to a temporary folder or a tiny file system. The helpers build
// the record and read back what is on disk. Input that cannot be kept faithfully, or written at
// all, must end in a std::runtime_error and leave no file.
FoundCamera camera(std::string vendor, std::string model, std::string serial, std::string id = "id")
{
    FoundCamera c;
    c.backend = "Simulator";
    c.id = std::move(id);
    c.vendor = std::move(vendor);
    c.model = std::move(model);
    c.serial = std::move(serial);
    return c;
}

std::string fileText(const fs::path& path)
{
    // Binary, so that the bytes are compared as they were written, line ends included.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::set<std::string> namesIn(const fs::path& folder)
{
    // Directory iteration has no fixed order; the set sorts the names so that they compare with a
    // plain list.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(CameraDiscovery, ModeTextsAndParsing)
{
    FoundCamera c = camera("", "Cam", "");
    // 30000 / 1001 is 29.97003 and is shown as 29.97, while 7.5 keeps its single decimal. A mode
    // without a rate gets no @ part.
    c.modes = {{640, 480, "RGB8", "YUY2", 30000.0 / 1001}, {160, 120, "Mono16", "GRAY16_LE", 7.5},
               {2048, 1536, "BayerRG8", "", std::nullopt}};
    EXPECT_EQ(c.modes[0].text(), "640x480:RGB8@29.97");
    EXPECT_EQ(c.modes[1].text(), "160x120:Mono16@7.5");
    EXPECT_EQ(c.modes[2].text(), "2048x1536:BayerRG8");
    // Letter case does not matter, neither in the x nor in the format.
    ASSERT_TRUE(qon::parseMode(c, "2048X1536:bayerrg8"));
    EXPECT_EQ(qon::parseMode(c, "2048X1536:bayerrg8")->width, 2048);
    EXPECT_EQ(qon::parseMode(c, "640x480:RGB8@29.97")->source, "YUY2");
    // Near misses must not pick the closest mode: a missing rate, a rate rounded to 30, another
    // Bayer order, no text, and a size without a format.
    for (const char* other : {"640x480:RGB8", "640x480:RGB8@30", "2048x1536:BayerGR8", "", "2048x1536"})
        EXPECT_FALSE(qon::parseMode(c, other)) << other;
}

// Names that devices report go into file names: nothing of them may leave the folder, hide the
// file or make a name longer than file systems allow.
TEST(CameraDiscovery, FileNamesKeepToPortableCharacters)
{
    const CameraMode mono{2048, 1536, "BayerRG8", "", std::nullopt};
    const CameraMode webcam{640, 480, "RGB8", "MJPG", 30000.0 / 1001};
    // A run of characters that are not kept becomes one underscore, and none stays at the ends of
    // a part: S/N:1*? gives S_N_1. A part with nothing left, such as ../.., is dropped together
    // with its hyphen.
    struct Case {
        FoundCamera camera;
        CameraMode mode;
        const char* name;
    } const cases[] = {
        {camera("Maker", "Model", "Serial"), mono, "Maker-Model-Serial_2048x1536_BayerRG8.ini"},
        {camera("Maker AG", "acA1920-40gm", "2123 4567"), mono, "Maker_AG-acA1920-40gm-2123_4567_2048x1536_BayerRG8.ini"},
        {camera("../..", "../etc/passwd", ""), mono, "etc_passwd_2048x1536_BayerRG8.ini"},
        {camera(".hidden", "cam\n[Device]", "S/N:1*?"), mono, "hidden-cam_Device-S_N_1_2048x1536_BayerRG8.ini"},
        {camera("", "", "", "/dev/video0"), webcam, "dev_video0_640x480_RGB8_29.97fps.ini"},
        {camera("\xe3\x82\xab\xe3\x83\xa1\xe3\x83\xa9", "", "", "\\\\"), mono, "camera_2048x1536_BayerRG8.ini"},
        {camera("C:\\Cam", "<a|b>", "\"x\""), mono, "C_Cam-a_b-x_2048x1536_BayerRG8.ini"},
    };
    // When vendor, model and serial leave nothing, the id takes their place, as in dev_video0;
    // when the id leaves nothing either, the name starts with the word camera.
    for (const Case& c : cases)
        EXPECT_EQ(qon::configurationFileName(c.camera, c.mode), c.name);

    // Only the device's part may be shortened. The last 23 characters, which hold the mode and the
    // extension, must survive whole.
    const std::string longName = qon::configurationFileName(camera(std::string(300, 'v'), "m", "s"), mono);
    EXPECT_LE(longName.size(), 130u) << longName;
    EXPECT_EQ(longName.substr(longName.size() - 23), "_2048x1536_BayerRG8.ini");
}

// Device names and ids go into the text: a line break in a name stays inside its comment, and
// an id that the file would not give back as written is refused rather than written.
TEST(CameraDiscovery, TheConfigurationTextReadsBackAsWritten)
{
    // If a line break got through, these names would add a second Backend and a Width of 1, which
    // the checks on the values read back would notice.
    FoundCamera c = camera("Evil\n[Device]\nBackend=GenICam", "Cam\r\nWidth=1", "");
    const CameraMode mode{640, 480, "Mono8", "", std::nullopt};
    // The semicolon in a;b has no blank before it, so it belongs to the value and does not start a
    // comment.
    const std::string text =
        qon::configurationStart(c, mode, 1500).section("Simulator").key("Id", "a;b", "kept").text();
    qon::DeviceConfiguration read;
    ASSERT_EQ(qon::DeviceConfiguration::fromText(text, read), qon::ErrorCode::None) << text;
    EXPECT_EQ(read.device.backend, "Simulator");
    EXPECT_EQ(read.device.width, 640);
    EXPECT_EQ(read.device.height, 480);
    EXPECT_EQ(read.device.pixelFormat, qon::PixelFormat::Mono8);
    EXPECT_EQ(read.device.timeoutMs, 1500);
    EXPECT_EQ(read.ini.value("Simulator", "Id"), "a;b");
    // A search backwards from position 0 can only match at the very start. The \r\n turns into two
    // blanks, one for each character.
    EXPECT_EQ(text.rfind("; Evil [Device] Backend=GenICam Cam  Width=1", 0), 0u) << text;

    // A line break, a ; or # after a blank, a ; at the start and a blank at either end are each
    // refused; compare a;b above, which is accepted.
    for (const char* value : {"a\nb", "a ;b", "a\t#b", " lead", "trail ", ";x", "a\rb"}) {
        qon::ConfigurationText refused;
        refused.section("S");
        EXPECT_THROW(refused.key("Camera", value, ""), std::runtime_error) << value;
    }
}

TEST(CameraDiscovery, NewFilesNeverReplaceOneAndLeaveNothingElse)
{
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    // The same name three times: the first file keeps it, and the later ones get _2 and _3 before
    // the extension.
    const fs::path first = qon::writeNewConfiguration(folder, "Cam_640x480_Mono8.ini", "one\n");
    const fs::path second = qon::writeNewConfiguration(folder, "Cam_640x480_Mono8.ini", "two\n");
    const fs::path third = qon::writeNewConfiguration(folder, "Cam_640x480_Mono8.ini", "three\n");
    EXPECT_EQ(first, folder / "Cam_640x480_Mono8.ini");
    EXPECT_EQ(second, folder / "Cam_640x480_Mono8_2.ini");
    EXPECT_EQ(third, folder / "Cam_640x480_Mono8_3.ini");
    EXPECT_EQ(fileText(first), "one\n");
    EXPECT_EQ(fileText(second), "two\n");
    EXPECT_EQ(fileText(third), "three\n");
    // No temporary file is left behind.
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"Cam_640x480_Mono8.ini", "Cam_640x480_Mono8_2.ini",
                                                      "Cam_640x480_Mono8_3.ini"}));

    // The nested folder keeps ../escaped.ini inside the temporary directory if it were ever
    // written, where the last check can see it.
    fs::create_directory(folder / "inner");
    for (const char* name : {"../escaped.ini", "sub/x.ini", "", "..", "."})
        EXPECT_THROW(qon::writeNewConfiguration(folder / "inner", name, "x"), std::runtime_error) << name;
    EXPECT_TRUE(fs::is_empty(folder / "inner"));
    EXPECT_FALSE(fs::exists(folder / "escaped.ini"));
}

// A folder where nothing can be written, and a disk that fills up while the file is written:
// a short reason, and no file, whole or partial, under any name.
TEST(CameraDiscovery, AReadOnlyFolderOrAFullDiskIsAClearErrorAndLeavesNoFile)
{
    // 64 KiB is sixteen times the 4096 bytes asked for the disk below, so the write cannot fit.
    const std::string big(64 * 1024, 'k');
    struct Case {
        const char* name;
        bool readOnly;
        const std::string& text;
        int error;
    } const cases[] = {
        {"read-only folder", true, big, EROFS},
        {"full disk", false, big, ENOSPC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Mounted anew for each case, so the read-only state of the first does not carry over to
        // the second.
        const qon::test::SmallTmpfs disk(4096);
        // The skip returns from the whole test, so the remaining cases are not run either.
        if (!disk.mounted())
            GTEST_SKIP() << "no tmpfs: " << disk.whyNot().toStdString();
        const std::string path = disk.path().toStdString();
        if (c.readOnly) {
            // A remount ignores source and type, hence the null pointers. A read-only mount
            // refuses root as well, which a folder's permission bits would not.
            ASSERT_EQ(::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
                << std::strerror(errno);
        }
        try {
            qon::writeNewConfiguration(path, "Cam_640x480_Mono8.ini", c.text);
            ADD_FAILURE() << "the write succeeded";
        } catch (const std::runtime_error& e) {
            // The message has to name the folder and give the system's own reason, all on one
            // line.
            const std::string what = e.what();
            EXPECT_NE(what.find(path), std::string::npos) << what;
            EXPECT_NE(what.find(std::strerror(c.error)), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        }
        // Hidden files count as well, so a leftover temporary file would fail this.
        EXPECT_TRUE(fs::is_empty(path));
    }
}

} // namespace
