#include "imaging/files/QonFileAccess.h"

#include "imaging/controls/ControlError.h"
#include "imaging/convert/PixelConversion.h"
#include "imaging/core/QonImage.h"
#include "support/FileSizeLimit.h"
#include "support/SmallTmpfs.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using qon::PixelFormat;
using qon::QonImage;
using qon::test::FileSizeLimit;
using qon::test::SmallTmpfs;

// A captured frame of distinct, non-repeating samples within the format's significant bits, so
// a shifted row or a swapped channel shows.
QonImage noise(PixelFormat format, int width, int height)
{
    QonImage image;
    image.allocate(format, width, height);
    const qon::PixelFormatFacts& f = qon::facts(format);
    const std::uint32_t top = (1u << f.bits) - 1;
    const std::size_t samples = image.sizeBytes() / static_cast<std::size_t>(f.sampleBytes);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < samples; ++i) {
        state = state * 1103515245u + 12345u;
        const std::uint32_t sample = (state >> 8) & top;
        if (f.sampleBytes == 1)
            image.data()[i] = static_cast<std::uint8_t>(sample);
        else
            reinterpret_cast<std::uint16_t*>(image.data())[i] = static_cast<std::uint16_t>(sample);
    }
    image.markUpdated();
    return image;
}

// What the view shows of the whole frame, converted in one piece.
struct View {
    explicit View(const QonImage& image)
        : plane(qon::eightBit(image, 0, 0, image.ImageWidth(), image.ImageHeight(), storage))
    {
    }
    std::vector<std::uint8_t> storage;
    qon::PixelPlane plane;
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::uint32_t le(const QByteArray& bytes, int offset, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
    return value;
}

void save(const QString& path, const QonImage& image)
{
    qon::QonFileAccess access;
    access.FileName(path.toStdString());
    access.SaveImage(image);
}

// The rows of the view against an independent reader's, byte for byte, grey or R, G, B.
void expectSamePixels(const QImage& read, const qon::PixelPlane& view, const std::string& what)
{
    ASSERT_EQ(read.size(), QSize(view.width, view.height)) << what;
    const bool grey = view.channels == 1;
    const QImage same = read.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    int differingRows = 0;
    const auto rowBytes = static_cast<std::size_t>(view.width * view.channels);
    for (int y = 0; y < view.height; ++y)
        differingRows += std::memcmp(same.constScanLine(y), view.row(y), rowBytes) != 0;
    EXPECT_EQ(differingRows, 0) << what;
}

// The same for a 16-bit file: grey, or R, G, B read as RGBX64 with the X at its maximum.
void expectSameWidePixels(const QImage& read, const qon::WidePlane& wide, const std::string& what)
{
    ASSERT_EQ(read.size(), QSize(wide.width, wide.height)) << what;
    const bool grey = wide.channels == 1;
    EXPECT_EQ(read.format(), grey ? QImage::Format_Grayscale16 : QImage::Format_RGBX64) << what;
    const QImage same = read.convertToFormat(grey ? QImage::Format_Grayscale16 : QImage::Format_RGBX64);
    const std::size_t rowSamples = static_cast<std::size_t>(wide.width * wide.channels);
    int differingRows = 0;
    for (int y = 0; y < wide.height; ++y) {
        const std::uint16_t* expected = wide.samples.data() + rowSamples * static_cast<std::size_t>(y);
        const auto* row = reinterpret_cast<const std::uint16_t*>(same.constScanLine(y));
        bool equal = true;
        for (int x = 0; x < wide.width && equal; ++x) {
            for (int c = 0; c < wide.channels; ++c)
                equal = equal && row[(grey ? 1 : 4) * x + c] == expected[wide.channels * x + c];
            equal = equal && (grey || row[4 * x + 3] == 0xFFFF);
        }
        differingRows += !equal;
    }
    EXPECT_EQ(differingRows, 0) << what;
}

class FileAccess : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString path(const char* name) const { return tmp.filePath(QString::fromUtf8(name)); }
    QTemporaryDir tmp;
};

