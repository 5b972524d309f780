// Saved files as other programs read them: PIL (through python3), ImageMagick and Qt's own
// readers must each find the depth, the channels and every pixel the file is meant to hold,
// for each family of pixel formats and each of .bmp (what the view shows), .png and .tif (full
// depth); and deep frames' .pgm and .ppm files with their own maxval.
#include "imaging/files/QonFileAccess.h"
#include "imaging/core/QonImage.h"
#include "support/FileReaders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRgba64>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qon::ColourLayout;
using qon::Mosaic;
using qon::PixelFormat;
using qon::QonImage;
using qon::test::run;

constexpr int width = 12;
constexpr int height = 10;

// What a reader makes of a file, or what the file must hold: samples per pixel, bits per
// sample, and the samples row by row.
struct Decoded {
    int channels = 0;
    int bits = 0;
    int width = 0;
    int height = 0;
    std::vector<int> samples;
};

using Rgb = std::array<int, 3>;

// The colour filter over the site (x, y) of a mosaic: 0 red, 1 green, 2 blue.
int filterAt(Mosaic mosaic, int x, int y)
{
    const int redX = mosaic == Mosaic::GR || mosaic == Mosaic::BG;
    const int redY = mosaic == Mosaic::GB || mosaic == Mosaic::BG;
    if ((x & 1) == redX && (y & 1) == redY)
        return 0;
    if ((x & 1) != redX && (y & 1) != redY)
        return 2;
    return 1;
}

// Values over the whole range of `bits`, from 0 at the first pixel to the largest at the last.
int spread(int index, int bits)
{
    const int top = (1 << bits) - 1;
    const int count = width * height * 3;
    return index == 0 ? 0 : index >= count - 1 ? top : static_cast<int>((index * 2654435761u >> 9) & top);
}

// The scene, in the camera's sample values: grey pixels, coloured ones, or for a mosaic two
// single colours, one over the top half and one over the bottom, with unequal channels so that
// a wrong colour order shows.
Rgb sceneAt(const qon::PixelFormatFacts& f, int x, int y)
{
    const int top = (1 << f.bits) - 1;
    const int index = y * width + x;
    switch (f.layout) {
    case ColourLayout::Mono: {
        const int grey = spread(3 * index, f.bits);
        return {grey, grey, grey};
    }
    case ColourLayout::Bayer:
        return y < height / 2 ? Rgb{top * 9 / 10, top / 2, top / 10} : Rgb{top / 5, top * 7 / 10, top};
    case ColourLayout::Rgb:
        return {spread(3 * index, 8), spread(3 * index + 1, 8), spread(3 * index + 2, 8)};
    }
    return {};
}

QonImage captured(PixelFormat format)
{
    const qon::PixelFormatFacts& f = qon::facts(format);
    QonImage image;
    image.allocate(format, width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb colour = sceneAt(f, x, y);
            switch (f.layout) {
            case ColourLayout::Mono:
            case ColourLayout::Bayer: {
                const int sample = colour[static_cast<std::size_t>(filterAt(f.mosaic, x, y))];
                if (f.sampleBytes == 1)
                    image.row(y)[x] = static_cast<std::uint8_t>(sample);
                else
                    reinterpret_cast<std::uint16_t*>(image.row(y))[x] = static_cast<std::uint16_t>(sample);
                break;
            }
            case ColourLayout::Rgb:
                for (int c = 0; c < 3; ++c)
                    image.row(y)[3 * x + c] = static_cast<std::uint8_t>(colour[static_cast<std::size_t>(c)]);
                break;
            }
        }
    }
    image.markUpdated();
    return image;
}

