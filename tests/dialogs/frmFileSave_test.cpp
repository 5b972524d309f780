/*
 * Drives the save dialog through its own widgets and checks what each list shows and which path
 * the caller gets. A test calls make() to build the dialog, then show(), whose step operates the
 * controls, looked up by object name, while the modal Show() is still running. Afterwards the test
 * reads strFilePath() and the recorded message boxes. Drive list and folder reader are passed in
 * through make(), so tests can offer a drive that does not exist or count the reads. Many tests
 * show one dialog object repeatedly, because the path, pattern and focus left by one showing
 * matter to the next.
 */
#include "dialogs/frmFileSave.h"

#include "support/Fakes.h"
#include "support/Input.h"
#include "support/ModalDriver.h"
#include "support/QStringPrinter.h"
#include "support/RawNames.h"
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

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <system_error>

namespace {

using qon::DirListBox;
using qon::DriveListBox;
using qon::FileListBox;
using qon::frmFileSave;
using qon::test::ModalDriver;
using qon::test::child;
using qon::test::itemNamed;
using qon::test::pressKey;

// The order of the members matters: messages is built on log, cleanup on the path of tmp, and the
// dialog on messages. Members are destroyed in reverse, so the dialog goes first, while the
// recorder it reports to still exists.
class FileSaveDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp() makes gtest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(tmp.isValid());
        // The names differ in the case of the extension, in the extension itself and in having one
        // at all. "*.bmp" must therefore give two of them and "*.*" all four.
        for (const char* name : {"a.bmp", "B.BMP", "c.png", "noext"}) {
            QFile file(QDir(tmp.path()).filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    // Must run before show(), since the dialog pointer is null until then. The defaults use the
    // real drives and the real reader; a test replaces only what it needs to control.
    void make(qon::DriveProvider drives = qon::mountedDrives, qon::FolderReader reader = qon::readFolder)
    {
        dialog = std::make_unique<frmFileSave>(messages, nullptr, std::move(drives), std::move(reader));
    }
    // Returns the file list's texts in the order shown, so comparisons check the sorting as well
    // as the filter.
    static QStringList listed(QDialog& d) { return qon::test::itemTexts(*child<FileListBox>(d, "filFile")); }
    // Shows the dialog; `step` runs inside it (see ModalDriver).
    void show(std::function<bool(QDialog&)> step)
    {
        // The driver has to exist before Show(), which does not return until the showing is over.
        // A step that never ran or never finished is caught by done(); without that check its
        // expectations would be skipped silently.
        ModalDriver driver(std::move(step));
        dialog->Show();
        EXPECT_TRUE(driver.done()) << "the dialog step did not finish";
    }
    QString tmpNative() const { return QDir::toNativeSeparators(tmp.path()); }

    qon::test::CallLog log;
    qon::test::RecordingMessageBoxes messages{log};
    QTemporaryDir tmp;
    qon::test::RemovedWithRawNames cleanup{tmp.path()};
    std::unique_ptr<frmFileSave> dialog;
};

// The dialog is never shown here, so all these values must already hold after construction.
TEST_F(FileSaveDialog, ControlsCaptionsAndPlaces)
{
    make();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ファイル保存"));
    EXPECT_EQ(dialog->size(), QSize(468, 234));
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // A window of fixed size has equal minimum and maximum sizes, so a difference means that it
    // can be resized.
    EXPECT_NE(dialog->minimumSize(), dialog->maximumSize()) << "the border must be sizable";
    // A null text means that the text is not checked, as for the three lists. An empty string is
    // checked: the name box must start empty.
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
            // Reading the text as a Qt property lets one line serve labels, the line edit and the
            // buttons, which share no base class with a text() method.
            EXPECT_EQ(widget->property("text").toString(), QString::fromUtf8(p.text)) << p.name;
        }
    }
}

