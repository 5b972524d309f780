#include "dialogs/PathRules.h"

namespace qon {

QString joinFolderAndName(const QString& folder, const QString& name, QChar separator)
{
    return folder.endsWith(separator) ? folder + name : folder + separator + name;
}

} // namespace qon
