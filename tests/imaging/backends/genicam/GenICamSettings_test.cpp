// The GenICam back end's camera settings, read and set while the camera streams and given as
// keys at open: against the library's in-process fake camera (Fake_1), its GigE Vision fake on
// 127.0.0.1 (by address, in a network namespace with only lo), the same fake serving a
// description with the settings it lacks (SettingsFeatures.xml), and the GigE fake in a process
// of its own that is stopped to play a camera gone silent.
//
// Both fakes draw (x + y + frame) mod 255 scaled by 1 + GainRaw + log10(ExposureTimeAbs / 10000),
// so a frame tells which exposure and gain it was made with.

#include "GenICamSession.h"
#include "GigEFakeInProcess.h"
#include "GigEFakeProcess.h"
#include "LoopbackOnly.h"
#include "imaging/capture/CaptureBackend.h"

#include <arv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using qon::CameraSetting;
using qon::ErrorCode;
using qon::SettingId;
using qon::test::GenICamSession;
using qon::test::genicamIni;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string keyOf(SettingId id)
{
    const char* key = qon::CaptureBackend::configurationKey(id);
    return key ? key : "(view balance)";
}

const CameraSetting* find(const std::vector<CameraSetting>& settings, SettingId id)
{
    const auto at = std::find_if(settings.begin(), settings.end(), [id](const CameraSetting& s) { return s.id == id; });
    return at == settings.end() ? nullptr : &*at;
}

std::vector<std::string> keysOf(const std::vector<CameraSetting>& settings)
{
    std::vector<std::string> keys;
    for (const CameraSetting& s : settings)
        keys.push_back(keyOf(s.id));
    return keys;
}

// The whole factor, up to 4, by which the fake scaled its ramp in a Mono8 frame; -1 for a
// frame that is no scaled ramp.
int rampFactor(const qon::QonImage& image)
{
    for (int factor = 0; factor <= 4; ++factor)
        for (int frame = 0; frame < 255; ++frame) {
            bool matches = true;
            for (int y = 0; matches && y < image.ImageHeight(); ++y)
                for (int x = 0; matches && x < image.ImageWidth(); ++x)
                    matches = image.row(y)[x] == std::min(255, (x + y + frame) % 255 * factor);
            if (matches)
                return factor;
        }
    return -1;
}

// Wide enough for every value of the ramp in each frame, so that no frame shows two factors
// (one mostly at 255 would).
std::string deviceLines(int timeoutMs)
{
    return "Width=256\nHeight=8\nPixelFormat=Mono8\nTimeoutMs=" + std::to_string(timeoutMs);
}

std::string fakeIni(const std::string& extra = "", int timeoutMs = 1000)
{
    return genicamIni(deviceLines(timeoutMs), "Camera=Fake_1\n" + extra);
}

std::string byAddress(const std::string& extra = "", int timeoutMs = 1000)
{
    return genicamIni(deviceLines(timeoutMs), "Address=127.0.0.1\n" + extra);
}