TEST_F(FileSaveDialog, EveryShowingStartsInTheProgramFolderWithTheStoredPattern)
{
    make();
    const QString programFolder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    // The expected drive is computed by the drive box itself from the program folder, so the check
    // holds whatever is mounted on the machine.
    auto startsInProgramFolder = [&](QDialog& d) {
        EXPECT_EQ(child<DirListBox>(d, "dirFile")->path(), programFolder);
        EXPECT_EQ(child<FileListBox>(d, "filFile")->path(), programFolder);
        EXPECT_EQ(child<DriveListBox>(d, "drvFile")->Drive(), child<DriveListBox>(d, "drvFile")->driveOf(programFolder));
        EXPECT_TRUE(child<QLineEdit>(d, "txtFilename")->text().isEmpty());
    };
    // At creation the pattern is "*.*": every file, also one without a dot.
    show([&](QDialog& d) {
        startsInProgramFolder(d);
        // Only the folder list is moved. The file list has to follow by itself, which the next
        // line checks by reading its entries.
        child<DirListBox>(d, "dirFile")->setPath(tmpNative());
        // The order ignores case: by character code "B.BMP" would come before "a.bmp".
        EXPECT_EQ(listed(d), (QStringList{"a.bmp", "B.BMP", "c.png", "noext"}));
        // Left in the box on purpose: the second showing must start with an empty name again.
        child<QLineEdit>(d, "txtFilename")->setText(QStringLiteral("typed"));
        return true;
    });
    // Set between two showings, so it has to take effect at the next one. The match ignores case,
    // which keeps "B.BMP" while "c.png" and "noext" drop out.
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
        // The folder is set first and the name afterwards. "img" has no dot, so OK appends the
        // default extension and yields img.bmp in the temporary folder.
        child<DirListBox>(d, "dirFile")->setPath(tmpNative());
        child<QLineEdit>(d, "txtFilename")->setText(QStringLiteral("img"));
        child<QPushButton>(d, "cmdOK")->click();
        return true;
    });
    EXPECT_EQ(dialog->strFilePath(), QDir::toNativeSeparators(tmp.filePath(QStringLiteral("img.bmp"))));

    show([&](QDialog& d) {
        child<DirListBox>(d, "dirFile")->setPath(tmpNative());
        auto* files = child<FileListBox>(d, "filFile");
        // value(0) gives null when nothing matches. The step returns a bool, so the ASSERT macros,
        // which need a void function, cannot be used; the check and early return stand in for
        // them.
        const QListWidgetItem* item = files->findItems(QStringLiteral("c.png"), Qt::MatchExactly).value(0);
        EXPECT_TRUE(item);
        if (!item)
            return true;
        qon::test::clickItem(*files, item);
        // The click alone must copy the name into the box, since OK takes the name from there.
        EXPECT_EQ(child<QLineEdit>(d, "txtFilename")->text(), QStringLiteral("c.png"));
        child<QPushButton>(d, "cmdOK")->click();
        return true;
    });
    // The default extension is still "bmp", but "c.png" already has a dot and is kept as it is.
    EXPECT_EQ(dialog->strFilePath(), QDir::toNativeSeparators(tmp.filePath(QStringLiteral("c.png"))));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FileSaveDialog, AnEmptyNameAtOkIsReportedAndTheDialogStays)
{
    make();
    show([&](QDialog& d) {
        child<QPushButton>(d, "cmdOK")->click();
        // Checked inside the step, because the dialog is closed by the time Show() returns.
        EXPECT_TRUE(d.isVisible());
        return true;
    });
    // ASSERT rather than EXPECT, since the lines below index the first message and would read past
    // the end of an empty list.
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
    // Each entry pairs a label for the failure text with one way of closing. QWidget::close() is
    // what a click on the frame's close button leads to.
    const std::pair<const char*, std::function<void(QDialog&)>> closers[] = {
        {"Cancel", [](QDialog& d) { child<QPushButton>(d, "cmdCancel")->click(); }},
        {"Escape", [](QDialog& d) { pressKey(&d, Qt::Key_Escape); }},
        {"frame", [](QDialog& d) { d.close(); }},
    };
    for (const auto& [how, close] : closers) {
        // Every round first confirms a name with OK. Without a stored path, an empty result after
        // closing would prove nothing.
        show([&](QDialog& d) {
            child<QLineEdit>(d, "txtFilename")->setText(QStringLiteral("earlier.bmp"));
            child<QPushButton>(d, "cmdOK")->click();
            return true;
        });
        // Guards the precondition: there must be an earlier path for the second showing to clear.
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
    // Captured by value, because the dialog receives the provider and may call it at any later
    // showing. The second entry names a folder that is never created, so choosing it fails.
    make([=] { return QStringList{root, missing}; });
    show([&](QDialog& d) {
        // Moves the lists away from the root first. Otherwise the later checks for the root could
        // pass although nothing had been reset.
        child<DirListBox>(d, "dirFile")->setPath(tmpNative());
        auto* drives = child<DriveListBox>(d, "drvFile");
        // Changing the index stands for the user's choice in the drive box. The error is handled
        // within this call, so the three checks can follow at once.
        drives->setCurrentIndex(drives->findText(missing));
        EXPECT_EQ(drives->Drive(), root);
        EXPECT_EQ(child<DirListBox>(d, "dirFile")->path(), root);
        EXPECT_EQ(child<FileListBox>(d, "filFile")->path(), root);
        return true;
    });
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, qon::MessageIcon::None);
    EXPECT_EQ(messages.shown[0].title, QCoreApplication::applicationName());
    // The expected text is the error number, " : " and the system's message for it. Asking the C++
    // library for that message keeps the test independent of its wording.
    const std::error_code notFound(ENOENT, std::generic_category());
    EXPECT_EQ(messages.shown[0].text, QString::number(ENOENT) + QStringLiteral(" : ")
                                          + QString::fromStdString(notFound.message()));
}

