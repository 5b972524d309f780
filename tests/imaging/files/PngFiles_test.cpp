// The program's PNG files: the pixels Qt's PNG writer made of the same frame until now, and the
// chunks that record the frame's acquisition as pngcheck and PIL read them.
#include "imaging/convert/PixelConversion.h"
#include "imaging/core/QonImage.h"
#include "imaging/files/QonFileAccess.h"
#include "support/FileReaders.h"
#include "support/TestFrames.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QImageWriter>
#include <QRgba64>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using qon::PixelFormat;
using qon::QonImage;
using qon::test::run;

// Picks no format itself: the writer follows the file name's extension, so callers here pass a
// .png path. A save that cannot be done throws and so ends the test that called it.
void save(const QString& file, const QonImage& image)
{
    qon::QonFileAccess access;
    access.FileName(file.toStdString());
    access.SaveImage(image);
}

QonImage noiseFrame(PixelFormat format, int width, int height)
{
    // The noise is made with the format's significant bits, 12 for Mono12, not with the 16 bits
    // its samples occupy in the file.
    const int bits = qon::facts(format).bits;
    return qon::test::frameOf(
        format, width, height, [bits](int x, int y, int c) { return qon::test::noise(x, y, c, bits); });
}

// The frame as Qt's PNG writer stores it: the view's 8 bits, or every bit of a deep frame
// shifted to the full 16-bit range, 48-bit colour through RGBX64 (which it writes without alpha).
QByteArray qtPng(const QonImage& image)
{
    QImage pixels;
    std::vector<std::uint8_t> storage;
    if (qon::facts(image.pixelFormat()).fileBits == 16) {
        const qon::WidePlane wide = qon::sixteenBit(image);
        const bool grey = wide.channels == 1;
        // The new image starts uninitialised; the loops below set each pixel, and colour gets
        // 0xFFFF as its fourth channel, which means opaque.
        pixels = QImage(wide.width, wide.height, grey ? QImage::Format_Grayscale16 : QImage::Format_RGBX64);
        for (int y = 0; y < wide.height; ++y)
            for (int x = 0; x < wide.width; ++x) {
                // The wide samples have no padding between rows, so pixel (2, 1) of a colour frame
                // 13 wide starts at sample (1 * 13 + 2) * 3 = 45. The QImage side must go through
                // scanLine, because Qt pads 26 bytes of 16-bit grey to 28.
                const std::uint16_t* in = wide.samples.data() + (std::size_t(y) * wide.width + x) * wide.channels;
                if (grey)
                    reinterpret_cast<std::uint16_t*>(pixels.scanLine(y))[x] = in[0];
                else
                    reinterpret_cast<QRgba64*>(pixels.scanLine(y))[x]
                        = QRgba64::fromRgba64(in[0], in[1], in[2], 0xFFFF);
            }
    } else {
        // The stride has to be passed on, since Qt would otherwise assume rows aligned to 4 bytes,
        // 40 instead of 39 for 13 RGB pixels. This QImage constructor only borrows the plane's
        // memory; the copy gives the result pixels of its own.
        const qon::PixelPlane plane = qon::eightBit(image, 0, 0, image.ImageWidth(), image.ImageHeight(), storage);
        pixels = QImage(plane.data, plane.width, plane.height, static_cast<qsizetype>(plane.stride),
            plane.channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888)
                     .copy();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, "png").write(pixels));
    return bytes;
}

// Decoded by Qt's reader (libpng): format, size and every byte of every row, without the
// padding to whole words.
struct Pixels {
    QImage::Format format;
    QSize size;
    QByteArray rows;
    // Format counts too: equal pixel values held in different QImage formats do not compare equal.
    bool operator==(const Pixels&) const = default;
};

Pixels decoded(const QImage& read)
{
    Pixels p{read.format(), read.size(), {}};
    // Depth is in bits per pixel: 13 pixels at 32 bits give 52 bytes. Padding must stay out of the
    // comparison because its content is not defined. The division is exact only for pixels of
    // whole bytes.
    const qsizetype rowBytes = static_cast<qsizetype>(read.width()) * read.depth() / 8;
    for (int y = 0; y < read.height(); ++y)
        p.rows.append(reinterpret_cast<const char*>(read.constScanLine(y)), rowBytes);
    return p;
}

