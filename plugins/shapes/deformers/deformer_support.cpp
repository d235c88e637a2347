/*
 * Moves whole child graphics through a point mapping without touching their points. carryChildren
 * sends the anchor from ownBottomCentre through the mapping and replaces the child's transform so
 * that the anchor lands on the result.
 */
#include "plugins/shapes/deformers/deformer_support.h"


namespace krel::shapes {

point_d ownBottomCentre(const Graphic& graphic)
{
    bounds_d b = graphic.selfBounds;
    // A graphic never measured (no recalculation upstream) still has its
    // points.
    if (!b.isValid())
        for (const point_d& p : graphic.points)
            b.include(p.x, p.y);
    if (!b.isValid())
        return point_d(0.0, 0.0);
    return point_d((b.x1 + b.x2) / 2.0, b.y2);
}

void carryChildren(const GraphicMask& children, Graphic& root, const trans_affine& after, bool rotate,
                   const std::function<point_d(const point_d&)>& f)
{
    walkSelection<GraphicComponent>(children, root, [&](Graphic& parent, std::uint32_t index) {
        Graphic* child = nullptr;
        if (!parent.childAtIndex(index, &child) || !child)
            return;
        // The child's own transform first, then `after`.
        const trans_affine M = child->m_transform * after;
        const point_d q = ownBottomCentre(*child);
        const point_d Q = M.map(q);
        const point_d Q1 = f(Q);
        // A mapping that yields no finite position leaves the child where it was.
        if (!std::isfinite(Q1.x) || !std::isfinite(Q1.y))
            return;
        if (!rotate) {
            trans_affine moved = M;
            moved.tx += Q1.x - Q.x;
            moved.ty += Q1.y - Q.y;
            child->m_transform = moved;
            return;
        }
        const point_d Q2 = f(point_d(Q.x + 1.0, Q.y));
        // The image of a point one unit to the right shows how the mapping turns there: a step
        // that comes out as (0, 1) gives a quarter turn.
        const double beta = std::atan2(Q2.y - Q1.y, Q2.x - Q1.x);
        // Linear part R(beta)·A: A first, then the turn.
        trans_affine linear(M.sx, M.shy, M.shx, M.sy, 0.0, 0.0);
        linear = linear * trans_affine::rotation(std::isfinite(beta) ? beta : 0.0);
        // `linear` has no translation yet, so the difference to Q1 is exactly the shift that puts
        // the anchor there.
        const point_d turned = linear.map(q);
        linear.tx = Q1.x - turned.x;
        linear.ty = Q1.y - turned.y;
        child->m_transform = linear;
    });
    root.rebuildBounds(true);
}

} // namespace krel::shapes