// Odd widths need row padding (5 -> 8 and 15 -> 16 bytes); the large frames span several
// write blocks, the last one partly filled, each converted on its own: deep mono by its
// significant bits, Bayer colour reconstructed as in one piece.
TEST_F(FileAccess, BmpHeadersPaletteAndPixelsRoundTripExactly)
{
    struct Case {
        PixelFormat format;
        int width;
        int height;
    };
    for (const Case& c : {Case{PixelFormat::Mono8, 5, 3}, Case{PixelFormat::RGB8, 5, 3},
                          Case{PixelFormat::Mono12, 5, 3}, Case{PixelFormat::BayerGB8, 5, 3},
                          Case{PixelFormat::Mono8, 4099, 1100},
                          Case{PixelFormat::RGB8, 2001, 1500}, Case{PixelFormat::Mono16, 4099, 1100},
                          Case{PixelFormat::BayerRG12, 2001, 1500}, Case{PixelFormat::BGR8, 2001, 1500}}) {
        const bool mono = qon::facts(c.format).layout == qon::ColourLayout::Mono;
        const std::string what = std::string(qon::nameOf(c.format)) + " " + std::to_string(c.width) + "x"
                                 + std::to_string(c.height);
        const QonImage image = noise(c.format, c.width, c.height);
        const View view(image);
        const QString file = path("frame.bmp");
        save(file, image);
        const QByteArray bytes = readAll(file);

        const int bpp = mono ? 1 : 3;
        const std::uint32_t rowBytes = (c.width * bpp + 3) / 4 * 4;
        const std::uint32_t offBits = 14 + 40 + (mono ? 1024 : 0);
        ASSERT_GE(bytes.size(), 54) << what;
        EXPECT_EQ(bytes.left(2), QByteArray("BM")) << what;
        EXPECT_EQ(le(bytes, 2, 4), static_cast<std::uint32_t>(bytes.size())) << what << " bfSize";
        EXPECT_EQ(le(bytes, 6, 4), 0u) << what << " reserved";
        EXPECT_EQ(le(bytes, 10, 4), offBits) << what << " bfOffBits";
        EXPECT_EQ(le(bytes, 14, 4), 40u) << what << " biSize";
        EXPECT_EQ(le(bytes, 18, 4), static_cast<std::uint32_t>(c.width)) << what;
        EXPECT_EQ(le(bytes, 22, 4), static_cast<std::uint32_t>(c.height)) << what << " bottom-up";
        EXPECT_EQ(le(bytes, 26, 2), 1u) << what << " planes";
        EXPECT_EQ(le(bytes, 28, 2), mono ? 8u : 24u) << what << " biBitCount";
        EXPECT_EQ(le(bytes, 30, 4), 0u) << what << " BI_RGB";
        EXPECT_EQ(le(bytes, 34, 4), rowBytes * c.height) << what << " biSizeImage";
        EXPECT_EQ(le(bytes, 46, 4), mono ? 256u : 0u) << what << " biClrUsed";
        ASSERT_EQ(static_cast<std::uint32_t>(bytes.size()), offBits + rowBytes * c.height) << what;
        if (mono) {
            int wrongEntries = 0;
            for (std::uint32_t i = 0; i < 256; ++i)
                wrongEntries += le(bytes, 54 + 4 * i, 4) != (i | i << 8 | i << 16);
            EXPECT_EQ(wrongEntries, 0) << what << " grey palette";
        }
        // Rows bottom-up, B G R order, zero padding.
        int wrongRows = 0;
        for (int y = 0; y < c.height; ++y) {
            const char* fileRow = bytes.constData() + offBits + rowBytes * (c.height - 1 - y);
            const std::uint8_t* row = view.plane.row(y);
            bool same = true;
            for (int x = 0; x < c.width && same; ++x) {
                for (int k = 0; k < bpp; ++k)
                    same = same && static_cast<std::uint8_t>(fileRow[x * bpp + k]) == row[x * bpp + (mono ? 0 : 2 - k)];
            }
            for (std::uint32_t p = c.width * bpp; p < rowBytes; ++p)
                same = same && fileRow[p] == 0;
            wrongRows += !same;
        }
        EXPECT_EQ(wrongRows, 0) << what;

        const QImage read(file);
        EXPECT_EQ(read.depth(), mono ? 8 : 32) << what; // Qt reads 24-bit BMPs as 32-bit
        EXPECT_EQ(read.isGrayscale(), mono) << what;
        expectSamePixels(read, view.plane, what);
    }
}

