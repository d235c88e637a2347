#include "kernel/render/adv_vcgen_offset.h"

#include <QtCore/QtGlobal>

namespace krel {

adv_vcgen_offset::adv_vcgen_offset() = default;

void adv_vcgen_offset::remove_all()
{
    m_src.remove_all();
    m_closed = 0;
    m_status = initial;
}

void adv_vcgen_offset::add_vertex(double x, double y, float width, float, unsigned cmd)
{
    m_closed = 1;
    m_status = initial;
    if (agg::is_move_to(cmd))
        m_src.modify_last(adv_vertex_dist(x, y, width, cmd));
    else if (agg::is_vertex(cmd))
        m_src.add(adv_vertex_dist(x, y, width, cmd));
}

void adv_vcgen_offset::rewind(unsigned)
{
    if (m_status == initial) {
        m_src.close(m_closed != 0);
        if (m_src.size() < 3)
            m_closed = 0;
    }
    m_status = ready;
    m_srcVertex = 0;
    m_outVertex = 0;
}

unsigned adv_vcgen_offset::vertex(double* x, double* y)
{
    unsigned cmd = agg::path_cmd_line_to;
    while (!agg::is_stop(cmd)) {
        switch (m_status) {
        case initial:
            rewind(0);
            [[fallthrough]];
        case ready:
            if (m_src.size() < 2 + unsigned(m_closed != 0)) {
                cmd = agg::path_cmd_stop;
                break;
            }
            m_status = outline;
            cmd = agg::path_cmd_move_to;
            m_srcVertex = 0;
            m_outVertex = 0;
            break;
        case outline: {
            const unsigned n = m_src.size();
            if (m_srcVertex >= n) {
                m_status = end_poly;
                m_prevStatus = stop;
                break;
            }
            const unsigned i = m_srcVertex;
            const adv_vertex_dist& p = m_src[(i + n - 1) % n];
            const adv_vertex_dist& c = m_src[i];
            const adv_vertex_dist& q = m_src[(i + 1) % n];
            // Doubling back: the neighbours coincide and the end gets a cap.
            if (qFuzzyCompare(p.x, q.x) && qFuzzyCompare(p.y, q.y))
                stroker.calc_cap(m_out, c, q, c.dist);
            else
                stroker.calc_join(m_out, p, c, q, p.dist, c.dist);
            ++m_srcVertex;
            m_prevStatus = outline;
            m_status = out_vertices;
            m_outVertex = 0;
            break;
        }
        case out_vertices:
            if (m_outVertex >= m_out.size()) {
                m_status = m_prevStatus;
            } else {
                const agg::point_base<double>& pt = m_out[m_outVertex++];
                *x = pt.x;
                *y = pt.y;
                return cmd;
            }
            break;
        case end_poly:
            m_status = m_prevStatus;
            return agg::path_cmd_end_poly | agg::path_flags_close | agg::path_flags_ccw;
        case stop:
            cmd = agg::path_cmd_stop;
            break;
        }
    }
    return cmd;
}

} // namespace krel
