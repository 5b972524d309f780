#pragma once

#include <QWidget>

#include <cstdint>

namespace qon {

class QonImage;

// The display control as the windows see it: a widget placed on the main window that draws
// an image object and redraws it by itself when its zoom, scope mode or size changes.
class IQonDisplayEx : public QWidget {
public:
    using QWidget::QWidget;

    // 1.0 is one screen pixel per image pixel. Reading returns the factor in force.
    virtual double Zoom() const = 0;
    virtual void setZoom(double zoom) = 0;
    // 1 switches the intensity-profile overlay on, 0 off.
    virtual void setAScope(std::int32_t on) = 0;
    // Forgets the image; zoom and scope mode stay.
    virtual void ResetDisplay() = 0;
    // Draws the image object. The control keeps a reference to it and redraws from it later,
    // so the object must outlive the display or be replaced by the next ShowImage.
    virtual void ShowImage(const QonImage& image) = 0;
};

} // namespace qon
