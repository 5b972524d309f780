#pragma once

#include "imaging/IQonDisplayEx.h"

namespace qon {

// The display control: draws the image object from the top-left corner at the zoom in force.
class QonDisplayEx final : public IQonDisplayEx {
    Q_OBJECT
public:
    explicit QonDisplayEx(QWidget* parent = nullptr);

    double Zoom() const override { return zoom_; }
    void setZoom(double zoom) override;
    void setAScope(std::int32_t on) override;
    void ResetDisplay() override;
    void ShowImage(const QonImage& image) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QonImage* image_ = nullptr;
    double zoom_ = 1.0;
    bool aScope_ = false;
};

} // namespace qon