// Formats other than .png, .tif and the Netpbm ones get what the view shows of deep and Bayer
// frames too.
TEST_F(FileAccess, TheExtensionChoosesTheFormat)
{
    struct Case {
        const char* name;
        QByteArray magic;
        bool lossless;
        bool fullDepth;
    };
    std::vector<Case> cases{{"upper.BMP", "BM", true, false}, {"noext", "BM", true, false},
                            {"raw.xyz", "BM", true, false}, {"shot.png", "\x89PNG", true, true},
                            {"shot.PPM", "P6", true, true}, {"shot.tif", "II*", true, true},
                            {"shot.TIFF", "II*", true, true}};
    if (QImageWriter::supportedImageFormats().contains("jpg"))
        cases.push_back({"shot.jpg", "\xFF\xD8\xFF", false, false});
    for (const Case& c : cases) {
        for (PixelFormat format :
             {PixelFormat::Mono8, PixelFormat::RGB8, PixelFormat::Mono12, PixelFormat::BayerGR12}) {
            const std::string what = std::string(c.name) + " " + std::string(qon::nameOf(format));
            const QonImage image = noise(format, 7, 5);
            save(path(c.name), image);
            EXPECT_TRUE(readAll(path(c.name)).startsWith(c.magic)) << what;
            const QImage read(path(c.name), QFileInfo(path(c.name)).suffix().isEmpty() ? "bmp" : nullptr);
            // Full-depth files of deep frames are read back in SavedFormats_test.
            if (c.lossless && !(c.fullDepth && qon::facts(format).fileBits == 16))
                expectSamePixels(read, View(image).plane, what);
            else
                EXPECT_EQ(read.size(), QSize(7, 5)) << what;
        }
    }
}

// Large frames take several write blocks, many strips and many IDAT chunks. Each block is
// converted on its own (a mosaic from the rows around it too, blocks starting on odd and even
// rows) and must give what the frame converted in one piece gives.
TEST_F(FileAccess, TiffAndPngBlocksHoldTheFrameAsConvertedInOnePiece)
{
    for (PixelFormat format : {PixelFormat::Mono8, PixelFormat::RGB8, PixelFormat::BayerGB8, PixelFormat::Mono12,
                               PixelFormat::BayerRG12, PixelFormat::BayerBG16}) {
        const QonImage image = noise(format, 2001, 1500);
        for (const char* name : {"frame.tif", "frame.png"}) {
            const std::string what = std::string(qon::nameOf(format)) + " " + name;
            const QString file = path(name);
            save(file, image);
            const QImage read(file);
            if (qon::facts(format).fileBits == 16)
                expectSameWidePixels(read, qon::sixteenBit(image), what);
            else
                expectSamePixels(read, View(image).plane, what);
        }
    }
}

TEST_F(FileAccess, AFailedSaveThrowsAndCreatesNothing)
{
    QFile plain(path("plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("not a folder");
    plain.close();
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("gone")));
    ASSERT_TRUE(QDir(path("gone")).removeRecursively());

    const QonImage frame = noise(PixelFormat::Mono8, 4, 4);
    const QonImage noPixels;
    // Prepared for a device: black, no frame captured into it.
    QonImage prepared;
    prepared.allocate(PixelFormat::RGB8, 4, 4);
    QonImage preparedAgain = noise(PixelFormat::Mono8, 4, 4);
    preparedAgain.allocate(PixelFormat::Mono8, 8, 4);
    QonImage cleared = noise(PixelFormat::Mono8, 4, 4);
    cleared.clear();
    struct Case {
        const char* what;
        QString file;
        const QonImage* image;
    };
    for (const Case& c : {Case{"folder that is a file", path("plain.txt/img.bmp"), &frame},
                          Case{"vanished folder", path("gone/img.bmp"), &frame},
                          Case{"no pixels yet", path("empty.bmp"), &noPixels},
                          Case{"no pixels yet, png", path("empty.png"), &noPixels},
                          Case{"prepared, no frame captured", path("black.bmp"), &prepared},
                          Case{"prepared, no frame captured, png", path("black.png"), &prepared},
                          Case{"captured, then prepared for another size", path("resized.bmp"), &preparedAgain},
                          Case{"captured, then cleared", path("cleared.bmp"), &cleared},
                          Case{"name that is a folder", tmp.path(), &frame}}) {
        try {
            save(c.file, *c.image);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const qon::ControlError& error) {
            EXPECT_GT(std::strlen(error.what()), 0u) << c.what;
        }
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                  QStringList{"plain.txt"})
            << c.what;
    }
    EXPECT_EQ(readAll(path("plain.txt")), QByteArray("not a folder"));

    qon::QonFileAccess unnamed;
    EXPECT_THROW(unnamed.SaveImage(frame), qon::ControlError);
}

// Frames for every writer whose files need more than `room` bytes: small ones, which fit the
// buffer of a file device (16 KiB), and large ones, which take several writes.
struct OutOfRoomCase {
    std::string name;
    QonImage image;
};

constexpr qint64 room = 4096;

