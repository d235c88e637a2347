#include "kernel/render/adv_vcgen_offset.h"

#include <QtCore/QtGlobal>

namespace krel {

adv_vcgen_offset::adv_vcgen_offset() = default;

void adv_vcgen_offset::add_vertex(double x, double y, float width, float, unsigned cmd)
{
    m_closed = 1;
    m_status = initial;
    if (agg::is_move_to(cmd))
        m_src.modify_last(adv_vertex_dist(x, y, width, cmd));
    else if (agg::is_vertex(cmd))
        m_src.add(adv_vertex_dist(x, y, width, cmd));
}

void adv_vcgen_offset::step(unsigned&)
{
    // The only own step: the join (or cap) of the next source vertex.
    const unsigned n = m_src.size();
    if (m_srcVertex >= n) {
        m_status = end_poly_ccw;
        m_prevStatus = stop;
        return;
    }
    // The neighbours around the closed polygon, without a division each.
    const unsigned i = m_srcVertex;
    const adv_vertex_dist& p = m_src[i == 0 ? n - 1 : i - 1];
    const adv_vertex_dist& c = m_src[i];
    const adv_vertex_dist& q = m_src[i + 1 == n ? 0 : i + 1];
    // Doubling back: the neighbours coincide and the end gets a cap.
    if (qFuzzyCompare(p.x, q.x) && qFuzzyCompare(p.y, q.y))
        stroker.calc_cap(m_out, c, q, c.dist);
    else
        stroker.calc_join(m_out, p, c, q, p.dist, c.dist);
    ++m_srcVertex;
    out_then(outline);
}

} // namespace krel
