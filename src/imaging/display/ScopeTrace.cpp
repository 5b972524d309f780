#include "imaging/display/ScopeTrace.h"

#include "imaging/QonImage.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>

namespace qon::scope {

QColor channelColour(int channel)
{
    static const QColor colours[] = {{255, 64, 64}, {64, 255, 64}, {64, 160, 255}};
    return colours[channel];
}

int tracedRow(const QonImage& image)
{
    return image.ImageHeight() / 2;
}

int plotRow(int value, int viewHeight)
{
    const int top = viewHeight - 1;
    return top - (value * top + 127) / 255;
}

void draw(QPainter& painter, const QonImage& image, const ViewMapping& mapping)
{
    const std::vector<int> columns = mapping.sourceColumns();
    if (columns.empty() || mapping.viewSize.height() <= 0)
        return;
    const int row = tracedRow(image);
    const int drawnWidth = static_cast<int>(columns.size());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);

    const double scanY = (row + 0.5) * mapping.zoom - mapping.scroll.y();
    if (scanY >= 0 && scanY < mapping.drawnSize().height()) {
        painter.setPen(QPen(scanLineColour, 0));
        painter.drawLine(0, static_cast<int>(scanY), drawnWidth - 1, static_cast<int>(scanY));
    }

    const std::uint8_t* pixels = image.row(row);
    const int channels = bytesPerPixel(image.pixelFormat());
    QPolygon trace(drawnWidth);
    for (int c = 0; c < channels; ++c) {
        for (int x = 0; x < drawnWidth; ++x)
            trace.setPoint(x, x, plotRow(pixels[columns[static_cast<std::size_t>(x)] * channels + c],
                                         mapping.viewSize.height()));
        painter.setPen(QPen(channels == 1 ? monoTraceColour : channelColour(c), 0));
        painter.drawPolyline(trace);
    }
    painter.restore();
}

} // namespace qon::scope
