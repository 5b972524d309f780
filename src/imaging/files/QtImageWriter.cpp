#include "imaging/files/QtImageWriter.h"

#include "imaging/controls/ControlError.h"
#include "imaging/convert/PixelConversion.h"
#include "imaging/core/QonImage.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <vector>

namespace qon {
namespace {

QByteArray formatOf(std::string_view suffix)
{
    return QByteArray(suffix.data(), static_cast<qsizetype>(suffix.size()));
}

// The frame as the view shows it, 8-bit grey or R, G, B: a view of the frame's own pixels for
// Mono8 and RGB8, else of `storage`.
QImage eightBitImage(const QonImage& image, std::vector<std::uint8_t>& storage)
{
    const PixelPlane plane = eightBit(image, 0, 0, image.ImageWidth(), image.ImageHeight(), storage);
    return QImage(plane.data, plane.width, plane.height, static_cast<qsizetype>(plane.stride),
                  plane.channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
}

} // namespace

bool qtWrites(std::string_view suffix)
{
    return !suffix.empty() && QImageWriter::supportedImageFormats().contains(formatOf(suffix));
}

void writeWithQt(const QonImage& image, std::string_view suffix, const ByteSink& sink)
{
    const QByteArray format = formatOf(suffix);
    std::vector<std::uint8_t> storage;
    const QImage pixels = eightBitImage(image, storage);
    // Room for an uncompressed file up front: growing the buffer as the writer goes copies the
    // file again and again. Pages never written cost nothing.
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(pixels.sizeInBytes()) + pixels.height() + (64 << 10));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(pixels))
        throw ControlError(writer.errorString().toStdString());
    sink(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
}

} // namespace qon
