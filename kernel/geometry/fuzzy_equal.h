#pragma once
// Equality of doubles in the relative sense, for values that went through
// arithmetic: |a - b| * 1e12 <= min(|a|, |b|), so zero equals only zero.

#include <algorithm>
#include <cmath>

namespace krel {

inline bool fuzzyEqual(double a, double b)
{
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

} // namespace krel
