#pragma once

#include "imaging/files/ByteSink.h"

#include <string_view>

namespace qon {

class QonImage;

// What a writer keeps of a frame.
enum class WrittenDepth {
    Shown,     // what the view shows: 8-bit grey or R, G, B
    FullDepth, // every bit, where the frame has more than 8 (8 bits as shown otherwise)
};

// How a writer gives its bytes.
enum class WriterKind {
    Streamed, // a block of rows at a time, as it converts them
    InMemory, // the whole file at once, encoded before the file is opened
};

// One row of the table the file-access control chooses its writer from. Every writer has one
// shape: the frame in, its bytes out to the sink. Adding a format is one writer and one row.
struct ImageWriter {
    std::string_view suffix; // lower case
    WrittenDepth depth;
    WriterKind kind;
    void (*write)(const QonImage& image, std::string_view suffix, const ByteSink& sink);
};

// The writer for a file name's suffix, in lower case: its row of the table; else Qt's writer,
// for a format Qt knows (what the view shows, in memory); else the BMP writer, also for a name
// without a suffix.
ImageWriter writerFor(std::string_view suffix);

} // namespace qon
