// The GenICam back end against the library's GigE Vision fake camera on 127.0.0.1, opened by
// address (no discovery), in a network namespace with only lo. Most tests run the fake inside
// this process: it obeys acquisition start and stop, the software trigger and Line0 (which
// never fires), and it can be destroyed to play a camera that was unplugged. A fake in a
// process of its own can be stopped to play one that has just gone silent.

#include "GenICamSession.h"
#include "GigEFakeInProcess.h"
#include "GigEFakeProcess.h"
#include "LoopbackOnly.h"
#include "imaging/backends/BuiltInBackends.h"
#include "imaging/capture/QonVideo_Tesk.h"
#include "support/BackendContract.h"

#include <arv.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using qon::ErrorCode;
using qon::TriggerMode;
using qon::test::GenICamSession;
using qon::test::genicamIni;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Every frame's first 16 bytes: when the camera made it (host clock, microseconds) and its id.
constexpr std::size_t stampBytes = 16;

std::uint8_t patternValue(std::size_t index, int width, int bytesPerPixel)
{
    const std::size_t pixel = index / static_cast<std::size_t>(bytesPerPixel);
    const auto x = static_cast<int>(pixel % static_cast<std::size_t>(width));
    const auto y = static_cast<int>(pixel / static_cast<std::size_t>(width));
    const auto channel = static_cast<int>(index % static_cast<std::size_t>(bytesPerPixel));
    return static_cast<std::uint8_t>(3 * x + 7 * y + 85 * channel);
}

// The GigE fake camera. Only one can listen on the control port of 127.0.0.1 at a time.
class GigEFake {
public:
    explicit GigEFake(const std::string& genicamFile = {}) : fake_(qon::test::startGigEFake(genicamFile))
    {
        running_ = arv_gv_fake_camera_is_running(fake_);
        arv_fake_camera_set_fill_pattern(arv_gv_fake_camera_get_fake_camera(fake_), &GigEFake::fill, this);
    }
    ~GigEFake() { destroy(); }

    bool running() const { return running_; }
    std::uint64_t framesMade() const { return framesMade_; }
    // Drops this share of the stream's packets before they are sent; the fake resends none.
    void losePackets(double ratio) { g_object_set(fake_, "gvsp-lost-ratio", ratio, nullptr); }
    // Stops the camera as if its cable were pulled: no more answers, no more frames.
    void destroy()
    {
        if (fake_)
            g_object_unref(fake_);
        fake_ = nullptr;
    }

private:
    static void fill(ArvBuffer* buffer, void* self, guint32, guint32, ArvPixelFormat format)
    {
        // The buffer reports no received size yet while it is being filled; it holds one frame.
        auto* data = static_cast<std::uint8_t*>(const_cast<void*>(arv_buffer_get_data(buffer, nullptr)));
        const int width = arv_buffer_get_image_width(buffer);
        const int bpp = static_cast<int>(ARV_PIXEL_FORMAT_BIT_PER_PIXEL(format) / 8);
        const std::size_t size = static_cast<std::size_t>(width) * arv_buffer_get_image_height(buffer) * bpp;
        for (std::size_t i = stampBytes; i < size; ++i)
            data[i] = patternValue(i, width, bpp);
        const std::uint64_t stamp[2] = {static_cast<std::uint64_t>(g_get_real_time()), arv_buffer_get_frame_id(buffer)};
        if (size >= stampBytes)
            std::memcpy(data, stamp, stampBytes);
        ++static_cast<GigEFake*>(self)->framesMade_;
    }

    ArvGvFakeCamera* fake_ = nullptr;
    bool running_ = false;
    std::atomic<std::uint64_t> framesMade_{0};
};

struct Stamp {
    std::uint64_t madeAtUs;
    std::uint64_t frameId;
};

Stamp stampOf(const qon::QonImage& image)
{
    Stamp stamp{};
    std::memcpy(&stamp, image.data(), stampBytes);
    return stamp;
}

std::uint64_t hostNowUs()
{
    return static_cast<std::uint64_t>(g_get_real_time());
}

std::string byAddress(const std::string& format = "Mono8", int timeoutMs = 1000,
                      const std::string& address = "127.0.0.1")
{
    return genicamIni("Width=64\nHeight=48\nPixelFormat=" + format + "\nTimeoutMs=" + std::to_string(timeoutMs),
                      "Address=" + address);
}

