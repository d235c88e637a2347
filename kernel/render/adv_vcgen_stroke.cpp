#include "kernel/render/adv_vcgen_stroke.h"

namespace krel {

adv_vcgen_stroke::adv_vcgen_stroke() = default;

void adv_vcgen_stroke::remove_all()
{
    m_src.remove_all();
    m_closed = 0;
    m_status = initial;
}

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

void adv_vcgen_stroke::rewind(unsigned)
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

unsigned adv_vcgen_stroke::vertex(double* x, double* y)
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
            m_status = m_closed ? outline1 : cap1;
            cmd = agg::path_cmd_move_to;
            m_srcVertex = 0;
            m_outVertex = 0;
            break;
        case cap1:
            stroker.calc_cap(m_out, m_src[0], m_src[1], m_src[0].dist);
            m_srcVertex = 1;
            m_prevStatus = outline1;
            m_status = out_vertices;
            m_outVertex = 0;
            break;
        case cap2: {
            const unsigned n = m_src.size();
            stroker.calc_cap(m_out, m_src[n - 1], m_src[n - 2], m_src[n - 2].dist);
            m_prevStatus = outline2;
            m_status = out_vertices;
            m_outVertex = 0;
            break;
        }
        case outline1:
            if (m_closed) {
                if (m_srcVertex >= m_src.size()) {
                    m_prevStatus = close_first;
                    m_status = end_poly1;
                    break;
                }
            } else if (m_srcVertex >= m_src.size() - 1) {
                m_status = cap2;
                break;
            }
            stroker.calc_join(m_out, m_src.prev(m_srcVertex), m_src.curr(m_srcVertex), m_src.next(m_srcVertex),
                              m_src.prev(m_srcVertex).dist, m_src.curr(m_srcVertex).dist);
            ++m_srcVertex;
            m_prevStatus = m_status;
            m_status = out_vertices;
            m_outVertex = 0;
            break;
        case close_first:
            m_status = outline2;
            cmd = agg::path_cmd_move_to;
            [[fallthrough]];
        case outline2:
            if (m_srcVertex <= unsigned(m_closed == 0)) {
                m_status = end_poly2;
                m_prevStatus = stop;
                break;
            }
            --m_srcVertex;
            stroker.calc_join(m_out, m_src.next(m_srcVertex), m_src.curr(m_srcVertex), m_src.prev(m_srcVertex),
                              m_src.curr(m_srcVertex).dist, m_src.prev(m_srcVertex).dist);
            m_prevStatus = m_status;
            m_status = out_vertices;
            m_outVertex = 0;
            break;
        case out_vertices:
            if (m_outVertex >= m_out.size()) {
                m_status = m_prevStatus;
            } else {
                const agg::point_base<double>& p = m_out[m_outVertex++];
                *x = p.x;
                *y = p.y;
                return cmd;
            }
            break;
        case end_poly1:
            m_status = m_prevStatus;
            return agg::path_cmd_end_poly | agg::path_flags_close | agg::path_flags_ccw;
        case end_poly2:
            m_status = m_prevStatus;
            return agg::path_cmd_end_poly | agg::path_flags_close | agg::path_flags_cw;
        case stop:
            cmd = agg::path_cmd_stop;
            break;
        }
    }
    return cmd;
}

} // namespace krel
