/*
 * Cuts a stored polygon into dashes and hands them out one command at a time. add_vertex()
 * collects the corners, rewind() prepares them, and vertex() moves two cursors together, one along
 * the source edges and one through the pattern, stopping at whichever ends first. Even pattern
 * entries are dashes and odd ones gaps. Adding a vertex during a walk makes the next vertex() call
 * start over, while remove_all() drops the vertices but keeps the pattern.
 */
#include "kernel/render/adv_vcgen_dash.h"

#include <agg_shorten_path.h>

#include <cmath>

namespace krel {

namespace {

// A start position this many patterns in is reduced to its place within
// one pattern rather than walked entry by entry.
constexpr double MaxWalkedPatterns = 1.0e6;

} // namespace

adv_vcgen_dash::adv_vcgen_dash()
{
    for (double& d : m_dashes)
        d = 0.0;
}

void adv_vcgen_dash::remove_all_dashes()
{
    m_totalDashLen = 0.0;
    m_numDashes = 0;
    m_currDashStart = 0.0;
    m_currDash = 0;
}

void adv_vcgen_dash::add_dash(double dashLength, double gapLength)
{
    // Entries are added in pairs only, so their count stays even and the parity of m_currDash
    // still tells dash from gap after wrapping to 0.
    if (m_numDashes + 2 > MaxEntries)
        return;
    m_totalDashLen += dashLength + gapLength;
    m_dashes[m_numDashes++] = dashLength;
    m_dashes[m_numDashes++] = gapLength;
}

// With a value of 0 or more vertex() sets the pattern back for each walk. A negative one is
// applied only here, by its size, so the pattern then runs on from one path to the next; the
// dashes must already be added for it to take effect.
void adv_vcgen_dash::dash_start(double ds)
{
    m_dashStart = ds;
    calc_dash_start(std::fabs(ds));
}

void adv_vcgen_dash::calc_dash_start(double ds)
{
    m_currDash = 0;
    m_currDashStart = 0.0;
    if (!(m_totalDashLen > 0.0) || !walkable())
        return;
    if (ds > m_totalDashLen * MaxWalkedPatterns)
        ds = std::fmod(ds, m_totalDashLen);
    while (ds > 0.0) {
        // With entries 10 and 5, a start of 12 ends 2 into the gap, while 10 stays at the very end
        // of the dash.
        if (ds > m_dashes[m_currDash]) {
            ds -= m_dashes[m_currDash];
            ++m_currDash;
            m_currDashStart = 0.0;
            if (m_currDash >= m_numDashes)
                m_currDash = 0;
        } else {
            m_currDashStart = ds;
            ds = 0.0;
        }
    }
}

bool adv_vcgen_dash::walkable() const
{
    if (!(m_totalDashLen > 0.0) || !std::isfinite(m_totalDashLen))
        return false;
    // Each entry is checked, as a negative one can hide in a positive total.
    for (unsigned i = 0; i < m_numDashes; ++i)
        if (!(m_dashes[i] >= 0.0) || !std::isfinite(m_dashes[i]))
            return false;
    return true;
}

void adv_vcgen_dash::remove_all()
{
    m_status = initial;
    m_src.remove_all();
    m_closed = 0;
}

void adv_vcgen_dash::add_vertex(double x, double y, float a, float, unsigned cmd)
{
    m_status = initial;
    m_closed = 1;
    if (agg::is_move_to(cmd))
        m_src.modify_last(adv_vertex_dist(x, y, a, agg::path_cmd_move_to));
    else if (agg::is_vertex(cmd))
        m_src.add(adv_vertex_dist(x, y, a, cmd));
}

void adv_vcgen_dash::rewind(unsigned)
{
    // Done once per set of vertices, so a repeated rewind does not shorten the path again.
    if (m_status == initial) {
        m_src.close(m_closed != 0);
        agg::shorten_path(m_src, m_shorten, m_closed);
    }
    m_status = ready;
    m_srcVertex = 0;
}

unsigned adv_vcgen_dash::vertex(double* x, double* y)
{
    unsigned cmd = agg::path_cmd_move_to;
    while (!agg::is_stop(cmd)) {
        switch (m_status) {
        case initial:
            rewind(0);
            [[fallthrough]];
        case ready:
            if (m_numDashes < 2 || m_src.size() < 2 || !walkable()) {
                cmd = agg::path_cmd_stop;
                break;
            }
            m_status = polyline;
            m_srcVertex = 1;
            m_v1 = &m_src[0];
            m_v2 = &m_src[1];
            m_currRest = m_v1->dist;
            m_advances = 0;
            *x = m_v1->x;
            *y = m_v1->y;
            if (m_dashStart >= 0.0)
                calc_dash_start(m_dashStart);
            return agg::path_cmd_move_to;
        case polyline: {
            const double dashRest = m_dashes[m_currDash] - m_currDashStart;
            // The command describes the stretch just passed: a gap's end is moved to, not drawn.
            const unsigned out = (m_currDash & 1) ? agg::path_cmd_move_to : agg::path_cmd_line_to;
            if (m_currRest > dashRest) {
                // Bounds the output when the pattern is tiny against the path.
                if (++m_advances > MaxDashes) {
                    m_status = stop;
                    break;
                }
                // The cut is measured back from m_v2: on an edge of 20 a dash of 8 leaves 12,
                // which gives the point 8 from m_v1.
                m_currRest -= dashRest;
                ++m_currDash;
                if (m_currDash >= m_numDashes)
                    m_currDash = 0;
                m_currDashStart = 0.0;
                *x = m_v2->x - (m_v2->x - m_v1->x) * m_currRest / m_v1->dist;
                *y = m_v2->y - (m_v2->y - m_v1->y) * m_currRest / m_v1->dist;
            } else {
                // The vertex falls inside the entry, which carries on along the next edge, so a
                // dash bends round the corner.
                m_currDashStart += m_currRest;
                *x = m_v2->x;
                *y = m_v2->y;
                ++m_srcVertex;
                m_v1 = m_v2;
                m_currRest = m_v1->dist;
                if (m_closed) {
                    // Allows one edge more than an open path. With 3 vertices the third edge leads
                    // back to index 0, and the walk stops when m_srcVertex reaches 4.
                    if (m_srcVertex > m_src.size())
                        m_status = stop;
                    else
                        m_v2 = &m_src[m_srcVertex >= m_src.size() ? 0 : m_srcVertex];
                } else {
                    if (m_srcVertex >= m_src.size())
                        m_status = stop;
                    else
                        m_v2 = &m_src[m_srcVertex];
                }
            }
            return out;
        }
        case stop:
            cmd = agg::path_cmd_stop;
            break;
        }
    }
    return agg::path_cmd_stop;
}

} // namespace krel
