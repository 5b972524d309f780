// A source whose frames are in another format than the configured one: the sink takes them in
// the source's own format and the grab converts the frame it returns. The pixels must be those
// that videoconvert in the pipeline made of the same frame, byte for byte.
#include "GStreamerSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using qon::ErrorCode;
using qon::test::GStreamerSession;

// The first frame of `pipeline`, grabbed as `format`.
std::vector<std::uint8_t> firstFrame(const std::string& format, const std::string& pipeline)
{
    GStreamerSession s;
    // 65 x 37: odd, so that subsampled chroma ends in half a sample and GStreamer pads the rows.
    const ErrorCode opened = s.openPipeline("Width=65\nHeight=37\nPixelFormat=" + format, pipeline);
    EXPECT_EQ(opened, ErrorCode::None) << pipeline << ": " << s.camera.errorDetail();
    if (opened != ErrorCode::None || s.grab() != ErrorCode::None)
        return {};
    return {s.image.data(), s.image.data() + s.image.sizeBytes()};
}

TEST(GStreamerConversion, EachSourceFormatIsConvertedAsVideoconvertInThePipelineConvertedIt)
{
    // Colour bars with sharp edges, where chroma resampling shows, in the formats the source
    // gives: I420 also in the colorimetries of a decoded camera (BT.709, and full-range BT.601 as
    // JPEG decoders give it) and interlaced, a planar and a packed format in them too (the 8-bit
    // YUV formats go through B, G, R, x, and their grey is their Y only in BT.601), deeper samples
    // brought down to 8 bits, and studio-range RGB and grey, whose range a conversion between
    // formats of one kind keeps.
    const std::string source = "videotestsrc pattern=smpte ! video/x-raw,format=";
    const char* given[] = {
        "I420", "I420,colorimetry=bt709", "I420,colorimetry=1:4:0:0", "YV12", "NV12", "NV21", "YUY2", "UYVY",
        "YVYU", "Y42B", "Y444", "Y41B", "AYUV", "v308", "NV12,colorimetry=bt709", "YUY2,colorimetry=1:4:0:0",
        "YUY2,colorimetry=bt709", "I420,interlace-mode=interleaved", "I420_10LE", "P010_10LE", "GRAY8", "GRAY16_LE", "RGB",
        "BGR", "RGBx", "BGRA", "xRGB", "RGB16", "ARGB64", "RGB,colorimetry=2:1:0:0", "RGB16,colorimetry=2:1:0:0",
        "ARGB64,colorimetry=2:1:0:0", "GRAY16_LE,colorimetry=2:0:0:0",
    };
    // The configured formats that are converted into, with the format that videoconvert was asked for.
    const struct {
        const char* format;
        const char* sink;
    } into[] = {{"Mono8", "GRAY8"}, {"RGB8", "RGB"}, {"BGR8", "BGR"}};
    for (const auto& target : into)
        for (const char* caps : given) {
            SCOPED_TRACE(std::string(caps) + " into " + target.format);
            const std::vector<std::uint8_t> converted = firstFrame(target.format, source + caps);
            const std::vector<std::uint8_t> reference =
                firstFrame(target.format, source + caps + " ! videoconvert ! video/x-raw,format=" + target.sink);
            ASSERT_FALSE(reference.empty());
            ASSERT_EQ(converted.size(), reference.size());
            const auto differs = std::mismatch(converted.begin(), converted.end(), reference.begin());
            EXPECT_TRUE(differs.first == converted.end())
                << "byte " << (differs.first - converted.begin()) << ": " << int(*differs.first) << " instead of "
                << int(*differs.second);
        }
}

} // namespace
