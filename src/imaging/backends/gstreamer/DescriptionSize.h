#pragma once

#include <cstddef>
#include <string_view>

namespace qon {

// The most elements a Pipeline may have. A camera's source needs a handful; a description of
// thousands would keep GStreamer busy for minutes before the first frame.
constexpr std::size_t maxDescribedElements = 64;

// How many elements a description in gst-launch syntax makes, read from its text alone so that
// an oversized one is refused before GStreamer parses it: each element name, each caps between
// links (a capsfilter), each URI (its source) and each bin. Property assignments, quoted
// values and references to named elements make none.
std::size_t describedElementCount(std::string_view description);

} // namespace qon
