#pragma once

#include <QString>

namespace qon {

// The process's current folder. Once it has been deleted the system gives no path for it;
// then the path it had where the system still names it (Linux), else the root, so that a
// dialog can start at the nearest folder that is left.
QString processCurrentFolder();

} // namespace qon
