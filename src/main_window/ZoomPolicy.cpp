#include "main_window/ZoomPolicy.h"

namespace qon::zoom_policy {

double plus(double shown)
{
    return shown + step;
}

double minus(double shown)
{
    return shown - step;
}

std::optional<double> fit(QSize view, QSize image)
{
    if (image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    // Both sizes in screen (device) pixels, as the zoom is: the caller gives the view in them.
    const double zx = static_cast<double>(view.width()) / static_cast<double>(image.width());
    const double zy = static_cast<double>(view.height()) / static_cast<double>(image.height());
    return zx < zy ? zx : zy;
}

bool plusEnabled(double shown)
{
    return shown <= plusLimit;
}

bool minusEnabled(double shown)
{
    return shown >= minusLimit;
}

} // namespace qon::zoom_policy
