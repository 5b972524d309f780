// DNG files as raw converters read them: dcraw names the mosaic, the size and the colours,
// tifffile finds the sensor's samples unshifted, and dcraw's own reconstruction of the colours
// agrees with the program's; a colour frame is refused and leaves no file.
#include "imaging/controls/ControlError.h"
#include "imaging/convert/PixelConversion.h"
#include "imaging/core/QonImage.h"
#include "imaging/files/QonFileAccess.h"
#include "support/FileReaders.h"
#include "support/TestFrames.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using qon::PixelFormat;
using qon::QonImage;
using qon::test::run;

constexpr int width = 37;
constexpr int height = 27;

// A smooth scene, so that two bilinear reconstructions agree away from the edges: red rises to
// the right, green downwards, blue along the diagonal and not linearly.
int sceneAt(int x, int y, int channel, int bits)
{
    const double top = (1 << bits) - 1;
    const double u = static_cast<double>(x) / (width - 1);
    const double v = static_cast<double>(y) / (height - 1);
    const double share = channel == 0   ? 0.1 + 0.8 * u
                         : channel == 1 ? 0.15 + 0.7 * v
                                        : 0.2 + 0.6 * std::pow((u + v) / 2, 2);
    return static_cast<int>(std::lround(share * top));
}

QonImage sceneFrame(PixelFormat format)
{
    const int bits = qon::facts(format).bits;
    const auto sample = [bits](int x, int y, int c) { return sceneAt(x, y, c, bits); };
    if (qon::facts(format).layout == qon::ColourLayout::Mono)
        return qon::test::frameOf(format, width, height, [&](int x, int y, int) { return sample(x, y, 1); });
    return qon::test::mosaicOf(format, width, height, sample);
}

void save(const QString& file, const QonImage& image)
{
    qon::QonFileAccess access;
    access.FileName(file.toStdString());
    access.SaveImage(image);
}

// The frame's own samples, row by row.
std::vector<int> samplesOf(const QonImage& image)
{
    std::vector<int> samples;
    const bool wide = qon::facts(image.pixelFormat()).sampleBytes == 2;
    for (int y = 0; y < image.ImageHeight(); ++y)
        for (int x = 0; x < image.ImageWidth(); ++x)
            samples.push_back(wide ? reinterpret_cast<const std::uint16_t*>(image.row(y))[x] : image.row(y)[x]);
    return samples;
}

// What `dcraw -i -v` says after "label: ".
std::string identified(const QByteArray& report, const char* label)
{
    for (const QByteArray& line : report.split('\n'))
        if (line.startsWith(label))
            return line.mid(static_cast<qsizetype>(std::strlen(label))).trimmed().toStdString();
    return {};
}

struct Case {
    PixelFormat format;
    const char* pattern; // as dcraw writes it; empty for grey
};

const Case cases[] = {
    {PixelFormat::BayerRG8, "RG/GB"},
    {PixelFormat::BayerGR8, "GR/BG"},
    {PixelFormat::BayerGB8, "GB/RG"},
    {PixelFormat::BayerBG8, "BG/GR"},
    {PixelFormat::BayerRG12, "RG/GB"},
    {PixelFormat::BayerGR12, "GR/BG"},
    {PixelFormat::BayerGB12, "GB/RG"},
    {PixelFormat::BayerBG12, "BG/GR"},
    {PixelFormat::Mono12, ""},
    {PixelFormat::Mono8, ""},
};

class DngFiles : public ::testing::Test {
protected:
    QString path(PixelFormat format) const
    {
        return tmp.filePath(QString::fromUtf8(qon::nameOf(format).data()) + ".dng");
    }
    QTemporaryDir tmp;
};

