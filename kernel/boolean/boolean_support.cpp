/*
 * Decides whether a point belongs to a graphic. With closed paths it counts outline crossings to
 * the left of the point, and an odd count means inside. Without any, a point less than 10 units
 * from a span counts as a hit.
 */
#include "kernel/boolean/boolean_support.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/path_iterators.h"

namespace krel::boolean_support {

namespace {

constexpr double kOpenTolerance = 10.0;

double distance(const point_d& a, const point_d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool nearSpan(const Graphic& graphic, const point_d& p)
{
    for (const Segment& s : graphic.segments) {
        if (!s.bounds.isValid() || !s.bounds.expanded(kOpenTolerance).contains(p))
            continue;
        for (const Span& span : s.spans) {
            if (!span.bounds.isValid() || !span.bounds.expanded(kOpenTolerance).contains(p))
                continue;
            if (distance(span.closestPoint(p), p) < kOpenTolerance)
                return true;
        }
    }
    return false;
}

} // namespace

bool containsPointLegacy(const Graphic& graphic, const point_d& p)
{
    if (!graphic.bounds.isValid() || !graphic.bounds.contains(p))
        return false;
    if (!graphic.hasClosedPaths())
        return nearSpan(graphic, p);
    unsigned crossings = 0;
    for (PathSpanIterator it(graphic.exteriorPath(), true); it.valid; it.next()) {
        const Span& span = it.span();
        // Half-open in y: where one span covers 0 to 5 and the next 5 to 10, height 5 counts for
        // the first only. A level span never counts.
        if (!(span.bounds.y1 < p.y && p.y <= span.bounds.y2))
            continue;
        for (double x : span.xIntersections(p.y))
            if (x <= p.x)
                ++crossings;
    }
    return crossings % 2 == 1;
}

} // namespace krel::boolean_support
