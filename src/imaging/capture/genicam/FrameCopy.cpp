/*
 * Copies a received frame into an image that already has its format and size, dropping the padding
 * between rows. The checks come first, so a refused frame leaves the image untouched.
 */
#include "imaging/capture/genicam/FrameCopy.h"

#include <cstring>

namespace qon {

bool copyFrame(const FrameView& frame, QonImage& image)
{
    if (!frame.data || !frame.format || image.data() == nullptr || frame.paddingX < 0
        || !image.hasGeometry(*frame.format, frame.width, frame.height))
        return false;
    const std::size_t rowBytes = image.stride();
    const std::size_t sourceStride = rowBytes + static_cast<std::size_t>(frame.paddingX);
    // Rows of 100 bytes with 4 of padding need 2 * 104 + 100 = 308 bytes for 3 rows.
    const auto rows = static_cast<std::size_t>(frame.height);
    // The last row needs no padding after it.
    if (frame.size < sourceStride * (rows - 1) + rowBytes)
        return false;
    if (frame.paddingX == 0) {
        std::memcpy(image.data(), frame.data, rowBytes * rows);
        return true;
    }
    for (std::size_t y = 0; y < rows; ++y)
        std::memcpy(image.row(static_cast<int>(y)), frame.data + y * sourceStride, rowBytes);
    return true;
}

} // namespace qon
