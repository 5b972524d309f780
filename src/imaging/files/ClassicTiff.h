#pragma once

#include "imaging/files/ByteSink.h"
#include "imaging/files/TiffDirectory.h"

#include <cstddef>
#include <cstdint>

namespace qon {

// The start of a classic little-endian TIFF file of one image: the header, then `directory`
// with the strips of `rows` rows of `rowBytes` each added, which the caller then writes right
// after it, top row first. Strips of about 64 KiB: readers hold one at a time. Throws
// ControlError for an image too large for the format (4 GiB).
void writeClassicTiffStart(TiffDirectory directory, std::uint64_t rowBytes, std::uint32_t rows, const ByteSink& sink);

// Samples of `bits` (8 or 16, the machine's byte order) as the file holds them, little-endian.
void writeLittleEndian(const std::uint8_t* samples, std::size_t bytes, int bits, const ByteSink& sink);

} // namespace qon
