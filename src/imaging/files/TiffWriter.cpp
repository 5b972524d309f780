/*
 * Writes one frame as a classic TIFF to a sink: first the header and directory, then the samples
 * block by block. The frame is checked for pixels before the sink receives a byte.
 */
#include "imaging/files/TiffWriter.h"

#include "imaging/controls/ControlError.h"
#include "imaging/core/QonImage.h"
#include "imaging/files/ClassicTiff.h"
#include "imaging/files/FullDepthRows.h"
#include "imaging/files/TiffDirectory.h"
#include "imaging/files/TiffImageTags.h"

#include <cstdint>

namespace qon {

void writeTiff(const QonImage& image, const ByteSink& sink)
{
    if (image.isEmpty() || !image.data())
        throw ControlError("the image has no pixels yet");
    const FullDepthShape shape = fullDepthShape(image);
    TiffDirectory directory;
    addFullDepthImageTags(directory, image.pixelFormat(), image.ImageWidth(), image.ImageHeight(), shape);
    addAcquisitionTags(directory, image);
    // This has to come before the rows, because the sink is given bytes without a position and
    // nothing can be filled in later.
    writeClassicTiffStart(std::move(directory), shape.rowBytes, static_cast<std::uint32_t>(image.ImageHeight()), sink);

    forEachFullDepthBlock(image, [&](const std::uint8_t* rows, int count) {
        writeLittleEndian(rows, shape.rowBytes * static_cast<std::size_t>(count), shape.bits, sink);
    });
}

} // namespace qon
