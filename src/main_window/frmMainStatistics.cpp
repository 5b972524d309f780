// The statistics line of free-run, updated once a second and empty while free-run is off; while
// a sequence is recorded, the recording's line in its place.
#include "main_window/frmMain.h"

#include "toolkit/FittedLabel.h"

#include <QTimer>

namespace qon {

void frmMain::freerunChanged()
{
    if (intFreerun == 1) {
        statistics_.start(FreerunStatistics::Clock::now(),
                          streamStatistics_ ? streamStatistics_->GetStreamStatistics() : std::nullopt);
        recordingStatistics_.start(FreerunStatistics::Clock::now());
        statisticsTimer_->start();
    } else {
        statisticsTimer_->stop();
        lblStatistics->setFittedText(QString());
        // Free-run's frames are what a sequence records.
        if (recording_)
            endRecording(false);
    }
}

void frmMain::showStatistics()
{
    const auto now = FreerunStatistics::Clock::now();
    // Free-run's counts go on while the recording's line is shown, ready for when it ends.
    const QString freerunLine =
        statistics_.update(now, streamStatistics_ ? streamStatistics_->GetStreamStatistics() : std::nullopt);
    lblStatistics->setFittedText(recording_ ? recordingStatistics_.update(now, QonRecorder1->GetProgress())
                                            : freerunLine);
}

} // namespace qon
