#pragma once

#include <QString>

#include <ostream>

// Failing expectations show a QString as its text, not as an array of code units.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
