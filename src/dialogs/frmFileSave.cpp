/*
 * Builds a modal save dialog from linked drive, folder and file lists and turns the user's choice
 * into one path. A drive change sends the folder list to that drive's root, a folder change
 * refills the file list, and a click on a file copies its name into the name box. Show() resets
 * the lists and the name through Form_Load() before it blocks in exec(). OK stores the joined
 * path, while closing without OK goes through reject(), which empties it.
 */
#include "dialogs/frmFileSave.h"

#include "dialogs/PathRules.h"
#include "toolkit/DirListBox.h"
#include "toolkit/DriveListBox.h"
#include "toolkit/FileListBox.h"
#include "toolkit/FolderBrowsing.h"
#include "toolkit/Keys.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/Placement.h"
#include "toolkit/ToolkitError.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qon {
frmFileSave::frmFileSave(IMessageBoxes& messages, QWidget* parent, DriveProvider drives, FolderReader reader)
    : QDialog(parent), messages_(messages)
{
    setObjectName(QStringLiteral("frmFileSave"));
    setWindowTitle(QStringLiteral("ファイル保存"));
    // Sizable border with minimise and maximise buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    // Just holds the controls placed below: the name box ends at 240 + 225 = 465 and the buttons
    // at 204 + 25 = 229.
    resize(468, 234);

    Label2 = place(new QLabel(QStringLiteral("ドライブ"), this), "Label2", 8, 8, 49, 17);
    drvFile = place(new DriveListBox(this, std::move(drives)), "drvFile", 8, 24, 225, 20);
    Label3 = place(new QLabel(QStringLiteral("フォルダ"), this), "Label3", 8, 56, 49, 13);
    dirFile = place(new DirListBox(this, std::move(reader)), "dirFile", 8, 72, 225, 132);
    Label1 = place(new QLabel(QStringLiteral("保存ファイル名"), this), "Label1", 240, 8, 89, 17);
    txtFilename = place(new QLineEdit(this), "txtFilename", 240, 24, 225, 22);
    filFile = place(new FileListBox(this), "filFile", 240, 72, 225, 126);
    cmdOK = place(new QPushButton(QStringLiteral("OK"), this), "cmdOK", 256, 204, 97, 25);
    cmdCancel = place(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel", 360, 204, 97, 25);
    // No default button: Return in the lists must not close the dialog. Return presses OK from
    // the name box, and the focused button.
    for (QPushButton* button : {cmdOK, cmdCancel}) {
        button->setAutoDefault(false);
        pressOnReturn(*button);
    }

    // Connected only after all three lists exist, because the handlers reach from one list into
    // the next.
    connect(drvFile, &DriveListBox::Change, this, &frmFileSave::drvFile_Change);
    connect(dirFile, &DirListBox::Change, this, &frmFileSave::dirFile_Change);
    connect(dirFile, &DirListBox::NavigationFailed, this, &frmFileSave::showFolderError);
    connect(filFile, &FileListBox::Click, this, &frmFileSave::filFile_Click);
    connect(txtFilename, &QLineEdit::returnPressed, this, &frmFileSave::cmdOK_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmFileSave::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmFileSave::reject);
}

void frmFileSave::setStrPattern(const QString& strPat)
{
    // Kept as well as applied, since Form_Load() sets the pattern again at the next showing.
    strPattern_ = strPat;
    filFile->setPattern(strPat);
}

void frmFileSave::Show()
{
    Form_Load();
    exec();
}

void frmFileSave::Form_Load()
{
    // A freshly built window: no name typed yet.
    txtFilename->clear();
    // Set before the start folder, so that the files of that folder are listed already filtered.
    filFile->setPattern(strPattern_);
    showStartFolder(*drvFile, *dirFile,
                    nativePath(strStartFolder_.isEmpty() ? QCoreApplication::applicationDirPath() : strStartFolder_));
    // The name is what the user gives first.
    txtFilename->setFocus();
}

void frmFileSave::drvFile_Change()
{
    showRootOfSelectedDrive(*drvFile, *dirFile, [this](const ToolkitError& error) { showFolderError(error); });
}

void frmFileSave::dirFile_Change()
{
    listFilesOfFolder(*dirFile, *filFile);
}

void frmFileSave::filFile_Click()
{
    txtFilename->setText(filFile->FileName());
}

void frmFileSave::cmdOK_Click()
{
    // Returning without accept() keeps the dialog open for another try.
    if (txtFilename->text().isEmpty()) {
        showErrorBox(messages_, this, QStringLiteral("ファイル名を入力してください"));
        return;
    }
    // With folder C:\img and default extension bmp, a typed "a" gives C:\img\a.bmp, while "a.tif"
    // stays as typed.
    strFilePath_ = saveFilePath(dirFile->path(), txtFilename->text(), strDefaultExtension_, pathSeparator());
    accept();
}

void frmFileSave::reject()
{
    // The empty path is the caller's only sign of a cancellation, as Show() returns nothing.
    strFilePath_.clear();
    QDialog::reject();
}

void frmFileSave::showFolderError(const ToolkitError& error)
{
    messages_.show(this, MessageIcon::None, QCoreApplication::applicationName(), error.messageText());
}

} // namespace qon
