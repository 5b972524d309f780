// Grab, Freerun and the free-run tick: the capture cycle and its error paths.
#include "imaging/core/QonImage.h"
#include "imaging/backends/BuiltInBackends.h"
#include "imaging/capture/QonVideo_Tesk.h"
#include "support/Fakes.h"
#include "support/TempConfig.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using qon::test::MainWindowHarness;
using qon::test::spinEventLoop;
using qon::test::waitUntil;
using Calls = std::vector<std::string>;

// Presses the window's capture buttons and compares the call log, the time box and the message
// boxes with what one capture cycle should leave. A cycle logs these four calls in this order;
// what follows depends on the error code, the image alone for 0 and a message otherwise. SetUp
// opens the device and then clears the log, so exact comparisons begin at the first press. The
// last fixture puts the real capture control on a simulated camera and compares the bytes of the
// frames shown instead.
const std::string cycleCalls[] = {"counter.Start", "video.Grab", "counter.GetElapsed", "video.GetErrorCode"};

struct CaptureTest : ::testing::Test {
    MainWindowHarness h;
    void SetUp() override
    {
        // The answer must be queued before Form_Load, which shows the configuration dialog during
        // start-up.
        h.confDialog.answers = {QStringLiteral("/cams/a.ini")};
        h.window->Form_Load();
        // Start-up also calls display.ShowImage, so without this the counts and exact lists below
        // would be too long.
        h.log.clear();
    }
    QPushButton* button(const char* name) const { return h.child<QPushButton>(name); }
    QString timeText() const { return h.child<QLineEdit>("txtGrabTime")->text(); }
    QTimer* timer() const { return h.window->findChild<QTimer*>(QStringLiteral("Timer1")); }
    // The calls of the capture cycle and what follows it, without the counter and display noise.
    static Calls with(std::initializer_list<std::string> tail)
    {
        // The tail goes after the four fixed calls: with({"display.ShowImage"}) is a list of five
        // entries.
        Calls calls(std::begin(cycleCalls), std::end(cycleCalls));
        calls.insert(calls.end(), tail);
        return calls;
    }
};

TEST_F(CaptureTest, GrabShowsTheFrameAndItsTime)
{
    h.counter->elapsed = 12.5;
    h.click("cmdGrab");
    EXPECT_EQ(h.log.calls, with({"display.ShowImage"}));
    EXPECT_EQ(timeText(), QStringLiteral("12.50ms"));
    EXPECT_TRUE(button("cmdGrab")->isEnabled());
    EXPECT_TRUE(h.messages->shown.empty());
}

TEST_F(CaptureTest, EveryTimeUpToFiveDigitsIsReadWholeInTheTimeBox)
{
    h.window->show();
    QLineEdit* box = h.child<QLineEdit>("txtGrabTime");
    // The hit points below rely on this size: x = 3 and x = 65 - 3 = 62, both at height 21 / 2 =
    // 10.
    ASSERT_EQ(box->geometry(), QRect(104, 8, 65, 21));
    const QFont windowFont = h.window->font();
    // The order matters: 5.0 comes after three long times, so a font changed to fit them must have
    // been put back by then.
    for (const double ms : {99999.99, 16799.97, 1000.0, 5.0, 100.0}) {
        h.counter->elapsed = ms;
        h.click("cmdGrab");
        const QString text = box->text();
        SCOPED_TRACE(text.toStdString());
        // Whole: the box's left end is before the first character, its right end after the last.
        const int middle = box->height() / 2;
        // cursorPositionAt gives the text position nearest to a point. In a box scrolled to the
        // right, the left end would give a position above 0.
        EXPECT_EQ(box->cursorPositionAt(QPoint(3, middle)), 0);
        EXPECT_EQ(box->cursorPositionAt(QPoint(box->width() - 3, middle)), text.size());
        if (ms < 1000) {
            EXPECT_EQ(box->font(), windowFont) << "a short time keeps the window's font";
        }
    }
}