// The file a save must give: the view's 8 bits (grey by the significant bits, colour
// reconstructed) or the full depth, each sample above 8 bits shifted to the full 16-bit range.
Decoded expectedFile(PixelFormat format, bool fullDepth)
{
    const qon::PixelFormatFacts& f = qon::facts(format);
    Decoded file;
    file.channels = f.layout == ColourLayout::Mono ? 1 : 3;
    file.bits = fullDepth ? f.fileBits : 8;
    file.width = width;
    file.height = height;
    const int shift = file.bits - f.bits;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb colour = sceneAt(f, x, y);
            for (int c = 0; c < file.channels; ++c) {
                const int value = colour[static_cast<std::size_t>(c)];
                file.samples.push_back(shift >= 0 ? value << shift : value >> -shift);
            }
        }
    }
    return file;
}

// Reconstructed colour blends the two colours of a Bayer scene in the rows next to where they
// meet; every other row is one colour exactly.
bool rowIsKnown(PixelFormat format, int y)
{
    return qon::facts(format).layout != ColourLayout::Bayer || (y != height / 2 - 1 && y != height / 2);
}

// PIL keeps only the high byte of each sample of 16-bit colour.
Decoded highBytes(Decoded file)
{
    if (file.channels == 3 && file.bits == 16) {
        file.bits = 8;
        for (int& sample : file.samples)
            sample >>= 8;
    }
    return file;
}

