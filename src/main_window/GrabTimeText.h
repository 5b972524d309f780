#pragma once

#include <QLocale>
#include <QString>

namespace qon {

// A capture time as the time box shows it: rounded half away from zero to two decimals, at
// least one digit before the locale's decimal separator, exactly two after it, then "ms".
QString grabTimeText(double milliseconds, const QLocale& locale = QLocale());

} // namespace qon
