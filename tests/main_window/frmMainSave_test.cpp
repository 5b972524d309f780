// The save command, with the real file writer and, where the dialog matters, the real dialog.
#include "dialogs/frmFileSave.h"
#include "imaging/files/QonFileAccess.h"
#include "support/Fakes.h"
#include "support/FileSizeLimit.h"
#include "support/ModalDriver.h"
#include "toolkit/DirListBox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

namespace {

using qon::test::MainWindowHarness;
using qon::test::FileSizeLimit;
using qon::test::ModalDriver;

// Passed to the MainWindowHarness constructor, it swaps only the file writer in the parts. The
// dialog stays the harness's own, so a test still picks the path through h.saveDialog.answer while
// the bytes really reach the disk.
void useRealFileAccess(qon::frmMain::Parts& parts)
{
    parts.fileAccess = std::make_unique<qon::QonFileAccess>();
}

void useRealDialogAndFileAccess(qon::frmMain::Parts& parts)
{
    useRealFileAccess(parts);
    parts.makeFileSaveDialog = [](qon::frmMain& owner, qon::IMessageBoxes& messages) -> qon::IFileSaveDialog* {
        return new qon::frmFileSave(messages, &owner);
    };
}

// Every file below `folder` with its contents.
std::map<QString, QByteArray> snapshot(const QString& folder)
{
    std::map<QString, QByteArray> files;
    // Hidden files count too, so a leftover file with a dot name would show up in a comparison.
    // Folders are not recorded: removing an empty one leaves the map unchanged.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened is entered as "?" instead of being left out, so its
        // presence still counts.
        files[file.fileName()] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
    }
    return files;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT returns from this helper only; the calling test records the failure but runs
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class SaveCommand : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    static void openDevice(MainWindowHarness& h)
    {
        // The answer has to be in place before Form_Load, which needs it to open the device.
        h.confDialog.answers = {QStringLiteral("cam.ini")};
        h.window->Form_Load();
        ASSERT_TRUE(h.window->videoOpen());
    }
    QString path(const char* name) const { return tmp.filePath(QString::fromUtf8(name)); }
    QTemporaryDir tmp;
};

TEST_F(SaveCommand, WritesTheCurrentFrameToTheChosenFile)
{
    MainWindowHarness h(useRealFileAccess);
    openDevice(h);
    h.click("cmdGrab");
    h.click("cmdGrab");
    // Drops what opening and grabbing logged, so the exact comparison below covers the save
    // command alone, in order.
    h.log.clear();
    h.saveDialog.answer = path("画像 1.bmp");
    h.click("cmdSave");

    EXPECT_EQ(h.log.calls, (std::vector<std::string>{"saveDialog.create", "saveDialog.strPattern(*.bmp)",
                                                     "saveDialog.strDefaultExtension(bmp)", "saveDialog.Show"}));
    const QImage saved(path("画像 1.bmp"));
    ASSERT_EQ(saved.size(), QSize(4, 3));
    EXPECT_TRUE(saved.isGrayscale());
    // The fake device's first pixel carries the number of the grab, so a save of the first frame
    // would read 1 here.
    EXPECT_EQ(qGray(saved.pixel(0, 0)), 2) << "the frame of the second grab";
    EXPECT_TRUE(h.messages->shown.empty());
}

TEST_F(SaveCommand, CancelWritesNothing)
{
    MainWindowHarness h;
    openDevice(h);
    h.saveDialog.answer.clear();
    h.click("cmdSave");
    // This harness is built without the real writer, so a write would appear in the log as a
    // "file." call.
    EXPECT_TRUE(h.log.only("file.").empty());
    EXPECT_TRUE(h.messages->shown.empty());
}

// The window closed while the dialog was up (a window manager's close, handled in the dialog's
// event loop, in the same pass as its OK): nothing is written, and no failure box, which would
// call off the program's quit, comes.
TEST_F(SaveCommand, AWindowClosedWhileTheDialogIsUpSavesNothing)
{
    MainWindowHarness h(useRealFileAccess);
    openDevice(h);
    h.click("cmdGrab");
    h.saveDialog.answer = path("img.bmp");
    // Runs while the dialog is up, and the answer set above is still returned afterwards: the
    // command gets a valid path for a window that is already closed.
    h.saveDialog.whileOpen = [&h] { h.window->close(); };
    h.click("cmdSave");
    EXPECT_FALSE(QFile::exists(path("img.bmp")));
    EXPECT_TRUE(h.messages->shown.empty());
}

