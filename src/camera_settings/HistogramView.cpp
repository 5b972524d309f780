#include "camera_settings/HistogramView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qon {
namespace {

QColor traceColour(char channel)
{
    switch (channel) {
    case 'R':
        return QColor(220, 40, 40);
    case 'G':
        return QColor(30, 160, 30);
    case 'B':
        return QColor(40, 70, 230);
    default:
        return QColor(40, 40, 40);
    }
}

} // namespace

HistogramView::HistogramView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(256, 100);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HistogramView::show(const FrameHistogram& histogram)
{
    histogram_ = histogram;
    update();
}

void HistogramView::setLogarithmic(bool logarithmic)
{
    logarithmic_ = logarithmic;
    update();
}

void HistogramView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int scaleHeight = fontMetrics().height();
    const QRectF plot(0.5, 0.5, width() - 1.0, height() - scaleHeight - 2.0);
    painter.fillRect(plot, Qt::white);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(plot);
    if (histogram_.channels.empty())
        return;

    std::uint64_t highest = 1;
    for (const ChannelHistogram& channel : histogram_.channels)
        highest = std::max(highest, *std::max_element(channel.bins.begin(), channel.bins.end()));
    const auto height = [&](std::uint64_t count) {
        const double share = logarithmic_ ? std::log1p(static_cast<double>(count)) / std::log1p(static_cast<double>(highest))
                                          : static_cast<double>(count) / static_cast<double>(highest);
        return plot.bottom() - share * (plot.height() - 1);
    };
    painter.setRenderHint(QPainter::Antialiasing);
    const double binWidth = plot.width() / 256.0;
    for (const ChannelHistogram& channel : histogram_.channels) {
        QPainterPath trace;
        for (int bin = 0; bin < 256; ++bin) {
            const QPointF left(plot.left() + bin * binWidth, height(channel.bins[static_cast<std::size_t>(bin)]));
            if (bin == 0)
                trace.moveTo(left);
            else
                trace.lineTo(left);
            trace.lineTo(left + QPointF(binWidth, 0));
        }
        painter.setPen(QPen(traceColour(channel.name), 1.2));
        painter.drawPath(trace);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    const QRectF scale(0, plot.bottom() + 1, width(), scaleHeight);
    painter.drawText(scale, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("0"));
    painter.drawText(scale, Qt::AlignRight | Qt::AlignVCenter, QString::number((1u << histogram_.bits) - 1));
}

} // namespace qon
