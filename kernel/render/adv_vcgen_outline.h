#pragma once
// The vertex-status machine that the outline generators (adv_vcgen_stroke,
// adv_vcgen_offset) share: the source vertices, the points of the join or
// cap being handed out, and the status steps around them (start, hand out
// the points, end a polygon, stop). A generator adds its own steps after
// `first_own_status` and provides, for this base:
//   unsigned start_status() const;  // the first own step of a contour
//   void step(unsigned& cmd);       // one own step; may set the command
// Reached through CRTP so that the per-vertex calls stay inline, as in AGG.

#include "kernel/render/adv_math_stroke.h"

namespace krel {

template <class Generator>
class adv_vcgen_outline {
public:
    void remove_all()
    {
        m_src.remove_all();
        m_closed = 0;
        m_status = initial;
    }

    void rewind(unsigned)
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

    unsigned vertex(double* x, double* y)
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
                m_status = static_cast<const Generator*>(this)->start_status();
                cmd = agg::path_cmd_move_to;
                m_srcVertex = 0;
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
            case end_poly_ccw:
                m_status = m_prevStatus;
                return agg::path_cmd_end_poly | agg::path_flags_close | agg::path_flags_ccw;
            case end_poly_cw:
                m_status = m_prevStatus;
                return agg::path_cmd_end_poly | agg::path_flags_close | agg::path_flags_cw;
            case stop:
                cmd = agg::path_cmd_stop;
                break;
            default:
                static_cast<Generator*>(this)->step(cmd);
                break;
            }
        }
        return cmd;
    }

    adv_math_stroke stroker;

protected:
    enum status_e : unsigned { initial, ready, out_vertices, end_poly_ccw, end_poly_cw, stop, first_own_status };

    adv_vcgen_outline() = default;

    // Hands out the points in m_out, then continues at `next`.
    void out_then(unsigned next)
    {
        m_prevStatus = next;
        m_status = out_vertices;
        m_outVertex = 0;
    }

    AdvVertexList m_src;
    AdvPointList m_out;
    unsigned m_closed = 0;
    unsigned m_status = initial;
    unsigned m_prevStatus = initial;
    unsigned m_srcVertex = 0;
    unsigned m_outVertex = 0;
};

} // namespace krel
