// Start-up, opening the video device, the trigger list, choosing again and shut-down.
#include "support/Fakes.h"

#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

using qon::test::MainWindowHarness;
using Calls = std::vector<std::string>;

// Checks what the window asks of the configuration dialog, the video control and the display when
// it starts, chooses again or closes, mostly by comparing the log call by call. A test queues the
// dialog's answers and the device's codes first, then runs Form_Load, and clears the log where
// only later calls count. A chosen path leads to an open, whose error code decides between filling
// the trigger list and showing a message. This text stops at the bracket: a test adds the code and
// two more, one closing the message's own bracket and one the log entry's.
const std::string openFailed = "message(エラー|ビデオデバイスのオープンに失敗しました｡ (";

// Has no SetUp that loads the window: start-up is itself under test, so each test calls Form_Load
// once its fakes are prepared.
struct DeviceTest : ::testing::Test {
    MainWindowHarness h;
    QPushButton* button(const char* name) const { return h.child<QPushButton>(name); }
    QComboBox* trigger() const { return h.child<QComboBox>("cboTrigger"); }
    QStringList triggerEntries() const
    {
        QStringList entries;
        for (int i = 0; i < trigger()->count(); ++i)
            entries << trigger()->itemText(i);
        return entries;
    }
    // Calls on the controls and the dialog, without the dialog's creation.
    Calls calls() const
    {
        // Filtering keeps the comparisons independent of when the dialog object is made.
        Calls out;
        for (const std::string& c : h.log.calls)
            if (c != "confDialog.create")
                out.push_back(c);
        return out;
    }
    // Imitates a user's choice. setCurrentIndex alone does not emit activated, and choosing the
    // entry already shown must still emit it.
    void chooseTrigger(int index) const
    {
        trigger()->setCurrentIndex(index);
        Q_EMIT trigger()->activated(index);
    }
};

TEST_F(DeviceTest, FirstStartWithTheDialogClosedWithoutOk)
{
    // A null string stands for a dialog closed without OK. No path was chosen before, so no call
    // reaches the video control.
    h.confDialog.answers = {QString()};
    h.window->Form_Load();

    EXPECT_TRUE(h.window->isVisible());
    EXPECT_EQ(calls(), (Calls{"confDialog.Show", "display.ResetDisplay", "display.ShowImage"}));
    EXPECT_TRUE(h.window->confFilePath().isEmpty());
    EXPECT_FALSE(h.window->videoOpen());
    EXPECT_FALSE(button("cmdGrab")->isEnabled());
    EXPECT_FALSE(button("cmdFreerun")->isEnabled());
    // Saving does not depend on a device, so this button stays enabled while the other two are
    // off.
    EXPECT_TRUE(button("cmdSave")->isEnabled());
    EXPECT_TRUE(h.messages->shown.empty());
}

TEST_F(DeviceTest, OpenFailureShowsTheCodeAndChangesNothingElse)
{
    h.confDialog.answers = {QStringLiteral("/cams/cam.ini")};
    h.video->openCode = -42;
    h.video->openDetail = "the camera offers Mono8, Mono16";
    // Stays empty when no override cursor is set during the open, and an empty optional is not
    // equal to WaitCursor.
    std::optional<Qt::CursorShape> cursorDuringOpen;
    h.video->onOpen = [&] {
        if (const QCursor* cursor = QGuiApplication::overrideCursor())
            cursorDuringOpen = cursor->shape();
    };
    h.window->Form_Load();

    // GetErrorDetail is asked only after a code other than 0; the list for a successful open does
    // not have it. The display is reset and given its image even though the open failed.
    EXPECT_EQ(calls(), (Calls{"confDialog.Show", "video.ConfFilePath(/cams/cam.ini)", "video.Open",
                              "video.GetErrorCode", "video.GetErrorDetail", openFailed + "-42))",
                              "display.ResetDisplay", "display.ShowImage"}));
    ASSERT_EQ(h.messages->shown.size(), 1u);
    EXPECT_EQ(h.messages->shown[0].icon, qon::MessageIcon::Warning);
    // What the control knows beyond the code goes into the box's details.
    EXPECT_EQ(h.messages->shown[0].details, QStringLiteral("the camera offers Mono8, Mono16"));
    EXPECT_EQ(cursorDuringOpen, Qt::WaitCursor) << "the busy cursor while the device opens";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "and the normal one afterwards";

    // A detail query that fails is skipped: the box comes without details.
    MainWindowHarness failing;
    failing.confDialog.answers = {QStringLiteral("/cams/cam.ini")};
    failing.video->openCode = 5;
    failing.video->failing = {"GetErrorDetail"};
    failing.window->Form_Load();
    ASSERT_EQ(failing.messages->shown.size(), 1u);
    EXPECT_TRUE(failing.messages->shown[0].details.isEmpty());
    // These checks return to h, the first window, which has been left as it was after its failed
    // open.
    EXPECT_FALSE(h.window->videoOpen());
    EXPECT_FALSE(button("cmdGrab")->isEnabled());
    EXPECT_FALSE(button("cmdFreerun")->isEnabled());
    // The entries are added only by a successful open, so the list is still empty here, though
    // enabled.
    EXPECT_EQ(trigger()->count(), 0);
    EXPECT_TRUE(trigger()->isEnabled());
}