// The fake's own description with the nodes of SettingsFeatures.xml added, in a file for a fake
// to load.
std::string descriptionWithSettings()
{
    std::string xml;
    {
        ArvFakeCamera* description = arv_fake_camera_new("X");
        std::size_t size = 0;
        const char* text = arv_fake_camera_get_genicam_xml(description, &size);
        xml.assign(text, size);
        g_object_unref(description);
    }
    std::ifstream file(std::string(QON_SOURCE_DIR) + "/tests/imaging/backends/genicam/SettingsFeatures.xml");
    const std::string features((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t from = features.rfind("<Features>");
    const std::size_t to = features.rfind("</Features>");
    if (from == std::string::npos || to == std::string::npos)
        return {};
    const std::size_t end = xml.rfind("</RegisterDescription>");
    if (end == std::string::npos)
        return {};
    xml.insert(end, features.substr(from + 10, to - from - 10));
    const auto path = std::filesystem::path(::testing::TempDir()) / "genicam-settings-camera.xml";
    std::ofstream(path, std::ios::binary) << xml;
    return path.string();
}

// The library's GigE fake camera in this process, drawing its own ramp. Only one can listen on
// the control port of 127.0.0.1 at a time.
class GigEFake : public qon::test::GigEFakeHolder {
public:
    using GigEFakeHolder::GigEFakeHolder;

    // A double of the description's FloatReg at `address`, as the camera holds it (big-endian).
    void writeDouble(guint32 address, double value)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        bits = GUINT64_TO_BE(bits);
        arv_fake_camera_write_memory(camera(), address, sizeof bits, &bits);
    }

    guint32 readRegister(guint32 address)
    {
        guint32 value = 0;
        arv_fake_camera_read_register(camera(), address, &value);
        return value;
    }
};

// The camera of SettingsFeatures.xml, with the power-on values of its features that are not 0.
class SettingsCamera : public GigEFake {
public:
    SettingsCamera() : GigEFake(descriptionWithSettings())
    {
        writeDouble(0xb018, 1.0); // Gamma
        writeDouble(0xb030, 1.0); // BalanceRatio, red
        writeDouble(0xb040, 1.0); // BalanceRatio, blue
    }
};

// One live set and what comes of it: the outcome, and the value settings() then reports.
struct SetStep {
    SettingId id;
    double value;
    ErrorCode code;
    double readBack;
    std::string reason;
};

void runSteps(qon::GenICamCamera& camera, const std::vector<SetStep>& steps)
{
    for (const SetStep& step : steps) {
        SCOPED_TRACE(keyOf(step.id) + " = " + std::to_string(step.value));
        const qon::SettingOutcome outcome = camera.set(step.id, step.value);
        EXPECT_EQ(outcome.code, step.code);
        EXPECT_NEAR(outcome.value, step.readBack, 1e-4);
        EXPECT_EQ(outcome.reason.rfind(step.reason, 0), 0u) << outcome.reason;
        if (step.code == ErrorCode::None) {
            EXPECT_EQ(outcome.reason, "");
        }
        const std::vector<CameraSetting> now = camera.settings();
        if (const CameraSetting* setting = find(now, step.id)) {
            EXPECT_NEAR(setting->value, step.readBack, 1e-4) << "read back by settings()";
        }
    }
}

// Fake_1 and the GigE fake share the fake's description, so they take the same steps.
const std::vector<SetStep> fakeSteps = {
    {SettingId::ExposureUs, 20000, ErrorCode::None, 20000, ""},
    // Held in whole microseconds: a live value that the camera keeps otherwise is no refusal.
    {SettingId::ExposureUs, 2500.5, ErrorCode::None, 2500, ""},
    {SettingId::ExposureUs, 5, ErrorCode::FeatureRefused, 2500, "outside 10 to 10000000"},
    {SettingId::ExposureUs, 1e8, ErrorCode::FeatureRefused, 2500, "outside 10 to 10000000"},
    {SettingId::Gain, 3, ErrorCode::None, 3, ""},
    {SettingId::Gain, 2.6, ErrorCode::None, 3, ""}, // the nearest step of an integer gain
    {SettingId::Gain, 11, ErrorCode::FeatureRefused, 3, "outside 0 to 10"},
    {SettingId::Gain, -1, ErrorCode::FeatureRefused, 3, "outside 0 to 10"},
    {SettingId::FrameRate, 50, ErrorCode::None, 50, ""},
    {SettingId::FrameRate, 30, ErrorCode::None, 30.0003, ""}, // a whole period of 33333 us
    {SettingId::FrameRate, 2000, ErrorCode::FeatureRefused, 30.0003, "outside 0.1 to 1000"},
    {SettingId::GainAuto, 2, ErrorCode::None, 2, ""},
    {SettingId::Gain, 5, ErrorCode::FeatureRefused, 3, "set by GainAuto"},
    {SettingId::GainAuto, 3, ErrorCode::FeatureRefused, 2, "no such choice"},
    {SettingId::GainAuto, 0.5, ErrorCode::FeatureRefused, 2, "no such choice"},
    {SettingId::GainAuto, 0, ErrorCode::None, 0, ""},
    {SettingId::Gain, 5, ErrorCode::None, 5, ""},
    {SettingId::BlackLevel, 1, ErrorCode::FeatureRefused, 0, "the camera has no such setting"},
    {SettingId::ViewBalanceRed, 1, ErrorCode::FeatureRefused, 0, "the camera has no such setting"},
};

// Free-running, the window's way: grabs on and on, settings changed between them. The frames
// after a set show it; one already on its way may not.
void expectFramesFollowExposureAndGain(GenICamSession& s)
{
    ASSERT_EQ(s.grab(), ErrorCode::None);
    EXPECT_EQ(rampFactor(s.image), 1) << "the defaults: 10000 us, gain 0";
    struct Step {
        SettingId id;
        double value;
        int factor;
    };
    for (const Step step : {Step{SettingId::Gain, 1, 2}, Step{SettingId::ExposureUs, 100000, 3},
                            Step{SettingId::Gain, 0, 2}, Step{SettingId::ExposureUs, 1000, 0}}) {
        SCOPED_TRACE(keyOf(step.id) + " = " + std::to_string(step.value));
        ASSERT_EQ(s.camera.set(step.id, step.value).code, ErrorCode::None);
        int grabs = 0;
        int factor = -1;
        while (factor != step.factor && grabs < 3) {
            ASSERT_EQ(s.grab(), ErrorCode::None);
            factor = rampFactor(s.image);
            ++grabs;
        }
        EXPECT_EQ(factor, step.factor) << "after " << grabs << " grabs";
        for (int grab = 0; grab < 3; ++grab) {
            ASSERT_EQ(s.grab(), ErrorCode::None);
            EXPECT_EQ(rampFactor(s.image), step.factor) << "grab " << grab;
        }
    }
}

class GenICamSettingsFake : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A Fake_ id never reaches them.
        arv_disable_interface("GigEVision");
        arv_disable_interface("USB3Vision");
    }
    void SetUp() override { ASSERT_TRUE(qon::test::onlyLoopbackIsUp()) << qon::test::loopbackOnlyHint; }
};

