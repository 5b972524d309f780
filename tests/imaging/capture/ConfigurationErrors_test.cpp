// Every way a configuration file can be wrong ends in its own documented error code.
#include "imaging/capture/ErrorCodes.h"
#include "imaging/capture/QonVideo_Tesk.h"
#include "support/TempConfig.h"

#include <gtest/gtest.h>

namespace {

using qon::ErrorCode;
using qon::test::simulatorConfig;

const std::string goodDevice = "Width=64\nHeight=48\nPixelFormat=Mono8";

std::int32_t openCode(const std::string& path)
{
    qon::QonVideo_Tesk video;
    video.ConfFilePath(path);
    video.Open();
    std::int32_t code = -1;
    video.GetErrorCode(code);
    return code;
}

struct Case {
    const char* what;
    std::string text;
    ErrorCode expected;
};

TEST(ConfigurationErrors, EachFaultHasItsCode)
{
    const std::vector<Case> cases{
        {"the documented sample, inline comments included",
         "; sample\n[Device]\nBackend=Simulator        ; later also others\nWidth=1920 ; 1..16384\n"
         "Height=1080\nPixelFormat=Mono8\nTimeoutMs=1000\n[Simulator]\nFrameTimeMs=10\nTriggers=1\n"
         "ExternalTriggerPeriodMs=0 ; none\nFailAtGrab=0\n",
         ErrorCode::None},
        {"names in any case, CRLF, a BOM",
         "\xEF\xBB\xBF[device]\r\nbackend=simulator\r\nWIDTH=8\r\nheight=8\r\npixelformat=rgb8\r\n", ErrorCode::None},
        {"a key outside any section", "Backend=Simulator\n[Device]\n", ErrorCode::ConfigSyntax},
        {"a line that is no key", simulatorConfig(goodDevice + "\nthis is not a key"), ErrorCode::ConfigSyntax},
        {"an unclosed section header", "[Device\nBackend=Simulator\n", ErrorCode::ConfigSyntax},
        {"a repeated key", simulatorConfig(goodDevice + "\nWidth=32"), ErrorCode::ConfigSyntax},
        {"a NUL byte", simulatorConfig(goodDevice) + std::string(1, '\0'), ErrorCode::ConfigSyntax},
        {"an empty key", simulatorConfig(goodDevice + "\n=5"), ErrorCode::ConfigSyntax},
        {"an unknown back end", "[Device]\nBackend=Nonesuch\n" + goodDevice + "\n", ErrorCode::UnknownBackend},
        {"no back end", "[Device]\n" + goodDevice + "\n", ErrorCode::InvalidValue},
        {"no width", simulatorConfig("Height=48\nPixelFormat=Mono8"), ErrorCode::InvalidValue},
        {"width 0", simulatorConfig("Width=0\nHeight=48\nPixelFormat=Mono8"), ErrorCode::InvalidValue},
        {"height above 16384", simulatorConfig("Width=8\nHeight=16385\nPixelFormat=Mono8"), ErrorCode::InvalidValue},
        {"width not a number", simulatorConfig("Width=12px\nHeight=8\nPixelFormat=Mono8"), ErrorCode::InvalidValue},
        {"width far beyond 64 bits", simulatorConfig("Width=99999999999999999999999\nHeight=8\nPixelFormat=Mono8"),
         ErrorCode::InvalidValue},
        {"an unknown pixel format", simulatorConfig("Width=8\nHeight=8\nPixelFormat=Mono16"), ErrorCode::InvalidValue},
        {"timeout 0", simulatorConfig(goodDevice + "\nTimeoutMs=0"), ErrorCode::InvalidValue},
        {"a negative frame time", simulatorConfig(goodDevice, "FrameTimeMs=-1"), ErrorCode::InvalidValue},
        {"triggers neither 0 nor 1", simulatorConfig(goodDevice, "Triggers=2"), ErrorCode::InvalidValue},
    };
    qon::test::TempConfigDir dir;
    int n = 0;
    for (const Case& c : cases)
        EXPECT_EQ(openCode(dir.write("case" + std::to_string(n++) + ".ini", c.text)), qon::toInt(c.expected))
            << c.what;
}

TEST(ConfigurationErrors, FileThatCannotBeRead)
{
    qon::test::TempConfigDir dir;
    EXPECT_EQ(openCode(dir.path("missing.ini")), qon::toInt(ErrorCode::ConfigFileUnreadable));
    EXPECT_EQ(openCode(dir.folder().toStdString()), qon::toInt(ErrorCode::ConfigFileUnreadable));
    EXPECT_EQ(openCode(""), qon::toInt(ErrorCode::ConfigFileUnreadable));
    // Larger than any configuration: refused before it is parsed.
    EXPECT_EQ(openCode(dir.write("huge.ini", simulatorConfig(goodDevice) + std::string(2 << 20, ';'))),
              qon::toInt(ErrorCode::ConfigSyntax));
}

TEST(ConfigurationErrors, SampleConfigurationsOpenOrFailAsTheirCommentsSay)
{
    const std::string configs = std::string(QON_SOURCE_DIR) + "/configs/";
    for (const char* name : {"simulator-mono.ini", "simulator-rgb.ini", "simulator-no-triggers.ini",
                             "simulator-fails.ini"})
        EXPECT_EQ(openCode(configs + name), 0) << name;
    EXPECT_EQ(openCode(configs + "broken-missing-width.ini"), qon::toInt(ErrorCode::InvalidValue));
}

} // namespace
