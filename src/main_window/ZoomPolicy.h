#pragma once

#include <QSize>

#include <optional>

namespace qon {

// The zoom buttons' rules, apart from the widgets: the factor each button sends and whether
// "＋" and "－" stay enabled. The limits apply to the factor the display reports after a step,
// not to the one sent, and nothing sent is clamped: the display decides what it can show.
namespace zoom_policy {

constexpr double oneToOne = 1.0;
constexpr double step = 0.1;
constexpr double plusLimit = 4.0;
constexpr double minusLimit = 0.5;

// The factor "＋" ("－") sends from the one the display reports.
double plus(double shown);
double minus(double shown);

// The factor "Full" sends: the smaller of the two axis factors, so the whole image fits the
// view; none while the image has no size.
std::optional<double> fit(QSize view, QSize image);

// Whether "＋" ("－") stays enabled once the display reports `shown` after a step. "x1" and
// "Full" enable both, whatever factor they give.
bool plusEnabled(double shown);
bool minusEnabled(double shown);

} // namespace zoom_policy
} // namespace qon
