#pragma once
// What the line-offering snap sources of the viewport (grid, scene frame,
// guides) share: a candidate is offered only where the user can see it.

#include "studio/evaluation/snap_source.h"

#include "kernel/geometry/primitives.h"

#include <QString>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace krel {

// Appends a line candidate when `visible` holds its point (each coordinate
// truncated toward zero, edges inclusive).
inline void offerVisibleLine(QVector<SnapResult>& results, const bounds_i& visible, const point_d& point,
                             const point_d& reference, const QString& label, double distance, double angle,
                             double tolerance)
{
    if (!visible.isValid() || !(std::fabs(point.x) < 2147483647.0) || !(std::fabs(point.y) < 2147483647.0))
        return;
    if (!visible.contains(int(point.x), int(point.y)))
        return;
    SnapResult r;
    r.kind = SnapResult::LineKind;
    r.point = point;
    r.reference = reference;
    r.label = label;
    r.distance = distance;
    r.angle = angle;
    r.tolerance = tolerance;
    results.append(r);
}

// Qt's relative comparison: the difference times 10^12 no greater than the
// smaller magnitude (so only 0 equals 0).
inline bool fuzzyEqualAngle(double a, double b)
{
    return std::fabs(a - b) * 1000000000000.0 <= std::min(std::fabs(a), std::fabs(b));
}

// Rounded half away from zero, as the layers round mapped points.
inline double roundAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

} // namespace krel
