// The program's own white balance: a grey scene under a colour cast comes out grey after one
// balance, at zoom 1 and below it, for every mosaic and for RGB; the samples stay as they were.
#include "imaging/convert/GreyWorld.h"
#include "imaging/convert/PixelConversion.h"
#include "support/TestFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace qon;
using qon::test::mosaicOf;
using qon::test::frameOf;

namespace {

constexpr int width = 64, height = 48;
// A grey card (varying in brightness) under warm light: red and blue weaker than green.
constexpr double cast[3] = {0.7, 1.0, 0.8};

int greyAt(int x, int y, int top)
{
    // A gentle ramp, even over each 2 x 2 cell so that every colour of the mosaic sees the same
    // greys: only the balance is seen, not the reconstruction nor where the sites lie.
    return top / 8 + (x / 2 + y / 2) * (top / 4) / ((width + height) / 2);
}

// A few pixels blown out in every colour, which the balance must leave out.
bool blownAt(int x, int y)
{
    return x < 4 && y < 4;
}

QonImage castScene(PixelFormat format)
{
    const int top = (1 << facts(format).bits) - 1;
    const auto sample = [top](int x, int y, int c) {
        return blownAt(x, y) ? top : static_cast<int>(std::lround(greyAt(x, y, top) * cast[c]));
    };
    return facts(format).layout == ColourLayout::Bayer ? mosaicOf(format, width, height, sample)
                                                       : frameOf(format, width, height, sample);
}

// How far from grey the plane is, away from its edges and the blown-out corner: the largest
// difference between the means of two colours, and between the colours of one pixel.
struct Cast {
    double means = 0;
    int pixel = 0;
};

Cast castOf(const PixelPlane& plane, int margin)
{
    Cast cast;
    double sums[3] = {};
    for (int y = margin; y < plane.height - margin; ++y) {
        const std::uint8_t* row = plane.data + plane.stride * static_cast<std::size_t>(y);
        for (int x = margin; x < plane.width - margin; ++x) {
            const std::uint8_t* p = row + 3 * x;
            cast.pixel = std::max({cast.pixel, std::abs(p[0] - p[1]), std::abs(p[1] - p[2]), std::abs(p[0] - p[2])});
            for (int c = 0; c < 3; ++c)
                sums[c] += p[c];
        }
    }
    const double n = static_cast<double>((plane.width - 2 * margin) * (plane.height - 2 * margin));
    cast.means = std::max({std::abs(sums[0] - sums[1]), std::abs(sums[1] - sums[2]), std::abs(sums[0] - sums[2])}) / n;
    return cast;
}

class GreyWorld : public ::testing::TestWithParam<PixelFormat> {};

TEST_P(GreyWorld, AGreySceneUnderACastComesOutGreyAtZoomOneAndBelow)
{
    QonImage image = castScene(GetParam());
    const std::vector<std::uint8_t> samples(image.data(), image.data() + image.sizeBytes());
    std::vector<std::uint8_t> storage;
    ASSERT_GT(castOf(eightBit(image, 0, 0, width, height, storage), 6).means, 10) << "the cast shows before";

    image.setViewBalance(greyWorld(image));
    EXPECT_NEAR(image.viewBalance().green, 1.0, 1e-9) << "the brightest colour keeps its gain";
    const bool cells = averagingLevel(GetParam()) == 1;
    const struct {
        const char* view;
        Cast cast;
    } views[] = {
        {"zoom 1", castOf(eightBit(image, 0, 0, width, height, storage), 6)},
        {"below zoom 1",
         castOf(averagingPlane(image, 0, 0, cells ? width / 2 : width, cells ? height / 2 : height, storage), 3)},
    };
    for (const auto& v : views) {
        EXPECT_LE(v.cast.means, 2.0) << v.view << ": the card is grey";
        // Each pixel within the steps of its 8-bit samples, which the gains magnify.
        EXPECT_LE(v.cast.pixel, 3) << v.view;
    }
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), image.data())) << "the frame's samples stay";
}

INSTANTIATE_TEST_SUITE_P(ColourFormats, GreyWorld,
                         ::testing::Values(PixelFormat::RGB8, PixelFormat::BayerRG8, PixelFormat::BayerGR8,
                                           PixelFormat::BayerGB8, PixelFormat::BayerBG8, PixelFormat::BayerRG12,
                                           PixelFormat::BayerBG16),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

TEST(GreyWorldOf, GreyFramesAndBlackFramesStayNeutral)
{
    EXPECT_TRUE(greyWorld(frameOf(PixelFormat::Mono8, 8, 8, [](int x, int, int) { return 10 * x; })).isNeutral());
    EXPECT_TRUE(greyWorld(frameOf(PixelFormat::RGB8, 8, 8, [](int, int, int) { return 0; })).isNeutral());
}

TEST(ViewBalanceOf, TheProfileIsBalancedAndClippedAtTheFormatsMaximum)
{
    FullDepthRow row;
    row.channels = 3;
    row.maxValue = 4095;
    row.samples = {1000, 1000, 1000, 4000, 100, 4095};
    balance(row, ViewBalance{2.0, 1.0, 0.5});
    EXPECT_EQ(row.samples, (std::vector<std::uint16_t>{2000, 1000, 500, 4095, 100, 2048}));
}

} // namespace
