/*
 * Shrinks a copy of the base font one pixel at a time until the text's advance fits the room or
 * the lower limit is reached.
 */
#include "toolkit/FittedFont.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QString>

namespace qon {
namespace {

constexpr int smallestPixelSize = 6;

} // namespace

QFont fittedFont(const QFont& base, const QString& text, int room)
{
    QFont fitted = base;
    // A font set in points reports a pixel size of -1 itself, so the resolved size is asked for.
    int pixels = QFontInfo(base).pixelSize();
    while (pixels > smallestPixelSize && QFontMetrics(fitted).horizontalAdvance(text) > room)
        fitted.setPixelSize(--pixels);
    return fitted;
}

} // namespace qon
