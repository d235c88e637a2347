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
// in that hand-over, not in its pixels.

#include "kernel/geometry/trans_affine.h"
#include "kernel/graphic/graphic.h"
#include "kernel/paint/stroke.h"
#include "kernel/render/constant_width_stroke_scratch.h"
#include "kernel/render/stroke_pipelines.h"

#include <QtCore/QtGlobal>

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
    bool first = true;
    for (unsigned i = 0; i < n; ++i) {
        const adv_vertex_dist& p = src[i == 0 ? n - 1 : i - 1];
        const adv_vertex_dist& c = src[i];
        const adv_vertex_dist& q = src[i + 1 == n ? 0 : i + 1];
        if (qFuzzyCompare(p.x, q.x) && qFuzzyCompare(p.y, q.y))
            stroker.calc_cap(out, c, q, c.dist);
        else
            stroker.calc_join(out, p, c, q, p.dist, c.dist);
        for (unsigned k = 0; k < out.size(); ++k) {
            const agg::point_base<double>& v = out[k];
            sink.add_vertex(v.x, v.y, first ? unsigned(agg::path_cmd_move_to) : unsigned(agg::path_cmd_line_to));
            first = false;
        }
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
