#include "imaging/display/QonDisplayEx.h"

#include "imaging/QonImage.h"

#include <QImage>
#include <QPainter>

namespace qon {

QonDisplayEx::QonDisplayEx(QWidget* parent) : IQonDisplayEx(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QonDisplayEx::setZoom(double zoom)
{
    zoom_ = zoom;
    update();
}

void QonDisplayEx::setAScope(std::int32_t on)
{
    aScope_ = on != 0;
    update();
}

void QonDisplayEx::ResetDisplay()
{
    image_ = nullptr;
    update();
}

void QonDisplayEx::ShowImage(const QonImage& image)
{
    image_ = &image;
    update();
}

void QonDisplayEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(64, 64, 64));
    if (!image_ || image_->isEmpty() || !(zoom_ > 0))
        return;
    const QImage frame(image_->data(), image_->ImageWidth(), image_->ImageHeight(),
                       static_cast<qsizetype>(image_->stride()),
                       image_->pixelFormat() == PixelFormat::RGB8 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    painter.scale(zoom_, zoom_);
    painter.drawImage(0, 0, frame);
}

} // namespace qon
