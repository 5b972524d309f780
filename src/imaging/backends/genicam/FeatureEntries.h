#pragma once

#include <string>
#include <vector>

// The library's camera type, declared here so that this header stays free of its headers.
struct _ArvCamera;

namespace qon {

// The entries of an enumeration feature that the camera offers now, in its order.
std::vector<std::string> availableEntries(_ArvCamera* camera, const char* feature);
// Entries as a message lists them: "Mono8, Mono16".
std::string joined(const std::vector<std::string>& entries);

} // namespace qon
