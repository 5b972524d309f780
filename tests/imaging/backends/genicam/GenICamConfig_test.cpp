/*
 * Checks how ini text becomes GenICam settings, and that the pixel format table agrees with the
 * camera library's constants. Settings take one path: IniFile::parse() reads the text, a
 * ConfigReader wraps the result, and GenICamConfig::read() returns the values while the reader
 * keeps any error. Decimal settings also keep the number of places written, which decides whether
 * a value read back from a camera counts as the one asked for. Addresses and format codes are
 * tested directly through their own functions, and no camera is opened.
 */
#include "imaging/core/PixelFormat.h"
#include "imaging/backends/genicam/GenICamConfig.h"

#include <arv.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace {

TEST(GenICamConfig, AddressesAreDottedIpv4ThatACameraCanHave)
{
    // Each pair is the text and the address expected from it. Leading zeros are dropped and the
    // digits read as decimal: 010 becomes 10, not octal 8. The last two pairs are the ends of the
    // accepted range.
    for (const auto& [text, address] : {std::pair{"127.0.0.1", "127.0.0.1"}, {"192.168.1.20", "192.168.1.20"},
                                        {"10.0.0.010", "10.0.0.10"}, {"1.0.0.0", "1.0.0.0"},
                                        {"223.255.255.255", "223.255.255.255"}})
        EXPECT_EQ(qon::cameraAddress(text), std::optional<std::string>(address)) << text;
    // Nothing is trimmed or repaired: a space, a sign, an empty part or a fourth digit, as in
    // 0001, refuses the whole text.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4 ", " 1.2.3.4", "1..2.3", "a.b.c.d",
                            "1.2.3.-4", "1.2.3.+4", "0001.2.3.4", "::1", "camera.local",
                            // unspecified, this network, multicast, reserved, broadcast
                            "0.0.0.0", "0.1.2.3", "224.0.0.1", "239.255.255.250", "240.0.0.1", "255.255.255.255"})
        EXPECT_FALSE(qon::cameraAddress(bad)) << bad;
}

TEST(GenICamConfig, DecimalsKeepTheirWrittenPrecision)
{
    struct Case {
        const char* text;
        int places;
        double taken;
        bool matches;
    };
    // The rows fit rounding the value read back to the places written: 2.54 to one place is 2.5,
    // but 30.0003 to four places is not 30.0000. An exponent shifts the places, so 25e-1 has one
    // and 2.5e3 has none, and 2500.4 then matches 2500.
    const Case cases[] = {
        {"2.5", 1, 2.5, true},       {"2.5", 1, 2.0, false},        {"2.5", 1, 2.54, true},
        {"2", 0, 2.0, true},         {"2.0", 1, 2.0, true},         {"30", 0, 30.0003, true},
        {"30.00", 2, 30.0003, true}, {"30.0000", 4, 30.0003, false}, {"2500.5", 1, 2500.0, false},
        {"25e-1", 1, 2.5, true},     {"2.5e3", 0, 2500.4, true},    {"-3", 0, 0.0, false},
    };
    for (const Case& c : cases) {
        qon::IniFile ini;
        ASSERT_EQ(qon::IniFile::parse(std::string("[GenICam]\nGain=") + c.text + "\n", ini), qon::ErrorCode::None);
        qon::ConfigReader reader(ini);
        const auto gain = qon::GenICamConfig::read(reader).gain;
        // Stops the test if the setting is missing, since gain is dereferenced next.
        ASSERT_TRUE(gain) << c.text;
        EXPECT_EQ(gain->places, c.places) << c.text;
        EXPECT_EQ(gain->matches(c.taken), c.matches) << c.text << " read back as " << c.taken;
    }
}

