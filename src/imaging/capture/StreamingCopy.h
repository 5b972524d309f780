#pragma once

#include <cstddef>
#include <cstdint>

namespace qon {

// Copies `rows` rows of `rowBytes` bytes, `inStride` bytes apart at `in`, into tightly packed
// rows at `out`. A frame larger than the last-level cache is written with stores that bypass
// the cache: it would only evict everything else on its way through, and skipping the read of
// each destination line makes the copy markedly faster. Smaller frames are copied with memcpy.
void copyPlane(std::uint8_t* out, const std::uint8_t* in, std::size_t inStride, std::size_t rowBytes,
               std::size_t rows);

// Whether a frame of `bytes` is written with cache-bypassing stores (copyPlane's rule).
bool bypassesCache(std::size_t bytes);

// The copy with cache-bypassing stores itself, for any size and alignment (a plain memcpy on
// processors without them). Unordered, so that the rows of one frame need one storeFence()
// after the last, before anything reads the frame.
void streamingCopyUnfenced(std::uint8_t* out, const std::uint8_t* in, std::size_t bytes);
void storeFence();

} // namespace qon
