#pragma once

#include <QFont>

class QString;

namespace qon {

// `base`, made smaller as far as needed for `text` to fit in `room` pixels, down to the
// smallest size at which digits stay readable (a longer text is then cut after all).
QFont fittedFont(const QFont& base, const QString& text, int room);

} // namespace qon