TEST(PngFiles, HoldThePixelsOfQtsPngOfTheSameFrame)
{
    QTemporaryDir tmp;
    struct Case {
        PixelFormat format;
        int width, height;
        qon::ViewBalance balance;
    };
    // Grey at 8 to 16 bits and packed, each mosaic order, colour sent both ways; a colour frame
    // with the view's balance (8-bit colour is written as shown); odd sizes.
    for (const Case& c :
        {Case{PixelFormat::Mono8, 13, 9, {}}, Case{PixelFormat::Mono12, 13, 9, {}}, Case{PixelFormat::Mono16, 8, 5, {}},
            Case{PixelFormat::Mono10p, 13, 9, {}}, Case{PixelFormat::BayerRG8, 13, 9, {}},
            Case{PixelFormat::BayerGR10, 13, 9, {}}, Case{PixelFormat::BayerGB12, 13, 9, {}},
            Case{PixelFormat::BayerBG16, 13, 9, {}}, Case{PixelFormat::RGB8, 13, 9, {}},
            Case{PixelFormat::BGR8, 13, 9, {}}, Case{PixelFormat::BayerRG8, 13, 9, {1.5, 1.0, 0.5}}}) {
        const std::string what(qon::nameOf(c.format));
        QonImage image = noiseFrame(c.format, c.width, c.height);
        image.setViewBalance(c.balance);
        // The name holds only the format, so the balanced BayerRG8 case overwrites the file of the
        // plain one, which has been read and compared by then.
        const QString file = tmp.filePath(QString::fromUtf8(what.c_str()) + ".png");
        save(file, image);
        const QImage ours(file, "png");
        // Two null images would have the same format, size and empty rows and so compare equal;
        // this check keeps unreadable files from passing.
        ASSERT_FALSE(ours.isNull()) << what;
        // Both files pass through the same Qt reader, so whatever format it picks for a kind of
        // PNG affects both sides alike.
        EXPECT_TRUE(decoded(ours) == decoded(QImage::fromData(qtPng(image), "png"))) << what;
    }
}

// The pngcheck -v line that starts with `prefix` (indented or not); empty when there is none.
std::string lineOf(const QByteArray& report, const char* prefix)
{
    // Only the first match is returned, trimmed, so a test can compare the whole line without
    // knowing its indentation.
    for (const QByteArray& line : report.split('\n'))
        if (line.trimmed().startsWith(prefix))
            return line.trimmed().toStdString();
    // Searching the empty string finds nothing, so a missing chunk fails the caller's check.
    return {};
}

// A camera whose name is beyond ASCII (iTXt) and a serial that JSON must escape.
QonImage recordedFrame(PixelFormat format, std::chrono::system_clock::time_point at)
{
    QonImage image = noiseFrame(format, 16, 8);
    qon::Acquisition a;
    a.camera = std::make_shared<const qon::CameraIdentity>(
        qon::CameraIdentity{"GStreamer", "", "ウェブカメラ", "cam \"7\" \\ näh"});
    a.exposureUs = 1250.5;
    a.gain = 3.0;
    a.gainUnit = "dB";
    a.frameNumber = 42;
    a.capturedAt = at;
    a.grabMs = 12.3456;
    image.setAcquisition(a);
    return image;
}

