// Saving the current frame to a file chosen in the save dialog.
#include "main_window/frmMain.h"

#include "dialogs/IFileSaveDialog.h"

#include <QPushButton>

namespace qon {

void frmMain::connectSaveHandlers()
{
    connect(cmdSave, &QPushButton::clicked, this, &frmMain::cmdSave_Click);
}

void frmMain::cmdSave_Click()
{
    try {
        IFileSaveDialog& dialog = fileSaveDialog();
        dialog.setStrPattern(QStringLiteral("*.bmp"));
        dialog.setStrDefaultExtension(QStringLiteral("bmp"));
        // Free-run goes on inside this wait; the file gets the frame held when it ends.
        dialog.Show();
        const QString path = dialog.strFilePath();
        // Nothing is saved (nor a failure shown) for a window closed while the dialog was up.
        if (path.isEmpty() || closed_)
            return;
        QonFileAccess1->FileName(path.toStdString());
        QonFileAccess1->SaveImage(QonImage1);
    } catch (const std::exception& error) {
        // The fixed text stays as it is; the reason (the file, the system's message) is the details.
        messages_->show(this, MessageIcon::Warning, QStringLiteral("保存失敗"), QStringLiteral("保存に失敗しました"),
                        QString::fromStdString(error.what()));
    }
}

} // namespace qon
