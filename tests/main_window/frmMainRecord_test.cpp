// Recording free-run's frames through the window: the toggle, the choice of files, every frame
// shown written in order, the end of a sequence with free-run, the window or a full disk.
#include "imaging/backends/BuiltInBackends.h"
#include "imaging/capture/QonVideo_Tesk.h"
#include "imaging/files/SequenceRecorder.h"
#include "support/Fakes.h"
#include "support/ModalDriver.h"
#include "support/RecordedFiles.h"
#include "support/SmallTmpfs.h"
#include "support/TempConfig.h"

#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

using namespace qon::test;

// The window on a simulated camera, with the real recorder; the frames free-run shows are kept.
struct RecordingWindow {
    explicit RecordingWindow(int width = 64, int height = 48, const char* format = "Mono8")
        : h([](qon::frmMain::Parts& parts) {
              parts.video = std::make_unique<qon::QonVideo_Tesk>(qon::builtInBackends());
              parts.recorder = std::make_unique<qon::SequenceRecorder>();
          })
    {
        h.confDialog.answers = {QString::fromStdString(conf.write(
            "cam.ini", simulatorConfig("Width=" + std::to_string(width) + "\nHeight=" + std::to_string(height)
                                       + "\nPixelFormat=" + format)))};
        h.display->onShow = [this](const qon::QonImage& image) {
            if (h.window->freerun() == 1)
                shown.push_back(image);
        };
        h.window->Form_Load();
    }

    QPushButton* toggle() const { return h.child<QPushButton>("cmdRecord"); }

    // Presses the toggle with `file` as the save dialog's answer (empty: Cancel); for a .tif
    // file `choice` is the entry taken in the format dialog, 0 the stack (none: cancelled).
    void pressRecord(const QString& file, std::optional<int> choice = 0)
    {
        h.saveDialog.answer = file;
        std::optional<ModalDriver> driver;
        if (file.endsWith(QStringLiteral(".tif")))
            driver.emplace([choice](QDialog& dialog) {
                auto* input = qobject_cast<QInputDialog*>(&dialog);
                if (!input)
                    return false;
                if (!choice)
                    return true;
                input->setTextValue(input->comboBoxItems().at(*choice));
                input->accept();
                return true;
            });
        h.click("cmdRecord");
    }
    // Free-run until it has shown `frames` frames.
    void freerunFor(std::size_t frames)
    {
        h.click("cmdFreerun");
        EXPECT_TRUE(waitUntil([&] { return shown.size() >= frames; }, 20000));
    }

    TempConfigDir conf;
    MainWindowHarness h;
    std::vector<qon::QonImage> shown;
};

std::vector<std::string> digestsOf(const std::vector<qon::QonImage>& frames, std::size_t count)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count && i < frames.size(); ++i)
        out.push_back(samplesDigest(frames[i], true));
    return out;
}

// Every page of the stack (or every numbered file), in order.
std::vector<std::string> recordedPages(const QString& python, const QString& stack, std::size_t numbered = 0)
{
    QStringList files;
    if (numbered == 0)
        files << stack;
    for (std::size_t i = 1; i <= numbered; ++i)
        files << QString(stack).replace(QStringLiteral(".tif"), QStringLiteral("_%1.tif").arg(i, 6, 10, QLatin1Char('0')));
    std::vector<std::string> pages;
    for (const auto& [file, read] : readWithTifffile(python, files))
        pages.insert(pages.end(), read.pages.begin(), read.pages.end());
    return pages;
}

TEST(RecordToggle, SitsBelowTheCameraSettingsAndIsEnabledWhileADeviceIsOpen)
{
    RecordingWindow w;
    QPushButton* toggle = w.toggle();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->geometry(), QRect(8, 442, 177, 25));
    EXPECT_TRUE(toggle->isCheckable());
    EXPECT_TRUE(toggle->isEnabled());

    // Cancel in the save dialog, then in the format dialog: the toggle goes back off.
    QTemporaryDir folder;
    w.h.log.clear();
    w.pressRecord(QString());
    EXPECT_EQ(w.h.log.only("saveDialog."), (std::vector<std::string>{"saveDialog.create", "saveDialog.strPattern(*.tif;*.dng)",
                                                                    "saveDialog.strDefaultExtension(tif)", "saveDialog.Show"}));
    w.pressRecord(folder.filePath(QStringLiteral("run.tif")), std::nullopt);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(toggle->text(), QStringLiteral("記録"));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    w.pressRecord(folder.filePath(QStringLiteral("run.tif")));
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(toggle->text(), QStringLiteral("記録停止"));

    // The device closes (the configuration chosen again, none) before free-run has shown a
    // frame: the sequence ends with it.
    w.h.confDialog.answers = {QStringLiteral("")};
    w.h.click("cmdResetVideoConfFile");
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(toggle->text(), QStringLiteral("記録"));
    EXPECT_TRUE(w.h.messages->shown.empty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "a sequence without frames leaves nothing";
}

