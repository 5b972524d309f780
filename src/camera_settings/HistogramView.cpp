/*
 * Draws the channel traces over a cached picture of the plot's frame and scale. show() and
 * setLogarithmic() store their argument and ask for a repaint; the drawing happens in
 * paintEvent(), which fetches the picture from background() and puts the traces on top. Both take
 * the geometry from plot(), so the traces stay inside the frame that was drawn for them.
 */
#include "camera_settings/HistogramView.h"

#include <QEvent>
#include <QPainter>
#include <QPolygonF>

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
    // Qt does not clear the widget before painting, so paintEvent() must cover all of it; the
    // background picture does.
    setAttribute(Qt::WA_OpaquePaintEvent);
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

// The half pixel puts one-pixel lines on pixel centres. The strip below is left for the scale's
// text: at a height of 130 and a font height of 15 the plot is 113 high.
QRectF HistogramView::plot() const
{
    return {0.5, 0.5, width() - 1.0, height() - fontMetrics().height() - 2.0};
}

void HistogramView::changeEvent(QEvent* event)
{
    // A null pixmap has no size, so the size test in background() fails and the next paint makes
    // the picture again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        background_ = QPixmap();
    QWidget::changeEvent(event);
}

const QPixmap& HistogramView::background()
{
    const qreal ratio = devicePixelRatioF();
    // The pixmap's size is in device pixels, hence the widget's size times the ratio.
    if (background_.size() == size() * ratio && backgroundBits_ == histogram_.bits
        && background_.devicePixelRatio() == ratio)
        return background_;
    background_ = QPixmap(size() * ratio);
    background_.setDevicePixelRatio(ratio);
    background_.fill(palette().color(QPalette::Window));
    QPainter painter(&background_);
    const QRectF area = plot();
    painter.fillRect(area, Qt::white);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(area);
    if (!histogram_.channels.empty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        const QRectF scale(0, area.bottom() + 1, width(), fontMetrics().height());
        painter.drawText(scale, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("0"));
        // The largest sample of the format: 12 bits give 4095.
        painter.drawText(scale, Qt::AlignRight | Qt::AlignVCenter, QString::number((1u << histogram_.bits) - 1));
    }
    backgroundBits_ = histogram_.bits;
    return background_;
}

void HistogramView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, background());
    if (histogram_.channels.empty())
        return;

    const QRectF area = plot();
    // Starts at 1 so that empty bins cannot make the divisor zero, on either scale.
    std::uint64_t highest = 1;
    for (const ChannelHistogram& channel : histogram_.channels)
        highest = std::max(highest, *std::max_element(channel.bins.begin(), channel.bins.end()));
    // With a highest count of 1000, a count of 10 reaches 1 % of the height on the linear scale
    // and about 35 % on the logarithmic one. log1p keeps a count of zero at the bottom line.
    const auto height = [&](std::uint64_t count) {
        const double share = logarithmic_ ? std::log1p(static_cast<double>(count)) / std::log1p(static_cast<double>(highest))
                                          : static_cast<double>(count) / static_cast<double>(highest);
        return area.bottom() - share * (area.height() - 1);
    };
    const double binWidth = area.width() / 256.0;
    QPolygonF trace;
    trace.reserve(512);
    for (const ChannelHistogram& channel : histogram_.channels) {
        trace.clear();
        // Two points per bin, its left and right end at one height, make the 512 reserved above.
        for (int bin = 0; bin < 256; ++bin) {
            const QPointF left(area.left() + bin * binWidth, height(channel.bins[static_cast<std::size_t>(bin)]));
            trace << left << left + QPointF(binWidth, 0);
        }
        // Steps of level and upright lines, drawn with a cosmetic pen of one pixel without
        // antialiasing: the painter's fast line path (a wider pen is stroked as an outline, many
        // times slower).
        QPen pen(traceColour(channel.name), 1);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.drawPolyline(trace);
    }
}

} // namespace qon
