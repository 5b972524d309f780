#pragma once

// What every back end must do, as one parameterised suite. A back end's own test program
// includes this once and instantiates it with its rows (INSTANTIATE_TEST_SUITE_P), so a back end
// left out of the build leaves its rows out. Devices are opened through the capture control
// itself, as the program opens them; what a row configures is read as the control reads it
// (DeviceConfiguration).
//
// The cases, and what a row gives for them:
// - a grab before open and after close is code 7, and the device kind then 0;
// - the image has the configured geometry, and holds a frame only once one was grabbed;
// - close, then open again, gives fresh frames;
// - in normal mode a grab returns the first frame that completes after the call, never one
//   that was already complete (`paced`);
// - every grab returns within TimeoutMs (and a margin for loaded machines), and one that gets
//   no frame in that time gives code 8 (`timingOut`);
// - the device kind says whether the device has trigger modes; without them modes 1 and 2 are
//   code 10;
// - a failed open gives a code and, where the back end knows more, a detail;
// - a frame held (a snapshot of the image) never changes when the next one is grabbed;
// - every number setting that the device lists as writable reads back what it then reports,
//   refuses a value outside its range with a reason and keeps its value, and takes sets
//   between the grabs of free-run; the configuration written from the settings opens the
//   device with the same read-backs. A device listing no setting passes these by listing none;
// - the stream's statistics are there only while a device is open, start again at each open,
//   and each count a back end knows only grows, delivered covering every frame returned.

#include "imaging/capture/DeviceConfig.h"
#include "imaging/controls/CameraSettings.h"
#include "imaging/controls/ErrorCodes.h"
#include "imaging/controls/StreamStatistics.h"
#include "imaging/core/QonImage.h"
#include "support/VideoSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace qon::test {

// One back end and a device of it.
struct ContractRow {
    // (Every field has an initializer, so a row names only the fields it gives.)
    std::string name{};              // the row's name in the test's name: letters and digits only
    std::string config{};            // a whole configuration file that opens the device
    std::string failing{};           // one that fails to open
    bool failureHasDetail = false;   // whether the back end says more than the code about that failure
    std::int32_t kind = DeviceKind::None; // GetDeviceKind once open

    // The device in normal mode with a frame completing every `pacedFrameMs` on the device's own
    // clock, slow enough to time a grab against (400 ms). Empty when the device completes no
    // frame of its own accord; `notPaced` then says why, and what checks the row instead.
    std::string paced{};
    int pacedFrameMs = 0;
    std::string notPaced{};

    // The device in `timingOutMode` giving no frame within its TimeoutMs. Empty when the row
    // cannot make one; `noTimeout` then says why.
    std::string timingOut{};
    TriggerMode timingOutMode = TriggerMode::Normal;
    // Whether the first of the case's grabs may still get a frame: one that a source that is not
    // live has already made, which it gives at once. The other grabs must time out.
    bool timingOutMayGiveOneFrame = false;
    std::string noTimeout{};

    // What the device needs while a case runs (a fake camera's own process, say): made before
    // the case, released after the capture control has closed. It returns nullptr, having said
    // why with ADD_FAILURE, when that cannot be had. Empty: nothing.
    std::function<std::shared_ptr<void>()> device{};
};

inline std::string contractRowName(const ::testing::TestParamInfo<ContractRow>& info)
{
    return info.param.name;
}

// For gtest's messages: the row's name, not the bytes of its fields.
inline void PrintTo(const ContractRow& row, std::ostream* out)
{
    *out << row.name;
}

class BackendContract : public ::testing::TestWithParam<ContractRow>, protected VideoSession {
protected:
    using Clock = std::chrono::steady_clock;
    // Past TimeoutMs, before a grab counts as hanging: generous, for loaded CI machines. This is
    // a check that grabs give up, not a measurement.
    static constexpr double marginMs = 1500;

    static double millisecondsSince(Clock::time_point start) { return milliseconds(Clock::now() - start); }
    static double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

    void SetUp() override
    {
        if (GetParam().device) {
            deviceHeld = GetParam().device();
            ASSERT_TRUE(deviceHeld) << GetParam().name << ": the device the row needs is not there";
        }
    }
    // Before the device the row needs goes: a camera that stops answering while it is being
    // released would take the library's retries.
    void TearDown() override { video.Close(); }

