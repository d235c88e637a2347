/*
 * Turns the collected polyline into stroke outline points, one cap or join per step, which the
 * base's vertex() hands out before stepping again. An open line gives one polygon: start cap,
 * joins forward, end cap, joins backward. A closed one gives two, the second walked in reverse.
 */
#include "kernel/render/adv_vcgen_stroke.h"

namespace krel {

adv_vcgen_stroke::adv_vcgen_stroke() = default;

void adv_vcgen_stroke::add_vertex(double x, double y, float width, unsigned cmd)
{
    m_status = initial;
    if (agg::is_move_to(cmd))
        m_src.modify_last(adv_vertex_dist(x, y, width, cmd));
    else if (agg::is_vertex(cmd))
        m_src.add(adv_vertex_dist(x, y, width, cmd));
    else
        m_closed = agg::get_close_flag(cmd);
}

void adv_vcgen_stroke::step(unsigned& cmd)
{
    switch (m_status) {
    case cap1:
        stroker.calc_cap(m_out, m_src[0], m_src[1], m_src[0].dist);
        m_srcVertex = 1;
        out_then(outline1);
        break;
    case cap2: {
        const unsigned n = m_src.size();
        // The segment's length is stored at its first vertex, hence the dist of n - 2.
        stroker.calc_cap(m_out, m_src[n - 1], m_src[n - 2], m_src[n - 2].dist);
        out_then(outline2);
        break;
    }
    case outline1:
        if (m_closed) {
            if (m_srcVertex >= m_src.size()) {
                m_prevStatus = close_first;
                m_status = end_poly_ccw;
                break;
            }
        } else if (m_srcVertex >= m_src.size() - 1) {
            m_status = cap2;
            break;
        }
        stroker.calc_join(m_out, m_src.prev(m_srcVertex), m_src.curr(m_srcVertex), m_src.next(m_srcVertex),
                          m_src.prev(m_srcVertex).dist, m_src.curr(m_srcVertex).dist);
        ++m_srcVertex;
        out_then(outline1);
        break;
    case close_first:
        m_status = outline2;
        // vertex() returns this command with the next point, so the second contour starts
        // separately.
        cmd = agg::path_cmd_move_to;
        [[fallthrough]];
    case outline2:
        // An open line stops at 1 because cap1 covered vertex 0: with three vertices, only vertex
        // 1 is joined on the way back.
        if (m_srcVertex <= unsigned(m_closed == 0)) {
            m_status = end_poly_cw;
            m_prevStatus = stop;
            break;
        }
        --m_srcVertex;
        stroker.calc_join(m_out, m_src.next(m_srcVertex), m_src.curr(m_srcVertex), m_src.prev(m_srcVertex),
                          m_src.curr(m_srcVertex).dist, m_src.prev(m_srcVertex).dist);
        out_then(outline2);
        break;
    default:
        m_status = stop;
        break;
    }
}

} // namespace krel