TEST_F(DeviceTest, SuccessfulOpenRefillsTheTriggerListAndSendsNormalOnce)
{
    // Kind 12 turns the trigger list off; 1 and 0 leave it on. Each kind gets a window of its own,
    // so no list or log carries over.
    for (const auto& [kind, listEnabled] : {std::pair{1, true}, std::pair{12, false}, std::pair{0, true}}) {
        MainWindowHarness fresh;
        fresh.video->deviceKind = kind;
        fresh.confDialog.answers = {QStringLiteral("/cams/cam.ini")};
        fresh.window->Form_Load();
        // The same filter as calls(), which reads the log of h and so cannot serve this window.
        Calls got;
        for (const std::string& c : fresh.log.calls)
            if (c != "confDialog.create")
                got.push_back(c);
        // SetTriggerMode(0) appears once: filling the list and selecting its first entry must not
        // send the mode again.
        EXPECT_EQ(got, (Calls{"confDialog.Show", "video.ConfFilePath(/cams/cam.ini)", "video.Open",
                              "video.GetErrorCode", "video.SetTriggerMode(0)", "video.GetDeviceKind",
                              "video.PrepareImage", "display.ResetDisplay", "display.ShowImage"}))
            << "kind " << kind;
        auto* list = fresh.child<QComboBox>("cboTrigger");
        EXPECT_EQ(list->count(), 3);
        EXPECT_EQ(list->itemText(0), QStringLiteral("ノーマル"));
        EXPECT_EQ(list->itemText(1), QStringLiteral("内部トリガ"));
        EXPECT_EQ(list->itemText(2), QStringLiteral("外部トリガ"));
        EXPECT_EQ(list->currentIndex(), 0);
        EXPECT_EQ(list->isEnabled(), listEnabled) << "kind " << kind;
        EXPECT_TRUE(fresh.window->videoOpen());
        EXPECT_TRUE(fresh.child<QPushButton>("cmdGrab")->isEnabled());
        EXPECT_TRUE(fresh.child<QPushButton>("cmdFreerun")->isEnabled());
    }
}

TEST_F(DeviceTest, UserTriggerChoiceSendsThePositionAlsoWhenUnchanged)
{
    h.confDialog.answers = {QStringLiteral("/cams/cam.ini")};
    h.window->Form_Load();
    h.log.clear();
    chooseTrigger(2);
    // Repeats the position on purpose: three choices must give three calls, with no check for a
    // change.
    chooseTrigger(2);
    chooseTrigger(0);
    EXPECT_EQ(h.log.calls, (Calls{"video.SetTriggerMode(2)", "video.SetTriggerMode(2)", "video.SetTriggerMode(0)"}));
}

