// The configuration dialog, shown for real and driven as the user does.
#include "dialogs/PathRules.h"
#include "dialogs/frmSelectVideoConfFile.h"
#include "support/Fakes.h"
#include "support/ModalDriver.h"
#include "support/Widgets.h"
#include "toolkit/DirListBox.h"
#include "toolkit/DriveListBox.h"
#include "toolkit/FileListBox.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using qon::DirListBox;
using qon::DriveListBox;
using qon::FileListBox;
using qon::test::child;

TEST(PathRules, FolderAndNameJoinWithOneSeparator)
{
    struct Case {
        const char* folder;
        const char* name;
        char separator;
        const char* expected;
    };
    for (const Case& c : {Case{"c:\\", "a.ini", '\\', "c:\\a.ini"},
                          Case{"c:\\ZAMO_QON\\Video_IniFiles", "cam.ini", '\\', "c:\\ZAMO_QON\\Video_IniFiles\\cam.ini"},
                          Case{"/", "a.ini", '/', "/a.ini"},
                          Case{"/opt/ZAMO_QON/Video_IniFiles", "cam.ini", '/', "/opt/ZAMO_QON/Video_IniFiles/cam.ini"}}) {
        EXPECT_EQ(qon::joinFolderAndName(QString::fromLatin1(c.folder), QString::fromLatin1(c.name),
                                         QLatin1Char(c.separator))
                      .toStdString(),
                  c.expected);
    }
}

class ConfDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        defaultFolder = QDir(root.path()).filePath(QStringLiteral("Video_IniFiles"));
        QDir().mkpath(defaultFolder + QStringLiteral("/sub"));
        for (const char* name : {"b.ini", "a.INI", "notes.txt", "sub/c.ini"})
            touch(QDir(defaultFolder).filePath(QString::fromLatin1(name)));
    }
    static void touch(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    std::unique_ptr<qon::frmSelectVideoConfFile> makeDialog(const QString& folder, QStringList drives = {"/"})
    {
        return std::make_unique<qon::frmSelectVideoConfFile>(messages, nullptr, folder,
                                                             [drives] { return drives; });
    }
    static QStringList files(QDialog& dialog)
    {
        return qon::test::itemTexts(*child<FileListBox>(dialog, "filConfFile"));
    }
    static void pick(QDialog& dialog, const QString& name)
    {
        auto* list = child<FileListBox>(dialog, "filConfFile");
        list->setCurrentItem(list->findItems(name, Qt::MatchExactly).value(0));
    }

    qon::test::CallLog log;
    qon::test::RecordingMessageBoxes messages{log};
    QTemporaryDir root;
    QString defaultFolder;
};

TEST_F(ConfDialogTest, OpensInTheDefaultFolderListingOnlyIniFilesAndReturnsTheChoice)
{
    auto dialog = makeDialog(defaultFolder);
    QStringList listed;
    qon::test::ModalDriver driver1([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("ビデオ設定ファイルの選択"));
        EXPECT_EQ(child<DirListBox>(d, "dirConfFile")->path(), defaultFolder);
        listed = files(d);
        pick(d, QStringLiteral("b.ini"));
        child<QPushButton>(d, "cmdOK")->click();
        return true;
    });
    dialog->Show();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("a.INI"), QStringLiteral("b.ini")}));
    EXPECT_EQ(dialog->strVideoConfFilePath(), defaultFolder + QStringLiteral("/b.ini"));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ConfDialogTest, OkWithoutASelectionWarnsAndStaysOpen)
{
    auto dialog = makeDialog(defaultFolder);
    bool stillOpen = false;
    qon::test::ModalDriver driver2([&](QDialog& d) {
        child<QPushButton>(d, "cmdOK")->click();
        stillOpen = d.isVisible();
        d.reject();
        return true;
    });
    dialog->Show();
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, qon::MessageIcon::Warning);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("エラー"));
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("ビデオ設定ファイルが選択されていません"));
    EXPECT_TRUE(dialog->strVideoConfFilePath().isEmpty());
}

TEST_F(ConfDialogTest, ClosingThroughTheFrameKeepsTheEarlierPathAndListsRestartAtTheDefaultFolder)
{
    auto dialog = makeDialog(defaultFolder);
    qon::test::ModalDriver driver3([](QDialog& d) {
        d.close();
        return true;
    });
    dialog->Show();
    EXPECT_TRUE(dialog->strVideoConfFilePath().isEmpty()) << "first showing closed through the frame";

    const QString sub = QDir(defaultFolder).filePath(QStringLiteral("sub"));
    qon::test::ModalDriver driver4([&](QDialog& d) {
        child<DirListBox>(d, "dirConfFile")->setPath(sub);
        pick(d, QStringLiteral("c.ini"));
        child<QPushButton>(d, "cmdOK")->click();
        return true;
    });
    dialog->Show();
    ASSERT_EQ(dialog->strVideoConfFilePath(), sub + QStringLiteral("/c.ini"));

    QString startedIn;
    qon::test::ModalDriver driver5([&](QDialog& d) {
        startedIn = child<FileListBox>(d, "filConfFile")->path();
        d.reject(); // Escape
        return true;
    });
    dialog->Show();
    EXPECT_EQ(startedIn, defaultFolder);
    EXPECT_EQ(dialog->strVideoConfFilePath(), sub + QStringLiteral("/c.ini"));
}

TEST_F(ConfDialogTest, WithoutTheDefaultFolderTheListsStartInTheCurrentFolder)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(defaultFolder);
    auto dialog = makeDialog(QDir(root.path()).filePath(QStringLiteral("missing")));
    QString dirPath;
    QStringList listed;
    qon::test::ModalDriver driver6([&](QDialog& d) {
        dirPath = child<DirListBox>(d, "dirConfFile")->path();
        listed = files(d);
        d.reject();
        return true;
    });
    dialog->Show();
    QDir::setCurrent(previous);
    EXPECT_EQ(dirPath, defaultFolder);
    EXPECT_EQ(listed, (QStringList{QStringLiteral("a.INI"), QStringLiteral("b.ini")}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ConfDialogTest, UnusableDriveWarnsAndReturnsToTheRootOfTheFolderListsDrive)
{
    const QString deadDrive = QDir(root.path()).filePath(QStringLiteral("unmounted"));
    auto dialog = makeDialog(defaultFolder, {QStringLiteral("/"), deadDrive});
    QString drive, dirPath, filePath;
    qon::test::ModalDriver driver7([&](QDialog& d) {
        auto* drives = child<DriveListBox>(d, "drvConfFile");
        drives->setCurrentIndex(drives->findText(deadDrive)); // the user's choice
        drive = drives->Drive();
        dirPath = child<DirListBox>(d, "dirConfFile")->path();
        filePath = child<FileListBox>(d, "filConfFile")->path();
        d.reject();
        return true;
    });
    dialog->Show();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, qon::MessageIcon::Warning);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("エラー"));
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("2 : No such file or directory"));
    EXPECT_EQ(drive, QStringLiteral("/"));
    EXPECT_EQ(dirPath, QStringLiteral("/"));
    EXPECT_EQ(filePath, QStringLiteral("/"));
}

} // namespace
