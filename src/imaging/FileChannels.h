#pragma once

#include "imaging/PixelFormat.h"

namespace qon {

// Samples per pixel of a saved file of the format: grey for mono, R, G, B for Bayer mosaics
// (colour reconstructed) and for RGB.
inline int fileChannels(PixelFormat format)
{
    switch (facts(format).layout) {
    case ColourLayout::Mono:
        return 1;
    case ColourLayout::Bayer:
    case ColourLayout::Rgb:
        return 3;
    }
    return 1;
}

} // namespace qon
