// The statistics line of free-run, updated once a second and empty while free-run is off.
#include "main_window/frmMain.h"

#include "toolkit/FittedLabel.h"

#include <QTimer>

namespace qon {

void frmMain::freerunChanged()
{
    if (intFreerun == 1) {
        statistics_.start(FreerunStatistics::Clock::now(),
                          streamStatistics_ ? streamStatistics_->GetStreamStatistics() : std::nullopt);
        statisticsTimer_->start();
    } else {
        statisticsTimer_->stop();
        lblStatistics->setFittedText(QString());
    }
}

void frmMain::showStatistics()
{
    lblStatistics->setFittedText(statistics_.update(
        FreerunStatistics::Clock::now(), streamStatistics_ ? streamStatistics_->GetStreamStatistics() : std::nullopt));
}

} // namespace qon
