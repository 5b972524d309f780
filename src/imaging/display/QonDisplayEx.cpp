#include "imaging/display/QonDisplayEx.h"

#include "imaging/core/QonImage.h"
#include "imaging/display/ScopeTrace.h"

#include <QCoreApplication>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qon {
namespace {

// Logical lengths in device pixels, rounded as Qt sizes a widget's drawing.
int toDevice(int logical, double ratio)
{
    return static_cast<int>(std::lround(logical * ratio));
}

QSize toDevice(QSize logical, double ratio)
{
    return (QSizeF(logical) * ratio).toSize();
}

// The logical scroll range that brings the last of `content` device pixels into a view of
// `view` logical pixels.
int scrollRange(int content, int view, double ratio)
{
    const int hidden = content - toDevice(view, ratio);
    return hidden > 0 ? static_cast<int>(std::ceil(hidden / ratio - 1e-9)) : 0;
}

} // namespace

QonDisplayEx::QonDisplayEx(QWidget* parent) : IQonDisplayEx(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The view covers the viewport on every paint: no fill before it.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    updateScrollBars();
}

void QonDisplayEx::setZoom(double zoom)
{
    // Keep the frame point at the middle of the view where it is.
    const double ratio = devicePixelRatioF();
    const ViewMapping before = mapping();
    const double centreX = (before.scroll.x() + before.viewSize.width() / 2.0) / zoom_;
    const double centreY = (before.scroll.y() + before.viewSize.height() / 2.0) / zoom_;
    zoom_ = std::isfinite(zoom) && zoom >= smallestZoom ? zoom : smallestZoom;
    updateScrollBars();
    const QSize view = mapping().viewSize;
    auto toScroll = [ratio](double device) {
        return static_cast<int>(std::clamp(std::round(device / ratio), 0.0, double(1 << 30)));
    };
    horizontalScrollBar()->setValue(toScroll(centreX * zoom_ - view.width() / 2.0));
    verticalScrollBar()->setValue(toScroll(centreY * zoom_ - view.height() / 2.0));
    viewport()->update();
}

void QonDisplayEx::setAScope(std::int32_t on)
{
    aScope_ = on != 0;
    viewport()->update();
}

void QonDisplayEx::ResetDisplay()
{
    frame_ = QonImage{};
    drawnAs_.reset();
    renderer_.clear();
    updateScrollBars();
    viewport()->update();
}

void QonDisplayEx::ShowImage(const QonImage& image)
{
    // The same pixels are the same frame: nobody writes a buffer a snapshot holds.
    if (!image.sharesPixelsWith(frame_))
        drawnAs_.reset();
    const bool resized = image.ImageWidth() != frame_.ImageWidth() || image.ImageHeight() != frame_.ImageHeight();
    frame_ = image;
    // The ranges follow the frame's size only; a camera's frames keep theirs.
    if (resized)
        updateScrollBars();
    // Only the view: repainting the scroll bars for every frame costs more than the frame.
    viewport()->update();
}

std::optional<QPoint> QonDisplayEx::framePixelAt(QPointF position) const
{
    return mapping().sourcePixelAt(position * devicePixelRatioF());
}

bool QonDisplayEx::hasFrame() const
{
    return !frame_.isEmpty() && frame_.data();
}

ViewMapping QonDisplayEx::mapping() const
{
    const double ratio = devicePixelRatioF();
    ViewMapping m;
    m.zoom = zoom_;
    if (hasFrame())
        m.imageSize = QSize(frame_.ImageWidth(), frame_.ImageHeight());
    m.scroll = QPoint(toDevice(horizontalScrollBar()->value(), ratio), toDevice(verticalScrollBar()->value(), ratio));
    m.viewSize = toDevice(viewSize(), ratio);
    return m;
}

void QonDisplayEx::updateScrollBars()
{
    const double ratio = devicePixelRatioF();
    const QSize content = mapping().contentSize();
    const QSize room = maximumViewportSize();
    const int barHeight = horizontalScrollBar()->sizeHint().height();
    const int barWidth = verticalScrollBar()->sizeHint().width();
    // A bar for one axis takes room from the other, which may then need its bar too.
    const auto exceeds = [ratio](int device, int logical) { return device > toDevice(logical, ratio); };
    bool needH = exceeds(content.width(), room.width());
    bool needV = exceeds(content.height(), room.height());
    needV = needV || (needH && exceeds(content.height(), room.height() - barHeight));
    needH = needH || (needV && exceeds(content.width(), room.width() - barWidth));
    const QSize view(std::max(0, room.width() - (needV ? barWidth : 0)), std::max(0, room.height() - (needH ? barHeight : 0)));
    horizontalScrollBar()->setRange(0, scrollRange(content.width(), view.width(), ratio));
    verticalScrollBar()->setRange(0, scrollRange(content.height(), view.height(), ratio));
    horizontalScrollBar()->setPageStep(std::max(1, view.width()));
    verticalScrollBar()->setPageStep(std::max(1, view.height()));
    // The base class shows and hides the bars for their ranges only after a turn of the event
    // loop; the view takes its new shape at once, as the zoom that changed it is read back.
    if (horizontalScrollBar()->isVisibleTo(this) != needH || verticalScrollBar()->isVisibleTo(this) != needV) {
        QEvent layout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &layout);
    }
}

void QonDisplayEx::resizeEvent(QResizeEvent* event)
{
    IQonDisplayEx::resizeEvent(event);
    updateScrollBars();
}

void QonDisplayEx::wheelEvent(QWheelEvent* event)
{
    // Alt scrolls sideways, and so does the wheel with nothing to scroll up and down. The base
    // class goes by the wheel's axis only, which some window systems turn for Alt and others not.
    if (event->modifiers() & Qt::AltModifier || !verticalScrollBar()->isVisibleTo(this)) {
        QCoreApplication::sendEvent(horizontalScrollBar(), event);
        return;
    }
    IQonDisplayEx::wheelEvent(event);
}

bool QonDisplayEx::event(QEvent* event)
{
    // The control's own paint (the viewport and the bars paint themselves) is the corner between
    // the two bars: the view's background there rather than the style's panel.
    if (event->type() == QEvent::Paint) {
        QPainter(this).fillRect(rect(), QColor::fromRgb(viewBackground));
        return true;
    }
    return IQonDisplayEx::event(event);
}

void QonDisplayEx::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (!hasFrame()) {
        painter.fillRect(viewport()->rect(), QColor::fromRgb(viewBackground));
        return;
    }
    const Drawn as{mapping(), aScope_, devicePixelRatioF()};
    if (drawnAs_ != as) {
        QImage& view = renderer_.render(frame_, as.mapping);
        // Drawn at the device pixel ratio, the view is blitted one to one onto the screen.
        view.setDevicePixelRatio(as.ratio);
        if (aScope_)
            scope::draw(view, frame_, as.mapping);
        drawnAs_ = as;
    }
    painter.drawImage(0, 0, renderer_.view());
}

} // namespace qon
