// Snapshots of an image share its frame; the next frame never lands in a buffer one still holds.
#include "imaging/core/QonImage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using qon::PixelFormat;
using qon::QonImage;

void writeFrame(QonImage& image, std::uint8_t value)
{
    image.beginFrame();
    std::fill(image.data(), image.data() + image.sizeBytes(), value);
    image.markUpdated();
}

TEST(QonImage, ASnapshotKeepsItsFrameWhileTheNextOnesAreWrittenIntoTwoBuffersInTurn)
{
    QonImage image;
    image.allocate(PixelFormat::Mono8, 64, 48);
    writeFrame(image, 1);
    const std::uint8_t* first = image.data();
    // A viewer that lets go of each frame before the next grab, as the display does.
    QonImage shown = image;
    EXPECT_TRUE(shown.sharesPixelsWith(image));
    EXPECT_EQ(shown.data(), first) << "a snapshot copies no pixels";
    writeFrame(image, 2);
    EXPECT_FALSE(shown.sharesPixelsWith(image));
    EXPECT_EQ(shown.data()[0], 1);
    EXPECT_EQ(shown.data()[shown.sizeBytes() - 1], 1);
    const std::uint8_t* second = image.data();
    shown = image;
    writeFrame(image, 3);
    EXPECT_EQ(image.data(), first) << "the buffer let go of is reused";
    EXPECT_EQ(shown.data()[0], 2);
    shown = image;
    writeFrame(image, 4);
    EXPECT_EQ(image.data(), second);

    // Nobody holds the frame: it is written where it is.
    shown = QonImage{};
    const std::uint8_t* own = image.data();
    writeFrame(image, 5);
    EXPECT_EQ(image.data(), own);
}

TEST(QonImage, ABufferHeldByTwoSnapshotsIsNeverWritten)
{
    QonImage image;
    image.allocate(PixelFormat::Mono8, 16, 16);
    writeFrame(image, 1);
    const QonImage older = image;
    writeFrame(image, 2);
    const QonImage newer = image;
    // Both buffers are held: a third one takes the frame.
    writeFrame(image, 3);
    EXPECT_EQ(older.data()[0], 1);
    EXPECT_EQ(newer.data()[0], 2);
    EXPECT_EQ(image.data()[0], 3);
    EXPECT_NE(image.data(), older.data());
    EXPECT_NE(image.data(), newer.data());
}

TEST(QonImage, AnExchangedBufferBecomesTheFrameAndTheOldOneComesBack)
{
    QonImage image;
    image.allocate(PixelFormat::Mono8, 8, 4);
    qon::PixelBuffer filled = std::make_shared<std::uint8_t[]>(image.sizeBytes());
    filled[0] = 9;
    const std::uint8_t* old = image.data();
    qon::PixelBuffer back = image.exchangeFrame(std::move(filled));
    image.markUpdated();
    EXPECT_EQ(image.data()[0], 9);
    EXPECT_EQ(back.get(), old);
    EXPECT_TRUE(qon::soleHolder(back));
    const QonImage shown = image;
    back = image.exchangeFrame(std::move(back));
    EXPECT_FALSE(qon::soleHolder(back)) << "the snapshot still reads it";
}

} // namespace