void expectHolds(const Decoded& read, const Decoded& expected, PixelFormat format, const std::string& what)
{
    EXPECT_EQ(read.channels, expected.channels) << what << ": channels";
    EXPECT_EQ(read.bits, expected.bits) << what << ": bits per sample";
    ASSERT_EQ(read.width, expected.width) << what;
    ASSERT_EQ(read.height, expected.height) << what;
    if (read.channels != expected.channels || read.samples.size() != expected.samples.size()) {
        ADD_FAILURE() << what << ": " << read.samples.size() << " samples, not " << expected.samples.size();
        return;
    }
    int wrong = 0;
    std::string first;
    for (int y = 0; y < height; ++y) {
        if (!rowIsKnown(format, y))
            continue;
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < expected.channels; ++c) {
                const auto i = static_cast<std::size_t>((y * width + x) * expected.channels + c);
                if (read.samples[i] == expected.samples[i])
                    continue;
                if (wrong++ == 0) {
                    std::ostringstream where;
                    where << "(" << x << "," << y << ") channel " << c << ": " << read.samples[i] << ", not "
                          << expected.samples[i];
                    first = where.str();
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0) << what << ": wrong samples, the first at " << first;
}

std::map<QString, Decoded> readWithPil(const QString& python, const QStringList& files)
{
    const QString script = QStringLiteral(QON_SOURCE_DIR "/tests/imaging/files/pil_pixels.py");
    const QJsonObject read = QJsonDocument::fromJson(run(python, QStringList{script} + files)).object();
    std::map<QString, Decoded> decoded;
    for (const QString& file : files) {
        const QJsonObject one = read.value(file).toObject();
        Decoded& d = decoded[file];
        d.channels = one.value("channels").toInt();
        d.bits = one.value("bits").toInt();
        d.width = one.value("width").toInt();
        d.height = one.value("height").toInt();
        for (const QJsonValue& sample : one.value("samples").toArray())
            d.samples.push_back(sample.toInt());
        if (d.channels == 0)
            ADD_FAILURE() << file.toStdString() << ": PIL reads it as mode "
                          << one.value("mode").toString().toStdString();
    }
    return decoded;
}

// ImageMagick's depth and image type, and its samples as raw little-endian values of that
// depth.
Decoded readWithImageMagick(const QString& file)
{
    Decoded d;
    const QStringList facts = QString::fromUtf8(run(QStringLiteral("identify"), {"-format", "%z %[type] %w %h", file}))
                                  .split(' ');
    if (facts.size() != 4)
        return d;
    d.bits = facts[0].toInt();
    const QString& type = facts[1];
    d.channels = type.contains(QStringLiteral("Alpha")) ? 0 : type == QStringLiteral("Grayscale") ? 1 : 3;
    d.width = facts[2].toInt();
    d.height = facts[3].toInt();
    const QString raw = QStringLiteral("%1:-").arg(d.channels == 1 ? "gray" : "rgb");
    const QByteArray bytes = run(QStringLiteral("convert"),
                                 {file, "-depth", QString::number(d.bits), "-endian", "LSB", raw});
    const int sampleBytes = d.bits / 8;
    for (qsizetype i = 0; i + sampleBytes <= bytes.size(); i += sampleBytes) {
        int sample = static_cast<std::uint8_t>(bytes[i]);
        if (sampleBytes == 2)
            sample |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        d.samples.push_back(sample);
    }
    if (type.contains(QStringLiteral("Alpha")))
        ADD_FAILURE() << file.toStdString() << ": ImageMagick finds alpha, type " << type.toStdString();
    return d;
}

// Qt's own reader: channels from the format it reads (grey, colour, alpha), bits from the bit
// planes per channel (a 24-bit file reads as 32-bit RGB with 24 planes).
Decoded readWithQt(const QString& file)
{
    const QImage read(file);
    Decoded d;
    if (read.isNull()) {
        ADD_FAILURE() << file.toStdString() << ": Qt cannot read it";
        return d;
    }
    d.channels = read.hasAlphaChannel() ? 4 : read.isGrayscale() ? 1 : 3;
    d.bits = read.bitPlaneCount() / d.channels;
    d.width = read.width();
    d.height = read.height();
    const bool wide = d.bits == 16;
    const QImage::Format format = d.channels == 1 ? (wide ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8)
                                                  : (wide ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    const QImage same = read.convertToFormat(format);
    for (int y = 0; y < d.height; ++y) {
        for (int x = 0; x < d.width; ++x) {
            if (d.channels == 1 && wide) {
                d.samples.push_back(reinterpret_cast<const std::uint16_t*>(same.constScanLine(y))[x]);
            } else if (d.channels == 1) {
                d.samples.push_back(same.constScanLine(y)[x]);
            } else if (wide) {
                const QRgba64 pixel = reinterpret_cast<const QRgba64*>(same.constScanLine(y))[x];
                d.samples.insert(d.samples.end(), {pixel.red(), pixel.green(), pixel.blue()});
            } else {
                const uchar* pixel = same.constScanLine(y) + 3 * x;
                d.samples.insert(d.samples.end(), {pixel[0], pixel[1], pixel[2]});
            }
        }
    }
    return d;
}

struct SavedFile {
    QString path;
    PixelFormat format;
    Decoded expected;
    std::string what;
};

// Mono at 8, 12 and 16 bits; each mosaic order once, at 8 and at 12 bits; colour sent R, G, B
// and B, G, R (held R, G, B either way).
TEST(SavedFormats, OtherReadersFindTheDepthChannelsAndPixels)
{
    const QString python = qon::test::pythonWith(QStringLiteral("PIL"));
    if (python.isEmpty())
        GTEST_SKIP() << "no python3 with PIL on the PATH";
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty())
        GTEST_SKIP() << "no ImageMagick";
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());

    std::vector<SavedFile> saved;
    for (PixelFormat format : {PixelFormat::Mono8, PixelFormat::Mono12, PixelFormat::Mono16, PixelFormat::BayerRG8,
                               PixelFormat::BayerGB8, PixelFormat::BayerGR12, PixelFormat::BayerBG12, PixelFormat::RGB8,
                               PixelFormat::BGR8}) {
        const QonImage image = captured(format);
        for (const char* suffix : {"bmp", "png", "tif"}) {
            const std::string name = std::string(qon::nameOf(format)) + "." + suffix;
            const QString file = tmp.filePath(QString::fromStdString(name));
            qon::QonFileAccess access;
            access.FileName(file.toStdString());
            access.SaveImage(image);
            saved.push_back({file, format, expectedFile(format, std::string(suffix) != "bmp"), name});
        }
    }

    QStringList files;
    for (const SavedFile& s : saved)
        files << s.path;
    const std::map<QString, Decoded> pil = readWithPil(python, files);
    for (const SavedFile& s : saved) {
        expectHolds(pil.at(s.path), highBytes(s.expected), s.format, s.what + " read by PIL");
        expectHolds(readWithImageMagick(s.path), s.expected, s.format, s.what + " read by ImageMagick");
        expectHolds(readWithQt(s.path), s.expected, s.format, s.what + " read by Qt");
    }
}

