#pragma once

#include "imaging/controls/CameraSettings.h"

#include <QWidget>

#include <vector>

class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace qon {

class HistogramSection;
class QonImage;
class SettingRow;

// The camera's settings beside the main window, live: a change applies at once, also during
// free-run, and each row shows what the device reads back. It follows the device: rows are
// made afresh when one opens, and disabled when it closes. The program's own white balance of
// what is shown has a section of its own, and so has the histogram of the frame shown, which
// every device has.
class frmCameraSettings final : public QWidget {
    Q_OBJECT
public:
    // `settings` may be null (a capture control without settings); `image` is the main window's
    // frame, which the white balance's "once" reads.
    frmCameraSettings(IQonCameraSettings* settings, const QonImage& image, QWidget* parent);

    // A device was opened (or failed to open) or closed.
    void deviceChanged(bool open);
    // The main window showed a new frame. Measured only while this window is shown.
    void frameShown();

Q_SIGNALS:
    // The view balance changed: the frame is to be shown again with it.
    void viewBalanceChanged();
    void saveRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild(const std::vector<CameraSetting>& settings);
    void refresh();
    void apply(SettingId id, double value);
    void balanceOnce();
    void balanceReset();
    void setBalance(double red, double green, double blue);
    bool anyAutoRunning() const;

    IQonCameraSettings* settings_;
    const QonImage& image_;
    bool open_ = false;
    std::vector<CameraSetting> shown_;

    QLabel* status_ = nullptr;
    QWidget* cameraRows_ = nullptr;
    QGridLayout* cameraGrid_ = nullptr;
    QGroupBox* balanceGroup_ = nullptr;
    QGridLayout* balanceGrid_ = nullptr;
    QPushButton* cmdBalanceOnce_ = nullptr;
    QPushButton* cmdBalanceReset_ = nullptr;
    QPushButton* cmdSaveSettings_ = nullptr;
    HistogramSection* histogram_ = nullptr;
    std::vector<SettingRow*> rows_;
    // While an auto mode runs, the values follow the camera's.
    QTimer* follow_ = nullptr;
    bool placed_ = false;
};

} // namespace qon