// Every frame free-run shows while the toggle is on is a page of the stack or a file, in the
// order shown, with its line in the index; the statistics line says so. Stopping free-run, and
// closing the window, end the sequence with every frame shown written.
TEST(RecordToggle, EveryFrameFreerunShowsIsWrittenInTheOrderShown)
{
    const QString python = pythonWithTifffile();
    ASSERT_FALSE(python.isEmpty());
    struct Case {
        const char* what;
        int choice;
        bool closeTheWindow;
    };
    for (const Case& c : {Case{"a stack, free-run stopped", 0, false}, Case{"TIFF files, the window closed", 1, true}}) {
        QTemporaryDir folder;
        const QString stack = folder.filePath(QStringLiteral("run.tif"));
        RecordingWindow w;
        w.pressRecord(stack, c.choice);
        ASSERT_TRUE(w.toggle()->isChecked()) << c.what;
        w.freerunFor(25);
        if (c.closeTheWindow) {
            w.h.window->close();
        } else {
            EXPECT_TRUE(w.h.child<QLabel>("lblStatistics")->text().startsWith(QStringLiteral("記録 "))) << c.what;
            w.h.click("cmdFreerun");
            EXPECT_FALSE(w.toggle()->isChecked()) << c.what;
            EXPECT_EQ(w.toggle()->text(), QStringLiteral("記録")) << c.what;
        }
        const std::size_t count = w.shown.size();
        EXPECT_EQ(recordedPages(python, stack, c.choice == 1 ? count : 0), digestsOf(w.shown, count)) << c.what;
        const QStringList lines = indexLines(folder.filePath(QStringLiteral("run.csv")));
        ASSERT_EQ(static_cast<std::size_t>(lines.size()), count) << c.what;
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(lines[static_cast<qsizetype>(i)].section(QLatin1Char(','), 0, 0).toULongLong(),
                      w.shown[i].acquisition().frameNumber)
                << c.what;
        EXPECT_TRUE(w.h.messages->shown.empty()) << c.what;
    }
}

// A disk that fills after about 30 frames: one message naming the reason, the toggle off, free-run
// going on; the frames written before read back whole, each with its line in the index.
TEST(RecordToggle, AFullDiskStopsTheRecordingWithOneMessage)
{
    const QString python = pythonWithTifffile();
    ASSERT_FALSE(python.isEmpty());
    constexpr int width = 256, height = 192;
    for (const int choice : {0, 1}) {
        const SmallTmpfs disk(30 * width * height + 16 * 1024);
        if (!disk.mounted())
            GTEST_SKIP() << "no tmpfs: " << disk.whyNot().toStdString();
        RecordingWindow w(width, height);
        const QString stack = disk.filePath(QStringLiteral("run.tif"));
        w.pressRecord(stack, choice);
        w.h.click("cmdFreerun");
        ASSERT_TRUE(waitUntil([&] { return !w.h.messages->shown.empty(); }, 20000)) << choice;
        spinEventLoop(300);
        ASSERT_EQ(w.h.messages->shown.size(), 1u) << choice;
        const auto& box = w.h.messages->shown[0];
        EXPECT_EQ(box.title, QStringLiteral("記録失敗"));
        EXPECT_EQ(box.text, QStringLiteral("記録を中止しました"));
        EXPECT_TRUE(box.details.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << box.details.toStdString();
        EXPECT_FALSE(w.toggle()->isChecked());
        EXPECT_EQ(w.h.window->freerun(), 1) << "free-run goes on";
        w.h.click("cmdFreerun");

        const QStringList lines = indexLines(disk.filePath(QStringLiteral("run.csv")));
        EXPECT_GE(lines.size(), 25) << choice;
        EXPECT_LE(lines.size(), 31) << choice;
        const auto written = static_cast<std::size_t>(lines.size());
        EXPECT_EQ(recordedPages(python, stack, choice == 1 ? written : 0), digestsOf(w.shown, written)) << choice;
        // Nothing else: no numbered file beyond them, no temporary file.
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).size(), 1 + (choice == 1 ? lines.size() : 1))
            << choice;
    }
}

// Files the frames cannot go to: said in one box, and the toggle stays off.
TEST(RecordToggle, ASequenceThatCannotBeRecordedIsSaid)
{
    QTemporaryDir folder;
    QFile existing(folder.filePath(QStringLiteral("taken.tif")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    struct Case {
        const char* file;
        QString text;
    };
    const Case cases[] = {
        {"run.dng", QStringLiteral("DNG で記録できるのはベイヤー配列のカメラだけです")},
        {"run.png", QStringLiteral("記録できる形式は .tif と .dng です")},
        {"taken.tif", QStringLiteral("記録を開始できませんでした")},
    };
    for (const Case& c : cases) {
        RecordingWindow w; // Mono8
        w.pressRecord(folder.filePath(QString::fromLatin1(c.file)));
        ASSERT_EQ(w.h.messages->shown.size(), 1u) << c.file;
        EXPECT_EQ(w.h.messages->shown[0].text, c.text) << c.file;
        EXPECT_FALSE(w.toggle()->isChecked()) << c.file;
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("taken.tif")}) << c.file;
    }
}

} // namespace
