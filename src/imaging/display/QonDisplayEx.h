#pragma once

#include "imaging/controls/IQonDisplayEx.h"
#include "imaging/core/QonImage.h"
#include "imaging/display/FrameRenderer.h"
#include "imaging/display/ViewMapping.h"

#include <optional>

namespace qon {

// The display control: draws the image object from the view's top-left corner at the zoom in
// force, with scroll bars when the zoomed frame is larger than the view, and the AScope
// overlay on top when switched on. Before any image it shows a plain background.
//
// The view is drawn in device pixels, so zoom 1 puts each frame pixel on one pixel of the
// screen at any scale factor; the scroll bars count the logical pixels of that drawing.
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
    std::optional<QPoint> framePixelAt(QPointF position) const override;

    // The area the frame is drawn in, in logical pixels: the control without its scroll bars.
    QSize viewSize() const { return viewport()->size(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The frame on the view in device pixels, as the renderer draws it.
    ViewMapping mapping() const;
    bool hasFrame() const;
    // Sets the scroll ranges the zoomed frame needs and shows the bars that follow from them.
    void updateScrollBars();

    // A snapshot of the frame shown: its pixels stay as they were while the camera writes the next.
    QonImage frame_;
    // How the renderer's image was last drawn of it, so repaints that change nothing of it (a
    // window moved across the view) reuse it; none after a new frame.
    struct Drawn {
        ViewMapping mapping;
        bool aScope = false;
        double ratio = 1.0;
        bool operator==(const Drawn&) const = default;
    };
    std::optional<Drawn> drawnAs_;
    double zoom_ = 1.0;
    bool aScope_ = false;
    FrameRenderer renderer_;
};

} // namespace qon
