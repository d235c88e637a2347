#pragma once
// Conversions between the graphic model (spans, segments, paths), AGG
// vertex paths, attribute-carrying vertex lists and QPainterPath.
//
// A cubic span is written into vertex paths as its two absolute control
// points with the cubic-curve command followed by its end point as a
// line-to (AGG's curve converters read the two vertices after a cubic point
// as the second control and the end, whatever their commands). Converters
// append to their output and never clear it. References to segments that
// do not exist, and empty segments, contribute nothing.

#include "kernel/geometry/trans_affine.h"
#include "kernel/geometry/vertex_path.h"
#include "kernel/render/adv_path.h"

#include <QPainterPath>

namespace krel {

class Graphic;
class Path;
class Segment;
class Span;

class PathConverter {
public:
    PathConverter() = default;

    // The segment, mapped. With `extension` > 0 an open segment runs on by
    // that length past both ends along its end tangents.
    static void segmentToAgg(const Segment& segment, VertexPath& path, const trans_affine& transform,
                             double extension);
    // One span, mapped; it continues the path's last subpath when it starts
    // at the path's last vertex, else it starts a new one. Curves are written
    // as three cubic points. Nothing is closed.
    static void spanToAgg(const Span& span, VertexPath& path, const trans_affine& transform);
    // Every referenced segment in path order, mapped; a reference that
    // starts a contour moves to its first point. Without `allowRepeats` a
    // reference naming the same segment as the one before is skipped.
    // Nothing is closed.
    static void pathToAgg(const Path& path, VertexPath& out, const trans_affine& transform, bool allowRepeats);

    // Untransformed attribute-carrying forms.
    static void segmentToAdv(const Segment& segment, AdvPath& path);
    static void pathToAdv(const Path& path, AdvPath& out);

    // One closed subpath through all referenced segments; empty when the
    // path has no usable first reference.
    static QPainterPath pathToQPainterPath(const Path& path, const trans_affine& transform);
    static QPainterPath aggToQPainterPath(VertexPath& path, const trans_affine& transform);

    // Adds the vertex path's subpaths (read from `pathId`), mapped, to the
    // graphic as segments, then recalculates it. A subpath followed by a
    // move-to is closed onto its first point; the last one only by a closing
    // end-of-polygon. Quadratic points become cubic spans.
    static void aggToGraphic(VertexPath& path, Graphic& graphic, unsigned pathId, const trans_affine& transform);
    // Adds the painter path's subpaths, mapped, to the graphic; a subpath
    // whose last element returns within `tolerance` of its start is closed
    // onto its first point. Returns a copy of the graphic afterwards.
    static Graphic painterPathToVirudi(const QPainterPath& path, Graphic& graphic, const trans_affine& transform,
                                       double tolerance);
};

} // namespace krel
