/*
 * Delivers a frame's samples at file depth, a block of rows at a time, so that file writers need
 * not know how each pixel format is converted. fullDepthShape settles channels, depth and row
 * size, and forEachFullDepthBlock picks the 16-bit or 8-bit conversion from it.
 */
#include "imaging/files/FullDepthRows.h"

#include "imaging/convert/PixelConversion.h"
#include "imaging/core/QonImage.h"
#include "imaging/files/ByteSink.h"

#include <algorithm>
#include <vector>

namespace qon {

FullDepthShape fullDepthShape(const QonImage& image)
{
    FullDepthShape shape;
    shape.channels = shownChannels(image.pixelFormat());
    shape.bits = facts(image.pixelFormat()).fileBits;
    // 100 pixels of three 16-bit channels take 100 * 3 * 2 = 600 bytes.
    shape.rowBytes = static_cast<std::size_t>(image.ImageWidth()) * static_cast<std::size_t>(shape.channels)
                     * static_cast<std::size_t>(shape.bits / 8);
    return shape;
}

void forEachFullDepthBlock(const QonImage& image, const std::function<void(const std::uint8_t* rows, int count)>& block)
{
    const FullDepthShape shape = fullDepthShape(image);
    const int rows = image.ImageHeight();
    // Divides by the row size, so the image must have pixels.
    const int blockRows = rowsPerBlock(shape.rowBytes, rows);
    std::vector<std::uint8_t> converted;
    for (int y0 = 0; y0 < rows; y0 += blockRows) {
        const int y1 = std::min(rows, y0 + blockRows);
        if (shape.bits == 16) {
            // These samples live only until the callback returns: it must use or copy them before
            // that.
            const WidePlane wide = sixteenBit(image, y0, y1);
            block(reinterpret_cast<const std::uint8_t*>(wide.samples.data()), y1 - y0);
        } else {
            // Whole rows of a plane lie one after another: the image has no row padding, and
            // neither has a conversion.
            const PixelPlane plane = eightBit(image, 0, y0, image.ImageWidth(), y1, converted);
            block(plane.row(y0), y1 - y0);
        }
    }
}

} // namespace qon
