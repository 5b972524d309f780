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
// Any finite zoom from smallestZoom up is kept exactly as set. A smaller (a tiny positive one
// shrinks the frame to a dot, zero or negative draws nothing sound) or non-finite zoom makes
// the control hold smallestZoom instead and report that.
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
