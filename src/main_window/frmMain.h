#pragma once

#include "imaging/controls/CameraSettings.h"
#include "imaging/controls/IQonDisplayEx.h"
#include "imaging/controls/IQonFileAccess.h"
#include "imaging/controls/IQonPerformanceCounter.h"
#include "imaging/controls/IQonRecorder.h"
#include "imaging/controls/IQonVideo_Tesk.h"
#include "imaging/controls/StreamStatistics.h"
#include "imaging/core/QonImage.h"
#include "main_window/FreerunStatistics.h"
#include "main_window/RecordingStatistics.h"
#include "toolkit/MessageBoxes.h"

#include <QPointF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qon {

class IFileSaveDialog;
class FittedLabel;
class IVideoConfFileDialog;
class frmCameraSettings;

// The program's main window: the video device, frame capture, the view and saving.
class frmMain final : public QWidget {
    Q_OBJECT
public:
    // What the window works with. The window owns the controls and the message boxes; the
    // display becomes its child widget. Each dialog is made on first use by its factory and
    // is owned by the factory's side (the real ones are child objects of the window).
    struct Parts {
        std::unique_ptr<IQonVideo_Tesk> video;
        std::unique_ptr<IQonPerformanceCounter> counter;
        std::unique_ptr<IQonFileAccess> fileAccess;
        // Records free-run's frames (null: the window has no recording).
        std::unique_ptr<IQonRecorder> recorder;
        IQonDisplayEx* display = nullptr;
        // The capture control's settings side (null: a device has no settings to show).
        IQonCameraSettings* cameraSettings = nullptr;
        // Its stream statistics (null: none to show).
        IQonStreamStatistics* streamStatistics = nullptr;
        std::unique_ptr<IMessageBoxes> messages;
        std::function<IVideoConfFileDialog*(frmMain& owner, IMessageBoxes& messages)> makeConfFileDialog;
        std::function<IFileSaveDialog*(frmMain& owner, IMessageBoxes& messages)> makeFileSaveDialog;
    };
    explicit frmMain(Parts parts, QWidget* parent = nullptr);
    ~frmMain() override;

    // Start-up: the window's Load handler.
    void Form_Load();

