#pragma once
// The value of curve parameters: a key curve drawn in the unit square plus
// value bounds that map an input range onto the curve's x and the curve's y
// onto an output range. A plain value; evaluators take their own copy.

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/spline.h"

#include <QDataStream>
#include <QMetaType>

namespace krel {

class FalloffCurve : public Spline
{
public:
    // An ease-in, ease-out S from (0, 0) to (1, 1).
    FalloffCurve();
    // A straight line through the two points.
    FalloffCurve(const point_d& a, const point_d& b);
    explicit FalloffCurve(const Spline& curve);

    void setValueBounds(const bounds_d& bounds) { m_bounds = bounds; }
    bounds_d valueBounds() const { return m_bounds; }
    // y0 + (y1 - y0) * curve((x - x0) / (x1 - x0)); nothing is clamped.
    double value(double x) const;
    using Spline::value;
    int memoryUsage() const;

    bool operator==(const FalloffCurve& other) const;
    bool operator!=(const FalloffCurve& other) const { return !(*this == other); }

private:
    bounds_d m_bounds {0.0, 0.0, 1.0, 1.0};
};

// Record (no version): x0, y0, x1, y1 as doubles, then the key curve. A
// damaged record leaves the curve as it was and the stream not Ok.
QDataStream& operator<<(QDataStream& stream, const FalloffCurve& curve);
QDataStream& operator>>(QDataStream& stream, FalloffCurve& curve);

} // namespace krel

Q_DECLARE_METATYPE(krel::FalloffCurve)
