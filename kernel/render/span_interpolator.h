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
        m_xConstant = x1 == x2;
        m_x = agg::dda2_line_interpolator(x1, x2, count);
        m_y = agg::dda2_line_interpolator(y1, y2, count);
    }

    // Whether x keeps one value along the span begun last.
    bool xConstant() const { return m_xConstant; }
    // The stepper of x along the span begun last, for callers that need x
    // alone and step a copy of it.
    const agg::dda2_line_interpolator& xStepper() const { return m_x; }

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
        agg::dda2_line_interpolator x = m_x;
        agg::dda2_line_interpolator y = m_y;
        for (unsigned i = 0; i < n; ++i) {
            xs[i] = x.y() >> shift;
            ys[i] = y.y() >> shift;
            ++x;
            ++y;
        }
        m_x = x;
        m_y = y;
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
};

} // namespace krel
