#pragma once

#include <QString>

namespace qon {

// The folder the configuration dialog opens when it exists (a build setting).
QString defaultConfFolder();

} // namespace qon