    using VideoSession::open;
    std::int32_t open() { return open(GetParam().config); }
    // The [Device] section of one of the row's configurations, as Open reads it.
    static DeviceConfig configured(const std::string& text)
    {
        DeviceConfiguration read;
        EXPECT_EQ(DeviceConfiguration::fromText(text, read), ErrorCode::None) << "not a configuration:\n" << text;
        return read.device;
    }
    static std::vector<std::uint8_t> pixels(const QonImage& i) { return {i.data(), i.data() + i.sizeBytes()}; }

    // The number settings the device lets the user change now.
    std::vector<CameraSetting> writableNumbers()
    {
        std::vector<CameraSetting> out;
        for (const CameraSetting& s : video.GetCameraSettings())
            if (!s.isChoice() && s.writable)
                out.push_back(s);
        return out;
    }
    std::optional<CameraSetting> reported(SettingId id)
    {
        for (const CameraSetting& s : video.GetCameraSettings())
            if (s.id == id)
                return s;
        return std::nullopt;
    }
    // Another value in range, a quarter of the way to the end that keeps frames coming quickly
    // (shorter exposures, higher frame rates), on the setting's step.
    static double anotherValue(const CameraSetting& s)
    {
        const bool up = s.id == SettingId::FrameRate;
        double end = up ? s.maximum : s.minimum;
        if (s.value == end)
            end = up ? s.minimum : s.maximum;
        double target = s.value + (end - s.value) / 4;
        if (s.increment > 0)
            target = s.minimum + std::round((target - s.minimum) / s.increment) * s.increment;
        return std::clamp(target, s.minimum, s.maximum);
    }
    // Read-backs that a configuration file carries as decimals agree to a part in a million.
    static bool same(double a, double b) { return std::abs(a - b) <= 1e-6 * std::max({1.0, std::abs(a), std::abs(b)}); }

    // Released after TearDown has closed the control.
    std::shared_ptr<void> deviceHeld;
};

TEST_P(BackendContract, GrabBeforeOpenAndAfterCloseIsCode7)
{
    EXPECT_EQ(grab(), toInt(ErrorCode::NotOpen));
    EXPECT_EQ(kind(), DeviceKind::None);
    ASSERT_EQ(open(), 0);
    video.Close();
    EXPECT_EQ(grab(), toInt(ErrorCode::NotOpen));
    EXPECT_EQ(kind(), DeviceKind::None);
}

TEST_P(BackendContract, TheImageHasTheConfiguredGeometryAndHoldsAFrameOnlyOnceGrabbed)
{
    const DeviceConfig device = configured(GetParam().config);
    ASSERT_EQ(open(), 0);
    video.PrepareImage(image);
    ASSERT_EQ(code(), 0);
    EXPECT_TRUE(image.hasGeometry(device.pixelFormat, device.width, device.height));
    EXPECT_FALSE(image.holdsFrame()) << "a prepared image is no frame";
    ASSERT_EQ(grab(), 0);
    EXPECT_TRUE(image.hasGeometry(device.pixelFormat, device.width, device.height));
    EXPECT_TRUE(image.holdsFrame());
    // An image of another format and size is refitted to the device's at the grab.
    QonImage other;
    other.allocate(device.pixelFormat == PixelFormat::Mono8 ? PixelFormat::RGB8 : PixelFormat::Mono8, 3, 3);
    EXPECT_FALSE(other.holdsFrame());
    ASSERT_EQ(grab(other), 0);
    EXPECT_TRUE(other.hasGeometry(device.pixelFormat, device.width, device.height));
    EXPECT_TRUE(other.holdsFrame());
}

TEST_P(BackendContract, CloseThenReopenGivesFreshFrames)
{
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(grab(), 0);
    const std::uint64_t before = image.serial();
    video.Close();
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(kind(), GetParam().kind);
    for (int i = 0; i < 3; ++i) {
        const std::uint64_t serial = image.serial();
        ASSERT_EQ(grab(), 0) << i;
        EXPECT_GT(image.serial(), serial) << i;
    }
    EXPECT_GT(image.serial(), before);
}

