#pragma once
// The offset strokes of a graphic whose every vertex has the same
// half-width, added to a sink vertex by vertex (`add_vertex(x, y, cmd)`,
// as the rasteriser takes them). The vertices are exactly those the chain
// adv_compound_shape_stroke -> adv_conv_curve -> adv_conv_offset hands out
// for the same graphic, transform and stroke (addOffsetStrokesTo without
// per-point widths): each stage's rules are followed step by step, in the
// same arithmetic. Only the storage differs: flat lists kept between calls
// instead of the chain's block lists made afresh, and no stage hands its
// vertices to the next one call at a time. A small stroke's cost is mostly
// in that hand-over and in the joins, not in its pixels: mitred joins
// (the default) are worked out here with each edge's offset found once.

#include "kernel/geometry/trans_affine.h"
#include "kernel/graphic/graphic.h"
#include "kernel/paint/stroke.h"
#include "kernel/render/constant_width_stroke_scratch.h"
#include "kernel/render/stroke_pipelines.h"

#include <QtCore/QtGlobal>

#include <algorithm>
#include <cmath>

namespace krel {

namespace constant_width_detail {

// Fills `list` as adv_compound_shape_stroke::createStrokePaths fills the
// list of `path`, every vertex of half-width `width`.
inline void strokePathVertices(const Graphic& g, const Path& path, float width, FlatVertexSequence& list)
{
    list.remove_all();
    double startX = 0.0;
    double startY = 0.0;
    for (const PathSegment& entry : path.segments) {
        if (entry.segment >= g.segments.size())
            continue;
        const Segment& segment = g.segments[entry.segment];
        if (segment.spans.empty())
            continue;
        if (entry.newContour) {
            const Span& s = entry.reversed ? segment.last() : segment.first();
            const point_d p = entry.reversed ? s.p3() : s.p0();
            startX = p.x;
            startY = p.y;
            list.add(adv_vertex_dist(p.x, p.y, width, agg::path_cmd_move_to));
        }
        const auto emitSpan = [&](const Span& s, bool reversed) {
            const point_d endPt = reversed ? s.p0() : s.p3();
            if (s.type == Span::Line) {
                list.plainAdd(adv_vertex_dist(endPt.x, endPt.y, width, agg::path_cmd_line_to));
                return;
            }
            const point_d c1 = reversed ? s.p2() : s.p1();
            const point_d c2 = reversed ? s.p1() : s.p2();
            list.plainAdd(adv_vertex_dist(c1.x, c1.y, width, agg::path_cmd_curve4));
            list.plainAdd(adv_vertex_dist(c2.x, c2.y, width, agg::path_cmd_curve4));
            list.plainAdd(adv_vertex_dist(endPt.x, endPt.y, width, agg::path_cmd_curve4));
        };
        if (entry.reversed) {
            for (auto it = segment.crbeginSpans(); it != segment.crendSpans(); ++it)
                emitSpan(*it, true);
        } else {
            for (auto it = segment.cbeginSpans(); it != segment.cendSpans(); ++it)
                emitSpan(*it, false);
        }
    }
    list.add(adv_vertex_dist(startX, startY, width, agg::path_cmd_line_to));
}

// One stroke path read through the transform with its cubics flattened
// by subdivision, the width interpolated along them: adv_conv_curve over
// adv_compound_shape_stroke.
class FlattenedReader {
public:
    FlattenedReader(const FlatVertexSequence& list, const trans_affine& m, adv_curve4_div& curve)
        : m_list(list), m_matrix(m), m_curve(curve)
    {
        m_curve.reset();
    }