// A binary Netpbm file as the format's rule reads it: magic, size, maxval, then the samples,
// two bytes each most significant first when maxval is above 255.
struct Netpbm {
    std::string magic;
    int maxval = 0;
    Decoded pixels;
};

Netpbm readNetpbm(const QString& file)
{
    QFile in(file);
    Netpbm read;
    if (!in.open(QIODevice::ReadOnly))
        return read;
    const QByteArray bytes = in.readAll();
    std::istringstream header(bytes.left(64).toStdString());
    header >> read.magic >> read.pixels.width >> read.pixels.height >> read.maxval;
    header.get(); // the one white-space byte before the samples
    const auto start = static_cast<qsizetype>(header.tellg());
    read.pixels.channels = read.magic == "P6" ? 3 : 1;
    read.pixels.bits = 0;
    while ((1 << read.pixels.bits) - 1 < read.maxval)
        ++read.pixels.bits;
    const int sampleBytes = read.maxval > 255 ? 2 : 1;
    for (qsizetype i = start; i + sampleBytes <= bytes.size(); i += sampleBytes) {
        int sample = static_cast<std::uint8_t>(bytes[i]);
        if (sampleBytes == 2)
            sample = sample << 8 | static_cast<std::uint8_t>(bytes[i + 1]);
        read.pixels.samples.push_back(sample);
    }
    return read;
}

// The camera's own samples, unshifted: grey, or R, G, B (a grey frame's equal, a mosaic's
// reconstructed).
Decoded cameraSamples(PixelFormat format, int channels)
{
    const qon::PixelFormatFacts& f = qon::facts(format);
    Decoded file;
    file.channels = channels;
    file.bits = f.bits;
    file.width = width;
    file.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                file.samples.push_back(sceneAt(f, x, y)[static_cast<std::size_t>(c)]);
    return file;
}

// .pgm and .ppm keep a deep frame's every bit where their kind holds it, with maxval 2^bits - 1:
// a .ppm any deep frame, a .pgm a deep grey one. A deep colour frame's .pgm is the view's grey.
TEST(SavedFormats, DeepNetpbmFilesKeepEverySampleAndTheirMaxval)
{
    const bool magick = !QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const struct {
        PixelFormat format;
        const char* suffix;
        const char* magic;
        int channels;
    } cases[] = {
        {PixelFormat::Mono12, "pgm", "P5", 1}, {PixelFormat::Mono12, "ppm", "P6", 3},
        {PixelFormat::Mono16, "pgm", "P5", 1}, {PixelFormat::BayerRG12, "ppm", "P6", 3},
        {PixelFormat::BayerGB12, "pgm", "P5", 1},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(qon::nameOf(c.format)) + "." + c.suffix;
        const QString file = tmp.filePath(QString::fromStdString(what));
        qon::QonFileAccess access;
        access.FileName(file.toStdString());
        access.SaveImage(captured(c.format));
        const Netpbm read = readNetpbm(file);
        EXPECT_EQ(read.magic, c.magic) << what;
        const bool deep = c.channels == 3 || qon::facts(c.format).layout == ColourLayout::Mono;
        if (!deep) {
            EXPECT_EQ(read.maxval, 255) << what << ": what the view shows";
            continue;
        }
        EXPECT_EQ(read.maxval, (1 << qon::facts(c.format).bits) - 1) << what;
        expectHolds(read.pixels, cameraSamples(c.format, c.channels), c.format, what);
        if (magick) {
            const QString depth = QString::fromUtf8(run(QStringLiteral("identify"), {"-format", "%z", file}));
            EXPECT_EQ(depth.toInt(), qon::facts(c.format).bits) << what << " read by ImageMagick";
        }
    }
}

} // namespace