TEST(GenICamConfig, DefaultsAndReadValues)
{
    // Has no [GenICam] section at all, so what is read from it are the defaults, and their absence
    // must not count as an error.
    qon::IniFile empty;
    ASSERT_EQ(qon::IniFile::parse("[Device]\nWidth=1\n", empty), qon::ErrorCode::None);
    qon::ConfigReader defaults(empty);
    const auto d = qon::GenICamConfig::read(defaults);
    EXPECT_EQ(defaults.error(), qon::ErrorCode::None);
    EXPECT_EQ(d.offsetX, 0);
    EXPECT_TRUE(d.camera.empty());
    EXPECT_TRUE(d.address.empty());
    // Left out means unset, which is distinct from a written 0.
    EXPECT_FALSE(d.exposureUs || d.gain || d.frameRate);
    EXPECT_EQ(d.externalTriggerSource, "Line0");

    qon::IniFile ini;
    // The offsets come from [Device] and the rest from [GenICam], so one read() has to draw on
    // both sections.
    ASSERT_EQ(qon::IniFile::parse("[Device]\nOffsetX=16\nOffsetY=8\n[GenICam]\nCamera=Fake_1\nExposureUs=2500.5\n"
                                  "Gain=1.5\nFrameRate=30\nExternalTriggerSource=Line1\n",
                                  ini),
              qon::ErrorCode::None);
    qon::ConfigReader reader(ini);
    const auto c = qon::GenICamConfig::read(reader);
    EXPECT_EQ(reader.error(), qon::ErrorCode::None);
    EXPECT_EQ(c.offsetX, 16);
    EXPECT_EQ(c.offsetY, 8);
    EXPECT_EQ(c.camera, "Fake_1");
    EXPECT_DOUBLE_EQ(c.exposureUs->value, 2500.5);
    EXPECT_DOUBLE_EQ(c.gain->value, 1.5);
    EXPECT_DOUBLE_EQ(c.frameRate->value, 30.0);
    EXPECT_EQ(c.externalTriggerSource, "Line1");
}

// The format table's GenICam codes are the ones the camera library sends and reads, for every
// row the library has a name for. Mono10p and Mono12p it has none (this version).
TEST(GenICamConfig, TheFormatTablesCodesAreTheCameraLibrarys)
{
    using qon::PixelFormat;
    // Pairs are written out by hand, so a new format with a library constant needs its own row
    // here to be covered.
    const struct {
        PixelFormat format;
        ArvPixelFormat code;
    } rows[] = {
        {PixelFormat::Mono8, ARV_PIXEL_FORMAT_MONO_8},
        {PixelFormat::Mono10, ARV_PIXEL_FORMAT_MONO_10},
        {PixelFormat::Mono12, ARV_PIXEL_FORMAT_MONO_12},
        {PixelFormat::Mono14, ARV_PIXEL_FORMAT_MONO_14},
        {PixelFormat::Mono16, ARV_PIXEL_FORMAT_MONO_16},
        {PixelFormat::Mono12Packed, ARV_PIXEL_FORMAT_MONO_12_PACKED},
        {PixelFormat::BayerRG8, ARV_PIXEL_FORMAT_BAYER_RG_8},
        {PixelFormat::BayerGR8, ARV_PIXEL_FORMAT_BAYER_GR_8},
        {PixelFormat::BayerGB8, ARV_PIXEL_FORMAT_BAYER_GB_8},
        {PixelFormat::BayerBG8, ARV_PIXEL_FORMAT_BAYER_BG_8},
        {PixelFormat::BayerRG10, ARV_PIXEL_FORMAT_BAYER_RG_10},
        {PixelFormat::BayerGR10, ARV_PIXEL_FORMAT_BAYER_GR_10},
        {PixelFormat::BayerGB10, ARV_PIXEL_FORMAT_BAYER_GB_10},
        {PixelFormat::BayerBG10, ARV_PIXEL_FORMAT_BAYER_BG_10},
        {PixelFormat::BayerRG12, ARV_PIXEL_FORMAT_BAYER_RG_12},
        {PixelFormat::BayerGR12, ARV_PIXEL_FORMAT_BAYER_GR_12},
        {PixelFormat::BayerGB12, ARV_PIXEL_FORMAT_BAYER_GB_12},
        {PixelFormat::BayerBG12, ARV_PIXEL_FORMAT_BAYER_BG_12},
        {PixelFormat::BayerRG16, ARV_PIXEL_FORMAT_BAYER_RG_16},
        {PixelFormat::BayerGR16, ARV_PIXEL_FORMAT_BAYER_GR_16},
        {PixelFormat::BayerGB16, ARV_PIXEL_FORMAT_BAYER_GB_16},
        {PixelFormat::BayerBG16, ARV_PIXEL_FORMAT_BAYER_BG_16},
        {PixelFormat::RGB8, ARV_PIXEL_FORMAT_RGB_8_PACKED},
        {PixelFormat::BGR8, ARV_PIXEL_FORMAT_BGR_8_PACKED},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(qon::facts(row.format).pfnc, static_cast<std::uint32_t>(row.code)) << qon::nameOf(row.format);
        // The way back from code to format would also go wrong if two formats shared a code, which
        // the check above cannot see.
        EXPECT_EQ(qon::pixelFormatOfCode(static_cast<std::uint32_t>(row.code)), row.format) << qon::nameOf(row.format);
    }
}

} // namespace
