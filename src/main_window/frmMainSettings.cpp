// The camera's settings: the tool window beside this one, and writing them to a configuration.
#include "main_window/frmMain.h"

#include "camera_settings/frmCameraSettings.h"
#include "dialogs/IFileSaveDialog.h"

#include <QFileInfo>
#include <QPushButton>
#include <QSaveFile>

namespace qon {

void frmMain::connectSettingsHandlers()
{
    connect(cmdCameraSettings, &QPushButton::clicked, this, &frmMain::cmdCameraSettings_Click);
}

void frmMain::cmdCameraSettings_Click()
{
    // Built on the first click and reused afterwards, so each signal is connected just once.
    if (!cameraSettingsWindow_) {
        cameraSettingsWindow_ = new frmCameraSettings(cameraSettings_, QonImage1, this);
        connect(cameraSettingsWindow_, &frmCameraSettings::viewBalanceChanged, this, &frmMain::showViewBalance);
        connect(cameraSettingsWindow_, &frmCameraSettings::saveRequested, this, &frmMain::saveCameraSettings);
        // followDevice skips a window that does not exist yet, so a new one learns the device's
        // state here.
        cameraSettingsWindow_->deviceChanged(blnVideoOpen);
    }
    cameraSettingsWindow_->show();
    cameraSettingsWindow_->raise();
    cameraSettingsWindow_->activateWindow();
}

void frmMain::followDevice()
{
    cmdCameraSettings->setEnabled(blnVideoOpen);
    if (cameraSettingsWindow_)
        cameraSettingsWindow_->deviceChanged(blnVideoOpen);
    recordingFollowsDevice();
}

void frmMain::showViewBalance()
{
    if (!cameraSettings_)
        return;
    // Applied to QonImage1 first, so that the redraw below shows the held frame with the new
    // balance.
    cameraSettings_->ApplyViewBalance(QonImage1);
    // Free-run shows the next frame with it anyway.
    if (intFreerun == 0 && QonImage1.holdsFrame())
        QonDisplayEx1->ShowImage(QonImage1);
}

void frmMain::saveCameraSettings()
{
    if (!blnVideoOpen || !cameraSettings_)
        return;
    try {
        // Taken before the dialog opens, so the file gets the settings as they were at the
        // request, even if they change during the wait.
        const std::string text = cameraSettings_->GetSettingsConfiguration();
        if (text.empty())
            return;
        IFileSaveDialog& dialog = settingsSaveDialog();
        dialog.setStrPattern(QStringLiteral("*.ini"));
        dialog.setStrDefaultExtension(QStringLiteral("ini"));
        dialog.setStrStartFolder(QFileInfo(strConfFilePath).absolutePath());
        dialog.Show();
        const QString path = dialog.strFilePath();
        if (path.isEmpty() || closed_)
            return;
        // A configuration that exists is the user's: this one goes beside it, never over it.
        if (QFileInfo::exists(path)) {
            // This only picks the message, as both cases refuse. Comparing QFileInfo objects
            // instead of text also recognises the open file when its path is spelled differently.
            const bool opened = QFileInfo(path) == QFileInfo(strConfFilePath);
            showErrorBox(*messages_, this,
                         opened ? QStringLiteral("開いている設定ファイルには上書きしません。別の名前を付けてください。")
                                : QStringLiteral("同じ名前のファイルがあります。別の名前を付けてください。"),
                         path);
            return;
        }
        QSaveFile file(path);
        const QByteArray bytes = QByteArray::fromStdString(text);
        // QSaveFile writes to a temporary file and puts it at the path on commit. A failed open or
        // a short write, say 100 of 400 bytes, stops the chain before commit, so no half-written
        // configuration appears there.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw std::runtime_error(path.toStdString() + ": " + file.errorString().toStdString());
    } catch (const std::exception& error) {
        messages_->show(this, MessageIcon::Warning, QStringLiteral("保存失敗"), QStringLiteral("保存に失敗しました"),
                        QString::fromStdString(error.what()));
    }
}

void frmMain::showHistogram()
{
    if (cameraSettingsWindow_)
        cameraSettingsWindow_->frameShown();
}

IFileSaveDialog& frmMain::settingsSaveDialog()
{
    // Created on first use and kept apart from the recording dialog, so the start folder set for
    // settings does not reach that one.
    if (!settingsSaveDialog_)
        settingsSaveDialog_ = makeFileSaveDialog_(*this, *messages_);
    return *settingsSaveDialog_;
}

} // namespace qon