// Windows archives unpacked here carry Shift-JIS names, which are no valid UTF-8. Such entries
// are listed with replacement characters, greyed, and cannot be chosen: a name that does not
// turn back into its bytes would save to another file than the one shown.
TEST_F(FileSaveDialog, NamesThatAreNotUtf8AreListedGreyedAndCannotBeChosen)
{
    // A folder of its own keeps these names apart from the four files of the fixture.
    const QString holder = QDir(tmp.path()).filePath(QStringLiteral("sjis"));
    ASSERT_TRUE(QDir().mkdir(holder));
    // The bytes 0xFF and 0xFE never occur in UTF-8, so each becomes one replacement character, as
    // badFile below expects.
    ASSERT_TRUE(qon::test::makeRawFile(holder, "bad\xff\xfe.bmp"));
    // 0x83 is a continuation byte without a lead byte and is replaced; 0x74 is a plain "t" and
    // survives. Hence the expected text "dir", one replacement character, "t".
    ASSERT_TRUE(qon::test::makeRawFolder(holder, "dir\x83\x74"));
    ASSERT_TRUE(QFile(QDir(holder).filePath(QStringLiteral("ok.bmp"))).open(QIODevice::WriteOnly));
    const QString badFile = QStringLiteral("bad\uFFFD\uFFFD.bmp");
    const QString badFolder = QStringLiteral("dir\uFFFDt");
    make();
    dialog->setStrDefaultExtension(QStringLiteral("bmp"));
    show([&](QDialog& d) {
        auto* folders = child<DirListBox>(d, "dirFile");
        auto* files = child<FileListBox>(d, "filFile");
        auto* name = child<QLineEdit>(d, "txtFilename");
        folders->setPath(tmpNative());
        // Entered by double click, as the user does.
        qon::test::doubleClickItem(*folders, itemNamed(*folders, QStringLiteral("sjis")));
        EXPECT_EQ(folders->path(), QDir::toNativeSeparators(holder));
        EXPECT_EQ(qon::test::itemTexts(*files), (QStringList{badFile, QStringLiteral("ok.bmp")}));
        for (QListWidgetItem* item : {itemNamed(*files, badFile), itemNamed(*folders, badFolder)}) {
            EXPECT_TRUE(item);
            if (!item)
                return true;
            // Both flags must be off: an entry that is disabled but selectable, or the reverse,
            // fails here.
            EXPECT_FALSE(item->flags() & (Qt::ItemIsEnabled | Qt::ItemIsSelectable)) << item->text().toStdString();
            EXPECT_FALSE(item->toolTip().isEmpty()) << item->text().toStdString();
        }
        // A known text in the box shows whether the click on the greyed file changes it; an empty
        // box could hide a cleared name.
        name->setText(QStringLiteral("typed"));
        qon::test::clickItem(*files, itemNamed(*files, badFile));
        EXPECT_EQ(name->text(), QStringLiteral("typed")) << "a greyed file must not fill the name box";
        // -1 means that no file is selected.
        EXPECT_EQ(files->ListIndex(), -1);
        qon::test::doubleClickItem(*folders, itemNamed(*folders, badFolder));
        EXPECT_EQ(folders->path(), QDir::toNativeSeparators(holder)) << "a greyed folder must not be entered";
        child<QPushButton>(d, "cmdOK")->click();
        return true;
    });
    // The path combines the folder from before the refused double click with the name from before
    // the refused click, so neither had any effect.
    EXPECT_EQ(dialog->strFilePath(), QDir::toNativeSeparators(QDir(holder).filePath(QStringLiteral("typed.bmp"))));
    EXPECT_TRUE(messages.shown.empty());
}