// A change to the fake's description: every `from` becomes `to`; with `through`, each run from
// `from` to the end of the next `through` does.
struct Edit {
    std::string from, to, through;
};

// The fake's own description with `edits` made, in a file for a fake to load. Renaming a
// feature and its references puts it out of the library's reach.
std::string editedDescription(const std::string& fileName, const std::vector<Edit>& edits)
{
    std::string xml = qon::test::fakeDescription();
    for (const Edit& edit : edits)
        for (std::size_t at = xml.find(edit.from); at != std::string::npos; at = xml.find(edit.from, at + edit.to.size())) {
            std::size_t length = edit.from.size();
            if (!edit.through.empty()) {
                const std::size_t end = xml.find(edit.through, at + length);
                length = end == std::string::npos ? xml.size() - at : end + edit.through.size() - at;
            }
            xml.replace(at, length, edit.to);
        }
    const auto path = std::filesystem::path(::testing::TempDir()) / fileName;
    std::ofstream(path, std::ios::binary) << xml;
    return path.string();
}

std::vector<Edit> hidden(const std::string& feature)
{
    return {{"Name=\"" + feature + "\"", "Name=\"Hidden" + feature + "\"", {}}, {">" + feature + "<", ">Hidden" + feature + "<", {}}};
}

// The capture control on a configuration file, as the window drives it.
struct Control {
    explicit Control(const std::string& iniText)
    {
        std::ofstream(path, std::ios::binary) << iniText;
        video.ConfFilePath(path.string());
    }
    ~Control()
    {
        video.Close();
        std::filesystem::remove(path);
    }
    std::int32_t open()
    {
        video.Open();
        return code();
    }
    std::int32_t code()
    {
        std::int32_t c = -1;
        video.GetErrorCode(c);
        return c;
    }
    std::string detail()
    {
        std::string text;
        video.GetErrorDetail(text);
        return text;
    }
    std::int32_t setTriggerMode(std::int32_t mode)
    {
        video.SetTriggerMode(mode);
        return code();
    }
    std::int32_t grab()
    {
        video.Grab(image);
        return code();
    }
    qon::StreamStatistics statistics()
    {
        const std::optional<qon::StreamStatistics> s = video.GetStreamStatistics();
        EXPECT_TRUE(s && s->delivered && s->dropped && s->neverShown);
        return s.value_or(qon::StreamStatistics{0, 0, 0});
    }

    std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "genicam-gige-control.ini";
    qon::QonVideo_Tesk video{qon::builtInBackends()};
    qon::QonImage image;
};

class GenICamGigE : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qon::test::onlyLoopbackIsUp()) << qon::test::loopbackOnlyHint;
        ASSERT_TRUE(fake.running()) << "the GigE fake camera could not listen on 127.0.0.1";
    }
    GigEFake fake;
};

// Every format the fake offers crosses the network into the image byte for byte: 16-bit samples
// as they were sent, Bayer mosaics kept.
TEST_F(GenICamGigE, OpensByAddressAndCopiesEachOfferedFormatExactly)
{
    using qon::PixelFormat;
    for (const PixelFormat format : {PixelFormat::Mono8, PixelFormat::RGB8, PixelFormat::Mono16, PixelFormat::BayerRG8,
                                     PixelFormat::BayerGR8, PixelFormat::BayerGB8, PixelFormat::BayerBG8}) {
        const std::string ini = byAddress(std::string(qon::nameOf(format)));
        GenICamSession s;
        ASSERT_EQ(s.open(ini), ErrorCode::None) << ini;
        EXPECT_EQ(s.camera.deviceKind(), qon::DeviceKind::GenICamCamera);
        ASSERT_EQ(s.grab(), ErrorCode::None) << ini;
        const int bpp = qon::bytesPerPixel(format);
        ASSERT_EQ(s.image.sizeBytes(), 64u * 48u * static_cast<unsigned>(bpp));
        for (std::size_t i = stampBytes; i < s.image.sizeBytes(); ++i)
            ASSERT_EQ(s.image.data()[i], patternValue(i, 64, bpp)) << ini << " byte " << i;
    }
}