    unsigned vertex(double* x, double* y, float* width)
    {
        if (m_inCurve) {
            float t = 0.0f;
            if (!agg::is_stop(m_curve.vertex(x, y, &t)))
                return curvePoint(x, y, t, width);
            m_inCurve = false;
        }
        const unsigned cmd = source(x, y, width);
        if (cmd != agg::path_cmd_curve4) {
            keep(*x, *y, *width);
            return cmd;
        }
        m_startWidth = m_lastWidth;
        double x2 = 0.0;
        double y2 = 0.0;
        double x3 = 0.0;
        double y3 = 0.0;
        float w = 0.0f;
        const double x1 = *x;
        const double y1 = *y;
        if (agg::is_stop(source(&x2, &y2, &w)) || agg::is_stop(source(&x3, &y3, &w)))
            return agg::path_cmd_stop;
        m_widthDelta = w - m_startWidth;
        m_curve.init(m_lastX, m_lastY, x1, y1, x2, y2, x3, y3);
        m_inCurve = true;
        float t = 0.0f;
        m_curve.vertex(x, y, &t); // the curve's start, already given
        if (agg::is_stop(m_curve.vertex(x, y, &t))) {
            m_inCurve = false;
            *x = x3;
            *y = y3;
            t = 1.0f;
        }
        return curvePoint(x, y, t, width);
    }

private:
    unsigned source(double* x, double* y, float* width)
    {
        if (m_read >= m_list.size())
            return agg::path_cmd_stop;
        const adv_vertex_dist& v = m_list[m_read++];
        *x = v.x;
        *y = v.y;
        m_matrix.transform(x, y);
        *width = v.width;
        return v.cmd;
    }
    unsigned curvePoint(double* x, double* y, float t, float* width)
    {
        *width = m_startWidth + t * m_widthDelta;
        keep(*x, *y, *width);
        return agg::path_cmd_line_to;
    }
    void keep(double x, double y, float width)
    {
        m_lastX = x;
        m_lastY = y;
        m_lastWidth = width;
    }