// The save command applies its pattern before every showing; the folder of the last showing
// may be gone by then.
TEST_F(FileSaveDialog, ThePatternAndTheNextShowingSurviveTheDeletionOfTheLastFolder)
{
    const QString gone = QDir(tmp.path()).filePath(QStringLiteral("gone"));
    const QString programFolder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    make();
    // The second round repeats everything on a dialog that has already recovered once from a lost
    // folder.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(QDir().mkdir(gone));
        show([&](QDialog& d) {
            child<DirListBox>(d, "dirFile")->setPath(QDir::toNativeSeparators(gone));
            return true;
        });
        // Removed between the showings, so the dialog last displayed a folder that no longer
        // exists when the pattern is set.
        ASSERT_TRUE(QDir().rmdir(gone));
        EXPECT_NO_THROW(dialog->setStrPattern(QStringLiteral("*.bmp"))) << "round " << round;
        // Copied out of the step so that the check below can name the round. The showing must fall
        // back to the program folder.
        QString shown;
        show([&](QDialog& d) {
            shown = child<DirListBox>(d, "dirFile")->path();
            return true;
        });
        EXPECT_EQ(shown, programFolder) << "round " << round;
    }
}

// A folder the user cannot enter (here: removed since it was listed) leaves the highlight on
// the folder shown, whose files stay listed and which a save then goes to.
TEST_F(FileSaveDialog, AFolderThatCannotBeEnteredLeavesTheHighlightOnTheFolderShown)
{
    const QString sub = QDir(tmp.path()).filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkdir(sub));
    make();
    show([&](QDialog& d) {
        auto* folders = child<DirListBox>(d, "dirFile");
        folders->setPath(tmpNative());
        // Deleted only after setPath() has listed it, so the entry is still there to be
        // double-clicked while entering it fails.
        EXPECT_TRUE(QDir().rmdir(sub));
        qon::test::doubleClickItem(*folders, itemNamed(*folders, QStringLiteral("sub")));
        EXPECT_EQ(folders->path(), tmpNative());
        const QListWidgetItem* current = folders->currentItem();
        // The row's text is trimmed before the comparison, so spaces around the folder name do not
        // matter.
        EXPECT_EQ(current ? current->text().trimmed() : QString(), QDir(tmp.path()).dirName());
        // Qt tracks the current item and the selection separately, and the double click has moved
        // both to "sub". Both must come back.
        EXPECT_EQ(folders->selectedItems(), QList<QListWidgetItem*>{folders->currentItem()});
        EXPECT_EQ(child<FileListBox>(d, "filFile")->path(), tmpNative());
        child<QLineEdit>(d, "txtFilename")->setText(QStringLiteral("img.bmp"));
        child<QPushButton>(d, "cmdOK")->click();
        return true;
    });
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QString::number(ENOENT) + QStringLiteral(" : ")
                                          + QString::fromStdString(std::error_code(ENOENT, std::generic_category()).message()));
    EXPECT_EQ(dialog->strFilePath(), QDir::toNativeSeparators(tmp.filePath(QStringLiteral("img.bmp"))));
}

// A folder of 50,000 files takes long to read; it is read once per showing and once per folder
// the user enters, however many lists show it.
TEST_F(FileSaveDialog, EachFolderIsReadOncePerChange)
{
    const QString programFolder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    std::map<QString, int> reads;
    // Wraps the real reader and counts the calls by folder path, so the lists show true contents
    // while the reads are recorded.
    make([] { return QStringList{QStringLiteral("/")}; }, [&](const QString& folder) {
        ++reads[folder];
        return qon::readFolder(folder);
    });
    for (int showing = 1; showing <= 2; ++showing) {
        // As the save command prepares each showing.
        dialog->setStrPattern(QStringLiteral("*.bmp"));
        show([](QDialog&) { return true; });
        // The count equals the number of showings so far: 1, then 2. A read caused by setting the
        // pattern, or a separate read for each list, would push it higher.
        EXPECT_EQ(reads[programFolder], showing);
    }
    show([&](QDialog& d) {
        auto* folders = child<DirListBox>(d, "dirFile");
        // Starts one level higher, so that the temporary folder is entered through its list entry
        // as a user would do it, and its one read comes from that double click.
        folders->setPath(QDir::toNativeSeparators(QDir(tmp.path()).filePath(QStringLiteral(".."))));
        qon::test::doubleClickItem(*folders, itemNamed(*folders, QDir(tmp.path()).dirName()));
        EXPECT_EQ(child<FileListBox>(d, "filFile")->path(), tmpNative());
        return true;
    });
    EXPECT_EQ(reads[tmpNative()], 1);
}

