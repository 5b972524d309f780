#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QPointF>
#include <QSizeF>

#include <cstdint>
#include <optional>

namespace qon {

class QonImage;

// The display control as the windows see it: a scroll area placed on the main window that draws
// an image object and redraws it by itself when its zoom, scope mode or size changes.
class IQonDisplayEx : public QAbstractScrollArea {
public:
    using QAbstractScrollArea::QAbstractScrollArea;

    // 1.0 is one screen pixel per image pixel: one device pixel, whatever the screen's scale
    // factor. Reading returns the factor in force.
    virtual double Zoom() const = 0;
    virtual void setZoom(double zoom) = 0;
    // 1 switches the intensity-profile overlay on, 0 off.
    virtual void setAScope(std::int32_t on) = 0;
    // Forgets the image; zoom and scope mode stay.
    virtual void ResetDisplay() = 0;
    // Draws the image object's frame. The control keeps a snapshot of it (a share of its pixels,
    // see QonImage) and redraws from that, so it needs nothing of the object afterwards.
    virtual void ShowImage(const QonImage& image) = 0;
    // The frame pixel drawn at `position` on the viewport (its logical pixels, as mouse events
    // give them), at the zoom and scrolling in force; none off the frame or without one.
    virtual std::optional<QPoint> framePixelAt(QPointF position) const = 0;

    // The control's size in the screen pixels that the zoom counts, rounded as Qt sizes what
    // a widget draws into.
    QSize screenPixelSize() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }
};

} // namespace qon
