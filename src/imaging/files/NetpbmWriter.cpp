/*
 * Writes a deep frame as binary Netpbm: a text header, then blocks of big-endian 16-bit samples.
 * Both refusals come before the first call of the sink, so a rejected frame leaves no partial
 * output.
 */
#include "imaging/files/NetpbmWriter.h"

#include "imaging/controls/ControlError.h"
#include "imaging/convert/PixelConversion.h"
#include "imaging/core/QonImage.h"

#include <string>
#include <vector>

namespace qon {

void writeNetpbm(const QonImage& image, bool colour, const ByteSink& sink)
{
    const PixelFormatFacts& f = facts(image.pixelFormat());
    if (image.isEmpty() || !image.data() || f.fileBits != 16)
        throw ControlError("a 16-bit Netpbm file needs a frame deeper than 8 bits");
    if (!colour && shownChannels(image.pixelFormat()) != 1)
        throw ControlError("a grey Netpbm file cannot hold a colour frame");
    const int width = image.ImageWidth();
    const int height = image.ImageHeight();
    const int channels = colour ? 3 : 1;
    // A 640 by 480 mono frame of 12 bits gives P5, 640 480 and 4095, each on its own line. Samples
    // are not shifted, so maxval tells readers the real range.
    const std::string header = std::string(channels == 1 ? "P5" : "P6") + "\n" + std::to_string(width) + " "
                               + std::to_string(height) + "\n" + std::to_string((1 << f.bits) - 1) + "\n";
    sink(reinterpret_cast<const std::uint8_t*>(header.data()), header.size());

    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels) * 2;
    const int blockRows = rowsPerBlock(rowBytes, height);
    // Sized for a full block and reused; the last block may fill only part of it, hence the size
    // passed to the sink.
    std::vector<std::uint8_t> block(rowBytes * static_cast<std::size_t>(blockRows));
    for (int y0 = 0; y0 < height; y0 += blockRows) {
        const int rows = std::min(blockRows, height - y0);
        std::uint8_t* out = block.data();
        for (int y = y0; y < y0 + rows; ++y) {
            const FullDepthRow row = fullDepthRow(image, y, 0, width);
            // A grey row in a colour file: each sample three times.
            const int repeat = channels / row.channels;
            // The factor is 3 for a mono row in a colour file and 1 otherwise. It cannot become 0,
            // as a colour frame in a grey file was refused above.
            for (const std::uint16_t sample : row.samples)
                for (int i = 0; i < repeat; ++i) {
                    *out++ = static_cast<std::uint8_t>(sample >> 8);
                    *out++ = static_cast<std::uint8_t>(sample & 0xFF);
                }
        }
        sink(block.data(), rowBytes * static_cast<std::size_t>(rows));
    }
}

} // namespace qon