TEST_F(FileSaveDialog, TheNameBoxHasTheFocusAndReturnPressesOk)
{
    make();
    dialog->setStrDefaultExtension(QStringLiteral("bmp"));
    for (int showing = 1; showing <= 2; ++showing) {
        show([&](QDialog& d) {
            auto* name = child<QLineEdit>(d, "txtFilename");
            // focusWidget() names the child that holds the focus within the window, even if the
            // window system has not made the window active.
            EXPECT_EQ(d.focusWidget(), name) << "showing " << showing;
            child<DirListBox>(d, "dirFile")->setPath(tmpNative());
            // The box is still empty here, so this Return adds one message in each showing.
            pressKey(name, Qt::Key_Return);
            EXPECT_TRUE(d.isVisible()) << "an empty name is refused";
            name->setText(QStringLiteral("img"));
            // The OK button takes the focus, as a click on it would.
            child<QPushButton>(d, "cmdOK")->setFocus();
            name->setFocus();
            pressKey(name, Qt::Key_Return);
            EXPECT_FALSE(d.isVisible());
            return true;
        });
        EXPECT_EQ(dialog->strFilePath(), QDir::toNativeSeparators(tmp.filePath(QStringLiteral("img.bmp"))));
        // Leaves the focus on OK while the dialog is hidden. The second showing passes only if the
        // name box is given the focus every time.
        child<QPushButton>(*dialog, "cmdOK")->setFocus();
    }
    ASSERT_EQ(messages.shown.size(), 2u) << "one message per Return on the empty name";
    EXPECT_EQ(messages.shown[1].text, QStringLiteral("ファイル名を入力してください"));
}

// Return and Enter press the focused button, and nothing else: Return in a list does not close
// the dialog through a default button.
TEST_F(FileSaveDialog, ReturnPressesTheFocusedButtonOnly)
{
    make();
    // The saves field tells whether the key must leave a path behind or an empty one.
    struct Case {
        const char* button;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool saves;
    };
    // Qt reports the Enter key of the number pad as a key of its own with the keypad modifier, so
    // it needs its own case.
    for (const Case& c : {Case{"cmdOK", Qt::Key_Return, Qt::NoModifier, true},
                          Case{"cmdOK", Qt::Key_Enter, Qt::KeypadModifier, true},
                          Case{"cmdCancel", Qt::Key_Return, Qt::NoModifier, false}}) {
        bool closed = false;
        show([&](QDialog& d) {
            child<DirListBox>(d, "dirFile")->setPath(tmpNative());
            child<QLineEdit>(d, "txtFilename")->setText(QStringLiteral("img.bmp"));
            // A valid folder and name are already set, so a Return that reached OK from a list
            // would close the dialog and be noticed.
            for (const char* list : {"dirFile", "filFile"}) {
                auto* widget = child<QListWidget>(d, list);
                widget->setFocus();
                pressKey(widget, Qt::Key_Return);
                EXPECT_TRUE(d.isVisible()) << list;
            }
            auto* button = child<QPushButton>(d, c.button);
            button->setFocus();
            pressKey(button, c.key, c.modifiers);
            // Read before the step ends, since afterwards the dialog is closed whether the button
            // did it or not.
            closed = !d.isVisible();
            return true;
        });
        EXPECT_TRUE(closed) << c.button;
        // The Cancel case comes last, after two saves, so its empty path also shows that the
        // earlier one was cleared.
        EXPECT_EQ(dialog->strFilePath().isEmpty(), !c.saves) << c.button;
    }
    EXPECT_TRUE(messages.shown.empty());
}

// On a desktop set to open items with a single click, a click on a folder only selects it.
TEST_F(FileSaveDialog, ASingleClickOnAFolderSelectsItOnDesktopsThatOpenOnSingleClick)
{
    const QString sub = QDir(tmp.path()).filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkdir(sub));
    qon::test::SingleClickStyle singleClick;
    make();
    show([&](QDialog& d) {
        auto* folders = child<DirListBox>(d, "dirFile");
        // The style is set on this list only. Qt does not take ownership of it.
        folders->setStyle(&singleClick);
        folders->setPath(tmpNative());
        QListWidgetItem* item = itemNamed(*folders, QStringLiteral("sub"));
        qon::test::clickItem(*folders, item);
        EXPECT_EQ(folders->path(), tmpNative());
        EXPECT_EQ(folders->currentItem(), item);
        qon::test::doubleClickItem(*folders, item);
        EXPECT_EQ(folders->path(), QDir::toNativeSeparators(sub));
        // After "sub" is entered it is the current row, with the folder containing it one row
        // above. Up followed by Return therefore leads back to the temporary folder.
        pressKey(folders, Qt::Key_Up);
        pressKey(folders, Qt::Key_Return);
        EXPECT_EQ(folders->path(), tmpNative()) << "Return opens the current folder entry";
        return true;
    });
}

} // namespace
