#pragma once

#include "imaging/controls/ErrorCodes.h"

// The library's error type, declared here so that this header stays free of its headers.
struct _GError;

namespace qon {

// Code for a camera that could not be opened.
ErrorCode openErrorCode(const _GError* error);
// Code for a failed feature read, write or command.
ErrorCode featureErrorCode(const _GError* error);

} // namespace qon