TEST_F(GenICamSettingsFake, ListsExactlyTheFakesSettingsWithItsRangesAndValues)
{
    GenICamSession s;
    ASSERT_EQ(s.open(fakeIni()), ErrorCode::None);
    const std::vector<CameraSetting> settings = s.camera.settings();
    EXPECT_EQ(keysOf(settings), (std::vector<std::string>{"ExposureUs", "Gain", "GainAuto", "FrameRate"}));

    const CameraSetting* exposure = find(settings, SettingId::ExposureUs);
    ASSERT_TRUE(exposure);
    EXPECT_FALSE(exposure->isChoice());
    EXPECT_EQ(exposure->minimum, 10.0);
    EXPECT_EQ(exposure->maximum, 1e7);
    EXPECT_EQ(exposure->unit, "µs");
    EXPECT_EQ(exposure->value, 10000.0);
    EXPECT_TRUE(exposure->writable);

    const CameraSetting* gain = find(settings, SettingId::Gain);
    ASSERT_TRUE(gain);
    EXPECT_EQ(gain->minimum, 0.0);
    EXPECT_EQ(gain->maximum, 10.0);
    EXPECT_EQ(gain->increment, 1.0);
    EXPECT_EQ(gain->unit, ""); // GainRaw: in the camera's own steps
    EXPECT_EQ(gain->value, 0.0);

    const CameraSetting* gainAuto = find(settings, SettingId::GainAuto);
    ASSERT_TRUE(gainAuto);
    EXPECT_EQ(gainAuto->choices, (std::vector<std::string>{"Off", "Once", "Continuous"}));

    const CameraSetting* frameRate = find(settings, SettingId::FrameRate);
    ASSERT_TRUE(frameRate);
    EXPECT_NEAR(frameRate->minimum, 0.1, 1e-9);
    EXPECT_NEAR(frameRate->maximum, 1000.0, 1e-9);
    EXPECT_EQ(frameRate->unit, "fps");
    EXPECT_NEAR(frameRate->value, 25.0, 1e-9);

    for (const CameraSetting& setting : settings) {
        EXPECT_TRUE(setting.writable) << keyOf(setting.id);
        EXPECT_EQ(setting.lockReason, "") << keyOf(setting.id);
        if (!setting.isChoice()) {
            EXPECT_LT(setting.minimum, setting.maximum) << keyOf(setting.id);
            EXPECT_GE(setting.value, setting.minimum) << keyOf(setting.id);
            EXPECT_LE(setting.value, setting.maximum) << keyOf(setting.id);
        }
    }
}

TEST_F(GenICamSettingsFake, SetsReadBackAndRefusesOutOfRangeWithTheValueUnchanged)
{
    GenICamSession s;
    ASSERT_EQ(s.open(fakeIni()), ErrorCode::None);
    runSteps(s.camera, fakeSteps);
    // The stream stayed on through it all.
    EXPECT_EQ(s.grab(), ErrorCode::None);
}

