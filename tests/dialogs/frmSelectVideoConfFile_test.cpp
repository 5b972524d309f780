// The configuration dialog, shown for real and driven as the user does.
#include "dialogs/PathRules.h"
#include "dialogs/frmSelectVideoConfFile.h"
#include "support/Fakes.h"
#include "support/Input.h"
#include "support/ModalDriver.h"
#include "support/QStringPrinter.h"
#include "support/RawNames.h"
#include "support/Widgets.h"
#include "toolkit/DirListBox.h"
#include "toolkit/DriveListBox.h"
#include "toolkit/FileListBox.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using qon::DirListBox;
using qon::DriveListBox;
using qon::FileListBox;
using qon::test::child;
using qon::test::itemNamed;
using qon::test::pressKey;

// The separator is a parameter, so both path forms are checked on whatever system runs the test. A
// root such as "c:\" already ends in the separator and gets no second one;
// "/opt/ZAMO_QON/Video_IniFiles" gets one before "cam.ini".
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

// Supplies a default folder with known files and records the message boxes. Each test builds its
// own dialog as a local variable, which is destroyed before the recorder it was given.
class ConfDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // Kept with forward slashes, as Qt writes paths. The tests append "/b.ini" and the like to
        // it directly.
        defaultFolder = QDir(root.path()).filePath(QStringLiteral("Video_IniFiles"));
        // Creates both levels in one call. It must come before the files, because opening a file
        // does not create missing folders.
        QDir().mkpath(defaultFolder + QStringLiteral("/sub"));
        // The files are not created in sorted order, "a.INI" checks that case is ignored,
        // "notes.txt" must be filtered out, and c.ini lies one level down.
        for (const char* name : {"b.ini", "a.INI", "notes.txt", "sub/c.ini"})
            touch(QDir(defaultFolder).filePath(QString::fromLatin1(name)));
    }
    // Opening for writing creates an empty file. A failed assertion leaves only this function, not
    // its caller, but the failure still counts against the test.
    static void touch(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The default drive list is just "/", so the results do not depend on what the machine has
    // mounted.
    std::unique_ptr<qon::frmSelectVideoConfFile> makeDialog(const QString& folder, QStringList drives = {"/"},
                                                            qon::FolderReader reader = qon::readFolder)
    {
        // The provider holds its own copy of the drive list, as the parameter is gone once this
        // function returns.
        return std::make_unique<qon::frmSelectVideoConfFile>(messages, nullptr, folder, [drives] { return drives; },
                                                             std::move(reader));
    }
    // Shows the dialog; `step` runs inside it (see ModalDriver).
    static void show(qon::frmSelectVideoConfFile& dialog, std::function<bool(QDialog&)> step)
    {
        // Constructed before Show(), which blocks until the showing ends. Tests that create a
        // driver themselves have to keep the same order.
        qon::test::ModalDriver driver(std::move(step));
        dialog.Show();
        EXPECT_TRUE(driver.done()) << "the dialog did not appear or the step did not finish";
    }
    static QStringList files(QDialog& dialog)
    {
        return qon::test::itemTexts(*child<FileListBox>(dialog, "filConfFile"));
    }
    // Makes the entry current without mouse events. If the name is not listed, value(0) is null
    // and no file becomes current, so a following OK cannot return that name.
    static void pick(QDialog& dialog, const QString& name)
    {
        auto* list = child<FileListBox>(dialog, "filConfFile");
        list->setCurrentItem(list->findItems(name, Qt::MatchExactly).value(0));
    }

    qon::test::CallLog log;
    qon::test::RecordingMessageBoxes messages{log};
    QTemporaryDir root;
    // Takes the path of root, so it is declared after it, and is destroyed while root still
    // exists.
    qon::test::RemovedWithRawNames cleanup{root.path()};
    QString defaultFolder;
};