// A stale frame, one already complete when the grab began, comes at once; the first frame that
// completes after the call comes when the frame under way completes. So the grab is timed
// against the device's own frame clock, which back-to-back grabs show: each returns as a frame
// completes. After a pause of several frame times, in which every queue of the device and of the
// back end fills with complete frames, the grab is called half way through a frame.
TEST_P(BackendContract, NormalModeReturnsTheFirstFrameThatCompletesAfterTheCallNeverAQueuedOne)
{
    const ContractRow& row = GetParam();
    if (row.paced.empty())
        GTEST_SKIP() << row.notPaced;
    const std::chrono::milliseconds frame(row.pacedFrameMs);
    const double frameMs = row.pacedFrameMs;
    ASSERT_EQ(open(row.paced), 0);
    ASSERT_EQ(setTriggerMode(TriggerMode::Normal), 0);
    ASSERT_EQ(grab(), 0);
    bool timed = false;
    for (int attempt = 0; attempt < 3 && !timed; ++attempt) {
        ASSERT_EQ(grab(), 0);
        const Clock::time_point first = Clock::now();
        ASSERT_EQ(grab(), 0);
        const Clock::time_point second = Clock::now();
        // Right after a grab the next frame is a whole frame time away (a quarter of one spared
        // for a late return).
        EXPECT_GE(milliseconds(second - first), frameMs * 3 / 4)
            << "right after a grab, a frame already complete was returned";
        // A return is late, never early: the earlier of the two is nearer the frame clock.
        const Clock::time_point completed = std::min(second, first + frame);

        std::this_thread::sleep_until(completed + frame * 9 / 2);
        const Clock::time_point called = Clock::now();
        const double underWay = milliseconds(completed + 5 * frame - called); // until the frame under way completes
        ASSERT_EQ(grab(), 0);
        const double waited = millisecondsSince(called);
        if (underWay < frameMs / 4)
            continue; // the pause overran to near a frame's end, where the two cannot be told apart
        timed = true;
        EXPECT_GE(waited, underWay / 2) << "after a pause, a frame already complete at the call was returned";
        EXPECT_LT(waited, underWay + frameMs / 2) << "the frame under way at the call was passed over";
    }
    EXPECT_TRUE(timed) << "every pause overran by more than a quarter frame time; the machine is too loaded to tell";
}

// With frames to be had: whatever the grab gives, it gives it in time.
TEST_P(BackendContract, EveryGrabReturnsWithinTimeoutMs)
{
    const double timeoutMs = configured(GetParam().config).timeoutMs;
    ASSERT_EQ(open(), 0);
    for (int i = 0; i < 5; ++i) {
        const Clock::time_point start = Clock::now();
        const std::int32_t c = grab();
        EXPECT_TRUE(c == 0 || c == toInt(ErrorCode::Timeout)) << i << ": " << c;
        EXPECT_LE(millisecondsSince(start), timeoutMs + marginMs) << i;
    }
}

// Without a frame in time: code 8, after TimeoutMs and not much later.
TEST_P(BackendContract, AGrabWithoutAFrameInTimeoutMsGivesCode8)
{
    const ContractRow& row = GetParam();
    if (row.timingOut.empty())
        GTEST_SKIP() << row.noTimeout;
    const double timeoutMs = configured(row.timingOut).timeoutMs;
    ASSERT_EQ(open(row.timingOut), 0);
    ASSERT_EQ(setTriggerMode(row.timingOutMode), 0);
    // A frame already under way when the mode changed may still arrive; let it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 0; i < 3; ++i) {
        const Clock::time_point start = Clock::now();
        const std::int32_t c = grab();
        const double waited = millisecondsSince(start);
        EXPECT_LE(waited, timeoutMs + marginMs) << i << ": the grab did not give up";
        if (i == 0 && c == 0 && row.timingOutMayGiveOneFrame)
            continue;
        EXPECT_EQ(c, toInt(ErrorCode::Timeout)) << i;
        EXPECT_GE(waited, timeoutMs) << i << ": the grab gave up before TimeoutMs";
    }
    // The device still closes, and opens and gives frames again.
    video.Close();
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(grab(), 0);
}

