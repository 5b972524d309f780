/*
 * Turns a running byte total into a rate by remembering the total and time of the previous line.
 */
#include "main_window/RecordingStatistics.h"

namespace qon {

void RecordingStatistics::start(Clock::time_point now)
{
    since_ = now;
    bytesSince_ = 0;
}

QString RecordingStatistics::update(Clock::time_point now, const RecordingProgress& progress)
{
    const double seconds = std::chrono::duration<double>(now - since_).count();
    // From 0 to 170,600,000 bytes in 2 s gives 85.3; no elapsed time or a falling total gives 0.0.
    const double rate = seconds > 0 && progress.bytes >= bytesSince_
                            ? static_cast<double>(progress.bytes - bytesSince_) / 1e6 / seconds
                            : 0.0;
    since_ = now;
    bytesSince_ = progress.bytes;
    return QStringLiteral("記録 %1  落 %2  %3 MB/s")
        .arg(progress.written)
        .arg(progress.dropped)
        .arg(QString::number(rate, 'f', 1));
}

} // namespace qon
