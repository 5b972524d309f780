#pragma once

#include "imaging/IQonDisplayEx.h"
#include "imaging/display/FrameRenderer.h"
#include "imaging/display/ViewMapping.h"

class QScrollBar;

namespace qon {

// The display control: draws the image object from the view's top-left corner at the zoom in
// force, with scroll bars when the zoomed frame is larger than the view, and the AScope
// overlay on top when switched on. Before any image it shows a plain background.
//
// Any positive finite zoom is kept exactly as set. A zero, negative or non-finite zoom would
// draw nothing sound, so the control then holds smallestZoom instead and reports that.
class QonDisplayEx final : public IQonDisplayEx {
    Q_OBJECT
public:
    static constexpr double smallestZoom = 1.0 / 64;

    explicit QonDisplayEx(QWidget* parent = nullptr);

    double Zoom() const override { return zoom_; }
    void setZoom(double zoom) override;
    void setAScope(std::int32_t on) override;
    void ResetDisplay() override;
    void ShowImage(const QonImage& image) override;

    QScrollBar* horizontalScrollBar() const { return horizontal_; }
    QScrollBar* verticalScrollBar() const { return vertical_; }
    // The area the frame is drawn in: the control without its scroll bars.
    QSize viewSize() const { return viewSize_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    ViewMapping mapping() const;
    void updateView();
    bool hasFrame() const;
    // Shows the scroll bars the zoomed frame needs and sets their ranges.
    void layOutScrollBars();

    const QonImage* image_ = nullptr;
    double zoom_ = 1.0;
    bool aScope_ = false;
    QScrollBar* horizontal_ = nullptr;
    QScrollBar* vertical_ = nullptr;
    QSize viewSize_;
    FrameRenderer renderer_;
};

} // namespace qon