TEST_P(BackendContract, TheDeviceKindSaysWhetherItHasTriggerModes)
{
    const ContractRow& row = GetParam();
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(kind(), row.kind);
    const std::int32_t refused = toInt(ErrorCode::TriggerNotSupported);
    if (row.kind == DeviceKind::NoTriggerModes) {
        for (const TriggerMode mode : {TriggerMode::Internal, TriggerMode::External}) {
            EXPECT_EQ(setTriggerMode(mode), refused) << static_cast<int>(mode);
            EXPECT_EQ(grab(), refused) << static_cast<int>(mode);
        }
    } else {
        EXPECT_EQ(setTriggerMode(TriggerMode::External), 0);
        // A camera without a software trigger refuses internal trigger (README); one that takes
        // it gives a frame at each grab, which triggers it.
        const std::int32_t internal = setTriggerMode(TriggerMode::Internal);
        if (internal == 0) {
            EXPECT_EQ(grab(), 0);
        } else {
            EXPECT_EQ(internal, refused);
        }
    }
    EXPECT_EQ(kind(), row.kind);
    // Normal mode every device has; frames come again.
    EXPECT_EQ(setTriggerMode(TriggerMode::Normal), 0);
    EXPECT_EQ(grab(), 0);
}

TEST_P(BackendContract, AFailedOpenGivesACodeAndWhatTheBackEndKnows)
{
    EXPECT_NE(open(GetParam().failing), 0);
    std::string detail;
    video.GetErrorDetail(detail);
    if (GetParam().failureHasDetail) {
        EXPECT_FALSE(detail.empty());
    }
    EXPECT_EQ(kind(), DeviceKind::None);
    EXPECT_EQ(grab(), toInt(ErrorCode::NotOpen));
    // And the device opens after it.
    EXPECT_EQ(open(), 0);
    EXPECT_EQ(grab(), 0);
}

TEST_P(BackendContract, AHeldFrameNeverChangesWhenTheNextIsGrabbed)
{
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(grab(), 0);
    const QonImage held = image;
    const std::vector<std::uint8_t> heldPixels = pixels(held);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(grab(), 0) << i;
    EXPECT_EQ(pixels(held), heldPixels);
    EXPECT_TRUE(held.holdsFrame());
}

TEST_P(BackendContract, EveryWritableSettingReadsBackWhatItThenReports)
{
    ASSERT_EQ(open(), 0);
    for (const CameraSetting& s : writableNumbers()) {
        const SCOPED_TRACE(static_cast<int>(s.id));
        const SettingOutcome set = video.SetCameraSetting(s.id, anotherValue(s));
        ASSERT_EQ(set.code, ErrorCode::None) << set.reason;
        EXPECT_GE(set.value, s.minimum);
        EXPECT_LE(set.value, s.maximum);
        if (s.increment > 0) {
            EXPECT_LE(std::abs(set.value - anotherValue(s)), s.increment) << "the set moved by more than a step";
        }
        const std::optional<CameraSetting> after = reported(s.id);
        ASSERT_TRUE(after);
        EXPECT_TRUE(same(after->value, set.value)) << after->value << " reported, " << set.value << " read back";
    }
}

TEST_P(BackendContract, AValueOutsideTheRangeIsRefusedWithAReasonAndTheValueKept)
{
    ASSERT_EQ(open(), 0);
    for (const CameraSetting& s : writableNumbers()) {
        const SCOPED_TRACE(static_cast<int>(s.id));
        const double span = std::max(1.0, s.maximum - s.minimum);
        for (const double outside : {s.maximum + span, s.minimum - span}) {
            const SettingOutcome set = video.SetCameraSetting(s.id, outside);
            EXPECT_EQ(set.code, ErrorCode::FeatureRefused) << outside;
            EXPECT_FALSE(set.reason.empty()) << outside;
            EXPECT_TRUE(same(set.value, s.value)) << outside << ": " << set.value << " after, " << s.value << " before";
        }
        const std::optional<CameraSetting> after = reported(s.id);
        ASSERT_TRUE(after);
        EXPECT_TRUE(same(after->value, s.value));
    }
    EXPECT_EQ(grab(), 0);
}

