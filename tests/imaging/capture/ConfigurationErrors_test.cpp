// Every way a configuration file can be wrong ends in its own documented error code.
#include "imaging/controls/ErrorCodes.h"
#include "imaging/backends/BuiltInBackends.h"
#include "imaging/capture/QonVideo_Tesk.h"
#include "support/TempConfig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using qon::ErrorCode;
using qon::test::simulatorConfig;

// There is no newline at the end, so a case adds a key with a leading "\n", and a case that writes
// its own section closes the text with one.
const std::string goodDevice = "Width=64\nHeight=48\nPixelFormat=Mono8";

// Each call makes, opens and destroys its own QonVideo_Tesk, so no error code or open device
// carries over from one case to the next. The result of Open is read back through GetErrorCode, as
// a caller would do it.
std::int32_t openCode(const std::string& path)
{
    qon::QonVideo_Tesk video{qon::builtInBackends()};
    video.ConfFilePath(path);
    video.Open();
    // Starts away from 0, the code of a successful Open, so a GetErrorCode that left it untouched
    // could not pass for success.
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
    // Text that cannot be split into sections and unique keys gives ConfigSyntax; well-formed text
    // with a missing or unusable value gives InvalidValue. A repeated key is a syntax error even
    // when both values would do: Width=64 followed by Width=32 is refused, and neither wins. The
    // size cases sit right at the limits, 0 below 1 and 16385 above 16384. The NUL is added as
    // std::string(1, '\0') because a "\0" literal would end at its first character and add
    // nothing.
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
        {"a width with a sign", simulatorConfig("Width=+64\nHeight=8\nPixelFormat=Mono8"), ErrorCode::InvalidValue},
        {"width far beyond 64 bits", simulatorConfig("Width=99999999999999999999999\nHeight=8\nPixelFormat=Mono8"),
         ErrorCode::InvalidValue},
        {"an unknown pixel format", simulatorConfig("Width=8\nHeight=8\nPixelFormat=Mono9"), ErrorCode::InvalidValue},
        {"a pixel format in two words", simulatorConfig("Width=8\nHeight=8\nPixelFormat=Bayer RG8"), ErrorCode::InvalidValue},
        {"timeout 0", simulatorConfig(goodDevice + "\nTimeoutMs=0"), ErrorCode::InvalidValue},
        {"a negative frame time", simulatorConfig(goodDevice, "FrameTimeMs=-1"), ErrorCode::InvalidValue},
        {"triggers neither 0 nor 1", simulatorConfig(goodDevice, "Triggers=2"), ErrorCode::InvalidValue},
    };
    qon::test::TempConfigDir dir;
    int n = 0;
    // The counter gives each text a file of its own, case0.ini, case1.ini and so on. EXPECT rather
    // than ASSERT lets the remaining cases run after a failure, and the streamed description tells
    // which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(openCode(dir.write("case" + std::to_string(n++) + ".ini", c.text)), qon::toInt(c.expected))
            << c.what;
}

#ifndef QON_WITH_GENICAM
// A build without the GenICam back end knows no such name: the same code as any unknown one.
TEST(ConfigurationErrors, ABackEndLeftOutOfTheBuildIsUnknown)
{
    // The device keys are complete and valid, so only the back end's name is left to cause the
    // error.
    qon::test::TempConfigDir dir;
    EXPECT_EQ(openCode(dir.write("genicam.ini", "[Device]\nBackend=GenICam\n" + goodDevice + "\n[GenICam]\nCamera=Fake_1\n")),
              qon::toInt(ErrorCode::UnknownBackend));
}
#endif

TEST(ConfigurationErrors, FileThatCannotBeRead)
{
    qon::test::TempConfigDir dir;
    // An absent file, a folder and an empty path all count as unreadable; none of them may end as
    // a syntax error or as an empty configuration with missing values.
    EXPECT_EQ(openCode(dir.path("missing.ini")), qon::toInt(ErrorCode::ConfigFileUnreadable));
    EXPECT_EQ(openCode(dir.folder().toStdString()), qon::toInt(ErrorCode::ConfigFileUnreadable));
    EXPECT_EQ(openCode(""), qon::toInt(ErrorCode::ConfigFileUnreadable));
    // Larger than any configuration: refused before it is parsed.
    EXPECT_EQ(openCode(dir.write("huge.ini", simulatorConfig(goodDevice) + std::string(2 << 20, ';'))),
              qon::toInt(ErrorCode::ConfigSyntax));
}

