#include "dialogs/PathRules.h"

namespace qon {

QString joinFolderAndName(const QString& folder, const QString& name, QChar separator)
{
    return folder.endsWith(separator) ? folder + name : folder + separator + name;
}

QString saveFilePath(const QString& folder, const QString& typedName, const QString& defaultExtension,
                     QChar separator)
{
    QString path = joinFolderAndName(folder, typedName, separator);
    // A typed "sub.d\img" names the file img: only the part after the last separator counts.
    const QString fileName = typedName.mid(typedName.lastIndexOf(separator) + 1);
    // With no default extension there is nothing to append; a bare trailing dot helps no one.
    if (!fileName.contains(QLatin1Char('.')) && !defaultExtension.isEmpty())
        path += QLatin1Char('.') + defaultExtension;
    return path;
}

} // namespace qon