    bool videoOpen() const { return blnVideoOpen; }
    QString confFilePath() const { return strConfFilePath; }
    std::int16_t freerun() const { return intFreerun; }
    const QonImage& image() const { return QonImage1; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The mouse over the view, for the readout.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void connectDeviceHandlers();
    void connectCaptureHandlers();
    void connectViewHandlers();
    void connectSaveHandlers();
    void connectSettingsHandlers();
    void connectReadoutHandlers();
    void connectRecordHandlers();

    // Device (frmMain.cpp)
    void OpenVideoDevice();
    void cboTrigger_Click();
    void cmdResetVideoConfFile_Click();
    void Form_Unload();
    void stopFreerun();

    // Capture (frmMainCapture.cpp)
    enum class CycleCaller { GrabButton, Timer };
    void runCaptureCycle(CycleCaller caller);
    // After each capture cycle that showed a frame: what follows the frame shown (the readout,
    // the statistics, the recording, the histogram).
    void frameShown(bool grabbed);
    void cmdGrab_Click();
    void cmdFreerun_Click();
    void Timer1_Timer();

    // View and layout (frmMainView.cpp)
    void cmdDisp1_Click();
    void cmdDispFull_Click();
    void cmdDispPlus_Click();
    void cmdDispMinus_Click();
    void chkAScope_Click();
    void Form_Resize();

    // Saving (frmMainSave.cpp)
    void cmdSave_Click();

    // Camera settings (frmMainSettings.cpp)
    void cmdCameraSettings_Click();
    // After a device opened, failed to open or closed: the settings follow it.
    void followDevice();
    void showViewBalance();
    void saveCameraSettings();
    IFileSaveDialog& settingsSaveDialog();
    // The frame just shown, for the histogram of the settings window while it is open.
    void showHistogram();

    // The value under the cursor (frmMainReadout.cpp)
    void showReadout();

    // Recording free-run's frames (frmMainRecord.cpp)
    void cmdRecord_Click();
    void startRecording();
    // How the chosen file is to be recorded; none when the user cancels or it cannot be.
    std::optional<RecordingFormat> recordingFormatFor(const QString& path);
    // Ends the sequence: waits until its queue is written, or for a few seconds when the window
    // is closing, and says why it failed, if it did (unless closing).
    void endRecording(bool closing);
    // After each frame free-run shows.
    void recordFrame();
    // After a device opened, failed to open or closed.
    void recordingFollowsDevice();
    IFileSaveDialog& recordSaveDialog();

    // Free-run statistics (frmMainStatistics.cpp)
    void freerunChanged();
    void showStatistics();

    IVideoConfFileDialog& confFileDialog();
    IFileSaveDialog& fileSaveDialog();

    // Controls
    QPushButton* cmdGrab = nullptr;
    QPushButton* cmdFreerun = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtGrabTime = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* cboTrigger = nullptr;
    QGroupBox* Frame1 = nullptr;
    QPushButton* cmdDispPlus = nullptr;
    QPushButton* cmdDisp1 = nullptr;
    QPushButton* cmdDispMinus = nullptr;
    QPushButton* cmdDispFull = nullptr;
    QCheckBox* chkAScope = nullptr;
    QPushButton* cmdResetVideoConfFile = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCameraSettings = nullptr;
    QPushButton* cmdRecord = nullptr;
    FittedLabel* lblReadout = nullptr;
    FittedLabel* lblStatistics = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* statisticsTimer_ = nullptr;

    // Imaging controls
    std::unique_ptr<IQonVideo_Tesk> QonVideo_Tesk1;
    QonImage QonImage1;
    IQonDisplayEx* QonDisplayEx1 = nullptr;
    std::unique_ptr<IQonPerformanceCounter> QonPerformanceCounter1;
    std::unique_ptr<IQonFileAccess> QonFileAccess1;
    std::unique_ptr<IQonRecorder> QonRecorder1;

    std::unique_ptr<IMessageBoxes> messages_;
    decltype(Parts::makeConfFileDialog) makeConfFileDialog_;
    decltype(Parts::makeFileSaveDialog) makeFileSaveDialog_;
    IVideoConfFileDialog* confFileDialog_ = nullptr;
    IFileSaveDialog* fileSaveDialog_ = nullptr;
    IQonCameraSettings* cameraSettings_ = nullptr;
    frmCameraSettings* cameraSettingsWindow_ = nullptr;
    // The configurations' save dialog: its own, so the image dialog keeps its pattern.
    IFileSaveDialog* settingsSaveDialog_ = nullptr;
    // The recording's save dialog: its own too.
    IFileSaveDialog* recordSaveDialog_ = nullptr;
    IQonStreamStatistics* streamStatistics_ = nullptr;
    FreerunStatistics statistics_;
    RecordingStatistics recordingStatistics_;
    // Where the mouse is on the view's viewport; none while it is elsewhere.
    std::optional<QPointF> cursor_;

    // State
    bool blnVideoOpen = false;
    QString strConfFilePath;
    std::int16_t intFreerun = 0;
    // A sequence is being recorded: "記録" is pressed.
    bool recording_ = false;
    // How long the last grab took: a long one shows the busy cursor for the next.
    double lastGrabMs_ = 0.0;
    // The window frame the last layout went by (none until the window system reports one).
    QSize laidOutFrame_;
    // Set once the window has closed. A handler that was waiting in a dialog then stops: a
    // window it showed (a message box) would call off the program's quit, which Qt posts when
    // the last window closes and drops when another one is shown before it is handled.
    bool closed_ = false;
};

} // namespace qon
