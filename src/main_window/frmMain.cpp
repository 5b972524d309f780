#include "main_window/frmMain.h"

#include "dialogs/IFileSaveDialog.h"
#include "dialogs/IVideoConfFileDialog.h"
#include "imaging/controls/ErrorCodes.h"
#include "camera_settings/frmCameraSettings.h"
#include "main_window/BusyCursor.h"
#include "main_window/ContinueOnError.h"
#include "toolkit/FittedLabel.h"
#include "toolkit/FittedLineEdit.h"
#include "toolkit/Placement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace qon {
namespace {

const QString openFailedPrefix = QStringLiteral("ビデオデバイスのオープンに失敗しました｡ (");

QPushButton* button(QWidget* parent, const QString& text, const char* name, int x, int y, int width, int height)
{
    auto* b = place(new QPushButton(text, parent), name, x, y, width, height);
    b->setAutoDefault(false);
    return b;
}

// A right-aligned label keeps its right edge and grows to the left when the font in use is
// wider than the one the window was laid out for, so its text is never cut off.
QLabel* rightAligned(QLabel* label)
{
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const int needed = label->sizeHint().width();
    if (needed > label->width()) {
        const int right = label->geometry().right();
        label->setGeometry(std::max(0, right + 1 - needed), label->y(), needed, label->height());
    }
    return label;
}

} // namespace

frmMain::frmMain(Parts parts, QWidget* parent)
    : QWidget(parent),
      QonVideo_Tesk1(std::move(parts.video)),
      QonDisplayEx1(parts.display),
      QonPerformanceCounter1(std::move(parts.counter)),
      QonFileAccess1(std::move(parts.fileAccess)),
      QonRecorder1(std::move(parts.recorder)),
      messages_(std::move(parts.messages)),
      makeConfFileDialog_(std::move(parts.makeConfFileDialog)),
      makeFileSaveDialog_(std::move(parts.makeFileSaveDialog)),
      cameraSettings_(parts.cameraSettings),
      streamStatistics_(parts.streamStatistics)
{
    createControls();
    connectDeviceHandlers();
    connectCaptureHandlers();
    connectViewHandlers();
    connectSaveHandlers();
    connectSettingsHandlers();
    connectReadoutHandlers();
    connectRecordHandlers();
}

frmMain::~frmMain() = default;

void frmMain::createControls()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("QONSample - 高精細カメラ取込"));
    resize(731, 514);

    cmdGrab = button(this, QStringLiteral("Grab"), "cmdGrab", 8, 40, 177, 33);
    cmdFreerun = button(this, QStringLiteral("Freerun"), "cmdFreerun", 8, 80, 177, 33);
    Label2 = rightAligned(place(new QLabel(QStringLiteral("取り込み時間"), this), "Label2", 16, 12, 73, 13));
    // Fits its font to the text, so times up to 99999.99ms are read whole in its 65 pixels.
    txtGrabTime = place(new FittedLineEdit(QStringLiteral("0ms"), this), "txtGrabTime", 104, 8, 65, 21);
    txtGrabTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Shows a result; typing into it would only hide the next capture time.
    txtGrabTime->setReadOnly(true);
    QPalette timePalette = txtGrabTime->palette();
    timePalette.setColor(QPalette::Base, timePalette.color(QPalette::Inactive, QPalette::Window));
    txtGrabTime->setPalette(timePalette);
    Label3 = rightAligned(place(new QLabel(QStringLiteral("トリガモード"), this), "Label3", 8, 140, 65, 13));
    cboTrigger = place(new QComboBox(this), "cboTrigger", 80, 136, 105, 20);
    cboTrigger->setEditable(false);

    Frame1 = place(new QGroupBox(QStringLiteral("表示サイズ"), this), "Frame1", 8, 172, 177, 85);
    cmdDispPlus = button(Frame1, QStringLiteral("＋"), "cmdDispPlus", 16, 16, 65, 29);
    cmdDisp1 = button(Frame1, QStringLiteral("x1"), "cmdDisp1", 96, 16, 65, 29);
    cmdDispMinus = button(Frame1, QStringLiteral("－"), "cmdDispMinus", 16, 48, 65, 29);
    cmdDispFull = button(Frame1, QStringLiteral("Full"), "cmdDispFull", 96, 48, 65, 29);

    chkAScope = place(new QCheckBox(QStringLiteral("AScope"), this), "chkAScope", 16, 268, 129, 17);
    cmdResetVideoConfFile =
        button(this, QStringLiteral("ビデオ設定ファイル再選択"), "cmdResetVideoConfFile", 8, 332, 177, 29);
    cmdSave = button(this, QStringLiteral("画像ファイル保存"), "cmdSave", 8, 372, 177, 33);
    cmdCameraSettings = button(this, QStringLiteral("カメラ設定"), "cmdCameraSettings", 8, 412, 177, 25);
    cmdCameraSettings->setEnabled(false);
    cmdRecord = button(this, QStringLiteral("記録"), "cmdRecord", 8, 442, 177, 25);
    cmdRecord->setCheckable(true);
    cmdRecord->setEnabled(false);
    // The value under the cursor and, during free-run, the frame rates and counts.
    lblReadout = place(new FittedLabel(this), "lblReadout", 8, 472, 177, 15);
    lblStatistics = place(new FittedLabel(this), "lblStatistics", 8, 489, 177, 15);
    lblStatistics->setToolTip(QStringLiteral(
        "fps: 表示したフレーム数/秒 (直近1秒)\nカメラ: カメラから届いたフレーム数/秒\n"
        "欠落: 不完全・破損で捨てたフレーム数\n未表示: 届いたが表示しなかったフレーム数\n(数はデバイスを開いてから)\n"
        "(記録中) 記録: 書き込んだフレーム数\n落: 書き込めずに捨てたフレーム数\nMB/s: 書き込んだメガバイト/秒 (直近1秒)"));

    QonDisplayEx1->setParent(this);
    place(QonDisplayEx1, "QonDisplayEx1", 192, 0, 537, 509);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // A coarse timer would drift by several percent at the free-run period.
    Timer1->setTimerType(Qt::PreciseTimer);
    statisticsTimer_ = new QTimer(this);
    statisticsTimer_->setInterval(1000);
    connect(statisticsTimer_, &QTimer::timeout, this, &frmMain::showStatistics);
}

