// The edges of what a configuration file may hold, through the capture control's Open as the
// program uses it: the size limit of the file, the forms of a number, the largest frame.
#include "imaging/core/QonImage.h"
#include "imaging/backends/BuiltInBackends.h"
#include "imaging/capture/QonVideo_Tesk.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

using qon::QonImage;
using qon::QonVideo_Tesk;

// Writes a text to device.ini in a temporary folder, opens it through the video control and
// returns the error code, which the tests compare. Each test gets its own folder and control,
// while repeated opens within one test overwrite the same file and reuse the control.
class ConfigLimits : public ::testing::Test {
protected:
    std::string write(const std::string& text)
    {
        const std::string path = dir.filePath(QStringLiteral("device.ini")).toStdString();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }
    std::int32_t open(const std::string& text)
    {
        video.ConfFilePath(write(text));
        video.Open();
        // Starts at a value that no test expects, so a code that was not filled in cannot pass as
        // 0.
        std::int32_t code = -1;
        video.GetErrorCode(code);
        return code;
    }

    QTemporaryDir dir;
    QonVideo_Tesk video{qon::builtInBackends()};
};

const std::string device = "[Device]\nBackend=Simulator\nWidth=64\nHeight=48\nPixelFormat=Mono8\n";

TEST_F(ConfigLimits, AFileOfOneMebibyteOpensAndOneByteMoreIsNoConfiguration)
{
    // The padding is one long comment line; the 1 taken off leaves room for its line end, for
    // 1048576 bytes in all.
    const std::string padded = device + std::string((1 << 20) - device.size() - 1, ';') + "\n";
    ASSERT_EQ(padded.size(), std::size_t{1} << 20);
    EXPECT_EQ(open(padded), 0);
    EXPECT_EQ(open(padded + "\n"), 2);
}

TEST_F(ConfigLimits, NumbersArePlainDecimalIntegers)
{
    struct Case {
        const char* failAtGrab;
        std::int32_t code;
    };
    // Leading zeros pass but a sign does not, even on 0. 2147483648 is one more than a 32-bit int
    // holds, and the last value exceeds 64 bits too.
    for (const Case& c : {Case{"0", 0}, Case{"007", 0}, Case{"+3", 4}, Case{"-0", 4}, Case{" +1", 4}, Case{"+-0", 4},
                          Case{"+", 4}, Case{"++1", 4}, Case{"1.0", 4}, Case{"0x10", 4}, Case{"1e3", 4}, Case{"-1", 4},
                          Case{"2147483648", 4}, Case{"99999999999999999999", 4}}) {
        EXPECT_EQ(open(device + "[Simulator]\nFailAtGrab=" + c.failAtGrab + "\n"), c.code) << c.failAtGrab;
    }
}

TEST_F(ConfigLimits, TheLargestFrameIsCapturedOrRefusedWithCodeTwelve)
{
    ASSERT_EQ(open("[Device]\nBackend=Simulator\nWidth=16384\nHeight=16384\nPixelFormat=RGB8\n"
                   "[Simulator]\nFrameTimeMs=0\n"),
              0);
    QonImage image;
    video.PrepareImage(image);
    std::int32_t code = -1;
    video.GetErrorCode(code);
    // The frame needs 16384 x 16384 x 3 = 805306368 bytes, which a machine may not have; the
    // refusal must then leave the image empty.
    if (code == 12) {
        EXPECT_TRUE(image.isEmpty());
        return;
    }
    ASSERT_EQ(code, 0);
    EXPECT_EQ(image.sizeBytes(), std::size_t{16384} * 16384 * 3);
    video.Grab(image);
    video.GetErrorCode(code);
    EXPECT_EQ(code, 0);
    // The last row is written too: the stripes never leave a row black.
    const std::uint8_t* last = image.row(16383);
    EXPECT_NE(std::count(last, last + image.stride(), 0), static_cast<std::ptrdiff_t>(image.stride()));
}

} // namespace
