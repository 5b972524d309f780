#pragma once

#include "imaging/controls/ErrorCodes.h"

#include <string>

// The library's message type, declared here so that this header stays free of its headers.
typedef struct _GstMessage GstMessage;

namespace qon {

// The code for an error message that a pipeline posted while it was being opened: a missing
// device node is 5, a device another program holds is 6, a format or size the source cannot
// give (caps not negotiated, nothing to decode it with) is 13; any other failure of the source
// is 9.
ErrorCode openFailureCode(GstMessage* error);
// The message's text and the element that posted it, for the user.
std::string describeError(GstMessage* error);
// The address of an HTTP request that got no answer at all (the host refused or could not be
// reached), from the headers report that GStreamer's HTTP source posts as an element message;
// empty for any other message. Such a source then fails with nothing but a generic stream
// error.
std::string unansweredRequest(GstMessage* message);

} // namespace qon
