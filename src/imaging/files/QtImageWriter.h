#pragma once

#include "imaging/files/ByteSink.h"

#include <string_view>

namespace qon {

class QonImage;

// Whether Qt has a writer for the file suffix (lower case: "png", "jpg").
bool qtWrites(std::string_view suffix);
// The frame through Qt's writer for `suffix`, encoded whole in memory first: Qt's writers do not
// all report a failed write (its TIFF writer returns success after one), so they write where
// nothing can fail part way, and the sink gets every byte at once. What the view shows, 8-bit
// grey or R, G, B. Throws ControlError with Qt's reason when it cannot encode.
void writeWithQt(const QonImage& image, std::string_view suffix, const ByteSink& sink);

} // namespace qon
