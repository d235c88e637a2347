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
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/path.h"
#include "kernel/graphic/segment.h"
#include "kernel/graphic/span.h"
#include "kernel/render/adv_path.h"

#include <QPainterPath>

#include <cstdint>

namespace krel {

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

    // The walk pathToAgg writes, handed to a sink instead: sink.moveTo(p)
    // where a reference starts a contour, then per span sink.lineTo(end) or
    // sink.cubicTo(control1, control2, end) in the direction of travel,
    // every point mapped by `transform` (anything with trans_affine's
    // map) as pathToAgg maps it. Readers that consume the path at once
    // (the rasteriser) skip the vertex storage.
    template <class Sink, class Transform>
    static void walkPath(const Path& path, const Transform& transform, bool allowRepeats, Sink& sink);
    // The references that walk contributes spans from, in order: calls
    // visit(segment, entry) for each until it returns false.
    template <class Visit>
    static void forEachWalkedSegment(const Path& path, bool allowRepeats, Visit&& visit);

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
    // The same without the copy, for callers that keep the graphic they
    // passed (a copy of a text block is most of the conversion's cost).
    static void painterPathIntoGraphic(const QPainterPath& path, Graphic& graphic, const trans_affine& transform,
                                       double tolerance);
};

template <class Visit>
void PathConverter::forEachWalkedSegment(const Path& path, bool allowRepeats, Visit&& visit)
{
    if (!path.graphic)
        return;
    const std::vector<Segment>& segments = path.graphic->segments;
    bool haveLast = false;
    std::uint32_t last = 0;
    for (const PathSegment& entry : path.segments) {
        if (entry.segment >= segments.size())
            continue;
        // A repeat is judged by the reference, so an empty segment still
        // counts as the one before.
        if (!allowRepeats && haveLast && entry.segment == last)
            continue;
        haveLast = true;
        last = entry.segment;
        const Segment& segment = segments[entry.segment];
        if (segment.spans.empty())
            continue;
        if (!visit(segment, entry))
            return;
    }
}

template <class Sink, class Transform>
void PathConverter::walkPath(const Path& path, const Transform& transform, bool allowRepeats, Sink& sink)
{
    forEachWalkedSegment(path, allowRepeats, [&](const Segment& segment, const PathSegment& entry) {
        if (entry.reversed) {
            if (entry.newContour)
                sink.moveTo(transform.map(segment.last().p3()));
            for (auto it = segment.crbeginSpans(); it != segment.crendSpans(); ++it) {
                if (it->type != Span::Line)
                    sink.cubicTo(transform.map(it->p2()), transform.map(it->p1()), transform.map(it->p0()));
                else
                    sink.lineTo(transform.map(it->p0()));
            }
        } else {
            if (entry.newContour)
                sink.moveTo(transform.map(segment.first().p0()));
            for (auto it = segment.cbeginSpans(); it != segment.cendSpans(); ++it) {
                if (it->type != Span::Line)
                    sink.cubicTo(transform.map(it->p1()), transform.map(it->p2()), transform.map(it->p3()));
                else
                    sink.lineTo(transform.map(it->p3()));
            }
        }
        return true;
    });
}

} // namespace krel
