/*
 * Widens a graphic's boxes by a single stroke reach on all four sides, and gathers a whole tree by
 * recursing through the children.
 */
#include "kernel/render/render_bounds.h"

#include "kernel/graphic/graphic.h"

#include <algorithm>

namespace krel::render_detail {

namespace {

bounds_d grown(const bounds_d& b, double w)
{
    if (!b.isValid())
        return bounds_d();
    bounds_d out(b.x1 - w, b.y1 - w, b.x2 + w, b.y2 + w);
    // A negative w can carry the edges past each other: x from 0 to 4 with w = -3 gives 3 and 1,
    // stored as 1 and 3.
    if (out.x1 > out.x2)
        std::swap(out.x1, out.x2);
    if (out.y1 > out.y2)
        std::swap(out.y1, out.y2);
    return out;
}

} // namespace

double maxStrokeWidth(const Graphic& g)
{
    // With the flag set but no points, the material's stroke decides, so value(0) is read only
    // when a point exists.
    if ((g.flags & HasThicknessVariable) && !g.points.empty()) {
        const DoubleVariable* v = g.variableIfExists<double>("thickness", PointComponent);
        if (!v)
            return 0.0;
        double widest = v->value(0);
        for (std::size_t i = 1; i < g.points.size(); ++i)
            widest = std::max(widest, v->value(i));
        return widest;
    }
    if (g.material.strokeFill() == NoFill)
        return 0.0;
    return g.material.stroke().boundsOffset();
}

bounds_d boundsWithStroke(const Graphic& g)
{
    return grown(g.bounds, maxStrokeWidth(g));
}

bounds_d selfBoundsWithStroke(const Graphic& g)
{
    return grown(g.selfBounds, maxStrokeWidth(g));
}

bounds_d childrenBoundsWithStroke(const Graphic& g)
{
    bounds_d out = boundsWithStroke(g);
    // A child's box is grown in its own coordinates before being mapped, so its placement scales
    // the stroke margin too.
    for (const Graphic& child : g.children)
        out.include(child.m_transform.mapBounds(childrenBoundsWithStroke(child)));
    return out;
}

} // namespace krel::render_detail
