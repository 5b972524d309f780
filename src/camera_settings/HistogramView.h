#pragma once

#include "imaging/measure/FrameHistogram.h"

#include <QWidget>

namespace qon {

// The histogram's traces: one per channel in its colour over the format's scale, counts
// linear or logarithmic, with the scale's ends written under it.
class HistogramView final : public QWidget {
    Q_OBJECT
public:
    explicit HistogramView(QWidget* parent = nullptr);

    void show(const FrameHistogram& histogram);
    void setLogarithmic(bool logarithmic);

    QSize sizeHint() const override { return {300, 130}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FrameHistogram histogram_;
    bool logarithmic_ = false;
};

} // namespace qon
