#include "dialogs/frmSelectVideoConfFile.h"

#include "dialogs/PathRules.h"
#include "toolkit/CurrentFolder.h"
#include "toolkit/DirListBox.h"
#include "toolkit/DriveListBox.h"
#include "toolkit/FileListBox.h"
#include "toolkit/FolderBrowsing.h"
#include "toolkit/Keys.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/Placement.h"
#include "toolkit/ToolkitError.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidgetItem>
#include <QPushButton>
#include <QScreen>

namespace qon {

frmSelectVideoConfFile::frmSelectVideoConfFile(IMessageBoxes& messages, QWidget* parent, QString defaultFolder,
                                               DriveProvider drives, FolderReader reader)
    : QDialog(parent), messages_(messages), defaultFolder_(std::move(defaultFolder))
{
    setObjectName(QStringLiteral("frmSelectVideoConfFile"));
    setWindowTitle(QStringLiteral("ビデオ設定ファイルの選択"));
    // Fixed single border: a close button, no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(533, 317);

    Label1 = place(new QLabel(QStringLiteral("KRT508PN/KRT5081/KRT5084/KRT5096用ビデオ設定ファイルを選択してください。"), this),
                   "Label1", 16, 8, 497, 17);
    drvConfFile = place(new DriveListBox(this, std::move(drives)), "drvConfFile", 8, 32, 257, 20);
    dirConfFile = place(new DirListBox(this, std::move(reader)), "dirConfFile", 8, 56, 257, 216);
    filConfFile = place(new FileListBox(this), "filConfFile", 272, 56, 257, 222);
    cmdOK = place(new QPushButton(QStringLiteral("OK"), this), "cmdOK", 392, 288, 137, 25);
    // No default button: Return in the lists must not close the dialog; on OK it presses OK.
    cmdOK->setAutoDefault(false);
    pressOnReturn(*cmdOK);
    // Left of OK, below the folder list: a configuration made from a camera found attached.
    cmdFromCamera = place(new QPushButton(QStringLiteral("カメラから作成…"), this), "cmdFromCamera", 8, 288, 177, 25);
    cmdFromCamera->setAutoDefault(false);
    cmdFromCamera->setEnabled(false);

    connect(drvConfFile, &DriveListBox::Change, this, &frmSelectVideoConfFile::drvConfFile_Change);
    connect(dirConfFile, &DirListBox::Change, this, &frmSelectVideoConfFile::dirConfFile_Change);
    connect(dirConfFile, &DirListBox::NavigationFailed, this, &frmSelectVideoConfFile::showFolderError);
    connect(cmdOK, &QPushButton::clicked, this, &frmSelectVideoConfFile::cmdOK_Click);
    connect(cmdFromCamera, &QPushButton::clicked, this, &frmSelectVideoConfFile::cmdFromCamera_Click);
    // A double click on a file (or Return on it) chooses it, as in every file dialog.
    connect(filConfFile, &FileListBox::Chosen, this, &frmSelectVideoConfFile::cmdOK_Click);
}

void frmSelectVideoConfFile::setMakeFromCamera(MakeFromCamera make)
{
    makeFromCamera_ = std::move(make);
    cmdFromCamera->setEnabled(makeFromCamera_ != nullptr);
}

void frmSelectVideoConfFile::Show()
{
    Form_Load();
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // Closing through the frame or Escape rejects: no handler runs, the path stays as it was.
    exec();
}

void frmSelectVideoConfFile::Form_Load()
{
    // The pattern first, so that the files are listed once, already filtered.
    filConfFile->setPattern(QStringLiteral("*.ini"));
    const QString folderWithSeparator = joinFolderAndName(defaultFolder_, QString(), pathSeparator());
    // Without the default folder the lists start where the platform puts them: the process's
    // current folder.
    const QString start = QFileInfo(folderWithSeparator).isDir() ? defaultFolder_ : nativePath(processCurrentFolder());
    showStartFolder(*drvConfFile, *dirConfFile, start);
}

void frmSelectVideoConfFile::drvConfFile_Change()
{
    showRootOfSelectedDrive(*drvConfFile, *dirConfFile,
                            [this](const ToolkitError& error) { showFolderError(error); });
}

void frmSelectVideoConfFile::dirConfFile_Change()
{
    listFilesOfFolder(*dirConfFile, *filConfFile);
}

void frmSelectVideoConfFile::cmdOK_Click()
{
    if (filConfFile->ListIndex() == -1) {
        showErrorBox(messages_, this, QStringLiteral("ビデオ設定ファイルが選択されていません"));
        return;
    }
    strVideoConfFilePath_ = joinFolderAndName(filConfFile->path(), filConfFile->FileName(), pathSeparator());
    accept();
}

void frmSelectVideoConfFile::cmdFromCamera_Click()
{
    if (!makeFromCamera_)
        return;
    const QString written = makeFromCamera_(*this, filConfFile->path());
    if (written.isEmpty())
        return;
    // The folder read again, with the new file selected: OK opens it.
    try {
        dirConfFile->setPath(dirConfFile->path());
    } catch (const ToolkitError& error) {
        showFolderError(error);
        return;
    }
    const QList<QListWidgetItem*> found = filConfFile->findItems(QFileInfo(written).fileName(), Qt::MatchExactly);
    if (!found.isEmpty())
        filConfFile->setCurrentItem(found.front());
}

void frmSelectVideoConfFile::showFolderError(const ToolkitError& error)
{
    messages_.show(this, MessageIcon::Warning, QStringLiteral("エラー"), error.messageText());
}

} // namespace qon
