#pragma once
// The system's affine transform: AGG's transform with the kernel's
// additions. Stored in values under the meta-type name "krel::trans_affine";
// its stream form is six doubles in the order sx, sy, shx, shy, tx, ty.

#include "kernel/geometry/packed_writes.h"
#include "kernel/geometry/primitives.h"

#include <agg_trans_affine.h>

#include <QDataStream>
#include <QMetaType>

#include <cmath>
#include <limits>
#include <type_traits>

namespace krel {

class trans_affine : public agg::trans_affine {
public:
    trans_affine() = default;
    trans_affine(const agg::trans_affine& m) : agg::trans_affine(m) {}
    trans_affine(double sx, double shy, double shx, double sy, double tx, double ty)
        : agg::trans_affine(sx, shy, shx, sy, tx, ty) {}
    explicit trans_affine(const double* m) : agg::trans_affine(m) {}

    static trans_affine translation(double x, double y) { return agg::trans_affine_translation(x, y); }
    static trans_affine scaling(double s) { return agg::trans_affine_scaling(s); }
    static trans_affine scaling(double x, double y) { return agg::trans_affine_scaling(x, y); }
    static trans_affine rotation(double radians) { return agg::trans_affine_rotation(radians); }

    // Maps the four corners of valid bounds and returns the bounds of their
    // images; invalid bounds come back unchanged.
    template <class T>
    bounds_base<T> mapBounds(const bounds_base<T>& b) const
    {
        if (!b.isValid())
            return b;
        const double xs[4] = {double(b.x1), double(b.x2), double(b.x2), double(b.x1)};
        const double ys[4] = {double(b.y1), double(b.y1), double(b.y2), double(b.y2)};
        bounds_d out;
        for (int i = 0; i < 4; ++i) {
            double x = xs[i];
            double y = ys[i];
            transform(&x, &y);
            out.include(x, y);
        }
        if constexpr (std::is_same_v<T, double>) {
            return out;
        } else {
            // Corners that land outside the integer range (or nowhere, for a
            // matrix holding NaN) cannot be converted as they are: they are
            // held to the range, and bounds with no finite corner are empty.
            if (!out.isValid())
                return bounds_base<T>();
            constexpr double lowest = double(std::numeric_limits<T>::lowest());
            constexpr double highest = double(std::numeric_limits<T>::max());
            const auto toT = [](double v) {
                if (!(v > lowest))
                    return std::numeric_limits<T>::lowest();
                if (!(v < highest))
                    return std::numeric_limits<T>::max();
                return T(v);
            };
            return bounds_base<T>(toT(out.x1), toT(out.y1), toT(out.x2), toT(out.y2));
        }
    }

    point_d map(const point_d& p) const
    {
        double x = p.x;
        double y = p.y;
        transform(&x, &y);
        return point_d(x, y);
    }
    // Applies only the linear part (for directions).
    point_d mapVector(const point_d& v) const
    {
        double x = v.x;
        double y = v.y;
        transform_2x2(&x, &y);
        return point_d(x, y);
    }

    trans_affine inverted() const
    {
        trans_affine m(*this);
        m.invert();
        return m;
    }

    friend trans_affine operator*(const trans_affine& a, const trans_affine& b)
    {
        trans_affine m(a);
        m.multiply(b);
        return m;
    }
    // Closeness entry by entry within an absolute epsilon, as AGG 2.4
    // compared. The AGG shipped here compares relative to each entry's
    // exponent, which makes a translation of 1e-15 differ from none and lets
    // large translations differ by more than epsilon.
    static constexpr double epsilon = 1e-14;
    bool is_equal(const trans_affine& m, double eps = epsilon) const
    {
        return close(sx, m.sx, eps) && close(shy, m.shy, eps) && close(shx, m.shx, eps) && close(sy, m.sy, eps)
            && close(tx, m.tx, eps) && close(ty, m.ty, eps);
    }
    bool is_identity(double eps = epsilon) const
    {
        return close(sx, 1.0, eps) && close(shy, 0.0, eps) && close(shx, 0.0, eps) && close(sy, 1.0, eps)
            && close(tx, 0.0, eps) && close(ty, 0.0, eps);
    }

    friend bool operator==(const trans_affine& a, const trans_affine& b) { return a.is_equal(b); }
    friend bool operator!=(const trans_affine& a, const trans_affine& b) { return !a.is_equal(b); }

private:
    static bool close(double a, double b, double eps) { return std::fabs(a - b) <= eps; }
};

inline QDataStream& operator<<(QDataStream& s, const trans_affine& m)
{
    return s << m.sx << m.sy << m.shx << m.shy << m.tx << m.ty;
}
// The same bytes, gathered with the fields around them.
inline PackedWrites& operator<<(PackedWrites& out, const trans_affine& m)
{
    return out << m.sx << m.sy << m.shx << m.shy << m.tx << m.ty;
}
inline QDataStream& operator>>(QDataStream& s, trans_affine& m)
{
    return s >> m.sx >> m.sy >> m.shx >> m.shy >> m.tx >> m.ty;
}

} // namespace krel

Q_DECLARE_METATYPE(krel::trans_affine)
