#pragma once

#include <QString>

namespace qon {

// `folder`, then `separator` unless the folder already ends in one (a drive root), then `name`.
QString joinFolderAndName(const QString& folder, const QString& name, QChar separator);

} // namespace qon