    const FlatVertexSequence& m_list;
    const trans_affine& m_matrix;
    adv_curve4_div& m_curve;
    unsigned m_read = 0;
    double m_lastX = 0.0;
    double m_lastY = 0.0;
    float m_lastWidth = 0.0f;
    float m_startWidth = 0.0f;
    float m_widthDelta = 0.0f;
    bool m_inCurve = false;
};

// Hands a contour's points to the sink: the first as a move, the rest as
// lines.
template <class Sink>
struct ContourFeed {
    Sink& sink;
    bool first = true;
    void operator()(double x, double y)
    {
        sink.add_vertex(x, y, first ? unsigned(agg::path_cmd_move_to) : unsigned(agg::path_cmd_line_to));
        first = false;
    }
    void all(const AdvPointList& out)
    {
        for (unsigned k = 0; k < out.size(); ++k)
            (*this)(out[k].x, out[k].y);
    }
};

// adv_math_stroke::calc_miter as calc_join calls it for a contour of one
// positive width w (width sign +1), with the offsets of the edges before
// and after p1, handing the points to `feed`. An inner join (`inner`)
// reverts to a bevel past its limit, which grows from `limit` to the
// shorter edge; an outer one is cut square at `limit`. The same
// arithmetic, but what only one branch needs is found there: the distance
// to the meeting point is compared squared first, where the square
// settles it, and the bevel's distance only when the miter is cut.
template <class Feed>
void mitre(Feed& feed, const adv_vertex_dist& p0, const adv_vertex_dist& p1, const adv_vertex_dist& p2, double w,
           double dx1, double dy1, double dx2, double dy2, bool inner, double limit)
{
    // Every limit the inner join may take is at least `limit`, and w > 0.
    const double lowest = w * limit;
    const double bx = p1.x + dx1;
    const double by = p1.y - dy1;
    const double cx = p1.x + dx2;
    const double cy = p1.y - dy2;
    const double ax = p0.x + dx1;
    const double ay = p0.y - dy1;
    const double ex = p2.x + dx2;
    const double ey = p2.y - dy2;
    double lim = lowest;
    double xi = p1.x;
    double yi = p1.y;
    double di = 1.0;
    bool noIntersection = true;
    const double den = (bx - ax) * (ey - cy) - (by - ay) * (ex - cx);
    if (!(std::fabs(den) < agg::intersection_epsilon)) {
        const double r = ((ay - cy) * (ex - cx) - (ax - cx) * (ey - cy)) / den;
        xi = ax + r * (bx - ax);
        yi = ay + r * (by - ay);
        const double mx = xi - p1.x;
        const double my = yi - p1.y;
        const double d2 = mx * mx + my * my;
        // Below the limit squared, less a margin for the roundings of the
        // square and of the root, the root is below the limit too.
        if (d2 <= lowest * lowest * (1.0 - 1e-12) && lowest > 0.0) {
            feed(xi, yi);
            return;
        }
        if (inner) {
            // The inner limit grows to the shorter edge, which on the short
            // edges of a small curve is what keeps most inner joins: below
            // that edge squared, with the same margin, the root is below
            // the grown limit too, however the division below rounds. Too
            // small a square to hold that margin goes the long way.
            const double shorter = std::min(p0.dist, p1.dist);
            if (shorter > 1e-150 && d2 <= shorter * shorter * (1.0 - 1e-12)) {
                feed(xi, yi);
                return;
            }
            const double reach = shorter / w;
            if (reach > limit)
                limit = reach;
        }
        lim = w * limit;
        di = std::sqrt(d2);
        if (di <= lim) {
            feed(xi, yi);
            return;
        }
        noIntersection = false;
    } else {
        const double t1 = (bx - p1.x) * (p1.y - p0.y) - (by - p1.y) * (p1.x - p0.x);
        const double t2 = (bx - p2.x) * (p2.y - p1.y) - (by - p2.y) * (p2.x - p1.x);
        if ((t1 < 0.0) == (t2 < 0.0)) {
            // The next edge continues the previous one.
            feed(bx, by);
            return;
        }
    }
    if (inner) {
        feed(bx, by);
        feed(cx, cy);
        return;
    }
    if (noIntersection) {
        const double m = limit;
        feed(p1.x + dx1 + dy1 * m, p1.y - dy1 + dx1 * m);
        feed(p1.x + dx2 - dy2 * m, p1.y - dy2 - dx2 * m);
        return;
    }
    const double mx = (dx1 + dx2) / 2.0;
    const double my = (dy1 + dy2) / 2.0;
    const double dbevel = std::sqrt(mx * mx + my * my);
    if (di - dbevel != 0.0) {
        // The miter is cut square at the limit distance.
        const double k = (lim - dbevel) / (di - dbevel);
        feed(bx + (xi - bx) * k, by + (yi - by) * k);
        feed(cx + (xi - cx) * k, cy + (yi - cy) * k);
    } else {
        feed(bx, by);
        feed(cx, cy);
    }
}

// The offset contour of one closed contour (adv_vcgen_offset): each
// vertex's join, or its cap where the contour doubles back, then the
// closing end of polygon.
template <class Sink>
void emitOffsetContour(Sink& sink, const FlatVertexSequence& src, const adv_math_stroke& stroker, AdvPointList& out)
{
    const unsigned n = src.size();
    const unsigned closed = n < 3 ? 0u : 1u;
    if (n < 2 + closed)
        return;
    ContourFeed<Sink> feed {sink};
    // Mitred joins (inner and outer) of one positive width, the most
    // common stroke, are worked out here: each edge's offset once instead
    // of at both its ends, and the square roots only where they decide.
    const float width = src[0].width;
    bool oneWidth = stroker.line_join() == adv_miter_join && stroker.inner_join() == adv_inner_miter &&
                    stroker.width_sign() > 0 && width > 0.0f && std::isfinite(width);
    for (unsigned i = 1; oneWidth && i < n; ++i)
        oneWidth = src[i].width == width;
    if (!oneWidth) {
        for (unsigned i = 0; i < n; ++i) {
            const adv_vertex_dist& p = src[i == 0 ? n - 1 : i - 1];
            const adv_vertex_dist& c = src[i];
            const adv_vertex_dist& q = src[i + 1 == n ? 0 : i + 1];
            if (qFuzzyCompare(p.x, q.x) && qFuzzyCompare(p.y, q.y))
                stroker.calc_cap(out, c, q, c.dist);
            else
                stroker.calc_join(out, p, c, q, p.dist, c.dist);
            feed.all(out);
        }
        sink.add_vertex(0.0, 0.0, agg::path_cmd_end_poly | agg::path_flags_close | agg::path_flags_ccw);
        return;
    }
    const double w = double(width);
    const double miterLimit = stroker.miter_limit();
    const double innerLimit = stroker.inner_miter_limit();
    // The offset of the edge from vertex k to the next, as calc_join
    // finds it at either end. Both quotients are taken in one division of
    // a pair, each lane in the scalar arithmetic.
    using Pair = double __attribute__((vector_size(16)));
    const auto edgeOffset = [&](unsigned k, double& ox, double& oy) {
        const adv_vertex_dist& a = src[k];
        const adv_vertex_dist& b = src[k + 1 == n ? 0 : k + 1];
        const double len = a.dist;
        ox = 0.0;
        oy = 0.0;
        if (len > 0.0) {
            const Pair along = {b.y - a.y, b.x - a.x};
            const Pair offset = (along * w) / len;
            ox = offset[0];
            oy = offset[1];
        }
    };
    double dx1 = 0.0;
    double dy1 = 0.0;
    edgeOffset(n - 1, dx1, dy1);
    for (unsigned i = 0; i < n; ++i) {
        const adv_vertex_dist& p = src[i == 0 ? n - 1 : i - 1];
        const adv_vertex_dist& c = src[i];
        const adv_vertex_dist& q = src[i + 1 == n ? 0 : i + 1];
        double dx2 = 0.0;
        double dy2 = 0.0;
        edgeOffset(i, dx2, dy2);
        if (qFuzzyCompare(p.x, q.x) && qFuzzyCompare(p.y, q.y)) {
            stroker.calc_cap(out, c, q, c.dist);
            feed.all(out);
        } else {
            const double cp = (q.x - c.x) * (c.y - p.y) - (q.y - c.y) * (c.x - p.x);
            const bool inner = cp > 0.0;
            mitre(feed, p, c, q, w, dx1, dy1, dx2, dy2, inner, inner ? innerLimit : miterLimit);
        }
        dx1 = dx2;
        dy1 = dy2;
    }
    sink.add_vertex(0.0, 0.0, agg::path_cmd_end_poly | agg::path_flags_close | agg::path_flags_ccw);
}

} // namespace constant_width_detail

// Adds every stroke path of g (in path order) mapped by m, at the
// half-width `halfWidth` (taken as a float, as the chain takes it), with
// the stroke's joins and cap.
template <class Sink>
void addConstantWidthOffsetStrokes(Sink& sink, const Graphic& g, const trans_affine& m, double halfWidth,
                                   const Stroke& stroke, ConstantWidthStrokeScratch& scratch)
{
    using namespace constant_width_detail;
    adv_vcgen_offset generator;
    stroke_detail::configureOffset(generator, stroke);
    const adv_math_stroke& stroker = generator.stroker;
    const float width = float(halfWidth);
    FlatVertexSequence& src = scratch.source;
    for (const Path& path : g.paths) {
        if (path.merged)
            continue;
        strokePathVertices(g, path, width, scratch.path);
        FlattenedReader reader(scratch.path, m, scratch.curve);
        double startX = 0.0;
        double startY = 0.0;
        float startWidth = 0.0f;
        unsigned lastCmd = reader.vertex(&startX, &startY, &startWidth);
        while (!agg::is_stop(lastCmd)) {
            src.remove_all();
            src.modifyLast(adv_vertex_dist(startX, startY, startWidth, agg::path_cmd_move_to));
            for (;;) {
                double vx = 0.0;
                double vy = 0.0;
                float vw = 0.0f;
                const unsigned cmd = reader.vertex(&vx, &vy, &vw);
                if (agg::is_vertex(cmd)) {
                    lastCmd = cmd;
                    if (agg::is_move_to(cmd)) {
                        startX = vx;
                        startY = vy;
                        startWidth = vw;
                        break;
                    }
                    src.add(adv_vertex_dist(vx, vy, vw, agg::path_cmd_line_to));
                } else if (agg::is_stop(cmd)) {
                    lastCmd = agg::path_cmd_stop;
                    break;
                } else if (agg::is_end_poly(cmd)) {
                    break;
                }
            }
            src.close(true);
            emitOffsetContour(sink, src, stroker, scratch.out);
        }
    }
}

} // namespace krel
