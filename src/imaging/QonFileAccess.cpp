#include "imaging/QonFileAccess.h"

#include "imaging/BmpWriter.h"
#include "imaging/ControlError.h"
#include "imaging/QonImage.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qon {
namespace {

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw ControlError(QStringLiteral("cannot save %1: %2").arg(path, reason).toStdString());
}

// The writer's format for the name, or empty for our own BMP writer.
QByteArray qtFormatFor(const QString& path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toUtf8();
    if (suffix.isEmpty() || suffix == "bmp" || !QImageWriter::supportedImageFormats().contains(suffix))
        return {};
    return suffix;
}

// A view of the frame's pixels, no copy.
QImage wrap(const QonImage& image)
{
    const bool mono = image.pixelFormat() == PixelFormat::Mono8;
    return QImage(image.data(), image.ImageWidth(), image.ImageHeight(), static_cast<qsizetype>(image.stride()),
                  mono ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
}

// The whole file in memory: Qt's writers do not all report a failed write (the TIFF writer
// returns success after a write error), so they write where nothing can fail part way, and
// writeAll() checks every byte.
QByteArray encode(const QonImage& image, const QByteArray& format, const QString& path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(wrap(image)))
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

    const QByteArray format = qtFormatFor(fileName_);
    const QByteArray encoded = format.isEmpty() ? QByteArray() : encode(image, format, fileName_);

    // Until commit() the bytes go to a temporary file beside the target; leaving this scope
    // without it discards them. Unbuffered, every write reaches the system and its result is
    // checked here: nothing is left for commit() to flush, since it reports success even when
    // that last flush fails.
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(fileName_, file.errorString());
    if (format.isEmpty()) {
        writeBmp(image, [&](const std::uint8_t* data, std::size_t size) {
            writeAll(file, fileName_, reinterpret_cast<const char*>(data), static_cast<qint64>(size));
        });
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
