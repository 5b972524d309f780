// Recording: every frame free-run shows, also written to a TIFF stack or numbered files.
#include "main_window/frmMain.h"

#include "dialogs/IFileSaveDialog.h"
#include "main_window/BusyCursor.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QPushButton>

namespace qon {
namespace {

// What the queue may still take to write when the window closes.
constexpr std::chrono::seconds closingDrain{3};

const QString failedTitle = QStringLiteral("記録失敗");

} // namespace

void frmMain::connectRecordHandlers()
{
    connect(cmdRecord, &QPushButton::clicked, this, &frmMain::cmdRecord_Click);
}

void frmMain::cmdRecord_Click()
{
    if (recording_)
        endRecording(false);
    else
        startRecording();
    // The button says whether a sequence is recorded, whatever the click made of it.
    cmdRecord->setChecked(recording_);
}

void frmMain::startRecording()
{
    IFileSaveDialog& dialog = recordSaveDialog();
    dialog.setStrPattern(QStringLiteral("*.tif;*.dng"));
    dialog.setStrDefaultExtension(QStringLiteral("tif"));
    // Free-run goes on inside this wait, unrecorded.
    dialog.Show();
    const QString path = dialog.strFilePath();
    if (path.isEmpty() || closed_ || !blnVideoOpen)
        return;
    const std::optional<RecordingFormat> format = recordingFormatFor(path);
    if (!format || closed_ || !blnVideoOpen)
        return;
    try {
        QonRecorder1->Start(path.toStdString(), *format);
    } catch (const std::exception& error) {
        messages_->show(this, MessageIcon::Warning, failedTitle, QStringLiteral("記録を開始できませんでした"),
                        QString::fromStdString(error.what()));
        return;
    }
    recording_ = true;
    cmdRecord->setText(QStringLiteral("記録停止"));
    recordingStatistics_.start(RecordingStatistics::Clock::now());
}

// The extension chooses: .dng a DNG file per frame, .tif (.tiff) a stack or a TIFF file per
// frame, as the user then chooses.
std::optional<RecordingFormat> frmMain::recordingFormatFor(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("dng")) {
        // The sensor's mosaic is what a DNG file is for.
        if (facts(QonImage1.pixelFormat()).mosaic == Mosaic::None) {
            showErrorBox(*messages_, this, QStringLiteral("DNG で記録できるのはベイヤー配列のカメラだけです"), path);
            return std::nullopt;
        }
        return RecordingFormat::FilePerFrame;
    }
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")) {
        const QStringList choices{QStringLiteral("TIFF スタック (1 ファイル)"),
                                  QStringLiteral("連番 TIFF (1 フレーム 1 ファイル)")};
        bool chosen = false;
        const QString choice =
            QInputDialog::getItem(this, QStringLiteral("記録形式"), QStringLiteral("TIFF の記録方法"), choices, 0, false, &chosen);
        if (!chosen)
            return std::nullopt;
        return choice == choices[0] ? RecordingFormat::TiffStack : RecordingFormat::FilePerFrame;
    }
    showErrorBox(*messages_, this, QStringLiteral("記録できる形式は .tif と .dng です"), path);
    return std::nullopt;
}

void frmMain::endRecording(bool closing)
{
    recording_ = false;
    cmdRecord->setText(QStringLiteral("記録"));
    cmdRecord->setChecked(false);
    RecordingProgress progress;
    {
        const BusyCursor busy;
        progress = QonRecorder1->Stop(closing ? IQonRecorder::Clock::now() + closingDrain
                                              : IQonRecorder::Clock::time_point::max());
    }
    // One box: the sequence has ended before it shows, so the frames free-run shows meanwhile
    // are neither recorded nor reported.
    if (!progress.failure.empty() && !closing && !closed_)
        messages_->show(this, MessageIcon::Warning, failedTitle, QStringLiteral("記録を中止しました"),
                        QString::fromStdString(progress.failure));
}

void frmMain::recordFrame()
{
    if (!recording_)
        return;
    // A snapshot: the pixels are shared with the view, and the next frame goes into another buffer.
    QonRecorder1->Record(QonImage1);
    if (!QonRecorder1->GetProgress().failure.empty())
        endRecording(false);
}

void frmMain::recordingFollowsDevice()
{
    cmdRecord->setEnabled(blnVideoOpen && QonRecorder1);
    if (!blnVideoOpen && recording_)
        endRecording(false);
}

IFileSaveDialog& frmMain::recordSaveDialog()
{
    // Its start folder stays the program's own, as the image dialog's does.
    if (!recordSaveDialog_)
        recordSaveDialog_ = makeFileSaveDialog_(*this, *messages_);
    return *recordSaveDialog_;
}

} // namespace qon
