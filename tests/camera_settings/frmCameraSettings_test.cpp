// The camera settings' tool window beside the main window, on the simulated camera through the
// real capture control: it follows the device, applies what is typed or dragged at once (also
// during free-run), and writes the settings to a new configuration, never over one.
#include "camera_settings/frmCameraSettings.h"
#include "imaging/backends/BuiltInBackends.h"
#include "imaging/capture/QonVideo_Tesk.h"
#include "imaging/convert/GreyWorld.h"
#include "main_window/frmMain.h"
#include "support/Fakes.h"
#include "support/QStringPrinter.h"
#include "support/TempConfig.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

using namespace qon;
using qon::test::MainWindowHarness;
using qon::test::waitUntil;

namespace {

struct SettingsWindowTest : ::testing::Test {
    test::TempConfigDir dir;
    // Not owned: it points at the control that the harness takes over. It stands before `h` so
    // that its null initializer has run by the time the lambda in `h` fills it in.
    QonVideo_Tesk* video = nullptr;
    MainWindowHarness h{[this](frmMain::Parts& parts) {
        auto real = std::make_unique<QonVideo_Tesk>(builtInBackends());
        // The plain pointers are taken before the move below, which empties `real`. The window
        // gets the same object twice, as its video control and as the source of camera settings.
        video = real.get();
        parts.cameraSettings = real.get();
        parts.video = std::move(real);
    }};
    std::vector<QonImage> shown;

