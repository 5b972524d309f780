/*
 * Keeps the times of recently shown frames and a baseline of the delivered count, and turns both
 * into rates when the line is asked for. start comes first, as it sets the baseline that each
 * update then replaces.
 */
#include "main_window/FreerunStatistics.h"

namespace qon {
namespace {

constexpr std::chrono::seconds window{1};

QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

void FreerunStatistics::start(Clock::time_point now, const std::optional<StreamStatistics>& stream)
{
    shown_.clear();
    since_ = now;
    deliveredSince_ = stream ? stream->delivered : std::nullopt;
}

void FreerunStatistics::frameShown(Clock::time_point now)
{
    shown_.push_back(now);
}

QString FreerunStatistics::update(Clock::time_point now, const std::optional<StreamStatistics>& stream)
{
    // Times must be added in order, as only the front is tested; one exactly a second old is
    // dropped.
    while (!shown_.empty() && now - shown_.front() >= window)
        shown_.pop_front();
    // Over the last second, or since the start when free-run has run for less.
    const double span = std::chrono::duration<double>(std::min<Clock::duration>(now - since_, window)).count();
    // 10 frames 0.5 s after the start give 20.0; a zero span gives 0.0 without dividing.
    QString line = oneDecimal(span > 0 ? static_cast<double>(shown_.size()) / span : 0.0) + QStringLiteral(" fps");
    const std::optional<std::uint64_t> delivered = stream ? stream->delivered : std::nullopt;
    // A count below the baseline would wrap in the unsigned subtraction, so the rate is left out.
    if (delivered && deliveredSince_ && *delivered >= *deliveredSince_) {
        const double seconds = std::chrono::duration<double>(now - since_).count();
        if (seconds > 0)
            line += QStringLiteral("  カメラ ") + oneDecimal(static_cast<double>(*delivered - *deliveredSince_) / seconds);
    }
    if (stream && stream->dropped)
        line += QStringLiteral("  欠落 ") + QString::number(*stream->dropped);
    if (stream && stream->neverShown)
        line += QStringLiteral("  未表示 ") + QString::number(*stream->neverShown);
    since_ = now;
    deliveredSince_ = delivered;
    return line;
}

} // namespace qon