TEST_F(CaptureTest, TheBusyCursorShowsWhileAGrabIsLikelyToWait)
{
    std::vector<bool> busyDuringGrab;
    // onGrab runs inside the grab, the one moment when the busy cursor can be seen; after the
    // press it is already gone.
    h.video->onGrab = [&] { busyDuringGrab.push_back(QGuiApplication::overrideCursor() != nullptr); };
    const auto grabTaking = [&](double ms) {
        // The time set here is what this grab reports, and so what the next grab is judged by.
        h.counter->elapsed = ms;
        h.click("cmdGrab");
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the normal cursor after each grab";
    };
    grabTaking(12.5);  // a quick camera: no busy cursor
    grabTaking(900.0); // not foreseen: this one had no busy cursor either
    grabTaking(12.5);  // after a slow grab the next one shows it
    grabTaking(12.5);
    auto* trigger = h.child<QComboBox>("cboTrigger");
    trigger->setCurrentIndex(2); // the external trigger: every grab waits for the line
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the test has to emit
    // it.
    Q_EMIT trigger->activated(2);
    grabTaking(12.5);
    // The third grab is busy because the second took 900 ms, the fourth is not because the third
    // took 12.5 ms, and the fifth is busy for its trigger although the grab before it was quick.
    EXPECT_EQ(busyDuringGrab, (std::vector<bool>{false, false, true, false, true}));
}

TEST_F(CaptureTest, GrabWithADeviceErrorShowsTheCodeButNoImage)
{
    h.video->grabCode = 11;
    h.counter->elapsed = 0.125;
    // Starts as true so that a message that never opens fails the check below.
    bool grabEnabledDuringMessage = true;
    h.messages->whileOpen = [&] { grabEnabledDuringMessage = button("cmdGrab")->isEnabled(); };
    h.click("cmdGrab");

    EXPECT_EQ(h.log.calls, with({"message(エラー|取込エラー発生 (11))"}));
    EXPECT_EQ(h.messages->shown.at(0).icon, qon::MessageIcon::Warning);
    EXPECT_FALSE(grabEnabledDuringMessage);
    EXPECT_TRUE(button("cmdGrab")->isEnabled());
    // 0.125 is exact in binary and lies halfway between 0.12 and 0.13, so this also pins the
    // rounding of a half upwards.
    EXPECT_EQ(timeText(), QStringLiteral("0.13ms")) << "the time of the failed attempt is still shown";
}

TEST_F(CaptureTest, FailingStepsOfTheCycleAreSkippedWithTheirZeroStanding)
{
    // A failed GetElapsed shows 0.00ms.
    h.counter->failing = {"GetElapsed"};
    h.click("cmdGrab");
    EXPECT_EQ(timeText(), QStringLiteral("0.00ms"));
    EXPECT_EQ(h.log.count("display.ShowImage"), 1);

    // A failed GetErrorCode counts as success, whatever the device would have said.
    h.counter->failing.clear();
    h.video->grabCode = 9;
    // The code 9 never reaches the window: the failed query leaves 0, and the image is drawn
    // without a message.
    h.video->failing = {"GetErrorCode"};
    h.click("cmdGrab");
    EXPECT_TRUE(h.messages->shown.empty());
    EXPECT_EQ(h.log.count("display.ShowImage"), 2);

    // A failed Grab still lets the time and error steps run.
    h.video->failing.clear();
    h.video->grabCode = 0;
    // One good cycle runs first and its calls are cleared, so the list below belongs to the
    // failing Grab alone. A failing call is still logged, which is why the usual list fits.
    h.click("cmdGrab");
    h.video->failing = {"Grab"};
    h.log.clear();
    h.click("cmdGrab");
    EXPECT_EQ(h.log.calls, with({"display.ShowImage"}));
    EXPECT_TRUE(button("cmdGrab")->isEnabled());
}