    // Writes cam.ini, has the configuration dialog answer with it and loads the main window. The
    // answer must be there before Form_Load asks for it. Whether the device opened is left to the
    // caller to check.
    void open(const std::string& device, const std::string& simulator = "")
    {
        h.confDialog.answers = {QString::fromStdString(dir.write("cam.ini", test::simulatorConfig(device, simulator)))};
        h.window->Form_Load();
        // Hooked in after loading, so `shown` holds only images displayed from here on.
        h.display->onShow = [this](const QonImage& image) { shown.push_back(image); };
    }
    QPushButton* button() const { return h.child<QPushButton>("cmdCameraSettings"); }
    frmCameraSettings* settingsWindow() const { return h.window->findChild<frmCameraSettings*>(); }
    // The exposure's number box: the only one with its range.
    QDoubleSpinBox* exposureBox() const
    {
        // The exact comparison works because 1000000 has an exact double. A second box with the
        // same maximum would make the result depend on the order of the children.
        for (QDoubleSpinBox* box : settingsWindow()->findChildren<QDoubleSpinBox*>())
            if (box->maximum() == 1000000.0)
                return box;
        return nullptr;
    }
    // Asks the capture control rather than the window, so it tells what really reached the camera.
    // The -1 for a missing setting matches no exposure that the tests expect.
    double exposure() const
    {
        for (const CameraSetting& s : video->GetCameraSettings())
            if (s.id == SettingId::ExposureUs)
                return s.value;
        return -1;
    }
    // Sends one key press per character and then Return, five events for "2500". sendEvent
    // delivers each before it returns, so the effect can be checked right afterwards. Callers
    // select the old text first; otherwise the digits would be inserted into it.
    static void typeInto(QWidget* box, const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
    }
};

TEST_F(SettingsWindowTest, TheButtonBelowSavingIsEnabledWhileADeviceIsOpen)
{
    ASSERT_NE(button(), nullptr);
    EXPECT_EQ(button()->text(), QStringLiteral("カメラ設定"));
    EXPECT_EQ(button()->geometry(), QRect(8, 412, 177, 25));
    EXPECT_FALSE(button()->isEnabled());
    open("Width=32\nHeight=24\nPixelFormat=Mono8");
    ASSERT_TRUE(h.window->videoOpen());
    EXPECT_TRUE(button()->isEnabled());
    // A configuration that does not open leaves no device, and the button off.
    h.confDialog.answers = {QString::fromStdString(dir.write("bad.ini", "[Device]\nBackend=Simulator\n"))};
    // The button asks the configuration dialog again, which now answers with bad.ini; the device
    // opened before must not survive the failed open.
    h.click("cmdResetVideoConfFile");
    EXPECT_FALSE(h.window->videoOpen());
    EXPECT_FALSE(button()->isEnabled());
}

TEST_F(SettingsWindowTest, ReturnAppliesTheTypedExposureAndTheBoxShowsWhatTheCameraReadsBack)
{
    open("Width=32\nHeight=24\nPixelFormat=Mono12");
    h.click("cmdCameraSettings");
    frmCameraSettings* w = settingsWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("カメラ設定"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    QDoubleSpinBox* box = exposureBox();
    ASSERT_NE(box, nullptr);
    // The window system gives the focus in its own time, hence the wait of up to two seconds.
    EXPECT_TRUE(waitUntil([&] { return box->hasFocus(); }, 2000)) << "the exposure box has the keyboard focus";

    box->selectAll();
    typeInto(box, QStringLiteral("2500"));
    EXPECT_EQ(exposure(), 2500.0);
    EXPECT_EQ(box->value(), 2500.0);
    // The slider moves the camera too, on its steps.
    auto* slider = w->findChildren<QSlider*>().front();
    // Setting the value in code emits valueChanged as a drag would. The slider's top step has to
    // land exactly on the exposure box's maximum, 1000000.
    slider->setValue(slider->maximum());
    EXPECT_EQ(exposure(), 1000000.0);
    EXPECT_EQ(box->value(), 1000000.0);
}

TEST_F(SettingsWindowTest, AChangeDuringFreeRunShowsInTheNextFramesAndNothingStops)
{
    open("Width=32\nHeight=24\nPixelFormat=Mono8", "FrameTimeMs=5");
    h.click("cmdCameraSettings");
    h.click("cmdFreerun");
    ASSERT_TRUE(waitUntil([&] { return shown.size() >= 3; }));
    // Averages bytes, which equals averaging pixels only because the frames are Mono8, one byte
    // each.
    const auto mean = [](const QonImage& image) {
        double sum = 0;
        for (std::size_t i = 0; i < image.sizeBytes(); ++i)
            sum += image.data()[i];
        return sum / static_cast<double>(image.sizeBytes());
    };
    const double bright = mean(shown.back());
    exposureBox()->selectAll();
    typeInto(exposureBox(), QStringLiteral("2000"));
    // Counted after the new exposure went in. Waiting for three more frames keeps one that was
    // already under way with the old exposure from being the one measured.
    const std::size_t after = shown.size();
    ASSERT_TRUE(waitUntil([&] { return shown.size() >= after + 3; }));
    // A bound rather than an exact level: if the mean was 120 before, it must now be below 42.
    EXPECT_LT(mean(shown.back()), bright * 0.35);
    // Checked before the second click on cmdFreerun, which ends the free-run: the change itself
    // must not have stopped it.
    EXPECT_EQ(h.window->freerun(), 1);
    h.click("cmdFreerun");
    EXPECT_TRUE(h.messages->shown.empty());
}

TEST_F(SettingsWindowTest, ItFollowsTheDeviceFreshWhenAnotherOpensDisabledWhenNoneIs)
{
    open("Width=32\nHeight=24\nPixelFormat=Mono8", "ExposureUs=3000");
    h.click("cmdCameraSettings");
    EXPECT_EQ(exposureBox()->value(), 3000.0);
    // isVisibleTo asks whether the group is hidden within the settings window, whatever the state
    // of the window itself. Mono8 frames have no colour to balance.
    EXPECT_FALSE(settingsWindow()->findChild<QWidget*>(QStringLiteral("grpViewBalance"))->isVisibleTo(settingsWindow()));

    h.confDialog.answers = {QString::fromStdString(
        dir.write("rgb.ini", test::simulatorConfig("Width=32\nHeight=24\nPixelFormat=RGB8", "ExposureUs=7000")))};
    // The settings window stays open and its button is not clicked again, so the new values must
    // come from following the device.
    h.click("cmdResetVideoConfFile");
    ASSERT_TRUE(h.window->videoOpen());
    EXPECT_EQ(exposureBox()->value(), 7000.0);
    EXPECT_TRUE(exposureBox()->isEnabled());
    EXPECT_TRUE(settingsWindow()->findChild<QWidget*>(QStringLiteral("grpViewBalance"))->isVisibleTo(settingsWindow()))
        << "colour frames get the program's white balance";

    h.confDialog.answers = {QString::fromStdString(dir.write("bad.ini", "[Device]\nBackend=Simulator\n"))};
    h.click("cmdResetVideoConfFile");
    ASSERT_FALSE(h.window->videoOpen());
    // The window is still there without a device, but nothing in it can be changed or saved.
    EXPECT_FALSE(exposureBox()->isEnabled());
    EXPECT_FALSE(settingsWindow()->findChild<QPushButton*>(QStringLiteral("cmdSaveSettings"))->isEnabled());
}

TEST_F(SettingsWindowTest, TheWhiteBalanceOnceIsShownAtOnceOnTheFrameHeld)
{
    open("Width=64\nHeight=48\nPixelFormat=BayerRG8");
    h.click("cmdGrab");
    ASSERT_FALSE(shown.empty());
    h.click("cmdCameraSettings");
    // No grab comes between this count and the check, so the one extra image can only be the held
    // frame displayed again.
    const std::size_t before = shown.size();
    settingsWindow()->findChild<QPushButton*>(QStringLiteral("cmdBalanceOnce"))->click();
    ASSERT_EQ(shown.size(), before + 1) << "shown again without a new frame";
    // The expected gains are worked out here from the frame the window holds, and compared with
    // those attached to the image displayed.
    const ViewBalance expected = greyWorld(h.window->image());
    EXPECT_NEAR(shown.back().viewBalance().red, expected.red, 1e-3);
    EXPECT_NEAR(shown.back().viewBalance().blue, expected.blue, 1e-3);
    // Keeps the two comparisons above from passing on a scene that needs no correction, where both
    // sides would be neutral.
    EXPECT_FALSE(shown.back().viewBalance().isNeutral());
    settingsWindow()->findChild<QPushButton*>(QStringLiteral("cmdBalanceReset"))->click();
    EXPECT_TRUE(shown.back().viewBalance().isNeutral());
}

TEST_F(SettingsWindowTest, SettingsGoToANewFileThatOpensTheSameWayNeverOverAnother)
{
    open("Width=32\nHeight=24\nPixelFormat=Mono8", "ExposureUs=3000");
    h.click("cmdCameraSettings");
    exposureBox()->selectAll();
    // Makes the camera differ from cam.ini, 4500 against 3000, so that the reopened file shows
    // which of the two was saved.
    typeInto(exposureBox(), QStringLiteral("4500"));
    QPushButton* save = settingsWindow()->findChild<QPushButton*>(QStringLiteral("cmdSaveSettings"));
    ASSERT_EQ(save->text(), QStringLiteral("設定をファイルに保存…"));

    const QString opened = QString::fromStdString(dir.path("cam.ini"));
    QFile original(opened);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The bytes are kept from before the save, to compare with the file after the refused attempt.
    const QByteArray before = original.readAll();
    original.close();
    // The user picks the very file that is open: the save is refused with one message box, and the
    // file keeps its contents.
    h.saveDialog.answer = opened;
    save->click();
    ASSERT_EQ(h.messages->shown.size(), 1u);
    QFile check(opened);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), before) << "the opened file is never written over";