TEST_F(ConfDialogTest, OpensInTheDefaultFolderListingOnlyIniFilesAndReturnsTheChoice)
{
    auto dialog = makeDialog(defaultFolder);
    QStringList listed;
    qon::test::ModalDriver driver1([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("ビデオ設定ファイルの選択"));
        EXPECT_EQ(child<DirListBox>(d, "dirConfFile")->path(), defaultFolder);
        // Saved for a check after the showing; the list is read before anything is picked.
        listed = files(d);
        pick(d, QStringLiteral("b.ini"));
        child<QPushButton>(d, "cmdOK")->click();
        return true;
    });
    dialog->Show();
    // Of the fixture's files only the two directly in the folder with an ini extension appear.
    // "a.INI" comes first although it was created second.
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
        // Recorded before reject(), which closes the dialog in any case and would hide an OK that
        // had wrongly closed it.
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
    // The first showing ends without a choice, so there is no earlier path to keep and the result
    // must be empty.
    qon::test::ModalDriver driver3([](QDialog& d) {
        d.close();
        return true;
    });
    dialog->Show();
    EXPECT_TRUE(dialog->strVideoConfFilePath().isEmpty()) << "first showing closed through the frame";

    const QString sub = QDir(defaultFolder).filePath(QStringLiteral("sub"));
    qon::test::ModalDriver driver4([&](QDialog& d) {
        // The folder has to change first: c.ini is in the file list only while "sub" is shown.
        child<DirListBox>(d, "dirConfFile")->setPath(sub);
        pick(d, QStringLiteral("c.ini"));
        child<QPushButton>(d, "cmdOK")->click();
        return true;
    });
    dialog->Show();
    ASSERT_EQ(dialog->strVideoConfFilePath(), sub + QStringLiteral("/c.ini"));

    QString startedIn;
    qon::test::ModalDriver driver5([&](QDialog& d) {
        // The last showing ended in "sub", so finding the default folder here proves that the
        // lists are reset at each showing.
        startedIn = child<FileListBox>(d, "filConfFile")->path();
        d.reject(); // Escape
        return true;
    });
    dialog->Show();
    EXPECT_EQ(startedIn, defaultFolder);
    // Unlike the save dialog, which clears its path, this one keeps the earlier choice when it is
    // closed without OK. The caller cannot tell a cancelled showing from a repeated choice by the
    // path alone.
    EXPECT_EQ(dialog->strVideoConfFilePath(), sub + QStringLiteral("/c.ini"));
}

