#pragma once

// Reads the number the simulated camera draws into the top-left corner of each frame (the count
// of frames it delivered since opening) from a picture of the view showing that corner at zoom
// 1: an external count of the frames a program captured. The digits are learnt from the
// camera's own drawing, so only their layout is assumed here: a black box 4 pixels from the
// corner, one 6 x 9 cell per digit with the digit's 5 x 7 dots inside, all in blocks of
// `scale` pixels for a frame of `scale` x 100 pixels or more.

#include "imaging/core/QonImage.h"
#include "imaging/backends/simulator/SensorPattern.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>

namespace qon::bench {

class FrameNumberReader {
public:
    // For frames of `width` x `height`.
    FrameNumberReader(int width, int height) : scale_(std::clamp(std::min(width, height) / 100, 1, 16))
    {
        // Digits 1 to 9 and 0, drawn by the camera at a scale of 1.
        constexpr std::uint64_t allDigits = 1234567890;
        QonImage sample;
        sample.allocate(PixelFormat::Mono8, 100, 100);
        SensorPattern(PixelFormat::Mono8, 100, 100).paint(sample, allDigits);
        for (int d = 0; d < 10; ++d)
            glyphs_[static_cast<std::size_t>((d + 1) % 10)] = cell([&](int x, int y) -> std::optional<bool> {
                return sample.row(y)[x] == 255;
            }, 1, 0, 0, d).value_or(Cell{});
    }

    // The number shown with the frame's top-left pixel at `x`, `y` of `view`; nothing when no
    // digit is read there.
    std::optional<std::uint64_t> read(const QImage& view, int x, int y) const
    {
        const auto dot = [&](int px, int py) -> std::optional<bool> {
            if (!view.rect().contains(px, py))
                return std::nullopt;
            const QRgb c = view.pixel(px, py);
            const int low = std::min({qRed(c), qGreen(c), qBlue(c)});
            const int high = std::max({qRed(c), qGreen(c), qBlue(c)});
            if (low > 200)
                return true;
            if (high < 55)
                return false;
            return std::nullopt;
        };
        std::optional<std::uint64_t> number;
        for (int d = 0; d < 20; ++d) {
            const std::optional<Cell> seen = cell(dot, scale_, x, y, d);
            const auto digit = seen ? std::find(glyphs_.begin(), glyphs_.end(), *seen) - glyphs_.begin() : 10;
            if (digit == 10)
                break;
            number = number.value_or(0) * 10 + static_cast<std::uint64_t>(digit);
        }
        return number;
    }

    // The same, trying the view's first few pixels as the frame's corner (the view may have a
    // border); the longest number read.
    std::optional<std::uint64_t> readNearCorner(const QImage& view) const
    {
        std::optional<std::uint64_t> best;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                if (const auto n = read(view, x, y); n && (!best || *n > *best))
                    best = n;
        return best;
    }

private:
    using Cell = std::bitset<6 * 9>;

    // The dots of digit cell `d`, sampled in the middle of each block; nothing when a dot is
    // neither black nor white.
    template <class Dot>
    static std::optional<Cell> cell(const Dot& dot, int scale, int x, int y, int d)
    {
        Cell bits;
        for (int cy = 0; cy < 9; ++cy)
            for (int cx = 0; cx < 6; ++cx) {
                const std::optional<bool> white =
                    dot(x + (4 + d * 6 + cx) * scale + scale / 2, y + (4 + cy) * scale + scale / 2);
                if (!white)
                    return std::nullopt;
                bits[static_cast<std::size_t>(cy * 6 + cx)] = *white;
            }
        return bits;
    }

    int scale_;
    std::array<Cell, 10> glyphs_{};
};

} // namespace qon::bench
