// The stack file itself: a classic TIFF that becomes a BigTIFF when a page would pass the
// classic limit, a whole stack at every step; a page taken back or refused leaves the pages
// before as they were.
#include "imaging/files/TiffStack.h"

#include "imaging/controls/ControlError.h"
#include "support/RecordedFiles.h"
#include "support/TestFrames.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

using qon::PixelFormat;
using qon::QonImage;
using qon::TiffStack;
using namespace qon::test;

constexpr int width = 64;
constexpr int height = 48;

std::vector<QonImage> framesOf(PixelFormat format, int count)
{
    std::vector<QonImage> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(frameOf(format, width, height, [i](int x, int y, int c) { return noise(x, y, i * 3 + c, 12); }));
    return frames;
}

class Stack : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        python = pythonWithTifffile();
        ASSERT_FALSE(python.isEmpty());
    }
    TiffRead read() const { return readWithTifffile(python, {file}).at(file); }
    std::vector<std::string> digests(const std::vector<QonImage>& frames, std::size_t count) const
    {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(samplesDigest(frames[i], true));
        return out;
    }
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("stack.tif"));
    QString python;
};

// A limit that the fourth page of Mono12 passes: three pages are a classic TIFF, then the file
// is a BigTIFF of every page so far and the pages after.
TEST_F(Stack, BecomesABigTiffWhenAPageWouldPassTheClassicLimit)
{
    const std::vector<QonImage> frames = framesOf(PixelFormat::Mono12, 6);
    const std::uint64_t pageBytes = frames[0].sizeBytes() + 1024;
    TiffStack stack(file.toStdString(), 3 * pageBytes);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        stack.stage(frames[i]);
        stack.commit();
        const TiffRead now = read();
        EXPECT_EQ(now.bigTiff, i >= 3) << "after page " << i + 1;
        // tifffile gives a single page as a plain frame.
        const std::vector<long long> frame{height, width};
        std::vector<long long> shape{static_cast<long long>(i + 1), height, width};
        EXPECT_EQ(now.shape, i == 0 ? frame : shape) << "after page " << i + 1;
        EXPECT_EQ(now.pages, digests(frames, i + 1)) << "after page " << i + 1;
    }
}

// A staged page taken back (its index line failed), and a frame of another size or format,
// leave the stack as it was: the pages before it, and a file no longer than they make it.
TEST_F(Stack, APageTakenBackOrRefusedLeavesThePagesBefore)
{
    const std::vector<QonImage> frames = framesOf(PixelFormat::Mono8, 3);
    TiffStack stack(file.toStdString());
    stack.stage(frames[0]);
    stack.commit();
    const qint64 size = QFileInfo(file).size();

    stack.stage(frames[1]);
    stack.discard();
    EXPECT_EQ(QFileInfo(file).size(), size);
    EXPECT_EQ(read().pages, digests(frames, 1));

    for (const QonImage& other : {frameOf(PixelFormat::Mono8, width + 2, height, [](int, int, int) { return 1; }),
                                  frameOf(PixelFormat::Mono16, width, height, [](int, int, int) { return 1; })})
        EXPECT_THROW(stack.stage(other), qon::ControlError);
    EXPECT_EQ(QFileInfo(file).size(), size);

    stack.stage(frames[2]);
    stack.commit();
    const std::vector<std::string> expected{samplesDigest(frames[0], true), samplesDigest(frames[2], true)};
    EXPECT_EQ(read().pages, expected);
}

} // namespace
