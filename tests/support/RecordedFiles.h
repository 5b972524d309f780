#pragma once

// What a recorded sequence left, to be compared with the frames it was recorded from: TIFF files
// as python3's tifffile reads them (tiff_pages.py), and the lines of its index.

#include "imaging/core/QonImage.h"
#include "support/FileReaders.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qon::test {

// A python3 with tifffile; empty, with a failure naming the package, when there is none.
inline QString pythonWithTifffile()
{
    const QString python = pythonWith(QStringLiteral("tifffile"));
    if (python.isEmpty())
        ADD_FAILURE() << "no python3 with tifffile: scripts/setup.sh installs python3-tifffile";
    return python;
}

struct TiffRead {
    bool bigTiff = false;
    std::vector<long long> shape; // of the first series: pages, rows, columns (, channels)
    std::string dtype;            // "uint8", "uint16"
    std::vector<std::string> pages; // SHA-1 of each page's samples
};
// `python`: one with tifffile (pythonWith). Fails the test when tifffile cannot read one of them.
inline std::map<QString, TiffRead> readWithTifffile(const QString& python, const QStringList& files)
{
    const QJsonObject read =
        QJsonDocument::fromJson(run(python, QStringList{QStringLiteral(QON_SOURCE_DIR "/tests/support/tiff_pages.py")} + files))
            .object();
    std::map<QString, TiffRead> out;
    for (const QString& file : files) {
        const QJsonObject one = read.value(file).toObject();
        TiffRead& r = out[file];
        r.bigTiff = one.value(QStringLiteral("bigtiff")).toBool();
        for (const QJsonValue& n : one.value(QStringLiteral("shape")).toArray())
            r.shape.push_back(n.toInteger());
        r.dtype = one.value(QStringLiteral("dtype")).toString().toStdString();
        for (const QJsonValue& digest : one.value(QStringLiteral("pages")).toArray())
            r.pages.push_back(digest.toString().toStdString());
    }
    return out;
}

// The SHA-1 that a page of `frame` has when it holds the frame's own samples: 8-bit samples as
// they are, deeper ones as 16-bit little-endian, shifted to the full 16-bit range when `shifted`
// (a TIFF file's grey) or not (a DNG's raw samples).
inline std::string samplesDigest(const QonImage& frame, bool shifted)
{
    const PixelFormatFacts& f = facts(frame.pixelFormat());
    QByteArray samples(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.sizeBytes()));
    if (f.sampleBytes == 2) {
        for (qsizetype i = 0; i + 1 < samples.size(); i += 2) {
            auto v = static_cast<std::uint16_t>(static_cast<std::uint8_t>(samples[i])
                                                | static_cast<std::uint8_t>(samples[i + 1]) << 8);
            if (shifted)
                v = static_cast<std::uint16_t>(v << (16 - f.bits));
            samples[i] = static_cast<char>(v & 0xFF);
            samples[i + 1] = static_cast<char>(v >> 8);
        }
    }
    return QCryptographicHash::hash(samples, QCryptographicHash::Sha1).toHex().toStdString();
}

// The lines of an index after its header; none when it cannot be read.
inline QStringList indexLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst();
    return lines;
}

} // namespace qon::test