// The fake sends a frame this small in one go, so one made before the grab was complete then.
TEST_F(GenICamGigE, NormalModeNeverReturnsAFrameCompleteBeforeTheGrab)
{
    GenICamSession s;
    ASSERT_EQ(s.open(byAddress()), ErrorCode::None);
    std::uint64_t lastId = 0;
    for (int grab = 0; grab < 5; ++grab) {
        // Long enough for the camera to fill every queued buffer with stale frames.
        std::this_thread::sleep_for(250ms);
        const std::uint64_t calledAtUs = hostNowUs();
        ASSERT_EQ(s.grab(), ErrorCode::None);
        const Stamp stamp = stampOf(s.image);
        // The stamp is taken just before the frame's first packet leaves the camera, but on a
        // loaded machine the fake's sender can lag it by milliseconds; a stale frame would be
        // at least one frame time (40 ms) old, so half of that tells them apart.
        EXPECT_GE(stamp.madeAtUs + 20000, calledAtUs) << "grab " << grab;
        EXPECT_GT(stamp.frameId, lastId) << "grab " << grab;
        lastId = stamp.frameId;
    }
}

TEST_F(GenICamGigE, SoftwareTriggerMakesExactlyOneFreshFramePerGrab)
{
    GenICamSession s;
    ASSERT_EQ(s.open(byAddress()), ErrorCode::None);
    ASSERT_EQ(s.camera.setTriggerMode(TriggerMode::Internal), ErrorCode::None);
    // A frame already under way when the mode changed may still arrive; let it.
    std::this_thread::sleep_for(200ms);
    for (int grab = 0; grab < 4; ++grab) {
        const std::uint64_t before = fake.framesMade();
        std::this_thread::sleep_for(150ms);
        EXPECT_EQ(fake.framesMade(), before) << "the camera made a frame without a trigger";
        const std::uint64_t calledAtUs = hostNowUs();
        ASSERT_EQ(s.grab(), ErrorCode::None) << "grab " << grab;
        EXPECT_GE(stampOf(s.image).madeAtUs, calledAtUs) << "grab " << grab;
        EXPECT_EQ(fake.framesMade(), before + 1) << "grab " << grab;
    }
    // Back to the running camera.
    ASSERT_EQ(s.camera.setTriggerMode(TriggerMode::Normal), ErrorCode::None);
    EXPECT_EQ(s.grab(), ErrorCode::None);
}

TEST_F(GenICamGigE, ACameraAnotherProgramControlsIsBusyAndTheDetailSaysSo)
{
    GenICamSession owner;
    ASSERT_EQ(owner.open(byAddress()), ErrorCode::None);
    Control second(byAddress());
    EXPECT_EQ(second.open(), qon::toInt(ErrorCode::DeviceBusy));
    EXPECT_EQ(second.detail(), "Another program controls the GigE camera at 127.0.0.1.");
    EXPECT_EQ(owner.grab(), ErrorCode::None);
}

TEST_F(GenICamGigE, AddressesNoCameraCanHaveAreInvalidAndOneThatDoesNotAnswerIsNamed)
{
    // 0.0.0.0 reaches this host, so it would open the fake, and then no frame would come.
    for (const char* address : {"0.0.0.0", "0.1.2.3", "224.0.0.1", "239.255.255.250", "240.0.0.1", "255.255.255.255"}) {
        GenICamSession s;
        EXPECT_EQ(s.open(byAddress("Mono8", 1000, address)), ErrorCode::InvalidValue) << address;
    }
    Control nobody(byAddress("Mono8", 1000, "127.0.0.2"));
    EXPECT_EQ(nobody.open(), qon::toInt(ErrorCode::DeviceNotFound));
    EXPECT_EQ(nobody.detail().rfind("No GigE camera answers at 127.0.0.2.", 0), 0u) << nobody.detail();
}

