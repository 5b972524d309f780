#pragma once

// What the view must show below zoom 1, computed the plain way in double precision: each view
// pixel the mean of the plane area it stands for, every plane pixel in it weighted by the share
// of its area that lies inside. Shared by the display's tests and its benchmark.
#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QSize>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace qon::test {

struct Share {
    int index;
    double weight;
};

// For each of `count` view pixels from canvas pixel `first`, the plane pixels it covers at
// `zoom` (plane pixels per view pixel: 1 / zoom) and the length of each that lies inside.
inline std::vector<std::vector<Share>> sharesAlong(int first, int count, double zoom, int planeLength)
{
    std::vector<std::vector<Share>> shares(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double from = (first + i) / zoom;
        const double to = std::min((first + i + 1) / zoom, static_cast<double>(planeLength));
        for (int p = static_cast<int>(std::floor(from)); p < to; ++p)
            shares[static_cast<std::size_t>(i)].push_back({p, std::min(to, p + 1.0) - std::max(from, p + 0.0)});
    }
    return shares;
}

// The box average of a plane of `channels` values per pixel, sample(x, y, c), over the drawn
// view pixels at `zoom` and `scroll`; channel c of view pixel (x, y) at [(y * width + x) *
// channels + c].
struct BoxView {
    std::vector<double> values;
    int width = 0, height = 0, channels = 1;
    double at(int x, int y, int c) const
    {
        return values[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x))
                          * static_cast<std::size_t>(channels)
                      + static_cast<std::size_t>(c)];
    }
};

template <class Sample>
BoxView boxAverage(QSize plane, int channels, double zoom, QPoint scroll, QSize drawn, Sample sample)
{
    const auto xs = sharesAlong(scroll.x(), drawn.width(), zoom, plane.width());
    const auto ys = sharesAlong(scroll.y(), drawn.height(), zoom, plane.height());
    BoxView view;
    view.width = drawn.width();
    view.height = drawn.height();
    view.channels = channels;
    view.values.resize(static_cast<std::size_t>(view.width) * static_cast<std::size_t>(view.height) * channels);
    std::vector<double> rowSums(static_cast<std::size_t>(view.width) * channels);
    double* out = view.values.data();
    for (const std::vector<Share>& rows : ys) {
        std::fill(rowSums.begin(), rowSums.end(), 0.0);
        double height = 0;
        for (const Share& row : rows) {
            height += row.weight;
            for (std::size_t i = 0; i < xs.size(); ++i)
                for (const Share& column : xs[i])
                    for (int c = 0; c < channels; ++c)
                        rowSums[i * channels + c] += row.weight * column.weight * sample(column.index, row.index, c);
        }
        for (std::size_t i = 0; i < xs.size(); ++i) {
            double width = 0;
            for (const Share& column : xs[i])
                width += column.weight;
            for (int c = 0; c < channels; ++c)
                *out++ = rowSums[i * channels + c] / (width * height);
        }
    }
    return view;
}

// How far the top-left drawn part of a view lies from the reference: its mean and largest
// difference over every channel (grey: the red channel, R = G = B).
struct Difference {
    double mean = 0, largest = 0;
};

inline Difference differenceFrom(const QImage& view, const BoxView& reference)
{
    Difference d;
    double total = 0;
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x) {
            const QRgb pixel = view.pixel(x, y);
            const int shown[] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
            for (int c = 0; c < reference.channels; ++c) {
                const double error = std::abs(shown[c] - reference.at(x, y, c));
                total += error;
                d.largest = std::max(d.largest, error);
            }
        }
    const double values = static_cast<double>(reference.values.size());
    d.mean = values > 0 ? total / values : 0;
    return d;
}

} // namespace qon::test
