#include "imaging/display/QonDisplayEx.h"

#include "imaging/QonImage.h"
#include "imaging/display/ScopeTrace.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qon {

QonDisplayEx::QonDisplayEx(QWidget* parent)
    : IQonDisplayEx(parent),
      horizontal_(new QScrollBar(Qt::Horizontal, this)),
      vertical_(new QScrollBar(Qt::Vertical, this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (QScrollBar* bar : {horizontal_, vertical_}) {
        bar->hide();
        bar->setSingleStep(20);
        connect(bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    }
    layOutScrollBars();
}

void QonDisplayEx::setZoom(double zoom)
{
    // Keep the frame point at the middle of the view where it is.
    const double centreX = (horizontal_->value() + viewSize_.width() / 2.0) / zoom_;
    const double centreY = (vertical_->value() + viewSize_.height() / 2.0) / zoom_;
    zoom_ = std::isfinite(zoom) && zoom >= smallestZoom ? zoom : smallestZoom;
    layOutScrollBars();
    auto toScroll = [](double value) {
        return static_cast<int>(std::clamp(std::round(value), 0.0, double(1 << 30)));
    };
    horizontal_->setValue(toScroll(centreX * zoom_ - viewSize_.width() / 2.0));
    vertical_->setValue(toScroll(centreY * zoom_ - viewSize_.height() / 2.0));
    update();
}

void QonDisplayEx::setAScope(std::int32_t on)
{
    aScope_ = on != 0;
    updateView();
}

void QonDisplayEx::ResetDisplay()
{
    image_ = nullptr;
    renderer_.clear();
    layOutScrollBars();
    update();
}

void QonDisplayEx::ShowImage(const QonImage& image)
{
    image_ = &image;
    layOutScrollBars();
    updateView();
}

void QonDisplayEx::updateView()
{
    // A new frame leaves the scroll bars as they are; repainting them costs more than the frame.
    update(QRect(QPoint(0, 0), viewSize_));
}

bool QonDisplayEx::hasFrame() const
{
    return image_ && !image_->isEmpty();
}

ViewMapping QonDisplayEx::mapping() const
{
    ViewMapping m;
    m.zoom = zoom_;
    if (hasFrame())
        m.imageSize = QSize(image_->ImageWidth(), image_->ImageHeight());
    m.scroll = QPoint(horizontal_->value(), vertical_->value());
    m.viewSize = viewSize_;
    return m;
}

void QonDisplayEx::layOutScrollBars()
{
    const QSize content = mapping().contentSize();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // A bar for one axis takes room from the other, which may then need its bar too.
    bool needH = content.width() > width();
    bool needV = content.height() > height();
    needV = needV || (needH && content.height() > height() - extent);
    needH = needH || (needV && content.width() > width() - extent);
    viewSize_ = QSize(std::max(0, width() - (needV ? extent : 0)), std::max(0, height() - (needH ? extent : 0)));

    horizontal_->setGeometry(0, viewSize_.height(), viewSize_.width(), extent);
    vertical_->setGeometry(viewSize_.width(), 0, extent, viewSize_.height());
    horizontal_->setRange(0, std::max(0, content.width() - viewSize_.width()));
    vertical_->setRange(0, std::max(0, content.height() - viewSize_.height()));
    horizontal_->setPageStep(std::max(1, viewSize_.width()));
    vertical_->setPageStep(std::max(1, viewSize_.height()));
    // When a bar comes or goes the view changes shape, corner included: repaint it all.
    if (horizontal_->isVisibleTo(this) != needH || vertical_->isVisibleTo(this) != needV)
        update();
    horizontal_->setVisible(needH);
    vertical_->setVisible(needV);
}

void QonDisplayEx::resizeEvent(QResizeEvent* event)
{
    IQonDisplayEx::resizeEvent(event);
    layOutScrollBars();
}

void QonDisplayEx::wheelEvent(QWheelEvent* event)
{
    const bool sideways = event->modifiers() & Qt::AltModifier || !vertical_->isVisible();
    QApplication::sendEvent(sideways ? horizontal_ : vertical_, event);
}

void QonDisplayEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!hasFrame()) {
        painter.fillRect(rect(), QColor::fromRgb(viewBackground));
        return;
    }
    const ViewMapping m = mapping();
    QImage& view = renderer_.render(*image_, m);
    if (aScope_)
        scope::draw(view, *image_, m);
    painter.drawImage(0, 0, view);
    // The corner between the two scroll bars.
    painter.fillRect(QRect(QPoint(view.width(), view.height()), size()), QColor::fromRgb(viewBackground));
}

} // namespace qon