TEST_F(GenICamGigE, ACameraWithoutTriggerModeIsKind12AndRefusesTriggers)
{
    fake.destroy();
    GigEFake plain(editedDescription("genicam-no-trigger-mode.xml", hidden("TriggerMode")));
    ASSERT_TRUE(plain.running());
    GenICamSession s;
    ASSERT_EQ(s.open(byAddress()), ErrorCode::None);
    EXPECT_EQ(s.camera.deviceKind(), qon::DeviceKind::NoTriggerModes);
    EXPECT_EQ(s.camera.setTriggerMode(TriggerMode::Internal), ErrorCode::TriggerNotSupported);
    EXPECT_EQ(s.camera.setTriggerMode(TriggerMode::External), ErrorCode::TriggerNotSupported);
    EXPECT_EQ(s.camera.setTriggerMode(TriggerMode::Normal), ErrorCode::None);
    EXPECT_EQ(s.grab(), ErrorCode::None);
}

// The window never asks for the code after choosing a mode: the grabs report the refusal.
TEST_F(GenICamGigE, WithoutASoftwareTriggerInternalTriggerIsRefusedAndGrabsSaySoUntilAModeIsTaken)
{
    fake.destroy();
    GigEFake noSoftware(editedDescription("genicam-no-software-trigger.xml", hidden("TriggerSoftware")));
    ASSERT_TRUE(noSoftware.running());
    Control c(byAddress("Mono8", 1000));
    ASSERT_EQ(c.open(), 0);
    EXPECT_EQ(c.setTriggerMode(0), 0);
    c.video.PrepareImage(c.image);
    EXPECT_EQ(c.grab(), 0);
    const std::int32_t refused = qon::toInt(ErrorCode::TriggerNotSupported);
    EXPECT_EQ(c.setTriggerMode(1), refused);
    // The camera stays in normal mode and streams on, but no frame of it is taken for mode 1.
    const std::uint64_t serial = c.image.serial();
    EXPECT_EQ(c.grab(), refused);
    EXPECT_EQ(c.grab(), refused);
    EXPECT_EQ(c.image.serial(), serial);
    EXPECT_EQ(c.setTriggerMode(2), 0);
    EXPECT_EQ(c.grab(), qon::toInt(ErrorCode::Timeout)); // Line0 never fires
    EXPECT_EQ(c.setTriggerMode(0), 0);
    EXPECT_EQ(c.grab(), 0);
}

TEST_F(GenICamGigE, APixelFormatTheCameraLacksIsRefusedAndTheDetailNamesThoseItOffers)
{
    fake.destroy();
    GigEFake monoOnly(editedDescription("genicam-no-rgb8.xml", {{"<EnumEntry Name=\"RGB8\"", "", "</EnumEntry>"}}));
    ASSERT_TRUE(monoOnly.running());
    Control c(byAddress("RGB8"));
    EXPECT_EQ(c.open(), qon::toInt(ErrorCode::FeatureRefused));
    EXPECT_EQ(c.detail(), "The camera offers no RGB8; it offers BayerBG8, BayerGB8, BayerGR8, BayerRG8, Mono8, Mono16.");
}

TEST_F(GenICamGigE, ALostCameraTimesOutThenIsReportedLostAndCanBeReopenedWhenBack)
{
    constexpr int timeoutMs = 500;
    GenICamSession s;
    ASSERT_EQ(s.open(byAddress("Mono8", timeoutMs)), ErrorCode::None);
    // The software trigger makes every grab talk to the camera, the path that can block.
    ASSERT_EQ(s.camera.setTriggerMode(TriggerMode::Internal), ErrorCode::None);
    ASSERT_EQ(s.grab(), ErrorCode::None);

    fake.destroy();
    bool reportedLost = false;
    // The library notices after a few heartbeats, about 10 s here; 80 grabs of 0.5 s leave it
    // ample time also on a machine busy with the rest of the suite (40 once fell short).
    for (int grab = 0; grab < 80 && !reportedLost; ++grab) {
        const auto start = Clock::now();
        const ErrorCode code = s.grab();
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(timeoutMs + 1000)) << "grab " << grab;
        ASSERT_TRUE(code == ErrorCode::Timeout || code == ErrorCode::DeviceLost) << static_cast<int>(code);
        reportedLost = code == ErrorCode::DeviceLost;
    }
    ASSERT_TRUE(reportedLost);
    EXPECT_EQ(s.grab(), ErrorCode::DeviceLost);
    EXPECT_EQ(s.camera.setTriggerMode(TriggerMode::Normal), ErrorCode::DeviceLost);
    const auto closing = Clock::now();
    s.camera.close();
    // Generous: this only catches a close that waits out the library's retries (seconds).
    EXPECT_LT(Clock::now() - closing, 1s);

    // The old connection is still being released in the background for a few seconds; opening
    // meanwhile waits TimeoutMs for that, then reports the camera busy.
    const ErrorCode whileGone = s.open(byAddress("Mono8", timeoutMs));
    EXPECT_TRUE(whileGone == ErrorCode::DeviceBusy || whileGone == ErrorCode::DeviceNotFound)
        << static_cast<int>(whileGone);
    GigEFake back;
    ASSERT_TRUE(back.running());
    // A TimeoutMs long enough for the old release to end first.
    ASSERT_EQ(s.open(byAddress("Mono8", 15000)), ErrorCode::None);
    EXPECT_EQ(s.grab(), ErrorCode::None);
    // Before the camera goes, or closing would wait for a camera that no longer answers.
    s.camera.close();
}

