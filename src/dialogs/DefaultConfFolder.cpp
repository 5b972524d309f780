/*
 * Returns the configuration folder compiled in through the QON_DEFAULT_CONF_DIR macro.
 */
#include "dialogs/DefaultConfFolder.h"

namespace qon {

QString defaultConfFolder()
{
    return QStringLiteral(QON_DEFAULT_CONF_DIR);
}

} // namespace qon