TEST(ConfigurationErrors, AFifoInPlaceOfTheFileIsRefusedAndNeverBlocksTheOpen)
{
    qon::test::TempConfigDir dir;
    const std::string config = dir.write("camera.ini", simulatorConfig(goodDevice, "FrameTimeMs=0"));
    const std::string fifo = dir.path("pipe.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Held open for writing, so an Open that reads the FIFO waits in its read; closing this
    // ends that read, which lets a test that found a blocked Open fail instead of hanging.
    const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    // On Linux, opening a FIFO with O_RDWR returns at once, where O_WRONLY would wait for a reader
    // to come.
    ASSERT_GE(writer, 0);
    // Generous bounds: an Open of a small file takes well under a millisecond.
    auto named = std::async(std::launch::async, [&] { return openCode(fifo); });
    // Waiting with a limit instead of calling get() turns a blocked Open into a reported failure.
    const bool namedEnded = named.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // This must come before the ASSERT below, which returns on failure: the destructor of a future
    // from std::async waits for its task, so a still blocked Open would hang the test there. After
    // a good result the writer stays open for the second half.
    if (!namedEnded)
        close(writer);
    ASSERT_TRUE(namedEnded) << "an Open blocked on the FIFO";
    EXPECT_EQ(named.get(), qon::toInt(ErrorCode::ConfigFileUnreadable));

    // The file and the FIFO trade names again and again, so some Opens find a regular file
    // when they look and a FIFO when they open.
    std::atomic<bool> swapping{true};
    // RENAME_EXCHANGE swaps both names in one atomic step, so neither is ever absent and no Open
    // can fail merely because its file is missing for a moment.
    std::thread swapper([&] {
        while (swapping)
            renameat2(AT_FDCWD, config.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE);
    });
    // The codes are only collected here and are judged later on the test's own thread. 3000 rounds
    // within 30 seconds leave 10 ms for each Open on average.
    auto opens = std::async(std::launch::async, [&] {
        std::vector<std::int32_t> codes;
        for (int round = 0; round < 3000; ++round)
            codes.push_back(openCode(config));
        return codes;
    });
    const bool ended = opens.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // The swapper is stopped and joined before any ASSERT can return, since destroying a
    // std::thread that is still joinable ends the program. The writer is closed before the ASSERT
    // too, again because leaving the test waits for the task.
    swapping = false;
    swapper.join();
    close(writer);
    ASSERT_TRUE(ended) << "an Open blocked on the FIFO";
    // Either answer is right, depending on what the name stood for at that moment: 0 for the
    // regular file, ConfigFileUnreadable for the FIFO. Any other code would mean that an Open had
    // taken something else for its configuration.
    for (const std::int32_t code : opens.get())
        ASSERT_TRUE(code == 0 || code == qon::toInt(ErrorCode::ConfigFileUnreadable)) << code;
}

TEST(ConfigurationErrors, SampleConfigurationsOpenOrFailAsTheirCommentsSay)
{
    // QON_SOURCE_DIR has to be defined by the build as a string literal, so the samples are found
    // whatever the working directory is.
    const std::string configs = std::string(QON_SOURCE_DIR) + "/configs/";
    for (const char* name : {"simulator-mono.ini", "simulator-rgb.ini", "simulator-no-triggers.ini",
                             "simulator-fails.ini"})
        EXPECT_EQ(openCode(configs + name), 0) << name;
    // Only Open is judged here, so even simulator-fails.ini counts as good above, and this is the
    // one sample that must be refused.
    EXPECT_EQ(openCode(configs + "broken-missing-width.ini"), qon::toInt(ErrorCode::InvalidValue));
}

} // namespace