// Every frame the fake made is one a grab returned, one never shown, one dropped, or one still
// on its way or queued (a few).
void expectEveryFrameAccountedFor(const qon::StreamStatistics& s, std::uint64_t returned, std::uint64_t made,
                                  std::uint64_t onItsWay)
{
    const std::uint64_t counted = returned + *s.neverShown + *s.dropped;
    const std::string account = std::to_string(returned) + " returned, " + std::to_string(*s.neverShown)
                                + " never shown, " + std::to_string(*s.dropped) + " dropped";
    EXPECT_GE(made, counted) << account;
    EXPECT_LE(made, counted + onItsWay) << account;
}

// Free-run's ticks, against a camera faster than them: the frames the camera completed come at
// its rate, and those no grab returned at the difference. After a pause in the grabs, the frames
// that found every buffer full count as never shown, frames and not packets.
TEST_F(GenICamGigE, StreamStatisticsCountTheFramesDeliveredAndThoseNeverShown)
{
    Control c(genicamIni("Width=64\nHeight=48\nPixelFormat=Mono8", "Address=127.0.0.1\nFrameRate=25"));
    EXPECT_FALSE(c.video.GetStreamStatistics());
    ASSERT_EQ(c.open(), 0) << c.detail();
    ASSERT_EQ(c.grab(), 0);
    std::uint64_t returned = 1;
    const qon::StreamStatistics first = c.statistics();
    const auto start = Clock::now();
    for (int tick = 1; tick <= 80; ++tick) {
        std::this_thread::sleep_until(start + tick * 50ms);
        ASSERT_EQ(c.grab(), 0) << tick;
        ++returned;
    }
    const qon::StreamStatistics last = c.statistics();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(last.dropped, 0u);
    expectEveryFrameAccountedFor(last, returned, fake.framesMade(), 6);
    // Generous, for a loaded machine: this checks the counting, not the fake's clock.
    const double delivered = static_cast<double>(*last.delivered - *first.delivered) / seconds;
    const double neverShown = static_cast<double>(*last.neverShown - *first.neverShown) / seconds;
    EXPECT_GT(delivered, 18.0);
    EXPECT_LT(delivered, 30.0);
    EXPECT_GT(neverShown, 1.5);
    EXPECT_LT(neverShown, 10.0);
    RecordProperty("DeliveredPerSecond", std::to_string(delivered));
    RecordProperty("NeverShownPerSecond", std::to_string(neverShown));

    // Half a second: a dozen frames, of which the four buffers take four.
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(c.grab(), 0);
    ++returned;
    const qon::StreamStatistics paused = c.statistics();
    expectEveryFrameAccountedFor(paused, returned, fake.framesMade(), 6);
    EXPECT_GE(*paused.neverShown - *last.neverShown, 8u);
    c.video.Close();
    EXPECT_FALSE(c.video.GetStreamStatistics());
}