TEST(PngFiles, ChunksRecordTheSignificantBitsResolutionTimeAndAcquisition)
{
    // A missing tool fails this test; it does not skip it.
    ASSERT_TRUE(qon::test::installed("pngcheck", "pngcheck"));
    const QString python = qon::test::pythonWith(QStringLiteral("PIL"));
    ASSERT_FALSE(python.isEmpty()) << "no python3 with PIL: scripts/setup.sh installs python3-pil";
    QTemporaryDir tmp;
    // 2024-05-01 12:34:56.789 UTC
    const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(1714566896789));
    const struct {
        PixelFormat format;
        const char* significant;
    } cases[] = {{PixelFormat::Mono12, "gray = 12 = 0x0c"},
        {PixelFormat::BayerRG8, "red = 8 = 0x08, green = 8 = 0x08, blue = 8 = 0x08"},
        {PixelFormat::Mono10p, "gray = 10 = 0x0a"}};
    for (const auto& c : cases) {
        const std::string what(qon::nameOf(c.format));
        const QString file = tmp.filePath(QString::fromUtf8(what.c_str()) + ".png");
        save(file, recordedFrame(c.format, at));

        const QByteArray report = run(QStringLiteral("pngcheck"), {"-v", file});
        EXPECT_TRUE(report.contains("No errors detected")) << what << "\n" << report.toStdString();
        // The expected text serves as the prefix and as the whole line: a wrong bit count finds no
        // line, and extra channels after the prefix break the equality.
        EXPECT_EQ(lineOf(report, c.significant), c.significant) << what;
        // 72 dpi is 72 / 0.0254 = 2834.6 pixels per metre, which the chunk holds as the whole
        // number 2835.
        EXPECT_NE(lineOf(report, "chunk pHYs").find("2835x2835 pixels/meter (72 dpi)"), std::string::npos) << what;
        // A tIME chunk holds whole seconds, so the .789 appears only in the text records checked
        // further down.
        EXPECT_NE(lineOf(report, "chunk tIME").find("1 May 2024 12:34:56 UTC"), std::string::npos) << what;
        // Several chunks are tEXt and lineOf would stop at the first, so these are looked for in
        // the whole report.
        for (const char* text : {"tEXt at", "keyword: Software", "keyword: Creation Time", "keyword: Description"})
            EXPECT_TRUE(report.contains(text)) << what << ": " << text;
        // tEXt is limited to Latin-1, which has no katakana.
        EXPECT_NE(lineOf(report, "chunk iTXt").find("keyword: Source"), std::string::npos) << what;

        // Values such as the dpi tuple are turned into strings first. json.dumps escapes non-ASCII
        // characters, so the camera name does not depend on the encoding of Python's output.
        const QJsonObject info
            = QJsonDocument::fromJson(run(python, {"-c",
                                                      "import json, sys\nfrom PIL import Image\n"
                                                      "info = Image.open(sys.argv[1]).info\n"
                                                      "print(json.dumps({k: v if isinstance(v, str) else str(v)"
                                                      " for k, v in info.items()}))",
                                                      file}))
                  .object();
        // The rounded 2835 read back: 2835 * 0.0254 = 72.009.
        EXPECT_EQ(info.value("dpi").toString(), "(72.009, 72.009)") << what;
        EXPECT_EQ(info.value("Software").toString(), "QONSample") << what;
        EXPECT_EQ(info.value("Source").toString(), QStringLiteral("ウェブカメラ")) << what;
        // Compared as an instant in milliseconds, so the UTC offset the text is written with does
        // not matter.
        EXPECT_EQ(QDateTime::fromString(info.value("Creation Time").toString(), Qt::ISODateWithMs).toMSecsSinceEpoch(),
            1714566896789)
            << what;
        // The description is itself JSON inside the script's JSON, so it is parsed a second time;
        // the serial's quotes and backslash must survive both layers.
        const QJsonObject record = QJsonDocument::fromJson(info.value("Description").toString().toUtf8()).object();
        EXPECT_EQ(record.value("backend").toString(), "GStreamer") << what;
        EXPECT_EQ(record.value("serial").toString(), QStringLiteral("cam \"7\" \\ näh")) << what;
        EXPECT_EQ(record.value("pixel_format").toString(), QString::fromUtf8(what.c_str())) << what;
        // The camera's bits, not the file's: 10 for Mono10p.
        EXPECT_EQ(record.value("bits").toInt(), qon::facts(c.format).bits) << what;
        EXPECT_EQ(record.value("exposure_us").toDouble(), 1250.5) << what;
        EXPECT_EQ(record.value("gain").toDouble(), 3.0) << what;
        EXPECT_EQ(record.value("gain_unit").toString(), "dB") << what;
        // A missing key would read as 0, which 42 cannot be mistaken for.
        EXPECT_EQ(record.value("frame").toInt(), 42) << what;
        // 12.3456 rounded to three decimals; cutting it off would give 12.345.
        EXPECT_EQ(record.value("grab_ms").toDouble(), 12.346) << what;
        EXPECT_EQ(QDateTime::fromString(record.value("captured").toString(), Qt::ISODateWithMs).toMSecsSinceEpoch(),
            1714566896789)
            << what;
    }
}

} // namespace
