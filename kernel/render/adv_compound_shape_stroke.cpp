/*
 * Builds, in the constructor, one vertex list for each unmerged path of a graphic and later hands
 * the vertices out one at a time. createStrokePaths fills m_working span by span, with widthAt
 * supplying the widths, and then moves it into strokePaths. Both vertex forms read the list that
 * pathIndex selects and share the position m_readIndex, so call rewind after changing pathIndex.
 */
#include "kernel/render/adv_compound_shape_stroke.h"

#include "kernel/graphic/graphic.h"

namespace krel {

adv_compound_shape_stroke::adv_compound_shape_stroke(Graphic* graphic, const DoubleVariable* widths,
                                                     double thickness, const trans_affine& matrix,
                                                     double widthScale_)
    : widthScale(widthScale_), m_graphic(graphic), m_widths(widths), m_hasWidths(widths != nullptr),
      m_matrix(matrix), m_thickness(thickness)
{
    // Widths are written into the vertices here, so a later change of thickness or widthScale does
    // not reach lists already built.
    createStrokePaths();
}

float adv_compound_shape_stroke::widthAt(std::uint32_t pointIndex) const
{
    // Without a variable, widthScale is not applied: thickness 2 and widthScale 0.5 give 2, while
    // a factor of 1.5 gives 1.5 * 2 * 0.5 = 1.5.
    if (!m_hasWidths)
        return float(m_thickness);
    return float(m_widths->value(pointIndex) * m_thickness * widthScale);
}

void adv_compound_shape_stroke::addCoincident(const adv_vertex_dist& v)
{
    m_working->add(v);
}

void adv_compound_shape_stroke::plainAdd(const adv_vertex_dist& v)
{
    // Naming the base class bypasses AdvVertexList's own add, which addCoincident uses; the vertex
    // is simply appended.
    m_working->agg::pod_bvector<adv_vertex_dist, 6>::add(v);
}

void adv_compound_shape_stroke::createStrokePaths()
{
    if (!m_graphic)
        return;
    const Graphic& g = *m_graphic;
    for (const Path& path : g.paths) {
        if (path.merged)
            continue;
        // Each path's list is built where it is kept.
        m_working = std::make_unique<AdvVertexList>();
        double startX = 0.0;
        double startY = 0.0;
        float startWidth = float(m_thickness);
        for (const PathSegment& entry : path.segments) {
            if (entry.segment >= g.segments.size())
                continue;
            const Segment& segment = g.segments[entry.segment];
            if (segment.spans.empty())
                continue;
            if (entry.newContour) {
                // Walked backwards, a segment starts at the far end of its last span, so point and
                // width index both come from there.
                const Span& s = entry.reversed ? segment.last() : segment.first();
                const point_d p = entry.reversed ? s.p3() : s.p0();
                const std::uint32_t pi = entry.reversed ? s.endPoint : s.startPoint;
                startX = p.x;
                startY = p.y;
                startWidth = widthAt(pi);
                addCoincident(adv_vertex_dist(p.x, p.y, startWidth, agg::path_cmd_move_to));
            }
            auto emitSpan = [&](const Span& s, bool reversed) {
                const point_d endPt = reversed ? s.p0() : s.p3();
                const std::uint32_t endIndex = reversed ? s.startPoint : s.endPoint;
                if (s.type == Span::Line) {
                    plainAdd(adv_vertex_dist(endPt.x, endPt.y, widthAt(endIndex), agg::path_cmd_line_to));
                    return;
                }
                // Everything but a line is treated as a cubic; walked backwards, p0 p1 p2 p3
                // becomes p3 p2 p1 p0, so the controls swap too.
                const point_d c1 = reversed ? s.p2() : s.p1();
                const point_d c2 = reversed ? s.p1() : s.p2();
                // Control points have no width of their own: each takes that of the end next to it
                // in walking order.
                const std::uint32_t i1 = reversed ? s.endPoint : s.startPoint;
                const std::uint32_t i2 = reversed ? s.startPoint : s.endPoint;
                plainAdd(adv_vertex_dist(c1.x, c1.y, widthAt(i1), agg::path_cmd_curve4));
                plainAdd(adv_vertex_dist(c2.x, c2.y, widthAt(i2), agg::path_cmd_curve4));
                plainAdd(adv_vertex_dist(endPt.x, endPt.y, widthAt(endIndex), agg::path_cmd_curve4));
            };
            if (entry.reversed) {
                for (auto it = segment.crbeginSpans(); it != segment.crendSpans(); ++it)
                    emitSpan(*it, true);
            } else {
                for (auto it = segment.cbeginSpans(); it != segment.cendSpans(); ++it)
                    emitSpan(*it, false);
            }
        }
        addCoincident(adv_vertex_dist(startX, startY, startWidth, agg::path_cmd_line_to));
        // The move leaves m_working null, so the two add helpers work only between the make_unique
        // above and this line.
        strokePaths.push_back(std::move(m_working));
    }
}

void adv_compound_shape_stroke::rewind(unsigned)
{
    m_readIndex = 0;
}

unsigned adv_compound_shape_stroke::vertex(double* x, double* y, float* width, float* second)
{
    if (pathIndex >= strokePaths.size())
        return agg::path_cmd_stop;
    const AdvVertexList& list = *strokePaths[pathIndex];
    if (m_readIndex >= list.size())
        return agg::path_cmd_stop;
    const adv_vertex_dist& v = list[m_readIndex++];
    *x = v.x;
    *y = v.y;
    // Only the output copy is mapped; the list stays unmapped and the width is not scaled by the
    // matrix.
    m_matrix.transform(x, y);
    *width = v.width;
    *second = 0.0f;
    return v.cmd;
}

unsigned adv_compound_shape_stroke::vertex(double* x, double* y)
{
    if (pathIndex >= strokePaths.size())
        return agg::path_cmd_stop;
    const AdvVertexList& list = *strokePaths[pathIndex];
    if (m_readIndex >= list.size())
        return agg::path_cmd_stop;
    const unsigned i = m_readIndex++;
    const adv_vertex_dist& v = list[i];
    *x = v.x;
    *y = v.y;
    // The first vertex is reported as a move_to whatever its stored command.
    return i == 0 ? unsigned(agg::path_cmd_move_to) : v.cmd;
}

} // namespace krel
