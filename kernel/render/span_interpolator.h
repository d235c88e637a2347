#pragma once
// Linear span interpolation of an affine matrix for the span generators:
// both ends of a span are mapped once and the pixels between are stepped
// with an integer line interpolator in subpixel units, as AGG's
// span_interpolator_linear does. It differs in two ways: it keeps its own
// copy of the matrix, and it saturates the subpixel coordinates, so that a
// nearly singular paint transform (or a NaN from inverting a singular one)
// never overflows an int further down; image wrapping and gradient shape
// functions then work on bounded values.

#include <agg_dda_line.h>
#include <agg_trans_affine.h>

#include <cmath>

namespace krel {

// AGG's forward-adjusted dda2 line interpolator, taken over from one and
// stepped without a branch: the carry is folded in arithmetically, as the
// carry's direction changes from pixel to pixel and a branch on it is
// mispredicted about as often as it is taken.
struct LineSteps {
    int y;
    int mod;
    int rem;
    int lft;
    int cnt;

    LineSteps(const agg::dda2_line_interpolator& line, int count)
        : y(line.y()), mod(line.mod()), rem(line.rem()), lft(line.lft()), cnt(count)
    {
    }
    void step()
    {
        mod += rem;
        y += lft;
        const int over = mod > 0;
        mod -= cnt & -over;
        y += over;
    }
};

// The coordinates of the next `n` points of both lines, each shifted right
// by `shift`, stepping the lines past them: what n calls of step() give,
// eight points at a time where the processor allows.
void stepLines(LineSteps& x, LineSteps& y, int* xs, int* ys, unsigned n, int shift);
// Tests hold the one-step route to compare the vector one with it.
void forceScalarLineSteps(bool scalar);

template <unsigned SubpixelShift = 8>
class SpanInterpolatorLinear {
public:
    enum : int {
        subpixel_shift = SubpixelShift,
        subpixel_scale = 1 << subpixel_shift,
    };
    using trans_type = agg::trans_affine;

    // Far beyond any target, small enough that the differences and the
    // wrap offsets of the image accessors stay inside an int.
    static constexpr double Limit = double(1 << 28);

    SpanInterpolatorLinear() = default;
    explicit SpanInterpolatorLinear(const agg::trans_affine& matrix) : m_matrix(matrix) {}

    const agg::trans_affine& transformer() const { return m_matrix; }
    void transformer(const agg::trans_affine& matrix) { m_matrix = matrix; }

    void begin(double x, double y, unsigned len)
    {
        double tx = x;
        double ty = y;
        m_matrix.transform(&tx, &ty);
        const int x1 = toSubpixel(tx);
        const int y1 = toSubpixel(ty);
        tx = x + double(len);
        ty = y;
        m_matrix.transform(&tx, &ty);
        const int x2 = toSubpixel(tx);
        const int y2 = toSubpixel(ty);
        const int count = len > 0 ? int(len) : 1;
        m_count = count;
        m_xConstant = x1 == x2;
        m_x = agg::dda2_line_interpolator(x1, x2, count);
        m_y = agg::dda2_line_interpolator(y1, y2, count);
    }

    // Whether x keeps one value along the span begun last.
    bool xConstant() const { return m_xConstant; }
    // The steppers of x and y along the span begun last, for callers that
    // step copies of them in registers.
    LineSteps xSteps() const { return LineSteps(m_x, m_count); }
    LineSteps ySteps() const { return LineSteps(m_y, m_count); }

    // Moves the span begun last to where the two steppers stand.
    void moveTo(const LineSteps& x, const LineSteps& y)
    {
        const int xSaved[2] = {x.mod, x.y};
        const int ySaved[2] = {y.mod, y.y};
        m_x.load(xSaved);
        m_y.load(ySaved);
    }

    void operator++()
    {
        ++m_x;
        ++m_y;
    }

    void coordinates(int* x, int* y) const
    {
        *x = m_x.y();
        *y = m_y.y();
    }

    // The coordinates of the next `n` pixels, each shifted right by
    // `shift`, stepping past them: what n calls of coordinates() and
    // operator++ give, with the steppers held in registers.
    void coordinatesBlock(int* xs, int* ys, unsigned n, int shift)
    {
        LineSteps x(m_x, m_count);
        LineSteps y(m_y, m_count);
        stepLines(x, y, xs, ys, n, shift);
        const int xSaved[2] = {x.mod, x.y};
        const int ySaved[2] = {y.mod, y.y};
        m_x.load(xSaved);
        m_y.load(ySaved);
    }

    static int toSubpixel(double v)
    {
        v *= double(subpixel_scale);
        if (!(v == v))
            return 0;
        if (v > Limit)
            v = Limit;
        else if (v < -Limit)
            v = -Limit;
        return int(v < 0.0 ? v - 0.5 : v + 0.5);
    }

private:
    agg::trans_affine m_matrix;
    agg::dda2_line_interpolator m_x;
    agg::dda2_line_interpolator m_y;
    bool m_xConstant = false;
    int m_count = 1;
};

} // namespace krel
