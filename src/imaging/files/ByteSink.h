#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace qon {

// Receives a file's bytes in order, in a few large blocks. Throws when it cannot write them.
using ByteSink = std::function<void(const std::uint8_t* data, std::size_t size)>;

// Rows of `rowBytes` gathered into one block of about 4 MiB, at least one row and at most
// `rows`: a frame takes a few writes, and converting one block at a time takes memory for a
// block, not for the frame.
inline int rowsPerBlock(std::size_t rowBytes, int rows)
{
    constexpr std::size_t blockBytes = 4u << 20;
    return static_cast<int>(std::clamp<std::size_t>(blockBytes / rowBytes, 1, static_cast<std::size_t>(rows)));
}

} // namespace qon
