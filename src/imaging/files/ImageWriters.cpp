#include "imaging/files/ImageWriters.h"

#include "imaging/files/BmpWriter.h"
#include "imaging/files/DngWriter.h"
#include "imaging/files/NetpbmWriter.h"
#include "imaging/files/PngWriter.h"
#include "imaging/core/PixelFormat.h"
#include "imaging/core/QonImage.h"
#include "imaging/files/QtImageWriter.h"
#include "imaging/files/TiffWriter.h"

#include <array>

namespace qon {
namespace {

void bmp(const QonImage& image, std::string_view, const ByteSink& sink)
{
    writeBmp(image, sink);
}

// TIFF files are written by our own writer, a block of rows at a time: Qt's writer would need
// the frame converted and the file encoded in memory, which takes longer than writing it.
void tiff(const QonImage& image, std::string_view, const ByteSink& sink)
{
    writeTiff(image, sink);
}

// PNG files too: Qt's writer can record neither the significant bits nor the time.
void png(const QonImage& image, std::string_view, const ByteSink& sink)
{
    writePng(image, sink);
}

void dng(const QonImage& image, std::string_view, const ByteSink& sink)
{
    writeDng(image, sink);
}

// A deep frame keeps its depth where the file's kind holds it: a .ppm every deep frame, a .pgm
// a deep mono one. The rest is what Qt's writer has always made of it: what the view shows.
void netpbm(const QonImage& image, std::string_view suffix, const ByteSink& sink)
{
    const bool colour = suffix == "ppm";
    if (facts(image.pixelFormat()).fileBits == 16 && (colour || shownChannels(image.pixelFormat()) == 1))
        writeNetpbm(image, colour, sink);
    else
        writeWithQt(image, suffix, sink);
}

constexpr ImageWriter bmpWriter{"bmp", WrittenDepth::Shown, WriterKind::Streamed, bmp};

constexpr std::array table{
    bmpWriter,
    ImageWriter{"tif", WrittenDepth::FullDepth, WriterKind::Streamed, tiff},
    ImageWriter{"tiff", WrittenDepth::FullDepth, WriterKind::Streamed, tiff},
    ImageWriter{"png", WrittenDepth::FullDepth, WriterKind::Streamed, png},
    ImageWriter{"dng", WrittenDepth::FullDepth, WriterKind::Streamed, dng},
    ImageWriter{"pgm", WrittenDepth::FullDepth, WriterKind::Streamed, netpbm},
    ImageWriter{"ppm", WrittenDepth::FullDepth, WriterKind::Streamed, netpbm},
};

} // namespace

ImageWriter writerFor(std::string_view suffix)
{
    for (const ImageWriter& row : table)
        if (suffix == row.suffix)
            return row;
    // The row's suffix is the caller's: the writer is called with it.
    if (qtWrites(suffix))
        return ImageWriter{suffix, WrittenDepth::Shown, WriterKind::InMemory, writeWithQt};
    return bmpWriter;
}

} // namespace qon
