#pragma once

#include "imaging/core/PixelFormat.h"

#include <cstddef>
#include <cstdint>

namespace qon {

// Packed samples from the camera into the image's 16-bit containers (value in the low bits).
// `packed` holds at least (count * bits + 7) / 8 bytes; `packing` is not Packing::None.
void unpackSamples(Packing packing, const std::uint8_t* packed, std::size_t count, std::uint16_t* out);

// The reverse, for a camera that has to send packed samples (the simulated one).
void packSamples(Packing packing, const std::uint16_t* samples, std::size_t count, std::uint8_t* out);

} // namespace qon