// Frames with packets lost on the way, which the fake never resends: dropped, never returned.
TEST_F(GenICamGigE, StreamStatisticsCountIncompleteFramesAsDropped)
{
    fake.losePackets(0.2);
    Control c(genicamIni("Width=64\nHeight=48\nPixelFormat=Mono8\nTimeoutMs=2000", "Address=127.0.0.1"));
    ASSERT_EQ(c.open(), 0) << c.detail();
    std::uint64_t returned = 0;
    for (int grab = 0; grab < 20; ++grab) {
        ASSERT_EQ(c.grab(), 0) << grab;
        ++returned;
    }
    const qon::StreamStatistics s = c.statistics();
    EXPECT_GT(*s.dropped, 5u);
    EXPECT_GE(*s.delivered, returned);
    // An incomplete frame is given up a while after its last packet: a few more on their way.
    expectEveryFrameAccountedFor(s, returned, fake.framesMade(), 10);
    RecordProperty("Dropped", std::to_string(*s.dropped));
    RecordProperty("Delivered", std::to_string(*s.delivered));
}


// A camera that has just gone silent, before the library reports it lost (its heartbeat takes
// seconds more): closing it returns at once, right after the silence or after a grab that timed
// out, and its release goes on in the background until the camera answers again.
TEST(GenICamGigESilent, ClosingACameraThatHasJustGoneSilentReturnsAtOnceAndReopeningWaitsForItsRelease)
{
    ASSERT_TRUE(qon::test::onlyLoopbackIsUp()) << qon::test::loopbackOnlyHint;
    constexpr int timeoutMs = 500;
    for (const bool grabFirst : {false, true}) {
        qon::test::GigEFakeProcess fake(QON_GIGE_FAKE_CAMERA);
        ASSERT_TRUE(fake.running()) << QON_GIGE_FAKE_CAMERA << " did not start";
        GenICamSession s;
        ASSERT_EQ(s.open(byAddress("Mono8", timeoutMs)), ErrorCode::None);
        ASSERT_EQ(s.grab(), ErrorCode::None);
        fake.stop();
        if (grabFirst) {
            EXPECT_EQ(s.grab(), ErrorCode::Timeout);
        }
        const auto closing = Clock::now();
        s.camera.close();
        // Generous: this only catches a close that waits out the library's retries (seconds).
        EXPECT_LT(Clock::now() - closing, 1s) << "grab first: " << grabFirst;

        const auto opening = Clock::now();
        EXPECT_EQ(s.open(byAddress("Mono8", timeoutMs)), ErrorCode::DeviceBusy) << "grab first: " << grabFirst;
        EXPECT_GE(Clock::now() - opening, std::chrono::milliseconds(timeoutMs));
        fake.resume();
        // A TimeoutMs long enough for the release to end first.
        ASSERT_EQ(s.open(byAddress("Mono8", 20000)), ErrorCode::None) << "grab first: " << grabFirst;
        EXPECT_EQ(s.grab(), ErrorCode::None);
    }
}

// The contract on the GigE fake across the loopback, opened by address: a fake in a process of
// its own for each case, streaming from its own CPU time, as a camera on the network does. In
// external trigger mode its Line0 never fires.
std::shared_ptr<void> gigeFakeProcess()
{
    if (!qon::test::onlyLoopbackIsUp()) {
        ADD_FAILURE() << qon::test::loopbackOnlyHint;
        return nullptr;
    }
    // The fake of an earlier test may still hold the control port briefly.
    const auto giveUp = Clock::now() + 30s;
    for (;;) {
        auto fake = std::make_shared<qon::test::GigEFakeProcess>(QON_GIGE_FAKE_CAMERA);
        if (fake->running())
            return fake;
        if (Clock::now() > giveUp) {
            ADD_FAILURE() << QON_GIGE_FAKE_CAMERA << " did not start";
            return nullptr;
        }
        std::this_thread::sleep_for(200ms);
    }
}

using qon::test::BackendContract;
using qon::test::ContractRow;

INSTANTIATE_TEST_SUITE_P(
    GenICamGigE, BackendContract,
    ::testing::Values(ContractRow{
        .name = "Loopback",
        .config = byAddress(),
        .failing = byAddress("Mono12p"),
        .failureHasDetail = true,
        .kind = qon::DeviceKind::GenICamCamera,
        .paced = genicamIni("Width=64\nHeight=48\nPixelFormat=Mono8", "Address=127.0.0.1\nFrameRate=2.5"),
        .pacedFrameMs = 400,
        .timingOut = byAddress("Mono8", 300),
        .timingOutMode = TriggerMode::External,
        .device = gigeFakeProcess}),
    qon::test::contractRowName);

} // namespace
