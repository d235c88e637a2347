/*
 * Runs a three-state loop that reads one whole contour from the source into the generator before
 * returning its first offset vertex. A move_to that ends one contour is already the first vertex
 * of the next, so it is kept in the m_start members for the following round. Call rewind before
 * repeating a pass.
 */
#pragma once
// Feeds each contour of a width-carrying vertex source to the offset
// generator and returns the offset contour: AGG's generator-adaptor
// protocol with the width passed along. Every contour becomes one closed
// offset contour at its vertices' own half-widths.

#include "kernel/render/adv_vcgen_offset.h"

namespace krel {

template <class VertexSource>
class adv_conv_offset {
public:
    // Only the address is kept, so the source must outlive this object.
    explicit adv_conv_offset(VertexSource& source) : m_source(&source) {}

    adv_vcgen_offset& generator() { return m_generator; }

    void rewind(unsigned pathId)
    {
        m_source->rewind(pathId);
        m_status = initial;
    }

    // Only x and y are written.
    unsigned vertex(double* x, double* y, float*, float*) { return vertex(x, y); }

    unsigned vertex(double* x, double* y)
    {
        for (;;) {
            switch (m_status) {
            case initial:
                m_lastCmd = m_source->vertex(&m_startX, &m_startY, &m_startWidth, &m_startSecond);
                m_status = accumulate;
                [[fallthrough]];
            case accumulate: {
                // The state stays at accumulate, so further calls keep returning stop until
                // rewind.
                if (agg::is_stop(m_lastCmd))
                    return agg::path_cmd_stop;
                m_generator.remove_all();
                m_generator.add_vertex(m_startX, m_startY, m_startWidth, m_startSecond, agg::path_cmd_move_to);
                for (;;) {
                    double vx = 0.0;
                    double vy = 0.0;
                    float vw = 0.0f;
                    float vs = 0.0f;
                    const unsigned cmd = m_source->vertex(&vx, &vy, &vw, &vs);
                    if (agg::is_vertex(cmd)) {
                        m_lastCmd = cmd;
                        if (agg::is_move_to(cmd)) {
                            m_startX = vx;
                            m_startY = vy;
                            m_startWidth = vw;
                            m_startSecond = vs;
                            break;
                        }
                        // Every later vertex is passed on as a line, so curves must be flattened
                        // beforehand, for example by adv_conv_curve.
                        m_generator.add_vertex(vx, vy, vw, vs, agg::path_cmd_line_to);
                    } else if (agg::is_stop(cmd)) {
                        // The contour gathered so far is still generated; the stop takes effect on
                        // the next round through accumulate.
                        m_lastCmd = agg::path_cmd_stop;
                        break;
                    } else if (agg::is_end_poly(cmd)) {
                        m_generator.add_vertex(vx, vy, vw, vs, cmd);
                        break;
                    }
                }
                m_generator.rewind(0);
                m_status = generate;
                [[fallthrough]];
            }
            case generate: {
                const unsigned cmd = m_generator.vertex(x, y);
                if (!agg::is_stop(cmd))
                    return cmd;
                // The generator's stop ends one contour only, so a contour that yields no vertices
                // is passed over without the caller noticing.
                m_status = accumulate;
                break;
            }
            }
        }
    }

private:
    enum Status { initial, accumulate, generate };

    VertexSource* m_source;
    adv_vcgen_offset m_generator;
    Status m_status = initial;
    unsigned m_lastCmd = agg::path_cmd_stop;
    double m_startX = 0.0;
    double m_startY = 0.0;
    float m_startWidth = 0.0f;
    float m_startSecond = 0.0f;
};

} // namespace krel
