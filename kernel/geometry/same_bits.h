#pragma once
// Equality to the bit, for values that must come back exactly as they were
// stored or computed: a zero of the other sign or a NaN's payload counts as
// a difference, which == would hide (and a NaN would never match).

#include "kernel/geometry/primitives.h"

#include <cstring>

namespace krel {

inline bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

inline bool sameBits(const point_d& a, const point_d& b)
{
    return sameBits(a.x, b.x) && sameBits(a.y, b.y);
}

inline bool sameBits(const vector_d& a, const vector_d& b)
{
    return sameBits(a.x, b.x) && sameBits(a.y, b.y);
}

inline bool sameBits(const bounds_d& a, const bounds_d& b)
{
    return sameBits(a.x1, b.x1) && sameBits(a.y1, b.y1) && sameBits(a.x2, b.x2) && sameBits(a.y2, b.y2);
}

} // namespace krel