TEST_F(DeviceTest, FailingStepsAreSkippedAndTheRestRuns)
{
    // One row per failing step. onDialog puts the name on the dialog's fake instead of the
    // video's, and expectedCalls may leave gaps but must keep its order.
    struct Case {
        const char* failing;
        bool onDialog;
        bool expectOpen;
        bool expectListEnabled;
        std::vector<std::string> expectedCalls; // in order, among others
    };
    const std::vector<Case> cases{
        // A failed GetErrorCode leaves the 0 standing: the open counts as a success.
        {"GetErrorCode", false, true, false, {"video.GetErrorCode", "video.SetTriggerMode(0)", "video.PrepareImage"}},
        // A failed GetDeviceKind leaves 0: the list stays enabled even for a kind-12 device.
        {"GetDeviceKind", false, true, true, {"video.GetDeviceKind", "video.PrepareImage", "display.ShowImage"}},
        {"Open", false, true, false, {"video.Open", "video.GetErrorCode", "video.SetTriggerMode(0)"}},
        {"SetTriggerMode", false, true, false, {"video.SetTriggerMode(0)", "video.GetDeviceKind"}},
        {"PrepareImage", false, true, false, {"video.PrepareImage", "display.ResetDisplay", "display.ShowImage"}},
        {"ResetDisplay", false, true, false, {"display.ResetDisplay", "display.ShowImage"}},
        // The dialog failing: no path, no open, the display is still reset and given the image.
        {"Show", true, false, true, {"confDialog.Show", "display.ResetDisplay", "display.ShowImage"}},
    };
    for (const Case& c : cases) {
        MainWindowHarness fresh;
        // An open that goes through turns the list off for kind 12, so a list still enabled shows
        // that the kind was not learned or never asked for.
        fresh.video->deviceKind = 12;
        fresh.confDialog.answers = {QStringLiteral("/cams/cam.ini")};
        // ResetDisplay is the one name sent to the display's fake; a row for another display call
        // would need a branch here, or it would land on the video's.
        if (c.onDialog)
            fresh.confDialog.failing = {c.failing};
        else if (std::string(c.failing) == "ResetDisplay")
            fresh.display->failing = {c.failing};
        else
            fresh.video->failing = {c.failing};
        fresh.window->Form_Load();

        EXPECT_EQ(fresh.window->videoOpen(), c.expectOpen) << c.failing;
        EXPECT_EQ(fresh.child<QComboBox>("cboTrigger")->isEnabled(), c.expectListEnabled) << c.failing;
        // A step that fails is passed over without a message, whichever step it is.
        EXPECT_TRUE(fresh.messages->shown.empty()) << c.failing;
        auto at = fresh.log.calls.begin();
        for (const std::string& expected : c.expectedCalls) {
            // Each search starts where the last one ended, so a call logged too early is not
            // found. After one miss the iterator stays at the end and the remaining entries of the
            // row fail as well.
            at = std::find(at, fresh.log.calls.end(), expected);
            EXPECT_NE(at, fresh.log.calls.end()) << c.failing << ": " << expected << " missing or out of order";
        }
    }
}

