#pragma once

#include "imaging/measure/FrameHistogram.h"

#include <QGroupBox>

#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;

namespace qon {

class HistogramView;
class QonImage;

// The settings window's histogram of the frame shown, at full depth: the traces, and per
// channel the shares of clipped and zero samples and the minimum, maximum and mean sample.
class HistogramSection final : public QGroupBox {
    Q_OBJECT
public:
    explicit HistogramSection(QWidget* parent = nullptr);

    void show(const QonImage& image);

private:
    void showFigures();

    FrameHistogram histogram_;
    HistogramView* view_ = nullptr;
    QCheckBox* chkLogarithmic_ = nullptr;
    QGridLayout* figures_ = nullptr;
    // Per channel row: its name, clipped, zero, minimum, maximum, mean.
    std::vector<std::vector<QLabel*>> rows_;
};

} // namespace qon
