#pragma once
// Small helpers shared by the boolean operation and the self-intersection.

#include <cmath>
#include <limits>

namespace krel {

namespace boolean_support {

// A sort key for descending orders: NaN becomes the lowest value, so a
// comparison on it stays a strict weak order.
// Crossings this close to a span's ends fall on its end points: inserting
// them would make spans of no length.
constexpr double kLowestInsert = 1e-12;
constexpr double kHighestInsert = 0.9999999999;

inline double descendingKey(double v) { return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v; }

} // namespace boolean_support
} // namespace krel
