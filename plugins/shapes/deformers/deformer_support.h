#pragma once
// What the deformer kinds share: one point mapping applied to a graphic
// hierarchy in each graphic's parent frame. Span end points are mapped and
// written both to the point list and to the span; a cubic span's two
// controls are mapped as absolute positions taken from before the change,
// so handles bend with the geometry; line spans stay straight. Child
// graphics can instead be carried rigidly by their bottom centre.

#include "plugins/shapes/plugin/mask_component_iterator.h"

#include "kernel/geometry/trans_affine.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_mask.h"

#include <cmath>
#include <functional>

namespace krel::shapes {

// The bottom centre of a graphic's own geometry (children left out), in
// its own coordinates: the point pivot deforms carry.
point_d ownBottomCentre(const Graphic& graphic);

// Maps one span in place by `map` (graphic coordinates to graphic
// coordinates): end points into the span and the point list, a cubic
// span's controls as absolute positions read before the change.
template <class Map>
void deformSpan(Graphic& graphic, Span& span, Map&& map)
{
    const bool cubic = span.type == Span::Curve;
    point_d out;
    point_d in;
    if (cubic) {
        out = span.p1();
        in = span.p2();
    }
    const point_d start = map(span.startPosition);
    const point_d end = map(span.endPosition);
    span.startPosition = start;
    span.endPosition = end;
    if (span.startPoint < graphic.points.size())
        graphic.points[span.startPoint] = start;
    if (span.endPoint < graphic.points.size())
        graphic.points[span.endPoint] = end;
    if (cubic) {
        span.setControlOutAbsolute(map(out));
        span.setControlInAbsolute(map(in));
    }
}

// Walks the spans `spans` selects (a span mask) and maps each through
// q -> G^-1(f(G(q))), G being the visited graphic's own transform, so the
// geometry deforms in its parent's frame. Each graphic's bounds are
// rebuilt and it is recalculated after its spans.
template <class F>
void deformSelectedSpans(const GraphicMask& spans, Graphic& root, F&& f)
{
    trans_affine G;
    trans_affine inverse;
    Graphic* current = nullptr;
    walkSelection<SpanComponent>(
        spans, root,
        [&](Graphic& graphic, std::uint32_t index) {
            if (current != &graphic) {
                current = &graphic;
                G = graphic.m_transform;
                inverse = G.inverted();
            }
            deformSpan(graphic, graphic.spanAtIndex(index),
                       [&](const point_d& q) { return inverse.map(f(G.map(q))); });
        },
        [&](Graphic& graphic) {
            current = nullptr;
            graphic.rebuildBounds(true);
            graphic.recalculate();
        });
}

// Carries each child graphic that `children` (a graphic mask) selects
// rigidly: with q its bottom centre and M = its own transform followed by
// `after` (the identity when none), the bottom centre lands on f(M(q)),
// M becoming the child's transform, turned by the
// direction in which f carries M(q) + (1, 0) when `rotate`, else only
// moved. The root's bounds are rebuilt afterwards.
void carryChildren(const GraphicMask& children, Graphic& root, const trans_affine& after, bool rotate,
                   const std::function<point_d(const point_d&)>& f);

} // namespace krel::shapes