TEST_F(CaptureTest, FreerunTogglesAndTicksEveryFiftyMilliseconds)
{
    h.click("cmdFreerun");
    EXPECT_EQ(button("cmdFreerun")->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(button("cmdGrab")->isEnabled());
    EXPECT_EQ(h.window->freerun(), 1);
    EXPECT_TRUE(timer()->isActive());
    EXPECT_EQ(timer()->interval(), 50);
    EXPECT_EQ(timer()->timerType(), Qt::PreciseTimer);
    // Waits for a number of grabs, not for a length of time, so a slow machine only takes longer.
    ASSERT_TRUE(waitUntil([&] { return h.video->grabs >= 3; }));

    h.click("cmdFreerun");
    EXPECT_EQ(button("cmdFreerun")->text(), QStringLiteral("Freerun"));
    EXPECT_TRUE(button("cmdGrab")->isEnabled());
    EXPECT_EQ(h.window->freerun(), 0);
    EXPECT_FALSE(timer()->isActive());
    // Each grab was drawn once; a tick that grabbed without drawing would make the counts differ.
    EXPECT_EQ(h.log.count("display.ShowImage"), h.video->grabs);
}

TEST_F(CaptureTest, AnErrorOnTheFirstTickEndsFreerunBeforeItsOneMessageAndStillDraws)
{
    h.video->grabCode = 5;
    // A snapshot from inside the message box. Its zero values already match the expected freerun
    // and timerActive, so the caption and grabEnabled are what prove it was taken.
    struct Seen {
        std::int16_t freerun;
        QString caption;
        bool grabEnabled;
        bool timerActive;
    } seen{};
    h.messages->whileOpen = [&] {
        seen = {h.window->freerun(), button("cmdFreerun")->text(), button("cmdGrab")->isEnabled(), timer()->isActive()};
        // 200 ms spans four 50 ms intervals. A timer still running would start another cycle here,
        // and the exact call list at the end would show it.
        spinEventLoop(200); // a tick falling due now would run here
    };
    h.click("cmdFreerun");
    ASSERT_TRUE(waitUntil([&] { return !h.messages->shown.empty(); }));
    spinEventLoop(150);

    EXPECT_EQ(h.messages->shown.size(), 1u);
    EXPECT_EQ(h.messages->shown[0].text, QStringLiteral("取込エラー発生 (5)"));
    EXPECT_EQ(seen.freerun, 0);
    EXPECT_EQ(seen.caption, QStringLiteral("Freerun"));
    EXPECT_TRUE(seen.grabEnabled);
    EXPECT_FALSE(seen.timerActive);
    EXPECT_EQ(h.log.calls, with({"message(エラー|取込エラー発生 (5))", "display.ShowImage"}));
}

TEST_F(CaptureTest, TicksDoNothingWhileTheDeviceIsClosedButFreerunStaysOn)
{
    // SetUp has already opened the device once, so the buttons stay enabled when this second open
    // fails with code 3.
    h.video->openCode = 3;
    h.confDialog.answers = {QStringLiteral("/cams/bad.ini")};
    h.click("cmdResetVideoConfFile");
    ASSERT_FALSE(h.window->videoOpen());
    ASSERT_TRUE(button("cmdFreerun")->isEnabled());
    h.log.clear();

    h.click("cmdFreerun");
    EXPECT_EQ(button("cmdFreerun")->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(button("cmdGrab")->isEnabled());
    spinEventLoop(200);
    // Not even counter.Start is logged: with the device closed a tick ends before the cycle
    // begins.
    EXPECT_TRUE(h.log.calls.empty());
    EXPECT_TRUE(timer()->isActive());

    h.click("cmdFreerun");
    EXPECT_EQ(button("cmdFreerun")->text(), QStringLiteral("Freerun"));
    EXPECT_TRUE(button("cmdGrab")->isEnabled());
}

TEST_F(CaptureTest, TicksRunInsideAnotherHandlersModalWaitAndAnErrorThereEndsFreerunFirst)
{
    h.saveDialog.answer.clear(); // Cancel at the end
    int grabsDuringWait = 0;
    // Free-run is 0 or 1 in these tests, so -1 left standing means that no message opened.
    std::int16_t freerunAtMessage = -1;
    h.messages->whileOpen = [&] { freerunAtMessage = h.window->freerun(); };
    h.saveDialog.whileOpen = [&] {
        const int before = h.video->grabs;
        spinEventLoop(300);
        grabsDuringWait = h.video->grabs - before;
        // The error begins while the save dialog is still open, so its message has to come from a
        // tick inside that wait.
        h.video->grabCode = 7;
        waitUntil([&] { return !h.messages->shown.empty(); }, 2000);
    };
    h.click("cmdFreerun");
    h.click("cmdSave");

    // 300 ms has room for six ticks; asking for three leaves slack for a busy machine.
    EXPECT_GE(grabsDuringWait, 3) << "frames go on being grabbed while the dialog is open";
    ASSERT_EQ(h.messages->shown.size(), 1u);
    EXPECT_EQ(h.messages->shown[0].text, QStringLiteral("取込エラー発生 (7)"));
    EXPECT_EQ(freerunAtMessage, 0);
    EXPECT_EQ(button("cmdFreerun")->text(), QStringLiteral("Freerun"));
}

// The simulated camera through the real capture control and the real window.
struct SimulatedFreerunTest : ::testing::Test {
    // Declared before the harness, so it is destroyed after the window that was given a path
    // inside it.
    qon::test::TempConfigDir dir;
    MainWindowHarness h{[](qon::frmMain::Parts& parts) {
        parts.video = std::make_unique<qon::QonVideo_Tesk>(qon::builtInBackends());
    }};
    std::vector<std::vector<std::uint8_t>> frames;

    void open(const std::string& simulatorLines)
    {
        h.confDialog.answers = {QString::fromStdString(dir.write(
            "cam.ini", qon::test::simulatorConfig("Width=64\nHeight=48\nPixelFormat=Mono8", simulatorLines)))};
        h.window->Form_Load();
        ASSERT_TRUE(h.window->videoOpen());
        // Set after Form_Load because start-up shows an image too, which would count as a frame.
        h.display->onShow = [this](const qon::QonImage& image) {
            frames.emplace_back(image.data(), image.data() + image.sizeBytes());
        };
    }
};

TEST_F(SimulatedFreerunTest, EachTickShowsANewFrame)
{
    open("FrameTimeMs=10");
    h.click("cmdFreerun");
    // Five frames give ten pairs to compare below; a frame drawn twice would make one pair equal.
    ASSERT_TRUE(waitUntil([&] { return frames.size() >= 5; }));
    h.click("cmdFreerun");
    // No two frames alike.
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (std::size_t j = i + 1; j < frames.size(); ++j)
            EXPECT_NE(frames[i], frames[j]) << "frames " << i << " and " << j;
    EXPECT_TRUE(h.messages->shown.empty());
    EXPECT_TRUE(h.window->freerun() == 0);
}

TEST_F(SimulatedFreerunTest, FailAtGrabEndsFreerunWithTheDeviceErrorCode)
{
    open("FrameTimeMs=1\nFailAtGrab=3");
    h.click("cmdFreerun");
    ASSERT_TRUE(waitUntil([&] { return !h.messages->shown.empty(); }));
    // Three more timer intervals, in which a free-run that had not ended would fail again or draw
    // more frames.
    spinEventLoop(150);
    ASSERT_EQ(h.messages->shown.size(), 1u);
    EXPECT_EQ(h.messages->shown[0].text, QStringLiteral("取込エラー発生 (11)"));
    EXPECT_EQ(h.window->freerun(), 0);
    EXPECT_EQ(frames.size(), 3u) << "two frames, then the failed attempt drawn once";
}

} // namespace
