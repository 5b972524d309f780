#include "dialogs/frmFileSave.h"

#include "support/Fakes.h"
#include "support/ModalDriver.h"
#include "support/Widgets.h"
#include "toolkit/DirListBox.h"
#include "toolkit/DriveListBox.h"
#include "toolkit/FileListBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

namespace {

using qon::DirListBox;
using qon::DriveListBox;
using qon::FileListBox;
using qon::frmFileSave;
using qon::test::ModalDriver;
using qon::test::child;

// A left click as the user makes it, press and release, at `pos` of `widget`.
void leftClick(QWidget* widget, QPoint pos)
{
    const QPointF local(pos);
    const QPointF global(widget->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

void pressKey(QWidget* widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

class FileSaveDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        for (const char* name : {"a.bmp", "B.BMP", "c.png", "noext"}) {
            QFile file(QDir(tmp.path()).filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    void make(qon::DriveProvider drives = qon::mountedDrives)
    {
        dialog = std::make_unique<frmFileSave>(messages, nullptr, std::move(drives));
    }
    static QStringList listed(QDialog& d) { return qon::test::itemTexts(*child<FileListBox>(d, "filFile")); }
    // Shows the dialog; `step` runs inside it (see ModalDriver).
    void show(std::function<bool(QDialog&)> step)
    {
        ModalDriver driver(std::move(step));
        dialog->Show();
        EXPECT_TRUE(driver.done()) << "the dialog step did not finish";
    }
    QString tmpNative() const { return QDir::toNativeSeparators(tmp.path()); }

    qon::test::CallLog log;
    qon::test::RecordingMessageBoxes messages{log};
    QTemporaryDir tmp;
    std::unique_ptr<frmFileSave> dialog;
};

TEST_F(FileSaveDialog, ControlsCaptionsAndPlaces)
{
    make();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ファイル保存"));
    EXPECT_EQ(dialog->size(), QSize(468, 234));
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_NE(dialog->minimumSize(), dialog->maximumSize()) << "the border must be sizable";
    struct Place {
        const char* name;
        const char* text;
        QRect rect;
    };
    for (const Place& p : {Place{"Label2", "ドライブ", {8, 8, 49, 17}}, Place{"drvFile", nullptr, {8, 24, 225, 20}},
                           Place{"Label3", "フォルダ", {8, 56, 49, 13}}, Place{"dirFile", nullptr, {8, 72, 225, 132}},
                           Place{"Label1", "保存ファイル名", {240, 8, 89, 17}},
                           Place{"txtFilename", "", {240, 24, 225, 22}},
                           Place{"filFile", nullptr, {240, 72, 225, 126}}, Place{"cmdOK", "OK", {256, 204, 97, 25}},
                           Place{"cmdCancel", "Cancel", {360, 204, 97, 25}}}) {
        auto* widget = child<QWidget>(*dialog, p.name);
        ASSERT_TRUE(widget) << p.name;
        EXPECT_EQ(widget->geometry(), p.rect) << p.name;
        if (p.text) {
            EXPECT_EQ(widget->property("text").toString(), QString::fromUtf8(p.text)) << p.name;
        }
    }
}

TEST_F(FileSaveDialog, EveryShowingStartsInTheProgramFolderWithTheStoredPattern)
{
    make();
    const QString programFolder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    auto startsInProgramFolder = [&](QDialog& d) {
        EXPECT_EQ(child<DirListBox>(d, "dirFile")->path(), programFolder);
        EXPECT_EQ(child<FileListBox>(d, "filFile")->path(), programFolder);
        EXPECT_EQ(child<DriveListBox>(d, "drvFile")->Drive(), child<DriveListBox>(d, "drvFile")->driveOf(programFolder));
        EXPECT_TRUE(child<QLineEdit>(d, "txtFilename")->text().isEmpty());
    };
    // At creation the pattern is "*.*": every file, also one without a dot.
    show([&](QDialog& d) {
        startsInProgramFolder(d);
        child<DirListBox>(d, "dirFile")->setPath(tmpNative());
        EXPECT_EQ(listed(d), (QStringList{"a.bmp", "B.BMP", "c.png", "noext"}));
        child<QLineEdit>(d, "txtFilename")->setText(QStringLiteral("typed"));
        return true;
    });
    dialog->setStrPattern(QStringLiteral("*.bmp"));
    show([&](QDialog& d) {
        startsInProgramFolder(d);
        child<DirListBox>(d, "dirFile")->setPath(tmpNative());
        EXPECT_EQ(listed(d), (QStringList{"a.bmp", "B.BMP"}));
        return true;
    });
}

TEST_F(FileSaveDialog, OkBuildsThePathFromTheFolderAndTheTypedOrClickedName)
{
    make();
    dialog->setStrDefaultExtension(QStringLiteral("bmp"));
    show([&](QDialog& d) {
        child<DirListBox>(d, "dirFile")->setPath(tmpNative());
        child<QLineEdit>(d, "txtFilename")->setText(QStringLiteral("img"));
        child<QPushButton>(d, "cmdOK")->click();
        return true;
    });
    EXPECT_EQ(dialog->strFilePath(), QDir::toNativeSeparators(tmp.filePath(QStringLiteral("img.bmp"))));

    show([&](QDialog& d) {
        child<DirListBox>(d, "dirFile")->setPath(tmpNative());
        auto* files = child<FileListBox>(d, "filFile");
        const QListWidgetItem* item = files->findItems(QStringLiteral("c.png"), Qt::MatchExactly).value(0);
        EXPECT_TRUE(item);
        if (!item)
            return true;
        leftClick(files->viewport(), files->visualItemRect(item).center());
        EXPECT_EQ(child<QLineEdit>(d, "txtFilename")->text(), QStringLiteral("c.png"));
        child<QPushButton>(d, "cmdOK")->click();
        return true;
    });
    EXPECT_EQ(dialog->strFilePath(), QDir::toNativeSeparators(tmp.filePath(QStringLiteral("c.png"))));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FileSaveDialog, AnEmptyNameAtOkIsReportedAndTheDialogStays)
{
    make();
    show([&](QDialog& d) {
        child<QPushButton>(d, "cmdOK")->click();
        EXPECT_TRUE(d.isVisible());
        return true;
    });
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, qon::MessageIcon::Warning);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("エラー"));
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("ファイル名を入力してください"));
    EXPECT_TRUE(dialog->strFilePath().isEmpty());
}

// After an earlier OK, every way of closing without OK yields an empty path, so the caller
// does not write over the earlier choice.
TEST_F(FileSaveDialog, CancelEscapeAndTheFrameGiveAnEmptyPath)
{
    make();
    const std::pair<const char*, std::function<void(QDialog&)>> closers[] = {
        {"Cancel", [](QDialog& d) { child<QPushButton>(d, "cmdCancel")->click(); }},
        {"Escape", [](QDialog& d) { pressKey(&d, Qt::Key_Escape); }},
        {"frame", [](QDialog& d) { d.close(); }},
    };
    for (const auto& [how, close] : closers) {
        show([&](QDialog& d) {
            child<QLineEdit>(d, "txtFilename")->setText(QStringLiteral("earlier.bmp"));
            child<QPushButton>(d, "cmdOK")->click();
            return true;
        });
        ASSERT_FALSE(dialog->strFilePath().isEmpty()) << how;
        show([&](QDialog& d) {
            close(d);
            EXPECT_FALSE(d.isVisible()) << how;
            return true;
        });
        EXPECT_TRUE(dialog->strFilePath().isEmpty()) << how;
    }
}

TEST_F(FileSaveDialog, AnUnusableDriveIsReportedAndBothListsEndAtTheRestoredDrivesRoot)
{
    const QString root = QDir::toNativeSeparators(QDir::rootPath());
    const QString missing = QDir::toNativeSeparators(tmp.filePath(QStringLiteral("unplugged")));
    make([=] { return QStringList{root, missing}; });
    show([&](QDialog& d) {
        child<DirListBox>(d, "dirFile")->setPath(tmpNative());
        auto* drives = child<DriveListBox>(d, "drvFile");
        drives->setCurrentIndex(drives->findText(missing));
        EXPECT_EQ(drives->Drive(), root);
        EXPECT_EQ(child<DirListBox>(d, "dirFile")->path(), root);
        EXPECT_EQ(child<FileListBox>(d, "filFile")->path(), root);
        return true;
    });
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, qon::MessageIcon::None);
    EXPECT_EQ(messages.shown[0].title, QCoreApplication::applicationName());
    const std::error_code notFound(ENOENT, std::generic_category());
    EXPECT_EQ(messages.shown[0].text, QString::number(ENOENT) + QStringLiteral(" : ")
                                          + QString::fromStdString(notFound.message()));
}

} // namespace
