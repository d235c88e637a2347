#pragma once
// Curve flatteners that give every vertex its position t along the curve
// (0 at the start, 1 at the end), so that a width can be interpolated along
// a flattened curve. The incremental ones step by forward differences, the
// subdividing ones split adaptively and report the vertex's normalised
// position in their point list.
//
// Bad input stays bounded: the incremental step count is limited, and a
// curve with coordinates that are not finite (or so large that their
// squares overflow) is not subdivided, only its ends are given.

#include <agg_array.h>
#include <agg_basics.h>

#include <vector>

namespace krel {

// The points of one subdivided curve: a flat list that keeps its capacity
// from curve to curve. The small curves of a small stroke give a handful
// of points each, and reading or adding one through a block list's
// indirections cost more than the point.
class AdvCurvePoints {
public:
    void remove_all() { m_size = 0; }
    unsigned size() const { return m_size; }
    const agg::point_base<double>& operator[](unsigned i) const { return m_items[i]; }
    __attribute__((always_inline)) void add(const agg::point_base<double>& p)
    {
        if (m_size == m_items.size())
            grow();
        m_items[m_size++] = p;
    }

private:
    __attribute__((noinline)) void grow() { m_items.resize(m_items.empty() ? 64 : m_items.size() * 2); }

    std::vector<agg::point_base<double>> m_items;
    unsigned m_size = 0;
};

// The forward-difference stepping the two incremental flatteners share:
// the curve's ends, its step count, and the first, second and (for a cubic)
// third differences of its coordinates, with the values `rewind` restores.
class adv_curve_inc_steps {
public:
    // Upper bound on the steps of one curve.
    static constexpr int MaxSteps = 1 << 20;

    void reset()
    {
        m_numSteps = 0;
        m_step = -1;
    }
    void approximation_scale(double s) { m_scale = s; }
    double approximation_scale() const { return m_scale; }

    void rewind(unsigned pathId);
    unsigned vertex(double* x, double* y, float* t);

protected:
    adv_curve_inc_steps() = default;

    // Sets the ends and the step count for a control polygon of length
    // `len`; returns the step count. The caller then sets the differences
    // and calls `start_differences`.
    int start(double x1, double y1, double xEnd, double yEnd, double len);
    // Saves the differences for `rewind` and starts at the first vertex.
    void start_differences();

    bool m_cubic = false;
    double m_fx = 0.0;
    double m_fy = 0.0;
    double m_dfx = 0.0;
    double m_dfy = 0.0;
    double m_ddfx = 0.0;
    double m_ddfy = 0.0;
    double m_dddfx = 0.0;
    double m_dddfy = 0.0;

private:
    int m_numSteps = 0;
    int m_step = 0;
    float m_stepFraction = 0.0f;
    float m_t = 0.0f;
    double m_scale = 1.0;
    double m_startX = 0.0;
    double m_startY = 0.0;
    double m_endX = 0.0;
    double m_endY = 0.0;
    double m_savedFx = 0.0;
    double m_savedFy = 0.0;
    double m_savedDfx = 0.0;
    double m_savedDfy = 0.0;
    double m_savedDdfx = 0.0;
    double m_savedDdfy = 0.0;
};

class adv_curve3_inc : public adv_curve_inc_steps {
public:
    adv_curve3_inc() = default;
    void init(double x1, double y1, double x2, double y2, double x3, double y3);
};

class adv_curve4_inc : public adv_curve_inc_steps {
public:
    adv_curve4_inc() = default;
    void init(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
};

class adv_curve3_div {
public:
    adv_curve3_div() = default;

    void reset()
    {
        m_points.remove_all();
        m_count = 0;
    }
    void init(double x1, double y1, double x2, double y2, double x3, double y3);
    void approximation_scale(double s) { m_scale = s; }
    double approximation_scale() const { return m_scale; }
    void angle_tolerance(double a) { m_angleTolerance = a; }
    double angle_tolerance() const { return m_angleTolerance; }

    void rewind(unsigned) { m_count = 0; }
    unsigned vertex(double* x, double* y, float* t);
    // The parameter step between two stored points.
    float position_step() const { return m_positionStep; }
    unsigned point_count() const { return m_points.size(); }

private:
    void recursive(double x1, double y1, double x2, double y2, double x3, double y3, unsigned level);

    double m_scale = 1.0;
    double m_distanceToleranceSquare = 0.0;
    double m_angleTolerance = 0.0;
    unsigned m_count = 0;
    float m_positionStep = 0.0f;
    AdvCurvePoints m_points;
};

class adv_curve4_div {
public:
    adv_curve4_div() = default;

    void reset()
    {
        m_points.remove_all();
        m_count = 0;
    }
    void init(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
    void approximation_scale(double s) { m_scale = s; }
    double approximation_scale() const { return m_scale; }
    void angle_tolerance(double a) { m_angleTolerance = a; }
    double angle_tolerance() const { return m_angleTolerance; }
    void cusp_limit(double v);
    double cusp_limit() const;

    void rewind(unsigned) { m_count = 0; }
    unsigned vertex(double* x, double* y, float* t)
    {
        if (m_count >= m_points.size())
            return agg::path_cmd_stop;
        const unsigned k = m_count++;
        const agg::point_base<double>& p = m_points[k];
        *x = p.x;
        *y = p.y;
        *t = float(k) * m_positionStep;
        return k == 0 ? unsigned(agg::path_cmd_move_to) : unsigned(agg::path_cmd_line_to);
    }
    float position_step() const { return m_positionStep; }
    unsigned point_count() const { return m_points.size(); }

private:
    void recursive(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                   unsigned level);

    double m_scale = 1.0;
    double m_distanceToleranceSquare = 0.0;
    double m_angleTolerance = 0.0;
    double m_cuspLimit = 0.0;
    unsigned m_count = 0;
    float m_positionStep = 0.0f;
    AdvCurvePoints m_points;
};

} // namespace krel
