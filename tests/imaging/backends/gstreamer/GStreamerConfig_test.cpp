/*
 * Checks how the text of a [GStreamer] section becomes a configuration, without opening a
 * pipeline. Frame rates are first parsed on their own, then whole sections go through IniFile,
 * ConfigReader and GStreamerConfig::read. A refused value shows in the reader's error, not in what
 * read returns, so the reader is asked after the read.
 */
#include "imaging/backends/gstreamer/GStreamerConfig.h"

#include <gtest/gtest.h>

namespace {

using qon::FrameRate;

TEST(GStreamerConfig, FrameRatesAreWholeNumbersOrFractions)
{
    // A whole number gets the denominator 1: "30" becomes {30, 1}.
    const struct {
        const char* text;
        FrameRate rate;
    } good[] = {{"30", {30, 1}}, {"30000/1001", {30000, 1001}}, {"1/2", {1, 2}}, {"1000000", {1000000, 1}}};
    for (const auto& g : good) {
        const auto rate = qon::parseFrameRate(g.text);
        ASSERT_TRUE(rate) << g.text;
        EXPECT_EQ(*rate, g.rate) << g.text;
    }
    // 1000000 is accepted above and 1000001 refused here, which pins the upper limit.
    for (const char* bad : {"", "0", "0/1", "30/0", "-30", "+30", "30/", "/2", "29.97", "30 ", "30/1/1", "1000001",
                            "99999999999", "fast"})
        EXPECT_FALSE(qon::parseFrameRate(bad)) << bad;
}

TEST(GStreamerConfig, DeviceAndPipelineExcludeEachOther)
{
    const struct {
        const char* section;
        qon::ErrorCode expected;
    } cases[] = {
        {"", qon::ErrorCode::None},
        {"Device=/dev/video0\n", qon::ErrorCode::None},
        {"Pipeline=videotestsrc ! videoconvert\nFrameRate=30000/1001\n", qon::ErrorCode::None},
        {"Device=/dev/video0\nPipeline=videotestsrc\n", qon::ErrorCode::InvalidValue},
        {"Device=/dev/video0\nFrameRate=29.97\n", qon::ErrorCode::InvalidValue},
    };
    for (const auto& c : cases) {
        // A new reader for each case keeps one case's error out of the next.
        qon::IniFile ini;
        ASSERT_EQ(qon::IniFile::parse(std::string("[GStreamer]\n") + c.section, ini), qon::ErrorCode::None);
        qon::ConfigReader reader(ini);
        const auto config = qon::GStreamerConfig::read(reader);
        EXPECT_EQ(reader.error(), c.expected) << c.section;
        // Only the third case gets here; another valid case with a Pipeline would need its own
        // expected values.
        if (c.expected == qon::ErrorCode::None && std::string(c.section).find("Pipeline") != std::string::npos) {
            EXPECT_EQ(config.pipeline, "videotestsrc ! videoconvert");
            EXPECT_EQ(config.frameRate, (FrameRate{30000, 1001}));
        }
    }
}

} // namespace