    const QString fresh = QString::fromStdString(dir.path("tuned.ini"));
    h.saveDialog.answer = fresh;
    save->click();
    // Still the one message from the refused save; writing to a new name shows none.
    EXPECT_EQ(h.messages->shown.size(), 1u);
    EXPECT_GE(h.log.count("saveDialog.strStartFolder(" + test::toStd(dir.folder()) + ")"), 1);
    // A second control, independent of the window, opens the saved file. `code` starts at -1, so
    // the 0 expected below has to come from GetErrorCode.
    QonVideo_Tesk reopened(builtInBackends());
    reopened.ConfFilePath(fresh.toStdString());
    reopened.Open();
    std::int32_t code = -1;
    reopened.GetErrorCode(code);
    ASSERT_EQ(code, 0);
    // Relies on the exposure being the first setting in the list.
    EXPECT_EQ(reopened.GetCameraSettings().front().value, 4500.0);
}

} // namespace

// The histogram follows the frames shown while the window is open, is not computed while it
// is closed, and catches up when it opens again; a device without settings has it too.
TEST_F(SettingsWindowTest, TheHistogramFollowsTheFramesShownWhileTheWindowIsOpen)
{
    open("Width=32\nHeight=24\nPixelFormat=Mono12", "ExposureUs=10000");
    h.click("cmdGrab");
    h.click("cmdCameraSettings");
    // A missing label gives an empty string, so the check that `opened` is not empty covers both
    // an absent label and a blank one.
    const auto figure = [&](const char* name) {
        const QLabel* label = settingsWindow()->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    };
    const QString opened = figure("maximum_Y");
    ASSERT_FALSE(opened.isEmpty()) << "the frame held is measured when the window opens";
    EXPECT_EQ(figure("channel_Y"), QStringLiteral("Y"));

    // Ten times the exposure clips most of the scene: the next frame shown says so.
    exposureBox()->selectAll();
    typeInto(exposureBox(), QStringLiteral("100000"));
    h.click("cmdGrab");
    // 4095 is the largest 12-bit value, 2^12 - 1, which a clipped Mono12 pixel has.
    EXPECT_EQ(figure("maximum_Y"), QStringLiteral("4095"));
    EXPECT_NE(figure("clipped_Y"), QStringLiteral("0.00%"));

    // Closing only hides the window; its boxes still exist and still set the camera, as the next
    // lines use.
    settingsWindow()->close();
    exposureBox()->selectAll();
    // Back to the exposure of the first frame, so that the figure measured on reopening can be
    // compared with `opened`. Until then the label keeps the 4095 of the overexposed frame.
    typeInto(exposureBox(), QStringLiteral("10000"));
    h.click("cmdGrab");
    EXPECT_EQ(figure("maximum_Y"), QStringLiteral("4095")) << "not measured while closed";
    h.click("cmdCameraSettings");
    EXPECT_EQ(figure("maximum_Y"), opened) << "measured again when it opens";
}

TEST(SettingsWindowWithoutSettings, HasTheHistogramAndSaysThereAreNoSettings)
{
    // Built without replacing any part, so the harness's own fake camera is used, not the real
    // capture control of the fixture above.
    MainWindowHarness h;
    h.video->imageWidth = 8;
    h.video->imageHeight = 4;
    h.confDialog.answers = {QStringLiteral("/cams/a.ini")};
    h.window->Form_Load();
    h.click("cmdGrab");
    h.click("cmdCameraSettings");
    auto* w = h.window->findChild<frmCameraSettings*>();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("grpHistogram"))->isVisibleTo(w));
    // The fake camera writes the grab's number into the first pixel, the rest is black.
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("maximum_Y"))->text(), QStringLiteral("1"));
    // The image has 8 x 4 = 32 pixels and 31 of them are zero: 31 / 32 = 96.875%, shown with two
    // decimals as 96.88%.
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("zero_Y"))->text(), QStringLiteral("96.88%"));
}
