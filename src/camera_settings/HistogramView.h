#pragma once

#include "imaging/measure/FrameHistogram.h"

#include <QPixmap>
#include <QWidget>

namespace qon {

// The histogram's traces: one per channel in its colour over the format's scale, counts
// linear or logarithmic, with the scale's ends written under it. It follows every frame shown,
// so it paints all of itself (nothing behind it is painted again) and keeps what does not
// change with the frame, the plot's frame and the scale, as a picture.
class HistogramView final : public QWidget {
    Q_OBJECT
public:
    explicit HistogramView(QWidget* parent = nullptr);

    void show(const FrameHistogram& histogram);
    void setLogarithmic(bool logarithmic);

    QSize sizeHint() const override { return {300, 130}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // A new palette or font makes the picture under the traces again.
    void changeEvent(QEvent* event) override;

private:
    // The plot's area, in the widget's coordinates.
    QRectF plot() const;
    // The picture under the traces, made again when the size or the scale changes.
    const QPixmap& background();

    FrameHistogram histogram_;
    QPixmap background_;
    int backgroundBits_ = -1;
    bool logarithmic_ = false;
};

} // namespace qon