TEST_F(GenICamSettingsFake, FramesFollowExposureAndGainSetWhileFreeRunning)
{
    GenICamSession s;
    ASSERT_EQ(s.open(fakeIni()), ErrorCode::None);
    expectFramesFollowExposureAndGain(s);
}

TEST_F(GenICamSettingsFake, TheOpeningKeysAreWhatTheSettingsShow)
{
    GenICamSession s;
    ASSERT_EQ(s.open(fakeIni("ExposureUs=5000\nGain=2\nGainAuto=continuous\nFrameRate=50")), ErrorCode::None);
    const std::vector<CameraSetting> settings = s.camera.settings();
    ASSERT_EQ(settings.size(), 4u);
    EXPECT_EQ(find(settings, SettingId::ExposureUs)->value, 5000.0);
    // Written before its auto mode went on, which drives it from then on.
    EXPECT_EQ(find(settings, SettingId::Gain)->value, 2.0);
    EXPECT_FALSE(find(settings, SettingId::Gain)->writable);
    EXPECT_EQ(find(settings, SettingId::Gain)->lockReason, "set by GainAuto");
    EXPECT_EQ(find(settings, SettingId::GainAuto)->value, 2.0);
    EXPECT_NEAR(find(settings, SettingId::FrameRate)->value, 50.0, 1e-9);
}

TEST_F(GenICamSettingsFake, KeysOfSettingsTheCameraLacksOrNoEntryNamesAreRefused)
{
    const struct {
        std::string keys;
        ErrorCode code;
        std::string detail;
    } cases[] = {
        {"ExposureAuto=Off", ErrorCode::FeatureRefused, "The camera has no automatic exposure (ExposureAuto)."},
        {"FrameRateEnable=On", ErrorCode::FeatureRefused, "The camera has no frame rate switch (FrameRateEnable)."},
        {"BlackLevel=1", ErrorCode::FeatureRefused, "The camera has no black level (BlackLevel)."},
        {"BalanceRatioRed=1", ErrorCode::FeatureRefused, "The camera has no red balance ratio (BalanceRatioRed)."},
        {"GainAuto=Sometimes", ErrorCode::InvalidValue, ""},
        {"GainAuto=On", ErrorCode::InvalidValue, ""},
        {"FrameRateEnable=Yes", ErrorCode::InvalidValue, ""},
        {"Gamma=-1", ErrorCode::InvalidValue, ""},
        {"BalanceRatioBlue=blue", ErrorCode::InvalidValue, ""},
    };
    for (const auto& c : cases) {
        GenICamSession s;
        EXPECT_EQ(s.open(fakeIni(c.keys)), c.code) << c.keys;
        EXPECT_EQ(s.camera.errorDetail(), c.detail) << c.keys;
        EXPECT_TRUE(s.camera.settings().empty()) << c.keys;
        EXPECT_EQ(s.camera.set(SettingId::Gain, 1).code, ErrorCode::NotOpen) << c.keys;
    }
}

class GenICamSettingsGigE : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(qon::test::onlyLoopbackIsUp()) << qon::test::loopbackOnlyHint; }
};

TEST_F(GenICamSettingsGigE, AcrossTheNetworkSetsReadBackRefuseAndFramesFollow)
{
    GigEFake fake;
    ASSERT_TRUE(fake.running());
    {
        GenICamSession s;
        ASSERT_EQ(s.open(byAddress()), ErrorCode::None);
        EXPECT_EQ(keysOf(s.camera.settings()), (std::vector<std::string>{"ExposureUs", "Gain", "GainAuto", "FrameRate"}));
        runSteps(s.camera, fakeSteps);
    }
    GenICamSession s;
    // The camera kept the last steps' values.
    ASSERT_EQ(s.open(byAddress("ExposureUs=10000\nGain=0")), ErrorCode::None);
    expectFramesFollowExposureAndGain(s);
}

