#pragma once
// The outline points a width-carrying stroke or offset generator emits at
// one vertex: a cap at an open end or a join between two edges. Unlike
// AGG's stroke geometry the half-width is not a setting: every cap and join
// reads it from the vertex it is built at, so the offset jumps where the
// width changes. The inner bevel does not draw a plain bevel but cuts the
// inner corner one half-width back from where the inner offset lines meet.
//
// A width that is not a finite number is taken as 0, and round parts of
// widths that are not positive (after the width sign) get no points
// between their ends, so that bad widths give finite, bounded output.

#include "kernel/render/adv_vertex_dist.h"

namespace krel {

enum adv_line_cap { adv_butt_cap = 0, adv_square_cap = 1, adv_round_cap = 2 };
enum adv_line_join {
    adv_miter_join = 0,
    adv_miter_join_revert = 1,
    adv_round_join = 2,
    adv_bevel_join = 3,
    adv_miter_join_round = 4
};
enum adv_inner_join { adv_inner_bevel = 0, adv_inner_miter = 1, adv_inner_jag = 2, adv_inner_round = 3 };

class adv_math_stroke {
public:
    // Upper bound on the points between the ends of one arc.
    static constexpr int MaxArcPoints = 4096;

    void line_cap(int v) { m_lineCap = v; }
    int line_cap() const { return m_lineCap; }
    void line_join(int v) { m_lineJoin = v; }
    int line_join() const { return m_lineJoin; }
    void inner_join(int v) { m_innerJoin = v; }
    int inner_join() const { return m_innerJoin; }
    void miter_limit(double v) { m_miterLimit = v; }
    double miter_limit() const { return m_miterLimit; }
    void inner_miter_limit(double v) { m_innerMiterLimit = v; }
    double inner_miter_limit() const { return m_innerMiterLimit; }
    void approximation_scale(double v) { m_approxScale = v; }
    double approximation_scale() const { return m_approxScale; }
    // +1 or -1; any negative value counts as -1, anything else as +1.
    void width_sign(int v) { m_widthSign = v < 0 ? -1 : 1; }
    int width_sign() const { return m_widthSign; }

    // Clears `out`, then appends the cap at the end vertex p0 whose
    // neighbour is p1 at distance len.
    void calc_cap(AdvPointList& out, const adv_vertex_dist& p0, const adv_vertex_dist& p1, double len) const;
    // Clears `out`, then appends the join at p1 between p0->p1 and p1->p2.
    void calc_join(AdvPointList& out, const adv_vertex_dist& p0, const adv_vertex_dist& p1,
                   const adv_vertex_dist& p2, double len1, double len2) const;
    // Appends the miter point at p1 or what replaces it past the limit.
    void calc_miter(AdvPointList& out, const adv_vertex_dist& p0, const adv_vertex_dist& p1,
                    const adv_vertex_dist& p2, double dx1, double dy1, double dx2, double dy2, int mode,
                    double limit, double dbevel) const;
    // Appends the arc around (x, y) from the offset (ax, ay) to (bx, by).
    void calc_arc(AdvPointList& out, double x, double y, double ax, double ay, double bx, double by,
                  double radius) const;

private:
    // Points between the ends of an arc of `range` radians at radius r,
    // and whether any are wanted.
    bool arcStep(double r, double* da) const;

    int m_widthSign = 1;
    double m_miterLimit = 4.0;
    double m_innerMiterLimit = 1.01;
    double m_approxScale = 1.0;
    int m_lineCap = adv_butt_cap;
    int m_lineJoin = adv_miter_join;
    int m_innerJoin = adv_inner_miter;
};

} // namespace krel
