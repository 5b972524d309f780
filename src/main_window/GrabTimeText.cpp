#include "main_window/GrabTimeText.h"

#include <cmath>

namespace qon {

QString grabTimeText(double milliseconds, const QLocale& locale)
{
    double hundredths = std::round(milliseconds * 100.0); // std::round: half away from zero
    if (!std::isfinite(hundredths) || hundredths == 0.0)
        hundredths = 0.0; // also turns -0 into 0
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(hundredths / 100.0, 'f', 2) + QStringLiteral("ms");
}

} // namespace qon
