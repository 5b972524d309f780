#include "imaging/QonFileAccess.h"

#include "imaging/BmpWriter.h"
#include "imaging/ControlError.h"
#include "imaging/PixelConversion.h"
#include "imaging/QonImage.h"
#include "imaging/TiffWriter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QRgba64>
#include <QSaveFile>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>
#include <vector>

namespace qon {
namespace {

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw ControlError(QStringLiteral("cannot save %1: %2").arg(path, reason).toStdString());
}

QByteArray suffixOf(const QString& path)
{
    return QFileInfo(path).suffix().toLower().toUtf8();
}

// TIFF files are written by our own writer, a block of rows at a time: Qt's writer would need
// the frame converted and the file encoded in memory, which takes longer than writing it.
bool isTiff(const QByteArray& suffix)
{
    return suffix == "tif" || suffix == "tiff";
}

// Qt's writer format for the name, or empty for our own BMP and TIFF writers.
QByteArray qtFormatFor(const QByteArray& suffix)
{
    if (suffix.isEmpty() || suffix == "bmp" || isTiff(suffix)
        || !QImageWriter::supportedImageFormats().contains(suffix))
        return {};
    return suffix;
}

// The frame as the view shows it, 8-bit grey or R, G, B: a view of the frame's own pixels for
// Mono8 and RGB8, else of `storage`.
QImage eightBitImage(const QonImage& image, std::vector<std::uint8_t>& storage)
{
    const PixelPlane plane = eightBit(image, 0, 0, image.ImageWidth(), image.ImageHeight(), storage);
    return QImage(plane.data, plane.width, plane.height, static_cast<qsizetype>(plane.stride),
                  plane.channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
}

// Every bit of a deep frame, each sample shifted to the full 16-bit range, for PNG files. Qt
// has no 48-bit image format, but its PNG writer stores RGBX64 as 16-bit R, G, B without alpha.
QImage sixteenBitImage(const QonImage& image)
{
    const WidePlane wide = sixteenBit(image);
    const bool grey = wide.channels == 1;
    QImage out(wide.width, wide.height, grey ? QImage::Format_Grayscale16 : QImage::Format_RGBX64);
    if (out.isNull())
        throw std::bad_alloc();
    const std::uint16_t* in = wide.samples.data();
    for (int y = 0; y < wide.height; ++y) {
        if (grey) {
            std::copy(in, in + wide.width, reinterpret_cast<std::uint16_t*>(out.scanLine(y)));
            in += wide.width;
            continue;
        }
        auto* pixels = reinterpret_cast<QRgba64*>(out.scanLine(y));
        for (int x = 0; x < wide.width; ++x, in += 3)
            pixels[x] = QRgba64::fromRgba64(in[0], in[1], in[2], 0xFFFF);
    }
    return out;
}

// The whole file in memory: Qt's writers do not all report a failed write (the TIFF writer
// returns success after a write error), so they write where nothing can fail part way, and
// writeAll() checks every byte.
QByteArray encode(const QonImage& image, const QByteArray& format, const QString& path)
{
    std::vector<std::uint8_t> storage;
    const QImage pixels = format == "png" && facts(image.pixelFormat()).fileBits == 16
                              ? sixteenBitImage(image)
                              : eightBitImage(image, storage);
    // Room for an uncompressed file up front: growing the buffer as the writer goes copies the
    // file again and again. Pages never written cost nothing.
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(pixels.sizeInBytes()) + pixels.height() + (64 << 10));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(pixels))
        fail(path, writer.errorString());
    return bytes;
}

// Writes every byte or throws with the system's reason. A short write is repeated for the
// rest, so a full disk is reported by the write that then fails.
void writeAll(QSaveFile& file, const QString& path, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0)
            fail(path, file.errorString());
        data += written;
        size -= written;
    }
}

} // namespace

void QonFileAccess::FileName(const std::string& path)
{
    fileName_ = QString::fromStdString(path);
}

void QonFileAccess::SaveImage(const QonImage& image)
{
    if (fileName_.isEmpty())
        throw ControlError("no file name was given");
    if (!image.holdsFrame() || image.isEmpty() || !image.data())
        fail(fileName_, QStringLiteral("no frame has been captured yet"));

    const QByteArray suffix = suffixOf(fileName_);
    const QByteArray format = qtFormatFor(suffix);
    const QByteArray encoded = format.isEmpty() ? QByteArray() : encode(image, format, fileName_);

    // Until commit() the bytes go to a temporary file beside the target; leaving this scope
    // without it discards them. Unbuffered, every write reaches the system and its result is
    // checked here: nothing is left for commit() to flush, since it reports success even when
    // that last flush fails.
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(fileName_, file.errorString());
    if (format.isEmpty()) {
        const ByteSink sink = [&](const std::uint8_t* data, std::size_t size) {
            writeAll(file, fileName_, reinterpret_cast<const char*>(data), static_cast<qint64>(size));
        };
        if (isTiff(suffix))
            writeTiff(image, sink);
        else
            writeBmp(image, sink);
    } else {
        writeAll(file, fileName_, encoded.constData(), encoded.size());
    }
    // On the disk before the rename, so that a crash leaves the old file or the new one, never
    // an empty one in its place; commit() syncs too, but ignores a failure.
    if (::fsync(file.handle()) != 0)
        fail(fileName_, QString::fromStdString(std::generic_category().message(errno)));
    if (!file.commit())
        fail(fileName_, file.errorString());
}

} // namespace qon