TEST_F(GenICamSettingsGigE, ACameraWithEverySettingListsWhatItOffersAndHowItIsLocked)
{
    SettingsCamera fake;
    ASSERT_TRUE(fake.running());
    GenICamSession s;
    ASSERT_EQ(s.open(byAddress()), ErrorCode::None);
    const std::vector<CameraSetting> settings = s.camera.settings();
    // No green ratio: its selector has no such entry.
    EXPECT_EQ(keysOf(settings),
              (std::vector<std::string>{"ExposureUs", "ExposureAuto", "Gain", "GainAuto", "FrameRateEnable", "FrameRate",
                                        "BlackLevel", "Gamma", "BalanceWhiteAuto", "BalanceRatioRed",
                                        "BalanceRatioBlue"}));
    struct Expected {
        SettingId id;
        std::vector<std::string> choices;
        double minimum, maximum, increment;
        std::string unit;
        double value;
        std::string lockReason;
    };
    const std::vector<std::string> none;
    const Expected expected[] = {
        {SettingId::ExposureUs, none, 10, 1e7, -1, "µs", 10000, ""},
        {SettingId::ExposureAuto, {"Off", "Once", "Continuous"}, 0, 0, 0, "", 0, ""},
        // The float Gain, in dB, rather than the fake's GainRaw.
        {SettingId::Gain, none, 0, 24, 0, "dB", 0, ""},
        {SettingId::GainAuto, {"Off", "Once", "Continuous"}, 0, 0, 0, "", 0, ""},
        {SettingId::FrameRateEnable, {"Off", "On"}, 0, 0, 0, "", 0, ""},
        {SettingId::FrameRate, none, 0.1, 1000, -1, "fps", 25, ""},
        {SettingId::BlackLevel, none, 0, 64, 0.25, "", 0, ""},
        {SettingId::Gamma, none, 0.25, 4, 0, "", 1, "locked while the camera streams"},
        {SettingId::BalanceWhiteAuto, {"Off", "Continuous"}, 0, 0, 0, "", 0, ""},
        {SettingId::BalanceRatioRed, none, 0.125, 8, 0, "", 1, ""},
        {SettingId::BalanceRatioBlue, none, 0.125, 8, 0, "", 1, ""},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(keyOf(e.id));
        const CameraSetting* setting = find(settings, e.id);
        ASSERT_TRUE(setting);
        EXPECT_EQ(setting->choices, e.choices);
        if (e.choices.empty()) {
            EXPECT_NEAR(setting->minimum, e.minimum, 1e-9);
            EXPECT_NEAR(setting->maximum, e.maximum, 1e-6);
            if (e.increment >= 0) {
                EXPECT_EQ(setting->increment, e.increment);
            }
            EXPECT_EQ(setting->unit, e.unit);
        }
        EXPECT_NEAR(setting->value, e.value, 1e-9);
        EXPECT_EQ(setting->writable, e.lockReason.empty());
        EXPECT_EQ(setting->lockReason, e.lockReason);
    }
}

TEST_F(GenICamSettingsGigE, ACameraWithEverySettingSetsEachThroughItsAutoModeSelectorAndSwitch)
{
    SettingsCamera fake;
    ASSERT_TRUE(fake.running());
    GenICamSession s;
    ASSERT_EQ(s.open(byAddress()), ErrorCode::None);
    runSteps(s.camera, {
                           {SettingId::BalanceRatioRed, 1.5, ErrorCode::None, 1.5, ""},
                           {SettingId::BalanceRatioBlue, 2.25, ErrorCode::None, 2.25, ""},
                           {SettingId::BalanceRatioGreen, 1, ErrorCode::FeatureRefused, 0, "the camera does not offer it now"},
                           {SettingId::BalanceRatioRed, 9, ErrorCode::FeatureRefused, 1.5, "outside 0.125 to 8"},
                           // Continuous: the second of the two entries the camera offers.
                           {SettingId::BalanceWhiteAuto, 1, ErrorCode::None, 1, ""},
                           {SettingId::BalanceRatioBlue, 1, ErrorCode::FeatureRefused, 2.25, "set by BalanceWhiteAuto"},
                           {SettingId::BalanceWhiteAuto, 2, ErrorCode::FeatureRefused, 1, "no such choice"},
                           {SettingId::BalanceWhiteAuto, 0, ErrorCode::None, 0, ""},
                           {SettingId::BlackLevel, 10.3, ErrorCode::None, 10.25, ""}, // the nearest quarter
                           {SettingId::BlackLevel, 65, ErrorCode::FeatureRefused, 10.25, "outside 0 to 64"},
                           {SettingId::Gamma, 2, ErrorCode::FeatureRefused, 1, "locked while the camera streams"},
                           {SettingId::Gain, 6.5, ErrorCode::None, 6.5, ""},
                           {SettingId::Gain, -1, ErrorCode::FeatureRefused, 6.5, "outside 0 to 24"},
                           {SettingId::ExposureAuto, 2, ErrorCode::None, 2, ""},
                           {SettingId::ExposureUs, 20000, ErrorCode::FeatureRefused, 10000, "set by ExposureAuto"},
                           {SettingId::ExposureAuto, 0, ErrorCode::None, 0, ""},
                           {SettingId::ExposureUs, 20000, ErrorCode::None, 20000, ""},
                           {SettingId::FrameRateEnable, 0, ErrorCode::None, 0, ""},
                           {SettingId::FrameRate, 12.5, ErrorCode::None, 12.5, ""},
                       });
    const std::vector<CameraSetting> settings = s.camera.settings();
    // The frame rate limits the camera only with its switch on: setting it turned the switch on.
    EXPECT_EQ(find(settings, SettingId::FrameRateEnable)->value, 1.0);
    // Each ratio has its own entry of the selector.
    EXPECT_EQ(find(settings, SettingId::BalanceRatioRed)->value, 1.5);
    EXPECT_EQ(find(settings, SettingId::BalanceRatioBlue)->value, 2.25);
    EXPECT_EQ(s.grab(), ErrorCode::None);
}