TEST_F(ConfDialogTest, WithoutTheDefaultFolderTheListsStartInTheCurrentFolder)
{
    // The current folder belongs to the whole process. It is remembered here and put back right
    // after the showing, so later tests are not affected.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(defaultFolder);
    // This folder is never created, which forces the fallback to the current folder.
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
    // The ini filter applies after the fallback too, so "notes.txt" stays out.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("a.INI"), QStringLiteral("b.ini")}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ConfDialogTest, UnusableDriveWarnsAndReturnsToTheRootOfTheFolderListsDrive)
{
    // A path that is never created stands for a drive without a medium. The drive box offers it,
    // but its folder cannot be read.
    const QString deadDrive = QDir(root.path()).filePath(QStringLiteral("unmounted"));
    auto dialog = makeDialog(defaultFolder, {QStringLiteral("/"), deadDrive});
    QString drive, dirPath, filePath;
    qon::test::ModalDriver driver7([&](QDialog& d) {
        auto* drives = child<DriveListBox>(d, "drvConfFile");
        drives->setCurrentIndex(drives->findText(deadDrive)); // the user's choice
        // The three values are taken right after the failed choice and checked once the dialog is
        // closed.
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
    // The number, " : " and the system's text for it: 2 is the code for a missing file or folder.
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("2 : No such file or directory"));
    EXPECT_EQ(drive, QStringLiteral("/"));
    // The lists were in the default folder when the choice failed, yet they end at "/", the root
    // of the drive that folder lies on, and not where they were.
    EXPECT_EQ(dirPath, QStringLiteral("/"));
    EXPECT_EQ(filePath, QStringLiteral("/"));
}

// A folder holding a name that is no valid UTF-8 (Shift-JIS names from Windows archives): the
// dialog opens there, lists the name greyed, and nothing but the valid names can be chosen.
TEST_F(ConfDialogTest, NamesThatAreNotUtf8AreListedGreyedAndCannotBeChosen)
{
    ASSERT_TRUE(qon::test::makeRawFile(defaultFolder, "bad\xff\xfe.ini"));
    ASSERT_TRUE(qon::test::makeRawFolder(defaultFolder, "dir\xff"));
    // Two levels below the default folder, so that the lists reach it by two double clicks.
    const QString sjis = QDir(defaultFolder).filePath(QStringLiteral("sub/sjis"));
    ASSERT_TRUE(QDir().mkdir(sjis));
    // Of the six bytes before the extension only 0x4A is plain ASCII, the letter J; the other five
    // are invalid and are replaced one by one. That gives the listed name expected further down.
    ASSERT_TRUE(qon::test::makeRawFile(sjis, "\x83\x4a\x83\x81\x83\x89.ini"));
    touch(QDir(sjis).filePath(QStringLiteral("good.ini")));
    const QString badFile = QStringLiteral("bad\uFFFD\uFFFD.ini");
    const QString badFolder = QStringLiteral("dir\uFFFD");
    auto dialog = makeDialog(defaultFolder);
    show(*dialog, [&](QDialog& d) {
        auto* folders = child<DirListBox>(d, "dirConfFile");
        auto* list = child<FileListBox>(d, "filConfFile");
        // The unreadable name is sorted and filtered like the others. The greyed folder is missing
        // here because it belongs to the folder list.
        EXPECT_EQ(files(d), (QStringList{QStringLiteral("a.INI"), QStringLiteral("b.ini"), badFile}));
        for (QListWidgetItem* item : {itemNamed(*list, badFile), itemNamed(*folders, badFolder)}) {
            EXPECT_TRUE(item);
            if (!item)
                return true;
            // Neither flag may be set, which rules out the choice by mouse as well as by keyboard.
            EXPECT_FALSE(item->flags() & (Qt::ItemIsEnabled | Qt::ItemIsSelectable)) << item->text().toStdString();
            EXPECT_FALSE(item->toolTip().isEmpty()) << item->text().toStdString();
        }
        qon::test::clickItem(*list, itemNamed(*list, badFile));
        EXPECT_EQ(list->ListIndex(), -1);
        // On a valid file a double click chooses it and closes the dialog; here the dialog must
        // stay open and the folder unchanged.
        qon::test::doubleClickItem(*list, itemNamed(*list, badFile));
        qon::test::doubleClickItem(*folders, itemNamed(*folders, badFolder));
        EXPECT_EQ(folders->path(), defaultFolder);
        EXPECT_TRUE(d.isVisible());
        // With no file selected, OK is refused. This is the single message expected after the
        // showing.
        child<QPushButton>(d, "cmdOK")->click();
        EXPECT_TRUE(d.isVisible());
        // A folder holding such a name, entered by double click.
        qon::test::doubleClickItem(*folders, itemNamed(*folders, QStringLiteral("sub")));
        qon::test::doubleClickItem(*folders, itemNamed(*folders, QStringLiteral("sjis")));
        // "good.ini" sorts before the replaced name, whose first character has a much higher code
        // than any letter.
        EXPECT_EQ(files(d), (QStringList{QStringLiteral("good.ini"), QStringLiteral("\uFFFDJ\uFFFD\uFFFD\uFFFD\uFFFD.ini")}));
        pick(d, QStringLiteral("good.ini"));
        child<QPushButton>(d, "cmdOK")->click();
        return true;
    });
    // One message in all: the clicks on greyed entries are ignored without a message box.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("ビデオ設定ファイルが選択されていません"));
    EXPECT_EQ(dialog->strVideoConfFilePath(), sjis + QStringLiteral("/good.ini"));
}

// Without the default folder the dialog starts in the process's current folder; when that
// cannot be shown (deleted, or its path not valid UTF-8) it starts at the nearest folder above.
TEST_F(ConfDialogTest, AnUnusableCurrentFolderStartsTheListsAtTheNearestFolderAbove)
{
    // The how field only labels failures. The deleted field decides whether the folder is removed
    // between the two showings.
    struct Case {
        const char* how;
        const char* rawName;
        bool deleted;
    };
    // Both folders are made directly inside the default folder, so the nearest folder above that
    // can be shown is the default folder in either case.
    for (const Case& c : {Case{"deleted", "gone", true}, Case{"not UTF-8", "cur\xff", false}}) {
        ASSERT_TRUE(qon::test::makeRawFolder(defaultFolder, c.rawName)) << c.how;
        // Held as a filesystem path, which keeps the raw bytes. A QString could not carry 0xFF and
        // return it unchanged.
        const std::filesystem::path current = qon::test::rawChild(defaultFolder, c.rawName);
        // Created anew in each round, after the folder exists and before the dialog is built.
        qon::test::CurrentFolderChange change(current);
        // The configured folder does not exist, so the dialog has to turn to the current folder.
        auto dialog = makeDialog(QDir(root.path()).filePath(QStringLiteral("missing")));
        // A showing while the folder is there, so the lists hold it when it goes.
        show(*dialog, [](QDialog&) { return true; });
        if (c.deleted)
            std::filesystem::remove(current);
        QString dirPath;
        QStringList listed;
        show(*dialog, [&](QDialog& d) {
            dirPath = child<DirListBox>(d, "dirConfFile")->path();
            listed = files(d);
            return true;
        });
        EXPECT_EQ(dirPath, defaultFolder) << c.how;
        // The list must hold the contents of the folder named above it, not entries left over from
        // the earlier showing.
        EXPECT_EQ(listed, (QStringList{QStringLiteral("a.INI"), QStringLiteral("b.ini")})) << c.how;
    }
    EXPECT_TRUE(messages.shown.empty());
}

// A folder of 50,000 files takes long to read; it is read once per showing and once per folder
// the user enters, however many lists show it.
TEST_F(ConfDialogTest, EachFolderIsReadOncePerChange)
{
    std::map<QString, int> reads;
    // Counts by folder path and passes the call on to the real reader, so the entries needed for
    // the double click are present.
    auto dialog = makeDialog(defaultFolder, {QStringLiteral("/")}, [&](const QString& folder) {
        ++reads[folder];
        return qon::readFolder(folder);
    });
    const QString sub = QDir(defaultFolder).filePath(QStringLiteral("sub"));
    for (int showing = 1; showing <= 2; ++showing) {
        show(*dialog, [&](QDialog& d) {
            auto* folders = child<DirListBox>(d, "dirConfFile");
            // The default folder has just been read for the showing; this adds the one read of
            // "sub".
            qon::test::doubleClickItem(*folders, itemNamed(*folders, QStringLiteral("sub")));
            EXPECT_EQ(files(d), QStringList{QStringLiteral("c.ini")});
            return true;
        });
        // Both counts follow the number of showings: 1 and 1, then 2 and 2. More would mean that
        // the two lists read separately, fewer that a showing displayed old contents.
        EXPECT_EQ(reads[defaultFolder], showing);
        EXPECT_EQ(reads[sub], showing);
    }
}

// Return on the focused OK button presses it, once; Return on the file list's current entry
// chooses it, as a double click does.
TEST_F(ConfDialogTest, ReturnPressesTheFocusedOkButtonAndChoosesTheCurrentFile)
{
    auto dialog = makeDialog(defaultFolder);
    show(*dialog, [&](QDialog& d) {
        auto* ok = child<QPushButton>(d, "cmdOK");
        ok->setFocus();
        // Nothing is selected yet, so this press is refused with one message. If the key pressed
        // the button twice, the count checked below would be 2.
        pressKey(ok, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible()) << "nothing selected";
        pick(d, QStringLiteral("a.INI"));
        // The focus is set again so that the key goes to the button whatever the selection did to
        // it.
        ok->setFocus();
        pressKey(ok, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_FALSE(d.isVisible());
        return true;
    });
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("ビデオ設定ファイルが選択されていません"));
    EXPECT_EQ(dialog->strVideoConfFilePath(), defaultFolder + QStringLiteral("/a.INI"));

    // Reuses the dialog, which still holds a.INI, so the path must change to b.ini and cannot be
    // left over.
    show(*dialog, [&](QDialog& d) {
        auto* list = child<FileListBox>(d, "filConfFile");
        pick(d, QStringLiteral("b.ini"));
        list->setFocus();
        pressKey(list, Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
        return true;
    });
    EXPECT_EQ(dialog->strVideoConfFilePath(), defaultFolder + QStringLiteral("/b.ini"));
    // Still the one message from the first showing: choosing from the list reports nothing.
    EXPECT_EQ(messages.shown.size(), 1u);
}

// On a desktop set to open items with a single click, a click only selects: the file is chosen
// and the folder entered by a double click.
TEST_F(ConfDialogTest, ASingleClickOnlySelectsOnDesktopsThatOpenOnSingleClick)
{
    qon::test::SingleClickStyle singleClick;
    auto dialog = makeDialog(defaultFolder);
    show(*dialog, [&](QDialog& d) {
        auto* folders = child<DirListBox>(d, "dirConfFile");
        auto* list = child<FileListBox>(d, "filConfFile");
        // Both lists get the style, since each reacts to item activation on its own: one enters a
        // folder, the other closes the dialog.
        folders->setStyle(&singleClick);
        list->setStyle(&singleClick);
        QListWidgetItem* file = itemNamed(*list, QStringLiteral("b.ini"));
        qon::test::clickItem(*list, file);
        EXPECT_TRUE(d.isVisible());
        // The click must still select the file, not merely be ignored.
        EXPECT_EQ(list->ListIndex(), list->row(file));
        qon::test::clickItem(*folders, itemNamed(*folders, QStringLiteral("sub")));
        EXPECT_EQ(folders->path(), defaultFolder);
        qon::test::doubleClickItem(*folders, itemNamed(*folders, QStringLiteral("sub")));
        // "c.ini" can be found only if the double click before it has entered "sub" and refreshed
        // the file list.
        qon::test::doubleClickItem(*list, itemNamed(*list, QStringLiteral("c.ini")));
        EXPECT_FALSE(d.isVisible());
        return true;
    });
    EXPECT_EQ(dialog->strVideoConfFilePath(), defaultFolder + QStringLiteral("/sub/c.ini"));
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace

namespace {

// "カメラから作成…": left of OK, disabled without a way to make a file; the file it makes is
// listed and selected, so OK opens it.
TEST_F(ConfDialogTest, AFileMadeFromACameraIsListedAndSelectedForOk)
{
    auto dialog = makeDialog(defaultFolder);
    QString askedFolder;
    // Receives the folder to write to and returns the full path of the file it made. Here an empty
    // file stands in for one written from a camera.
    dialog->setMakeFromCamera([&](QWidget&, const QString& folder) {
        askedFolder = folder;
        const QString made = QDir(folder).filePath(QStringLiteral("Maker-Model-1_640x480_Mono8.ini"));
        touch(made);
        return made;
    });
    qon::test::ModalDriver driver([&](QDialog& d) {
        auto* button = child<QPushButton>(d, "cmdFromCamera");
        EXPECT_EQ(button->text(), QStringLiteral("カメラから作成…"));
        EXPECT_EQ(button->geometry(), QRect(8, 288, 177, 25));
        // The size and the place of OK are checked along with the new button, which must fit in
        // without moving anything.
        EXPECT_EQ(d.size(), QSize(533, 317)) << "the dialog keeps its size";
        EXPECT_EQ(child<QPushButton>(d, "cmdOK")->geometry(), QRect(392, 288, 137, 25));
        button->click();
        // The file did not exist when the folder was first read, so finding it shows that the list
        // was read again after the callback returned.
        EXPECT_TRUE(files(d).contains(QStringLiteral("Maker-Model-1_640x480_Mono8.ini")));
        // No file is picked in this step. OK succeeds only because the new file was selected by
        // the dialog itself.
        child<QPushButton>(d, "cmdOK")->click();
        return true;
    });
    dialog->Show();
    // The callback must get the folder the lists show, here still the default folder.
    EXPECT_EQ(askedFolder, defaultFolder);
    EXPECT_EQ(dialog->strVideoConfFilePath(), defaultFolder + QStringLiteral("/Maker-Model-1_640x480_Mono8.ini"));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ConfDialogTest, WithoutAWayToMakeOneTheCameraButtonIsDisabledAndAnEmptyAnswerChangesNothing)
{
    auto dialog = makeDialog(defaultFolder);
    qon::test::ModalDriver plain([&](QDialog& d) {
        // No callback has been set yet, so a click would have nothing to run.
        EXPECT_FALSE(child<QPushButton>(d, "cmdFromCamera")->isEnabled());
        return true;
    });
    dialog->Show();
    // An empty path is the answer for "no file was made", as when the user gives up.
    dialog->setMakeFromCamera([](QWidget&, const QString&) { return QString(); });
    qon::test::ModalDriver cancelled([&](QDialog& d) {
        const QStringList before = files(d);
        child<QPushButton>(d, "cmdFromCamera")->click();
        EXPECT_EQ(files(d), before);
        // The selection must stay as it was, which is none: an empty answer may not select some
        // other file.
        EXPECT_EQ(child<FileListBox>(d, "filConfFile")->ListIndex(), -1);
        return true;
    });
    dialog->Show();
    // Neither showing confirmed a file, so no path has been stored.
    EXPECT_TRUE(dialog->strVideoConfFilePath().isEmpty());
}

} // namespace