TEST_F(DeviceTest, ChoosingAgainDuringFreerunEndsItFirstThenReopens)
{
    // One answer is used for each showing of the dialog: a.ini at start-up, b.ini when choosing
    // again.
    h.confDialog.answers = {QStringLiteral("/cams/a.ini"), QStringLiteral("/cams/b.ini")};
    h.window->Form_Load();
    h.click("cmdFreerun");
    ASSERT_EQ(h.window->freerun(), 1);
    h.log.clear();

    h.click("cmdResetVideoConfFile");

    EXPECT_EQ(h.window->freerun(), 0);
    EXPECT_EQ(button("cmdFreerun")->text(), QStringLiteral("Freerun"));
    EXPECT_TRUE(button("cmdGrab")->isEnabled());
    EXPECT_FALSE(h.window->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
    // The old device is closed before the dialog opens, and no capture call appears between the
    // steps.
    EXPECT_EQ(h.log.calls, (Calls{"video.Close", "confDialog.Show", "video.ConfFilePath(/cams/b.ini)", "video.Open",
                                  "video.GetErrorCode", "video.SetTriggerMode(0)", "video.GetDeviceKind",
                                  "video.PrepareImage", "display.ResetDisplay", "display.ShowImage"}));
    EXPECT_EQ(h.log.count("confDialog.create"), 0) << "the dialog object is made once";
}

TEST_F(DeviceTest, ChoosingAgainWithoutOkReopensThePreviousConfiguration)
{
    // The null second answer leaves the earlier path in place, unlike at a first start, where
    // there is none to return to.
    h.confDialog.answers = {QStringLiteral("/cams/a.ini"), QString()};
    h.window->Form_Load();
    h.log.clear();
    h.click("cmdResetVideoConfFile");
    // The log was cleared after start-up, so this entry comes from the second open.
    EXPECT_EQ(h.log.only("video.ConfFilePath"), (Calls{"video.ConfFilePath(/cams/a.ini)"}));
    EXPECT_TRUE(h.window->videoOpen());
}

TEST_F(DeviceTest, FailedReopenAfterSuccessKeepsButtonsAndListButSendsNoTriggerMode)
{
    h.confDialog.answers = {QStringLiteral("/cams/a.ini"), QStringLiteral("/cams/bad.ini")};
    h.window->Form_Load();
    // Set after the first open has succeeded, so only the reopen fails.
    h.video->openCode = 4;
    h.click("cmdResetVideoConfFile");

    EXPECT_FALSE(h.window->videoOpen());
    EXPECT_TRUE(button("cmdGrab")->isEnabled());
    EXPECT_TRUE(button("cmdFreerun")->isEnabled());
    EXPECT_EQ(triggerEntries(), (QStringList{QStringLiteral("ノーマル"), QStringLiteral("内部トリガ"),
                                             QStringLiteral("外部トリガ")}));
    ASSERT_EQ(h.messages->shown.size(), 1u);
    EXPECT_EQ(h.messages->shown[0].text.toStdString(), "ビデオデバイスのオープンに失敗しました｡ (4)");
    // Drops the calls of the failed reopen. The list still offers its entries, but with the device
    // closed a choice sends nothing.
    h.log.clear();
    chooseTrigger(1);
    EXPECT_TRUE(h.log.calls.empty());
}

TEST_F(DeviceTest, ClosingTheWindowClosesOnlyAnOpenDevice)
{
    h.confDialog.answers = {QStringLiteral("/cams/a.ini")};
    h.window->Form_Load();
    h.window->close();
    // Start-up makes no Close call, so the log needs no clearing before this count.
    EXPECT_EQ(h.log.count("video.Close"), 1);

    MainWindowHarness closedDevice;
    closedDevice.confDialog.answers = {QString()};
    closedDevice.window->Form_Load();
    closedDevice.window->close();
    EXPECT_EQ(closedDevice.log.count("video.Close"), 0);
}

// A close of the window while the dialog is up (a window manager's, which the dialog's event
// loop handles) ends the handler there: the device the dialog chose is not opened, and the
// box its failure would show, which would call off the program's quit, does not come.
TEST_F(DeviceTest, AWindowClosedWhileTheDialogIsUpOpensAndShowsNothingMore)
{
    for (const bool reselect : {false, true}) {
        SCOPED_TRACE(reselect ? "the dialog shown again" : "the dialog at start");
        MainWindowHarness w;
        w.confDialog.answers = {QStringLiteral("/cams/a.ini"), QStringLiteral("/cams/b.ini")};
        if (reselect) {
            // Runs before whileOpen and openCode are set, so this first dialog and open go through
            // normally.
            w.window->Form_Load();
            ASSERT_TRUE(w.window->videoOpen());
        }
        // Makes any open that still happens show a message, so the empty message list below is a
        // second proof that none did.
        w.video->openCode = 4;
        // The dialog still returns its queued path after this, so it is the closed window and not
        // a missing path that prevents the open.
        w.confDialog.whileOpen = [&w] { w.window->close(); };
        w.log.clear();
        if (reselect)
            w.click("cmdResetVideoConfFile");
        else
            w.window->Form_Load();

        EXPECT_FALSE(w.window->isVisible());
        EXPECT_EQ(w.log.count("video.Open"), 0);
        // Choosing again closes the old device before the dialog appears, and the window's own
        // close must not do it a second time.
        EXPECT_EQ(w.log.count("video.Close"), reselect ? 1 : 0) << "only the device open before";
        EXPECT_TRUE(w.messages->shown.empty());
    }
}

} // namespace