TEST_F(GenICamSettingsGigE, TheOpeningKeysAreWhatTheSettingsShowAndNormalModeKeepsTheLiveFrameRate)
{
    SettingsCamera fake;
    ASSERT_TRUE(fake.running());
    GenICamSession s;
    ASSERT_EQ(s.open(byAddress("ExposureUs=20000\nExposureAuto=continuous\nGain=6.5\nGainAuto=OFF\nFrameRate=10\n"
                               "FrameRateEnable=off\nBlackLevel=4.25\nGamma=2.5\nBalanceWhiteAuto=Off\n"
                               "BalanceRatioRed=1.5\nBalanceRatioBlue=0.75")),
              ErrorCode::None)
        << s.camera.errorDetail();
    const auto valueOf = [&](SettingId id) {
        const std::vector<CameraSetting> settings = s.camera.settings();
        const CameraSetting* setting = find(settings, id);
        return setting ? setting->value : -1.0;
    };
    const struct {
        SettingId id;
        double value;
    } opened[] = {
        // Written before its auto mode went on.
        {SettingId::ExposureUs, 20000},
        {SettingId::ExposureAuto, 2},
        {SettingId::Gain, 6.5},
        {SettingId::GainAuto, 0},
        // Off, though the library's frame-rate call turns it on.
        {SettingId::FrameRateEnable, 0},
        {SettingId::FrameRate, 10},
        {SettingId::BlackLevel, 4.25},
        // Written before the camera streamed and locked it.
        {SettingId::Gamma, 2.5},
        {SettingId::BalanceWhiteAuto, 0},
        {SettingId::BalanceRatioRed, 1.5},
        {SettingId::BalanceRatioBlue, 0.75},
    };
    for (const auto& o : opened)
        EXPECT_NEAR(valueOf(o.id), o.value, 1e-9) << keyOf(o.id);

    // Normal mode sets the frame rate and its switch again: those of the configuration, until
    // they are set live.
    ASSERT_EQ(s.camera.setTriggerMode(qon::TriggerMode::Internal), ErrorCode::None);
    ASSERT_EQ(s.camera.setTriggerMode(qon::TriggerMode::Normal), ErrorCode::None);
    EXPECT_EQ(valueOf(SettingId::FrameRateEnable), 0.0);
    EXPECT_NEAR(valueOf(SettingId::FrameRate), 10.0, 1e-9);
    // Set in a trigger mode, the frame rate leaves the trigger on (the fake's TriggerMode
    // register of FrameStart).
    ASSERT_EQ(s.camera.setTriggerMode(qon::TriggerMode::Internal), ErrorCode::None);
    ASSERT_EQ(s.camera.set(SettingId::FrameRate, 20).code, ErrorCode::None);
    EXPECT_EQ(fake.readRegister(0x300), 1u);
    EXPECT_EQ(s.grab(), ErrorCode::None);
    ASSERT_EQ(s.camera.setTriggerMode(qon::TriggerMode::Normal), ErrorCode::None);
    EXPECT_EQ(valueOf(SettingId::FrameRateEnable), 1.0);
    EXPECT_NEAR(valueOf(SettingId::FrameRate), 20.0, 1e-9);
    ASSERT_EQ(s.camera.set(SettingId::FrameRateEnable, 0).code, ErrorCode::None);
    ASSERT_EQ(s.camera.setTriggerMode(qon::TriggerMode::Normal), ErrorCode::None);
    EXPECT_EQ(valueOf(SettingId::FrameRateEnable), 0.0);
    EXPECT_EQ(s.grab(), ErrorCode::None);
}