// Free-run grabs on the window's thread, and the settings window sets between its ticks.
TEST_P(BackendContract, SetsBetweenTheGrabsOfFreeRunLeaveTheGrabsWorking)
{
    ASSERT_EQ(open(), 0);
    const std::vector<CameraSetting> settings = writableNumbers();
    for (int i = 0; i < 8; ++i) {
        for (const CameraSetting& s : settings) {
            const SettingOutcome set = video.SetCameraSetting(s.id, i % 2 == 0 ? anotherValue(s) : s.value);
            EXPECT_EQ(set.code, ErrorCode::None) << static_cast<int>(s.id) << ": " << set.reason;
        }
        ASSERT_EQ(grab(), 0) << i;
        EXPECT_TRUE(image.holdsFrame());
    }
    for (const CameraSetting& s : settings) {
        const std::optional<CameraSetting> after = reported(s.id);
        ASSERT_TRUE(after);
        EXPECT_TRUE(same(after->value, s.value)) << static_cast<int>(s.id);
    }
}

TEST_P(BackendContract, TheWrittenConfigurationOpensTheDeviceWithTheSameReadBacks)
{
    ASSERT_EQ(open(), 0);
    for (const CameraSetting& s : writableNumbers())
        ASSERT_EQ(video.SetCameraSetting(s.id, anotherValue(s)).code, ErrorCode::None) << static_cast<int>(s.id);
    const std::vector<CameraSetting> before = video.GetCameraSettings();
    const std::string written = video.GetSettingsConfiguration();
    ASSERT_FALSE(written.empty());
    video.Close();
    EXPECT_TRUE(video.GetSettingsConfiguration().empty()) << "no device is open";
    ASSERT_EQ(open(written), 0) << written;
    const std::vector<CameraSetting> after = video.GetCameraSettings();
    ASSERT_EQ(after.size(), before.size()) << written;
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].id, before[i].id) << i;
        EXPECT_TRUE(same(after[i].value, before[i].value))
            << static_cast<int>(before[i].id) << ": " << before[i].value << " written, " << after[i].value << " opened\n"
            << written;
    }
    EXPECT_EQ(grab(), 0);
}

// The window reads them once a second in free-run, between the grabs.
TEST_P(BackendContract, StreamStatisticsAreThereWhileOpenStartAtEachOpenAndOnlyGrow)
{
    EXPECT_FALSE(video.GetStreamStatistics()) << "no device is open";
    ASSERT_EQ(open(), 0);
    std::optional<StreamStatistics> last = video.GetStreamStatistics();
    ASSERT_TRUE(last);
    constexpr int grabs = 8;
    for (int i = 1; i <= grabs; ++i) {
        ASSERT_EQ(grab(), 0) << i;
        const std::optional<StreamStatistics> now = video.GetStreamStatistics();
        ASSERT_TRUE(now) << i;
        // A back end knows a count or it does not: that never changes while the device is open.
        const auto grew = [&](const char* name, const std::optional<std::uint64_t>& before,
                              const std::optional<std::uint64_t>& after) {
            ASSERT_EQ(after.has_value(), before.has_value()) << name << ", grab " << i;
            if (after) {
                EXPECT_GE(*after, *before) << name << ", grab " << i;
            }
        };
        grew("delivered", last->delivered, now->delivered);
        grew("dropped", last->dropped, now->dropped);
        grew("never shown", last->neverShown, now->neverShown);
        if (now->delivered) {
            EXPECT_GE(*now->delivered, static_cast<std::uint64_t>(i)) << "every frame returned was delivered";
        }
        last = now;
    }
    video.Close();
    EXPECT_FALSE(video.GetStreamStatistics()) << "closed";
    ASSERT_EQ(open(), 0);
    const std::optional<StreamStatistics> reopened = video.GetStreamStatistics();
    ASSERT_TRUE(reopened);
    if (reopened->delivered) {
        EXPECT_LT(*reopened->delivered, static_cast<std::uint64_t>(grabs)) << "the counts start again at the open";
    }
}

} // namespace qon::test
