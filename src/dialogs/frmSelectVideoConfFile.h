#pragma once

#include "dialogs/IVideoConfFileDialog.h"
#include "toolkit/Drives.h"
#include "toolkit/FolderReading.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace qon {

class DirListBox;
class DriveListBox;
class FileListBox;
class IMessageBoxes;
class ToolkitError;

// Lets the user pick a video configuration file (*.ini). It only builds the path; it never
// opens the file. One object lives from its first use to the end of the program, so the
// chosen path outlives each showing; the lists are rebuilt at every showing.
class frmSelectVideoConfFile final : public QDialog, public IVideoConfFileDialog {
    Q_OBJECT
public:
    frmSelectVideoConfFile(IMessageBoxes& messages, QWidget* parent, QString defaultFolder,
                           DriveProvider drives = mountedDrives, FolderReader reader = readFolder);

    // Makes a configuration from a camera found attached, in `folder`: the path written, or
    // empty when the user made none.
    using MakeFromCamera = std::function<QString(QWidget& parent, const QString& folder)>;
    // Enables "カメラから作成…"; without it the button is disabled.
    void setMakeFromCamera(MakeFromCamera make);

    void Show() override;
    QString strVideoConfFilePath() const override { return strVideoConfFilePath_; }
    void setStrVideoConfFilePath(const QString& strNewVal) { strVideoConfFilePath_ = strNewVal; }

private:
    void Form_Load();
    void drvConfFile_Change();
    void dirConfFile_Change();
    void cmdOK_Click();
    void cmdFromCamera_Click();
    void showFolderError(const ToolkitError& error);

    IMessageBoxes& messages_;
    QString defaultFolder_;
    QString strVideoConfFilePath_;

    QLabel* Label1;
    DriveListBox* drvConfFile;
    DirListBox* dirConfFile;
    FileListBox* filConfFile;
    QPushButton* cmdOK;
    QPushButton* cmdFromCamera;
    MakeFromCamera makeFromCamera_;
};

} // namespace qon