void frmMain::connectDeviceHandlers()
{
    // activated: the user's choice only, also of the entry already shown. The refill after an
    // open calls the handler itself.
    connect(cboTrigger, &QComboBox::activated, this, &frmMain::cboTrigger_Click);
    connect(cmdResetVideoConfFile, &QPushButton::clicked, this, &frmMain::cmdResetVideoConfFile_Click);
}

void frmMain::Form_Load()
{
    step([&] { blnVideoOpen = false; });
    step([&] { cmdGrab->setEnabled(false); });
    step([&] { cmdFreerun->setEnabled(false); });
    step([&] { show(); });
    step([&] { OpenVideoDevice(); });
}

void frmMain::OpenVideoDevice()
{
    if (blnVideoOpen) {
        step([&] { QonVideo_Tesk1->Close(); });
        blnVideoOpen = false;
        followDevice();
    }
    step([&] {
        IVideoConfFileDialog& dialog = confFileDialog();
        dialog.Show();
        strConfFilePath = dialog.strVideoConfFilePath();
    });
    // Closed while the dialog was up: nothing is opened or shown any more.
    if (closed_)
        return;

    if (!strConfFilePath.isEmpty()) {
        std::int32_t code = 0;
        step([&] { QonVideo_Tesk1->ConfFilePath(strConfFilePath.toStdString()); });
        step([&] {
            // Opening may search the network or wait for a camera's answer.
            const BusyCursor busy;
            QonVideo_Tesk1->Open();
        });
        step([&] { QonVideo_Tesk1->GetErrorCode(code); });
        if (code != 0) {
            // The box's details say what the capture control knows beyond the code.
            std::string detail;
            step([&] { QonVideo_Tesk1->GetErrorDetail(detail); });
            step([&] {
                showErrorBox(*messages_, this, withErrorCode(openFailedPrefix, code), QString::fromStdString(detail));
            });
        } else {
            blnVideoOpen = true;
            step([&] { cmdGrab->setEnabled(true); });
            step([&] { cmdFreerun->setEnabled(true); });
            step([&] {
                {
                    // Neither the clearing nor the insertions are the user's choice.
                    const QSignalBlocker quiet(cboTrigger);
                    cboTrigger->clear();
                    cboTrigger->insertItem(0, QStringLiteral("ノーマル"));
                    cboTrigger->insertItem(1, QStringLiteral("内部トリガ"));
                    cboTrigger->insertItem(2, QStringLiteral("外部トリガ"));
                    cboTrigger->setCurrentIndex(0);
                }
                cboTrigger_Click();
            });
            std::int32_t kind = 0;
            step([&] { QonVideo_Tesk1->GetDeviceKind(kind); });
            step([&] { cboTrigger->setEnabled(kind != DeviceKind::NoTriggerModes); });
            step([&] { QonVideo_Tesk1->PrepareImage(QonImage1); });
        }
    }
    step([&] { QonDisplayEx1->ResetDisplay(); });
    step([&] { QonDisplayEx1->ShowImage(QonImage1); });
    followDevice();
}

void frmMain::cboTrigger_Click()
{
    if (blnVideoOpen)
        QonVideo_Tesk1->SetTriggerMode(static_cast<std::int32_t>(cboTrigger->currentIndex()));
}

void frmMain::cmdResetVideoConfFile_Click()
{
    if (intFreerun == 1)
        stopFreerun();
    OpenVideoDevice();
}

void frmMain::stopFreerun()
{
    Timer1->stop();
    cmdGrab->setEnabled(true);
    cmdFreerun->setText(QStringLiteral("Freerun"));
    intFreerun = 0;
    freerunChanged();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // What is queued goes to the disk before the program ends, for a few seconds at most.
    if (recording_)
        endRecording(true);
    Form_Unload();
    closed_ = true;
    if (cameraSettingsWindow_)
        cameraSettingsWindow_->close();
    event->accept();
}

void frmMain::Form_Unload()
{
    if (blnVideoOpen) {
        QonVideo_Tesk1->Close();
        blnVideoOpen = false;
    }
    followDevice();
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

IVideoConfFileDialog& frmMain::confFileDialog()
{
    if (!confFileDialog_)
        confFileDialog_ = makeConfFileDialog_(*this, *messages_);
    return *confFileDialog_;
}

IFileSaveDialog& frmMain::fileSaveDialog()
{
    if (!fileSaveDialog_)
        fileSaveDialog_ = makeFileSaveDialog_(*this, *messages_);
    return *fileSaveDialog_;
}

} // namespace qon
