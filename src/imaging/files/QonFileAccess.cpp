#include "imaging/files/QonFileAccess.h"

#include "imaging/controls/ControlError.h"
#include "imaging/files/ImageWriters.h"
#include "imaging/core/QonImage.h"

#include <QByteArray>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qon {
namespace {

// A failure that already names the file.
class SaveFailure : public ControlError {
public:
    using ControlError::ControlError;
};

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw SaveFailure(QStringLiteral("cannot save %1: %2").arg(path, reason).toStdString());
}

// Runs the writer; a frame it refuses is reported with the file, like every other failure.
void runWriter(const ImageWriter& writer, const QonImage& image, const QString& path, const ByteSink& sink)
{
    try {
        writer.write(image, writer.suffix, sink);
    } catch (const SaveFailure&) {
        throw;
    } catch (const ControlError& error) {
        fail(path, QString::fromStdString(error.what()));
    }
}

QByteArray suffixOf(const QString& path)
{
    return QFileInfo(path).suffix().toLower().toUtf8();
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
    const ImageWriter writer = writerFor(std::string_view(suffix.constData(), static_cast<std::size_t>(suffix.size())));
    // A file encoded in memory is encoded before the file is opened: a format that cannot hold
    // the frame leaves nothing behind, not even a temporary file.
    QByteArray encoded;
    if (writer.kind == WriterKind::InMemory)
        runWriter(writer, image, fileName_, [&](const std::uint8_t* data, std::size_t size) {
            encoded.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        });

    // Until commit() the bytes go to a temporary file beside the target; leaving this scope
    // without it discards them. Unbuffered, every write reaches the system and its result is
    // checked here: nothing is left for commit() to flush, since it reports success even when
    // that last flush fails.
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(fileName_, file.errorString());
    // A streamed writer refuses a frame it cannot hold before its first byte: the temporary
    // file goes with `file`, and nothing is left.
    if (writer.kind == WriterKind::Streamed)
        runWriter(writer, image, fileName_, [&](const std::uint8_t* data, std::size_t size) {
            writeAll(file, fileName_, reinterpret_cast<const char*>(data), static_cast<qint64>(size));
        });
    else
        writeAll(file, fileName_, encoded.constData(), encoded.size());
    // On the disk before the rename, so that a crash leaves the old file or the new one, never
    // an empty one in its place; commit() syncs too, but ignores a failure.
    if (::fsync(file.handle()) != 0)
        fail(fileName_, QString::fromStdString(std::generic_category().message(errno)));
    if (!file.commit())
        fail(fileName_, file.errorString());
}

} // namespace qon
