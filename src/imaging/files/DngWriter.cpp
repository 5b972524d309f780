#include "imaging/files/DngWriter.h"

#include "imaging/controls/ControlError.h"
#include "imaging/core/OutsideEnumeration.h"
#include "imaging/core/QonImage.h"
#include "imaging/files/AcquisitionRecord.h"
#include "imaging/files/ClassicTiff.h"
#include "imaging/files/TiffDirectory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qon {
namespace {

constexpr std::uint16_t photometricCfa = 32803;
constexpr std::uint16_t photometricLinearRaw = 34892;
constexpr std::uint16_t illuminantD65 = 21;

// XYZ (D65) to linear sRGB, in ten-thousandths: the camera's colours taken for sRGB's, as no
// calibration is known.
constexpr std::int32_t xyzToSrgb[9] = {32406, -15372, -4986, -9689, 18758, 415, 557, -2040, 10570};

std::pair<std::uint32_t, std::uint32_t> millionths(double value)
{
    return {static_cast<std::uint32_t>(std::lround(value * 1e6)), 1000000u};
}

// The mosaic's colour filters and the camera's calibration, such as it is.
void addColourTags(TiffDirectory& directory, const QonImage& image, Mosaic mosaic)
{
    directory.addShorts(33421, {2, 2}); // CFARepeatPatternDim
    std::vector<std::uint8_t> pattern;  // CFAPattern: 0 red, 1 green, 2 blue, row by row
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            pattern.push_back(static_cast<std::uint8_t>(mosaicChannelAt(mosaic, x, y)));
    directory.addBytes(33422, pattern);
    directory.addBytes(50710, {0, 1, 2}); // CFAPlaneColor
    directory.addShorts(50711, {1});      // CFALayout: rectangular
    std::vector<std::pair<std::int32_t, std::int32_t>> matrix;
    for (std::int32_t v : xyzToSrgb)
        matrix.emplace_back(v, 10000);
    directory.addSRationals(50721, std::move(matrix)); // ColorMatrix1
    // The camera-space colour of a neutral: the inverse of the program's own gains, the largest
    // 1. Only those: a camera's own balance ratios are already in the samples it sends, and a
    // raw developer would apply them twice.
    if (const ViewBalance& view = image.viewBalance(); !view.isNeutral()) {
        const std::array<double, 3> balance{view.red, view.green, view.blue};
        if (std::all_of(balance.begin(), balance.end(), [](double g) { return g > 0 && std::isfinite(g); })) {
            const double smallest = *std::min_element(balance.begin(), balance.end());
            std::vector<std::pair<std::uint32_t, std::uint32_t>> neutral;
            for (double gain : balance)
                neutral.push_back(millionths(smallest / gain));
            directory.addRationals(50728, std::move(neutral)); // AsShotNeutral
        }
    }
    directory.addShorts(50778, {illuminantD65}); // CalibrationIlluminant1
}

// A mosaic as its colour filter array, grey as linear samples; a colour frame's samples are no
// longer the sensor's.
std::uint16_t photometricOf(ColourLayout layout)
{
    switch (layout) {
    case ColourLayout::Mono:
        return photometricLinearRaw;
    case ColourLayout::Bayer:
        return photometricCfa;
    case ColourLayout::Rgb:
        throw ControlError("DNG holds sensor data: save a colour frame as .tif");
    }
    outsideEnumeration();
}

} // namespace

void writeDng(const QonImage& image, const ByteSink& sink)
{
    if (image.isEmpty() || !image.data())
        throw ControlError("the image has no pixels yet");
    const PixelFormatFacts& f = facts(image.pixelFormat());
    const std::uint16_t photometric = photometricOf(f.layout);
    const auto sampleBits = static_cast<std::uint16_t>(8 * f.sampleBytes);

    TiffDirectory directory;
    directory.addLongs(254, {0});                                               // NewSubFileType: the main image
    directory.addLongs(256, {static_cast<std::uint32_t>(image.ImageWidth())});  // ImageWidth
    directory.addLongs(257, {static_cast<std::uint32_t>(image.ImageHeight())}); // ImageLength
    directory.addShorts(258, {sampleBits});                                     // BitsPerSample
    directory.addShorts(259, {1});                                              // Compression: none
    directory.addShorts(262, {photometric});                                    // PhotometricInterpretation
    directory.addShorts(274, {1});                                              // Orientation: top left
    directory.addShorts(277, {1});                                              // SamplesPerPixel
    directory.addShorts(284, {1});                                              // PlanarConfiguration
    directory.addBytes(50706, {1, 4, 0, 0});                                    // DNGVersion
    directory.addBytes(50707, {1, 1, 0, 0});                                    // DNGBackwardVersion
    const std::string camera = makerAndModel(image.acquisition());
    directory.addAscii(50708, camera.empty() ? "QONSample camera" : camera); // UniqueCameraModel
    directory.addShorts(50714, {0});                                         // BlackLevel
    directory.addLongs(50717, {(1u << f.bits) - 1});                         // WhiteLevel
    if (f.layout == ColourLayout::Bayer)
        addColourTags(directory, image, f.mosaic);
    addAcquisitionTags(directory, image);

    const std::size_t rowBytes = image.stride();
    writeClassicTiffStart(std::move(directory), rowBytes, static_cast<std::uint32_t>(image.ImageHeight()), sink);
    // The frame's rows lie one after another, as the file holds them.
    const int rows = image.ImageHeight();
    const int blockRows = rowsPerBlock(rowBytes, rows);
    for (int y0 = 0; y0 < rows; y0 += blockRows) {
        const int count = std::min(blockRows, rows - y0);
        writeLittleEndian(image.row(y0), rowBytes * static_cast<std::size_t>(count), sampleBits, sink);
    }
}

} // namespace qon
