#pragma once

#include "imaging/backends/genicam/GenICamCamera.h"
#include "support/BackendSession.h"

#include <string>

namespace qon::test {

using GenICamSession = BackendSession<GenICamCamera>;

// [Device] for Backend=GenICam, then `genicam` as the [GenICam] section's lines.
inline std::string genicamIni(const std::string& device, const std::string& genicam)
{
    return backendIni("GenICam", device, genicam);
}

} // namespace qon::test