// The box keeps its fixed text; its details name the file and the reason.
TEST_F(SaveCommand, AFailedSaveShowsTheMessageAndChangesNoFile)
{
    writeFile(path("plain.txt"), "not a folder");
    writeFile(path("earlier.bmp"), "the earlier picture");
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("pics")));

    // The defaults describe a device that is open with one frame grabbed, so each row names only
    // what differs. Designated initializers must keep the order of these members.
    struct Case {
        const char* what;
        QString file;
        bool open = true;
        bool grab = true;
        std::function<void()> whileDialogOpen = {};
        rlim_t fileSizeLimit = 0; // 0: none
        QSize frameSize = {640, 480};
        // Left empty, it makes the check of the details pass trivially, since every string
        // contains the empty one; such rows check the path only.
        QString reason = {};      // besides the path, in the details
    };
    const QString pics = path("pics");
    // A write past the process's file size limit fails with EFBIG, which lets the limit play the
    // full disk without filling one.
    const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    // At one byte a pixel, 640 x 480 is 307,200 bytes, well past the limit of 65,536, so writing
    // stops part way. The 4 x 3 frame has only 12 pixels, so there it is the rest of the bitmap
    // file that must exceed 512 bytes.
    const Case cases[] = {
        {.what = "folder under a regular file", .file = path("plain.txt/img.bmp")},
        {.what = "folder removed while the dialog was open",
         .file = path("pics/img.bmp"),
         .whileDialogOpen = [pics] { QDir(pics).removeRecursively(); }},
        {.what = "no device, no frame", .file = path("img.bmp"), .open = false, .grab = false,
         .reason = QStringLiteral("no frame")},
        {.what = "device open, no frame captured yet", .file = path("img.bmp"), .grab = false,
         .reason = QStringLiteral("no frame")},
        {.what = "disk full part way, over an existing file", .file = path("earlier.bmp"),
         .fileSizeLimit = 64 * 1024, .reason = tooLarge},
        {.what = "disk full, a small frame over an existing file", .file = path("earlier.bmp"),
         .fileSizeLimit = 512, .frameSize = {4, 3}, .reason = tooLarge},
    };
    for (const Case& c : cases) {
        MainWindowHarness h(useRealFileAccess);
        if (c.open) {
            h.video->imageWidth = c.frameSize.width();
            h.video->imageHeight = c.frameSize.height();
            openDevice(h);
        }
        if (c.grab)
            h.click("cmdGrab");
        // Taken afresh for each case, because all cases share one folder and an earlier one may
        // have changed it.
        const auto before = snapshot(tmp.path());
        h.saveDialog.answer = c.file;
        h.saveDialog.whileOpen = c.whileDialogOpen;
        {
            // The inner block confines the limit to the click, so it is gone before the test does
            // any further work of its own.
            std::optional<FileSizeLimit> limit;
            if (c.fileSizeLimit != 0)
                limit.emplace(c.fileSizeLimit);
            h.click("cmdSave");
        }
        // Fatal, because the lines below read element 0.
        ASSERT_EQ(h.messages->shown.size(), 1u) << c.what;
        const auto& box = h.messages->shown[0];
        EXPECT_EQ(box.icon, qon::MessageIcon::Warning) << c.what;
        EXPECT_EQ(box.title, QStringLiteral("保存失敗")) << c.what;
        EXPECT_EQ(box.text, QStringLiteral("保存に失敗しました")) << c.what;
        EXPECT_TRUE(box.details.contains(c.file)) << c.what << ": " << box.details.toStdString();
        EXPECT_TRUE(box.details.contains(c.reason)) << c.what << ": " << box.details.toStdString();
        EXPECT_EQ(snapshot(tmp.path()), before) << c.what;
    }
}

// With the real dialog: the earlier choice is not written over when the dialog is closed
// through its frame.
TEST_F(SaveCommand, ClosingTheRealDialogThroughItsFrameWritesNothing)
{
    MainWindowHarness h(useRealDialogAndFileAccess);
    openDevice(h);
    h.click("cmdGrab");
    {
        // The driver must exist before the click on cmdSave, which does not return until the
        // dialog has closed.
        ModalDriver driver([&](QDialog& d) {
            d.findChild<qon::DirListBox*>(QStringLiteral("dirFile"))->setPath(QDir::toNativeSeparators(tmp.path()));
            d.findChild<QLineEdit*>(QStringLiteral("txtFilename"))->setText(QStringLiteral("first"));
            d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
            return true;
        });
        h.click("cmdSave");
        ASSERT_TRUE(driver.done());
    }
    // Proves that the first save happened; otherwise there would be no earlier choice for the
    // second dialog to leak.
    ASSERT_TRUE(QFile::exists(path("first.bmp")));
    // Different bytes make a second save to the same path visible, which an identical picture
    // would hide.
    writeFile(path("first.bmp"), "changed since");
    {
        ModalDriver driver([](QDialog& d) {
            d.close();
            return true;
        });
        h.click("cmdSave");
        ASSERT_TRUE(driver.done());
    }
    EXPECT_EQ(snapshot(tmp.path()), (std::map<QString, QByteArray>{{path("first.bmp"), "changed since"}}));
    EXPECT_TRUE(h.messages->shown.empty());
}

// Free-run goes on while the dialog is open; the file holds the frame of the moment it closed.
TEST_F(SaveCommand, DuringFreerunTheFileHoldsTheLastFrame)
{
    MainWindowHarness h(useRealDialogAndFileAccess);
    openDevice(h);
    h.click("cmdFreerun");
    int grabsAtOpen = -1;
    ModalDriver driver([&](QDialog& d) {
        // The count is sampled on the first call only; -1 marks it as not yet taken. Returning
        // false leaves the dialog open to be tried again. If 5 grabs were counted at first, OK is
        // pressed once there are 8 or more.
        if (grabsAtOpen < 0)
            grabsAtOpen = h.video->grabs;
        if (h.video->grabs < grabsAtOpen + 3)
            return false;
        d.findChild<qon::DirListBox*>(QStringLiteral("dirFile"))->setPath(QDir::toNativeSeparators(tmp.path()));
        d.findChild<QLineEdit*>(QStringLiteral("txtFilename"))->setText(QStringLiteral("running"));
        d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        return true;
    });
    h.click("cmdSave");
    // Read straight after the click returns, before another free-run tick can replace the image.
    // The second click on cmdFreerun then stops the run.
    const int frameAtClose = h.window->image().data()[0];
    h.click("cmdFreerun");

    ASSERT_TRUE(driver.done()) << "fewer than three ticks while the dialog was open";
    const QImage saved(path("running.bmp"));
    ASSERT_EQ(saved.size(), QSize(4, 3));
    EXPECT_EQ(qGray(saved.pixel(0, 0)), frameAtClose);
    // Rules out a frame kept from when the dialog opened, which would match neither the count nor
    // the wait for three more grabs.
    EXPECT_GE(frameAtClose, grabsAtOpen + 3);
    EXPECT_TRUE(h.messages->shown.empty());
}

} // namespace