TEST_F(GenICamSettingsGigE, OpeningKeysTheCameraDoesNotTakeAsWrittenAreRefusedWithTheirDetail)
{
    SettingsCamera fake;
    ASSERT_TRUE(fake.running());
    const struct {
        std::string keys;
        std::string detail;
    } cases[] = {
        {"BalanceWhiteAuto=Once",
         "The camera has no automatic white balance Once (BalanceWhiteAuto); it has Off, Continuous."},
        {"BalanceRatioGreen=1", "The camera has no green balance ratio (BalanceRatioGreen)."},
        {"BlackLevel=2.6", "BlackLevel=2.6: the camera set 2.5 instead (its range is 0 to 64)."},
        {"Gamma=9", "Gamma=9: the camera refused it (its range is 0.25 to 4)."},
        {"BalanceRatioBlue=0.1", "BalanceRatioBlue=0.1: the camera refused it (its range is 0.125 to 8)."},
    };
    for (const auto& c : cases) {
        GenICamSession s;
        EXPECT_EQ(s.open(byAddress(c.keys)), ErrorCode::FeatureRefused) << c.keys;
        EXPECT_EQ(s.camera.errorDetail(), c.detail) << c.keys;
    }
    GenICamSession s;
    EXPECT_EQ(s.open(byAddress("BlackLevel=2.25\nBalanceRatioBlue=0.125")), ErrorCode::None) << s.camera.errorDetail();
}

// A camera that has just gone silent: a set waits TimeoutMs, as a grab does, and gives a
// timeout until the library reports the camera lost; then it is lost at once.
TEST(GenICamSettingsSilent, ASetOnACameraThatStoppedAnsweringTimesOutThenIsLost)
{
    ASSERT_TRUE(qon::test::onlyLoopbackIsUp()) << qon::test::loopbackOnlyHint;
    constexpr int timeoutMs = 500;
    constexpr auto margin = 1000ms;
    qon::test::GigEFakeProcess fake(QON_GIGE_FAKE_CAMERA);
    ASSERT_TRUE(fake.running()) << QON_GIGE_FAKE_CAMERA << " did not start";
    GenICamSession s;
    ASSERT_EQ(s.open(byAddress("", timeoutMs)), ErrorCode::None);
    ASSERT_EQ(s.grab(), ErrorCode::None);
    ASSERT_FALSE(s.camera.settings().empty());
    ASSERT_EQ(s.camera.set(SettingId::ExposureUs, 20000).code, ErrorCode::None);

    fake.stop();
    auto start = Clock::now();
    EXPECT_EQ(s.camera.set(SettingId::ExposureUs, 30000).code, ErrorCode::Timeout);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(timeoutMs));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(timeoutMs) + margin);
    start = Clock::now();
    EXPECT_TRUE(s.camera.settings().empty());
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(timeoutMs) + margin);

    bool reportedLost = false;
    // The library notices after a few heartbeats, about 10 s here.
    for (int attempt = 0; attempt < 80 && !reportedLost; ++attempt) {
        start = Clock::now();
        const qon::SettingOutcome outcome = s.camera.set(SettingId::Gain, 1);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(timeoutMs) + margin) << "attempt " << attempt;
        ASSERT_TRUE(outcome.code == ErrorCode::Timeout || outcome.code == ErrorCode::DeviceLost)
            << static_cast<int>(outcome.code);
        reportedLost = outcome.code == ErrorCode::DeviceLost;
    }
    ASSERT_TRUE(reportedLost);
    start = Clock::now();
    EXPECT_EQ(s.camera.set(SettingId::Gain, 1).code, ErrorCode::DeviceLost);
    EXPECT_TRUE(s.camera.settings().empty());
    EXPECT_EQ(s.grab(), ErrorCode::DeviceLost);
    EXPECT_LT(Clock::now() - start, 100ms);
    // Answering again, so that the release of the connection ends soon.
    fake.resume();
    s.camera.close();
}

} // namespace
