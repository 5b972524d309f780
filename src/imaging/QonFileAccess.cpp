#include "imaging/QonFileAccess.h"

#include "imaging/BmpWriter.h"
#include "imaging/ControlError.h"
#include "imaging/QonImage.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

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

} // namespace

void QonFileAccess::FileName(const std::string& path)
{
    fileName_ = QString::fromStdString(path);
}

void QonFileAccess::SaveImage(const QonImage& image)
{
    if (fileName_.isEmpty())
        throw ControlError("no file name was given");
    if (image.isEmpty() || !image.data())
        fail(fileName_, QStringLiteral("the image has no pixels yet"));

    // Until commit() the bytes go to a temporary file beside the target; leaving this scope
    // without it discards them.
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly))
        fail(fileName_, file.errorString());

    const QByteArray format = qtFormatFor(fileName_);
    if (format.isEmpty()) {
        writeBmp(image, [&](const std::uint8_t* data, std::size_t size) {
            const auto wanted = static_cast<qint64>(size);
            if (file.write(reinterpret_cast<const char*>(data), wanted) != wanted)
                fail(fileName_, file.errorString());
        });
    } else {
        QImageWriter writer(&file, format);
        if (!writer.write(wrap(image)))
            fail(fileName_, writer.errorString());
    }
    if (!file.commit())
        fail(fileName_, file.errorString());
}

} // namespace qon
