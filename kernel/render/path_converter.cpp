/*
 * Walks a graphic's spans and appends their points to vertex lists or Qt paths, and in the other
 * direction replays vertex lists or Qt paths into a GraphicBuilder. Path-level writers first look
 * each segment reference up in the path's graphic, then walk its spans, choosing a line or a curve
 * by the span type. The vertex readers hold control points back until the point that ends the
 * curve arrives. Nothing is kept between calls, so the caller's output object carries all state
 * from one call to the next.
 */
#include "kernel/render/path_converter.h"

#include "kernel/geometry/kernel_logging.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/graphic/path.h"
#include "kernel/graphic/segment.h"
#include "kernel/graphic/span.h"

#include <QLoggingCategory>
#include <QtGlobal>

#include <cmath>

namespace krel {

namespace {

bool isVertexCommand(unsigned cmd)
{
    return agg::is_vertex(cmd);
}

// AGG's close-polygon rule: only after a vertex.
void closeAgg(VertexPath& path)
{
    if (path.total_vertices() > 0 && isVertexCommand(path.vertices().last_command()))
        path.end_poly(agg::path_flags_close);
}

// Direction of travel at t with length 1 after mapping, so that a distance multiplied by it is in
// output units. A tangent (3, 4) under a scale of 2 maps to (6, 8), and dividing by 10 gives (0.6,
// 0.8). Normalising before the mapping would let the scale stretch the extension.
point_d unitMappedTangent(const Span& span, double t, const trans_affine& m)
{
    const vector_d tangent = span.tangentAtPoint(t);
    point_d d = m.mapVector(point_d(tangent.x, tangent.y));
    const double len = std::sqrt(d.x * d.x + d.y * d.y);
    // A zero or non-finite length is not divided by. A zero vector goes back as it is, and the
    // extension point then falls on the segment's end.
    if (len > 0.0 && std::isfinite(len)) {
        d.x /= len;
        d.y /= len;
    }
    return d;
}

void addMapped(VertexPath& path, const trans_affine& m, const point_d& p, unsigned cmd)
{
    const point_d q = m.map(p);
    path.vertices().add_vertex(q.x, q.y, cmd);
}

// Leaves out the span's start, which must already be the path's last vertex. Lines and curves
// alike end in a line-to, so the last vertex afterwards is the mapped p3, which segmentToAgg reads
// for its end extension.
void forwardSpan(VertexPath& path, const trans_affine& m, const Span& span)
{
    if (span.type != Span::Line) {
        addMapped(path, m, span.p1(), agg::path_cmd_curve4);
        addMapped(path, m, span.p2(), agg::path_cmd_curve4);
    }
    addMapped(path, m, span.p3(), agg::path_cmd_line_to);
}

// Null for a path without a graphic or an index past the segment list. The pointer goes into the
// graphic's own vector, so adding segments may leave it dangling.
const Segment* referencedSegment(const Path& path, const PathSegment& entry)
{
    if (!path.graphic || entry.segment >= path.graphic->segments.size())
        return nullptr;
    return &path.graphic->segments[entry.segment];
}

void advAdd(AdvPath& path, const point_d& p, std::uint32_t spanIndex, unsigned cmd)
{
    path.add(adv_vertex_base<double>(p.x, p.y, spanIndex, cmd));
}

// Appends the segment walked forward, without closing it.
void segmentToAdvOpen(const Segment& segment, AdvPath& path)
{
    if (segment.spans.empty())
        return;
    const Span& first = segment.first();
    advAdd(path, first.p0(), first.index, agg::path_cmd_move_to);
    for (auto it = segment.cbeginSpans(); it != segment.cendSpans(); ++it) {
        if (it->type != Span::Line) {
            advAdd(path, it->p1(), it->index, agg::path_cmd_curve4);
            advAdd(path, it->p2(), it->index, agg::path_cmd_curve4);
        }
        advAdd(path, it->p3(), it->index, agg::path_cmd_line_to);
    }
}

void closeAdv(AdvPath& path)
{
    // The closing entry is a command only: its zero point and index are fillers, not a position or
    // a span. An empty list, or one already closed, gets none.
    if (path.total_vertices() > 0 && isVertexCommand(path.last_command()))
        advAdd(path, point_d(0.0, 0.0), 0, agg::path_cmd_end_poly | agg::path_flags_close);
}

} // namespace

void PathConverter::segmentToAgg(const Segment& segment, VertexPath& path, const trans_affine& transform,
                                 double extension)
{
    if (segment.spans.empty())
        return;
    const bool closed = segment.closed();
    const double e = closed ? 0.0 : extension;
    const Span& first = segment.first();
    const point_d p0 = transform.map(first.p0());
    // The path starts e before p0 and runs to p0 ahead of the first span: with p0 (10, 0),
    // direction (1, 0) and e 2 it starts at (8, 0).
    if (e > 0.0) {
        const point_d d0 = unitMappedTangent(first, 0.0, transform);
        path.move_to(p0.x - e * d0.x, p0.y - e * d0.y);
        path.line_to(p0.x, p0.y);
    } else {
        path.move_to(p0.x, p0.y);
    }
    for (auto it = segment.cbeginSpans(); it != segment.cendSpans(); ++it)
        forwardSpan(path, transform, *it);
    if (e > 0.0) {
        const point_d d1 = unitMappedTangent(segment.last(), 1.0, transform);
        double lx = 0.0;
        double ly = 0.0;
        path.last_vertex(&lx, &ly);
        path.line_to(lx + e * d1.x, ly + e * d1.y);
    }
    if (closed)
        closeAgg(path);
}

// Joins spans by comparing mapped coordinates, so touching spans continue one subpath only when
// the calls use matching transforms. An empty path has no last vertex to compare, hence the
// initial move.
void PathConverter::spanToAgg(const Span& span, VertexPath& path, const trans_affine& transform)
{
    const point_d p0 = transform.map(span.p0());
    bool move = true;
    if (path.total_vertices() > 0) {
        double lx = 0.0;
        double ly = 0.0;
        path.last_vertex(&lx, &ly);
        // Qt's relative comparison: a zero equals only a zero.
        move = !(qFuzzyCompare(lx, p0.x) && qFuzzyCompare(ly, p0.y));
    }
    if (move)
        path.move_to(p0.x, p0.y);
    if (span.type != Span::Line) {
        addMapped(path, transform, span.p1(), agg::path_cmd_curve4);
        addMapped(path, transform, span.p2(), agg::path_cmd_curve4);
        addMapped(path, transform, span.p3(), agg::path_cmd_curve4);
    } else {
        addMapped(path, transform, span.p3(), agg::path_cmd_line_to);
    }
}

void PathConverter::pathToAgg(const Path& path, VertexPath& out, const trans_affine& transform, bool allowRepeats)
{
    struct Writer {
        VertexPath& out;
        void moveTo(const point_d& p) { out.move_to(p.x, p.y); }
        void lineTo(const point_d& p) { out.vertices().add_vertex(p.x, p.y, agg::path_cmd_line_to); }
        // The two controls as cubic points, the end as a line-to.
        void cubicTo(const point_d& c1, const point_d& c2, const point_d& end)
        {
            out.vertices().add_vertex(c1.x, c1.y, agg::path_cmd_curve4);
            out.vertices().add_vertex(c2.x, c2.y, agg::path_cmd_curve4);
            out.vertices().add_vertex(end.x, end.y, agg::path_cmd_line_to);
        }
    };
    Writer writer {out};
    walkPath(path, transform, allowRepeats, writer);
}

void PathConverter::segmentToAdv(const Segment& segment, AdvPath& path)
{
    if (segment.spans.empty())
        return;
    segmentToAdvOpen(segment, path);
    if (segment.closed())
        closeAdv(path);
}

void PathConverter::pathToAdv(const Path& path, AdvPath& out)
{
    for (const PathSegment& entry : path.segments) {
        if (const Segment* segment = referencedSegment(path, entry))
            segmentToAdvOpen(*segment, out);
    }
    qCDebug(lcRender, "Path to adv");
    closeAdv(out);
}

QPainterPath PathConverter::pathToQPainterPath(const Path& path, const trans_affine& transform)
{
    QPainterPath out;
    if (path.segments.empty())
        return out;
    const PathSegment& head = path.segments.front();
    const Segment* first = referencedSegment(path, head);
    // The first reference supplies the only move-to, so without a usable one the result stays
    // empty, even when later references are good.
    if (!first || first->spans.empty())
        return out;
    const point_d start = transform.map(head.reversed ? first->last().p3() : first->first().p0());
    out.moveTo(start.x, start.y);
    auto qp = [&](const point_d& p) {
        const point_d q = transform.map(p);
        return QPointF(q.x, q.y);
    };
    for (const PathSegment& entry : path.segments) {
        const Segment* segment = referencedSegment(path, entry);
        if (!segment)
            continue;
        // Backwards, a cubic is drawn from p3 with p2 as first control, p1 as second and p0 as
        // end, which leaves its shape unchanged. The start is not given again, as Qt continues
        // from the current position.
        if (entry.reversed) {
            for (auto it = segment->crbeginSpans(); it != segment->crendSpans(); ++it) {
                if (it->type != Span::Line)
                    out.cubicTo(qp(it->p2()), qp(it->p1()), qp(it->p0()));
                else
                    out.lineTo(qp(it->p0()));
            }
        } else {
            for (auto it = segment->cbeginSpans(); it != segment->cendSpans(); ++it) {
                if (it->type != Span::Line)
                    out.cubicTo(qp(it->p1()), qp(it->p2()), qp(it->p3()));
                else
                    out.lineTo(qp(it->p3()));
            }
        }
    }
    out.closeSubpath();
    return out;
}

QPainterPath PathConverter::aggToQPainterPath(VertexPath& path, const trans_affine& transform)
{
    QPainterPath out;
    path.rewind(0);
    QPointF pending[2];
    int pendingCount = 0;
    double x = 0.0;
    double y = 0.0;
    for (;;) {
        const unsigned cmd = path.vertex(&x, &y);
        if (agg::is_stop(cmd))
            break;
        // Tested before the exact comparisons below, because an end-of-polygon carries flag bits
        // and its coordinates are not a point.
        if (agg::is_end_poly(cmd)) {
            out.closeSubpath();
            continue;
        }
        if (cmd != agg::path_cmd_move_to && cmd != agg::path_cmd_line_to && cmd != agg::path_cmd_curve4)
            continue;
        double mx = x;
        double my = y;
        transform.transform(&mx, &my);
        const QPointF p(mx, my);
        if (cmd == agg::path_cmd_move_to) {
            out.moveTo(p);
            pendingCount = 0;
        } else if (cmd == agg::path_cmd_line_to) {
            // A lone control point does not make a curve.
            if (pendingCount == 2)
                out.cubicTo(pending[0], pending[1], p);
            else
                out.lineTo(p);
            pendingCount = 0;
        } else if (pendingCount < 2) {
            pending[pendingCount++] = p;
        }
    }
    return out;
}

// Replays one path, up to its first stop command, as builder calls. `first` is the index of the
// open subpath's start in graphic.points, or NoIndex when none is open; closing by index lets the
// end share that point. The two flags tell which controls wait: cubicPending alone means one cubic
// control, both mean two, and secondPoint alone means one quadratic control.
void PathConverter::aggToGraphic(VertexPath& path, Graphic& graphic, unsigned pathId, const trans_affine& transform)
{
    GraphicBuilder builder(&graphic);
    path.rewind(pathId);
    std::uint32_t first = NoIndex;
    point_d control[2] = {point_d(0, 0), point_d(0, 0)};
    bool cubicPending = false;
    bool secondPoint = false;
    unsigned lastCommand = agg::path_cmd_stop;

    // Closes the open subpath onto its first point.
    auto closeSubpath = [&]() {
        if (first == NoIndex)
            return;
        // Two waiting controls mean the curve's own end was left out, so it ends on the first
        // point; otherwise a straight line closes.
        if (cubicPending && secondPoint)
            builder.curveTo(control[0], control[1], first);
        else
            builder.lineToIndex(first);
        cubicPending = false;
        secondPoint = false;
        first = NoIndex;
    };

    double x = 0.0;
    double y = 0.0;
    for (unsigned cmd = path.vertex(&x, &y); !agg::is_stop(cmd); cmd = path.vertex(&x, &y)) {
        // Recorded before the filter, because the end-of-polygon skipped there is what the test
        // after the loop looks for.
        lastCommand = cmd;
        if (cmd < agg::path_cmd_move_to || cmd > agg::path_cmd_curve4)
            continue;
        const point_d v = transform.map(point_d(x, y));
        switch (cmd) {
        case agg::path_cmd_move_to:
            // Must come before the new point is added, while `first` still names the old subpath's
            // start.
            closeSubpath();
            builder.moveTo(v);
            first = graphic.points.empty() ? NoIndex : std::uint32_t(graphic.points.size() - 1);
            break;
        case agg::path_cmd_line_to:
            // A lone control point does not make a curve.
            if (cubicPending && secondPoint)
                builder.curveTo(control[0], control[1], v);
            else
                builder.lineTo(v);
            cubicPending = false;
            secondPoint = false;
            break;
        case agg::path_cmd_curve3:
            if (!secondPoint) {
                control[0] = v;
                secondPoint = true;
            } else {
                // Raises the quadratic to a cubic: each control lies two thirds of the way from an
                // end to the quadratic control. From q (0, 0) by c (3, 3) to v (6, 0) this gives
                // controls (2, 2) and (4, 2).
                const point_d q = builder.position;
                const point_d c = control[0];
                builder.curveTo(point_d(q.x + 2.0 / 3.0 * (c.x - q.x), q.y + 2.0 / 3.0 * (c.y - q.y)),
                                point_d(v.x + 2.0 / 3.0 * (c.x - v.x), v.y + 2.0 / 3.0 * (c.y - v.y)), v);
                cubicPending = false;
                secondPoint = false;
            }
            break;
        default: // cubic point
            if (!cubicPending) {
                control[0] = v;
                cubicPending = true;
            } else if (!secondPoint) {
                control[1] = v;
                secondPoint = true;
            } else {
                // A third cubic point ends the curve just as a line-to would, so curves from
                // spanToAgg and from pathToAgg both read back.
                builder.curveTo(control[0], control[1], v);
                cubicPending = false;
                secondPoint = false;
            }
            break;
        }
    }
    if (agg::is_end_poly(lastCommand) && agg::is_closed(lastCommand))
        closeSubpath();
    builder.endGraphic();
}

Graphic PathConverter::painterPathToVirudi(const QPainterPath& path, Graphic& graphic, const trans_affine& transform,
                                           double tolerance)
{
    painterPathIntoGraphic(path, graphic, transform, tolerance);
    return graphic;
}

void PathConverter::painterPathIntoGraphic(const QPainterPath& path, Graphic& graphic, const trans_affine& transform,
                                           double tolerance)
{
    GraphicBuilder builder(&graphic);
    builder.startGraphic();
    builder.setTolerance(tolerance);
    point_d start(0.0, 0.0);
    std::uint32_t startIndex = 0;
    // The return to the start is judged per axis on the painter path's own coordinates, before
    // mapping. With tolerance 0.01 and start (10, 10), an element at (10.005, 10) joins the start
    // even under a scale of 100, where the two map 0.5 apart. The comparison is strict, so a
    // tolerance of 0 never joins.
    auto nearStart = [&](const QPainterPath::Element& e) {
        return std::fabs(e.x - start.x) < tolerance && std::fabs(e.y - start.y) < tolerance;
    };
    auto mapped = [&](const QPainterPath::Element& e) { return transform.map(point_d(e.x, e.y)); };
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // Read before moveTo, because the size at this moment is the index the new point is
            // going to get.
            startIndex = std::uint32_t(graphic.points.size());
            builder.moveTo(mapped(e));
            start = point_d(e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            if (nearStart(e))
                builder.lineToIndex(startIndex);
            else
                builder.lineTo(mapped(e));
            break;
        case QPainterPath::CurveToElement: {
            // The two following elements are the second control and the end.
            if (i + 2 >= count) {
                // A curve cut short by the end of the path is dropped, and the loop ends with it.
                i = count;
                break;
            }
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            // Steps over the two elements just read; with the loop's own increment a curve at 4 is
            // followed by element 7.
            i += 2;
            if (nearStart(end))
                builder.curveTo(mapped(e), mapped(c2), startIndex);
            else
                builder.curveTo(mapped(e), mapped(c2), mapped(end));
            break;
        }
        default:
            break;
        }
    }
    builder.endGraphic();
}

} // namespace krel