std::vector<OutOfRoomCase> outOfRoomCases()
{
    std::vector<OutOfRoomCase> cases;
    cases.push_back({"small.bmp", noise(PixelFormat::Mono8, 64, 48)});
    cases.push_back({"large.bmp", noise(PixelFormat::RGB8, 640, 480)});
    // Converted to 8 bits block by block.
    cases.push_back({"large-mono12.bmp", noise(PixelFormat::Mono12, 640, 480)});
    cases.push_back({"large-bayer12.bmp", noise(PixelFormat::BayerBG12, 640, 480)});
    // The sensor's samples, straight from the frame.
    cases.push_back({"small.dng", noise(PixelFormat::BayerRG8, 80, 60)});
    cases.push_back({"large-bayer12.dng", noise(PixelFormat::BayerGB12, 640, 480)});
    // TIFF and PNG files come from our own writers, the others from Qt's.
    for (const char* suffix : {"png", "tif", "jpg"}) {
        if (std::strcmp(suffix, "tif") != 0 && !QImageWriter::supportedImageFormats().contains(suffix))
            continue;
        // JPEG packs noise into fewer bytes.
        const bool jpeg = std::strcmp(suffix, "jpg") == 0;
        cases.push_back({std::string("small.") + suffix, noise(PixelFormat::RGB8, jpeg ? 96 : 64, jpeg ? 72 : 48)});
        cases.push_back({std::string("large.") + suffix, noise(PixelFormat::RGB8, 640, 480)});
        if (jpeg)
            continue;
        // 16-bit grey and 48-bit colour.
        cases.push_back({std::string("large-mono16.") + suffix, noise(PixelFormat::Mono16, 640, 480)});
        cases.push_back({std::string("large-bayer12.") + suffix, noise(PixelFormat::BayerGR12, 640, 480)});
    }
    return cases;
}

class OutOfRoom : public FileAccess {
protected:
    // Saves over an existing file in `folder`, where no more than `room` bytes fit (under a
    // file size limit, when one is given): the save must throw with the path and `reason`, and
    // leave the old file and nothing else.
    void expectFailureKeepsTheOldFile(const QString& folder, rlim_t fileSizeLimit, const QString& reason)
    {
        const QByteArray old(20 * 4096, 'o');
        for (OutOfRoomCase& c : cases) {
            const QString file = QDir(folder).filePath(QString::fromStdString(c.name));
            // Where there is room, the file is larger than `room`: the case means something.
            save(path(c.name.c_str()), c.image);
            ASSERT_GT(QFileInfo(path(c.name.c_str())).size(), room) << c.name;
            QFile::remove(path(c.name.c_str()));

            writeFile(file, old);
            try {
                std::optional<FileSizeLimit> limit;
                if (fileSizeLimit != 0)
                    limit.emplace(fileSizeLimit);
                save(file, c.image);
                ADD_FAILURE() << c.name << ": no error";
            } catch (const qon::ControlError& error) {
                const QString what = QString::fromStdString(error.what());
                EXPECT_TRUE(what.contains(file)) << c.name << ": " << error.what();
                EXPECT_TRUE(what.contains(reason)) << c.name << ": " << error.what();
            }
            EXPECT_TRUE(readAll(file) == old) << c.name << ": the old file changed, now "
                                              << QFileInfo(file).size() << " bytes";
            EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                      QStringList{QString::fromStdString(c.name)})
                << c.name << ": no temporary file left";
            QFile::remove(file);
        }
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    std::vector<OutOfRoomCase> cases = outOfRoomCases();
};

// A per-process file size limit: the writes past it fail with EFBIG.
TEST_F(OutOfRoom, AFileSizeLimitFailsTheSaveAndKeepsTheOldFile)
{
    expectFailureKeepsTheOldFile(tmp.path(), room, QString::fromLocal8Bit(std::strerror(EFBIG)));
}

// A real full disk: a small tmpfs where the old file leaves one page free.
TEST_F(OutOfRoom, AFullDiskFailsTheSaveAndKeepsTheOldFile)
{
    const SmallTmpfs disk(21 * 4096);
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs: " << disk.whyNot().toStdString();
    writeFile(disk.filePath(QStringLiteral("probe")), QByteArray(20 * 4096, 'p'));
    ASSERT_EQ(disk.freeBytes(), static_cast<std::uint64_t>(room));
    QFile::remove(disk.filePath(QStringLiteral("probe")));

    expectFailureKeepsTheOldFile(disk.path(), 0, QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

} // namespace