TEST_F(DngFiles, DcrawNamesTheMosaicAndSizeAndTifffileFindsTheSensorsSamples)
{
    ASSERT_TRUE(qon::test::installed("dcraw", "dcraw"));
    const QString python = qon::test::pythonWith(QStringLiteral("tifffile"));
    ASSERT_FALSE(python.isEmpty()) << "no python3 with tifffile: scripts/setup.sh installs python3-tifffile";
    QStringList files;
    for (const Case& c : cases) {
        save(path(c.format), sceneFrame(c.format));
        files << path(c.format);
    }
    const QJsonObject read = QJsonDocument::fromJson(
        run(python, QStringList{QStringLiteral(QON_SOURCE_DIR "/tests/imaging/files/tifffile_pages.py")} + files))
                                 .object();
    for (const Case& c : cases) {
        const std::string what(qon::nameOf(c.format));
        const bool mosaic = *c.pattern != 0;
        const QByteArray report = run(QStringLiteral("dcraw"), {"-i", "-v", path(c.format)});
        EXPECT_EQ(identified(report, "Filter pattern:"), c.pattern) << what;
        EXPECT_EQ(identified(report, "Image size:"), std::to_string(width) + " x " + std::to_string(height)) << what;
        EXPECT_EQ(identified(report, "Raw colors:"), mosaic ? "3" : "1") << what;

        const QJsonObject file = read.value(path(c.format)).toArray().first().toObject();
        EXPECT_EQ(file.value("photometric").toInt(), mosaic ? 32803 : 34892) << what;
        EXPECT_EQ(file.value("dtype").toString(), qon::facts(c.format).sampleBytes == 1 ? "uint8" : "uint16") << what;
        std::vector<int> samples;
        for (const QJsonValue& v : file.value("samples").toArray())
            samples.push_back(v.toInt());
        EXPECT_EQ(samples, samplesOf(sceneFrame(c.format))) << what;
    }
}

// The samples of a binary PPM as dcraw writes it: "P6\n<w> <h>\n65535\n", then 16-bit samples,
// most significant byte first.
std::vector<int> ppmSamples(const QByteArray& bytes, int& w, int& h)
{
    const QList<QByteArray> lines = bytes.left(64).split('\n');
    const QList<QByteArray> size = lines.value(1).split(' ');
    w = size.value(0).toInt();
    h = size.value(1).toInt();
    std::vector<int> samples;
    for (qsizetype at = lines.value(0).size() + lines.value(1).size() + lines.value(2).size() + 3;
         at + 1 < bytes.size(); at += 2)
        samples.push_back(static_cast<std::uint8_t>(bytes[at]) << 8 | static_cast<std::uint8_t>(bytes[at + 1]));
    return samples;
}

// dcraw's bilinear reconstruction (-q 0) of the raw colours (-o 0), unbalanced (-r 1 1 1 1) and
// linear (-4), against the program's (what .tif and .ppm files of the frame hold). They
// interpolate each in their own way, so they are compared away from the frame's outer two
// rows and columns: the mean absolute difference of each channel must stay within 0.25 % of
// the format's range (it is below 0.08 % here; a mosaic read one site off gives over 20 %).
TEST_F(DngFiles, DcrawsReconstructionAgreesWithTheProgramsAwayFromTheEdges)
{
    ASSERT_TRUE(qon::test::installed("dcraw", "dcraw"));
    for (const Case& c : cases) {
        if (*c.pattern == 0)
            continue;
        const std::string what(qon::nameOf(c.format));
        const QonImage frame = sceneFrame(c.format);
        save(path(c.format), frame);
        int w = 0, h = 0;
        const std::vector<int> theirs
            = ppmSamples(run(QStringLiteral("dcraw"),
                             {"-c", "-4", "-o", "0", "-r", "1", "1", "1", "1", "-q", "0", "-t", "0", path(c.format)}),
                w, h);
        ASSERT_EQ(w, width) << what;
        ASSERT_EQ(h, height) << what;
        ASSERT_EQ(theirs.size(), static_cast<std::size_t>(3 * width * height)) << what;
        const double top = (1 << qon::facts(c.format).bits) - 1;
        double difference[3] = {};
        int count = 0;
        for (int y = 2; y < height - 2; ++y) {
            const qon::FullDepthRow ours = qon::fullDepthRow(frame, y, 0, width);
            for (int x = 2; x < width - 2; ++x, ++count)
                for (int ch = 0; ch < 3; ++ch) {
                    const double their = theirs[static_cast<std::size_t>(3 * (y * width + x) + ch)] / 65535.0 * top;
                    difference[ch] += std::abs(their - ours.samples[static_cast<std::size_t>(3 * x + ch)]);
                }
        }
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_LE(difference[ch] / count / top, 0.0025) << what << " channel " << ch;
    }
}

TEST_F(DngFiles, AColourFrameIsRefusedAndLeavesNoFile)
{
    for (PixelFormat format : {PixelFormat::RGB8, PixelFormat::BGR8}) {
        const QString file = path(format);
        try {
            save(file, qon::test::frameOf(format, 4, 3, [](int x, int y, int c) { return x + y + c; }));
            ADD_FAILURE() << qon::nameOf(format) << ": saved";
        } catch (const qon::ControlError& error) {
            EXPECT_EQ(std::string(error.what()),
                "cannot save " + file.toStdString() + ": DNG holds sensor data: save a colour frame as .tif");
        }
        EXPECT_TRUE(QDir(tmp.path()).isEmpty(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden))
            << qon::nameOf(format);
    }
}

} // namespace
