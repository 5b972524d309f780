#pragma once

#include "dialogs/IFileSaveDialog.h"
#include "toolkit/Drives.h"
#include "toolkit/FolderReading.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qon {

class DirListBox;
class DriveListBox;
class FileListBox;
class IMessageBoxes;
class ToolkitError;

// Lets the user name the image file to save. One object lives from its first use to the end
// of the program, so the pattern and default extension outlive each showing; the lists and the
// name box start afresh in the program's folder at every showing.
class frmFileSave final : public QDialog, public IFileSaveDialog {
    Q_OBJECT
public:
    frmFileSave(IMessageBoxes& messages, QWidget* parent, DriveProvider drives = mountedDrives,
                FolderReader reader = readFolder);

    void setStrPattern(const QString& strPat) override;
    void setStrDefaultExtension(const QString& strExt) override { strDefaultExtension_ = strExt; }
    void setStrStartFolder(const QString& folder) override { strStartFolder_ = folder; }
    void Show() override;
    QString strFilePath() const override { return strFilePath_; }

    // Every way of closing without OK (Cancel, Escape, the frame) is a cancellation: a path
    // from an earlier showing must not be written over now.
    void reject() override;

private:
    void Form_Load();
    void drvFile_Change();
    void dirFile_Change();
    void filFile_Click();
    void cmdOK_Click();
    void showFolderError(const ToolkitError& error);

    IMessageBoxes& messages_;
    QString strPattern_ = QStringLiteral("*.*");
    QString strDefaultExtension_;
    QString strStartFolder_;
    QString strFilePath_;

    QLabel* Label2;
    DriveListBox* drvFile;
    QLabel* Label3;
    DirListBox* dirFile;
    QLabel* Label1;
    QLineEdit* txtFilename;
    FileListBox* filFile;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
};

} // namespace qon
