#include "imaging/capture/genicam/GenICamConfig.h"

#include <gtest/gtest.h>

namespace {

TEST(GenICamConfig, AddressesAreDottedIpv4Only)
{
    for (const char* good : {"127.0.0.1", "0.0.0.0", "255.255.255.255", "192.168.1.20", "10.0.0.010"})
        EXPECT_TRUE(qon::isIpv4Address(good)) << good;
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4 ", " 1.2.3.4", "1..2.3", "a.b.c.d",
                            "1.2.3.-4", "1.2.3.+4", "0001.2.3.4", "::1", "camera.local"})
        EXPECT_FALSE(qon::isIpv4Address(bad)) << bad;
}

TEST(GenICamConfig, DefaultsAndReadValues)
{
    qon::IniFile empty;
    ASSERT_EQ(qon::IniFile::parse("[Device]\nWidth=1\n", empty), qon::ErrorCode::None);
    qon::ConfigReader defaults(empty);
    const auto d = qon::GenICamConfig::read(defaults);
    EXPECT_EQ(defaults.error(), qon::ErrorCode::None);
    EXPECT_EQ(d.offsetX, 0);
    EXPECT_TRUE(d.camera.empty());
    EXPECT_TRUE(d.address.empty());
    EXPECT_FALSE(d.exposureUs || d.gain || d.frameRate);
    EXPECT_EQ(d.externalTriggerSource, "Line0");

    qon::IniFile ini;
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
    EXPECT_DOUBLE_EQ(*c.exposureUs, 2500.5);
    EXPECT_DOUBLE_EQ(*c.gain, 1.5);
    EXPECT_DOUBLE_EQ(*c.frameRate, 30.0);
    EXPECT_EQ(c.externalTriggerSource, "Line1");
}

} // namespace
