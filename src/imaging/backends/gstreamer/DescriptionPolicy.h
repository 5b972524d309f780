#pragma once

#include <string>

// The library's own names for its objects; its headers stay out of this one.
typedef struct _GstBin GstBin;
typedef struct _GstElement GstElement;

namespace qon {

// Why a parsed description may not run, or an empty text. A configuration file is passed from
// person to person, so its Pipeline may only read and transform: every element must be of a
// kind that does (sources, demuxers, depayloaders, parsers, decoders, converters and scalers,
// and a few generic ones such as queue, tee and capsfilter); no property set in it may name a
// file to write or dump frames to the terminal; no element may wait for a property to be set on
// a child that appears later; every element must be linked; and there are at most
// maxDescribedElements of them, one at least a source. `output` is the back end's own element
// at the end, which is neither counted nor checked.
std::string descriptionRefusal(GstBin* parsed, GstElement* output);

} // namespace qon
