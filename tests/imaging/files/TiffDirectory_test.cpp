// Image file directories as tifffile and libtiff read them: a file of two directories, each with
// every kind of field, values in the entry and after it, written classic (32-bit offsets) and
// BigTIFF.
#include "imaging/files/TiffDirectory.h"
#include "support/FileReaders.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

using qon::TiffDirectory;

constexpr int width = 3;
constexpr int height = 2;

// A grey page of one row per strip, its strips at `pixelsAt`, and private tags of each kind:
// five bytes and five shorts (after the entry in a classic file; the bytes within a BigTIFF's).
TiffDirectory page(std::uint64_t pixelsAt)
{
    TiffDirectory d;
    d.addAscii(270, "a page");
    d.addShorts(259, {1});
    d.addLongs(256, {width});
    d.addLongs(257, {height});
    d.addShorts(258, {8});
    d.addShorts(262, {1});
    d.addOffsets(273, {pixelsAt, pixelsAt + width});
    d.addLongs(278, {1});
    d.addLongs(279, {width, width});
    d.addRationals(282, {{300, 1}});
    d.addRationals(283, {{300, 1}});
    d.addShorts(296, {2});
    d.addSRationals(65000, {{-3, 4}, {5, -6}});
    d.addBytes(65001, {1, 2, 3, 4, 5});
    d.addShorts(65002, {10, 20, 30, 40, 50});
    return d;
}

QByteArray fileOf(bool bigTiff)
{
    std::vector<std::uint8_t> out
        = bigTiff ? std::vector<std::uint8_t>{'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}
                  : std::vector<std::uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0};
    const std::uint64_t first = out.size();
    // Each page: its directory, then its pixels; a page's size does not depend on its offsets.
    const std::uint64_t pageBytes = page(0).size(bigTiff) + width * height;
    const std::uint64_t second = first + pageBytes;
    for (const auto& [at, next, grey] : {std::tuple{first, second, 10}, std::tuple{second, std::uint64_t{0}, 200}}) {
        const TiffDirectory d = page(at + page(0).size(bigTiff));
        const std::vector<std::uint8_t> bytes = d.encode(at, next, bigTiff);
        EXPECT_EQ(bytes.size(), d.size(bigTiff));
        out.insert(out.end(), bytes.begin(), bytes.end());
        for (int i = 0; i < width * height; ++i)
            out.push_back(static_cast<std::uint8_t>(grey + i));
    }
    return QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size()));
}

TEST(TiffDirectory, ClassicAndBigTiffFilesHoldEveryFieldAndPage)
{
    const QString python = qon::test::pythonWith(QStringLiteral("tifffile"));
    ASSERT_FALSE(python.isEmpty()) << "no python3 with tifffile: scripts/setup.sh installs python3-tifffile";
    QTemporaryDir tmp;
    QStringList files;
    for (bool bigTiff : {false, true}) {
        QFile file(tmp.filePath(bigTiff ? "big.tif" : "classic.tif"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(fileOf(bigTiff));
        files << file.fileName();
    }
    ASSERT_TRUE(qon::test::installed("tiffinfo", "libtiff-tools"));
    const QJsonObject read = QJsonDocument::fromJson(
        qon::test::run(
            python, QStringList{QStringLiteral(QON_SOURCE_DIR "/tests/imaging/files/tifffile_pages.py")} + files))
                                 .object();
    for (const QString& file : files) {
        // Tags out of order, or offsets past the end, are warned about; the private tags are
        // only unknown.
        QByteArray errors;
        const QByteArray info = qon::test::run(QStringLiteral("tiffinfo"), {file}, &errors);
        EXPECT_EQ(info.count("TIFF Directory at offset"), 2) << file.toStdString();
        QByteArrayList warnings;
        for (const QByteArray& line : errors.split('\n'))
            if (!line.isEmpty() && !line.contains("Unknown field with tag"))
                warnings << line;
        EXPECT_TRUE(warnings.isEmpty()) << file.toStdString() << ": " << warnings.join('\n').toStdString();
        const QJsonArray pages = read.value(file).toArray();
        ASSERT_EQ(pages.size(), 2) << file.toStdString();
        for (int p = 0; p < 2; ++p) {
            const QJsonObject page = pages[p].toObject();
            const QJsonObject tags = page.value("tags").toObject();
            const std::string what = file.toStdString() + " page " + std::to_string(p);
            const int grey = p == 0 ? 10 : 200;
            EXPECT_EQ(
                page.value("samples").toArray(), (QJsonArray{grey, grey + 1, grey + 2, grey + 3, grey + 4, grey + 5}))
                << what;
            EXPECT_EQ(tags.value("270").toString(), "a page") << what;
            EXPECT_EQ(tags.value("282").toArray(), (QJsonArray{300, 1})) << what;
            EXPECT_EQ(tags.value("65000").toArray(), (QJsonArray{-3, 4, 5, -6})) << what;
            EXPECT_EQ(tags.value("65001").toArray(), (QJsonArray{1, 2, 3, 4, 5})) << what;
            EXPECT_EQ(tags.value("65002").toArray(), (QJsonArray{10, 20, 30, 40, 50})) << what;
        }
    }
}

} // namespace
