#pragma once
// The kernel's small geometric value templates: points, vectors, lines,
// bounds, sizes, margins and rectangles, each in double, integer and float
// forms, with their data-stream forms.
//
// `point_base` and `rect_base` are AGG's templates used under the kernel's
// names; the rest are the kernel's own. Everything that accumulates bounds
// starts from the empty value (x1, y1 = +DBL_MAX; x2, y2 = -DBL_MAX) and
// grows it, so "no geometry" and "invalid bounds" are the same state.

#include <agg_basics.h>

#include <QDataStream>
#include <QMetaType>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>

// AGG's point leaves its coordinates undefined when default-constructed, so
// a default point (a failed QVariant conversion, a resized vector) would hold
// whatever the memory held. The kernel's point starts at the origin. Every
// use of the point goes through this header, so the specialisation is seen
// before any instantiation.
template <>
inline agg::point_base<double>::point_base() : x(0.0), y(0.0) {}

namespace krel {

template <class T>
using point_base = agg::point_base<T>;
using point_d = point_base<double>;
using point_i = point_base<int>;
using point_f = point_base<float>;

template <class T>
using rect_base = agg::rect_base<T>;
using rect_d = rect_base<double>;
using rect_i = rect_base<int>;
using rect_f = rect_base<float>;

// A direction or displacement; same layout as a point, distinct type.
template <class T>
struct vector_base {
    using value_type = T;
    T x {};
    T y {};

    constexpr vector_base() = default;
    constexpr vector_base(T x_, T y_) : x(x_), y(y_) {}
    template <class U>
    explicit constexpr vector_base(const point_base<U>& p) : x(T(p.x)), y(T(p.y)) {}

    double length() const { return std::sqrt(double(x) * double(x) + double(y) * double(y)); }
    // Divides by the length; a zero vector is left as it is.
    void normalize()
    {
        if (x == T(0) && y == T(0))
            return;
        const double len = length();
        x = T(x / len);
        y = T(y / len);
    }
    vector_base normalized() const
    {
        vector_base v(*this);
        v.normalize();
        return v;
    }
    vector_base operator-() const { return {-x, -y}; }
    vector_base& operator+=(const vector_base& o) { x += o.x; y += o.y; return *this; }
    vector_base& operator-=(const vector_base& o) { x -= o.x; y -= o.y; return *this; }
    vector_base& operator*=(T s) { x *= s; y *= s; return *this; }
    vector_base& operator/=(T s) { x /= s; y /= s; return *this; }
    friend vector_base operator+(vector_base a, const vector_base& b) { return a += b; }
    friend vector_base operator-(vector_base a, const vector_base& b) { return a -= b; }
    friend vector_base operator*(vector_base a, T s) { return a *= s; }
    friend vector_base operator*(T s, vector_base a) { return a *= s; }
    friend vector_base operator/(vector_base a, T s) { return a /= s; }
    friend bool operator==(const vector_base& a, const vector_base& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const vector_base& a, const vector_base& b) { return !(a == b); }
};
using vector_d = vector_base<double>;
using vector_i = vector_base<int>;
using vector_f = vector_base<float>;

// A line through two points; only the end points are stored.
template <class T>
struct line_base {
    using value_type = T;
    point_base<T> p1 {T(0), T(0)};
    point_base<T> p2 {T(0), T(0)};

    line_base() = default;
    line_base(const point_base<T>& a, const point_base<T>& b) : p1(a), p2(b) {}
    line_base(T x1, T y1, T x2, T y2) : p1(x1, y1), p2(x2, y2) {}
};
using line_d = line_base<double>;

template <class T>
struct size_base {
    using value_type = T;
    T width {};
    T height {};

    constexpr size_base() = default;
    constexpr size_base(T w, T h) : width(w), height(h) {}
    friend bool operator==(const size_base& a, const size_base& b) { return a.width == b.width && a.height == b.height; }
    friend bool operator!=(const size_base& a, const size_base& b) { return !(a == b); }
};
using size_d = size_base<double>;
using size_i = size_base<int>;
using size_f = size_base<float>;

template <class T>
struct margin_base {
    using value_type = T;
    T left {};
    T top {};
    T right {};
    T bottom {};

    constexpr margin_base() = default;
    constexpr margin_base(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) {}
    friend bool operator==(const margin_base& a, const margin_base& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    friend bool operator!=(const margin_base& a, const margin_base& b) { return !(a == b); }
};
using margin_d = margin_base<double>;
using margin_i = margin_base<int>;
using margin_f = margin_base<float>;

// An axis-aligned box that may be empty (see the file comment).
template <class T>
struct bounds_base {
    using value_type = T;
    static constexpr T emptyMin() { return std::numeric_limits<T>::max(); }
    static constexpr T emptyMax() { return std::numeric_limits<T>::lowest(); }

    T x1 = emptyMin();
    T y1 = emptyMin();
    T x2 = emptyMax();
    T y2 = emptyMax();

    constexpr bounds_base() = default;
    constexpr bounds_base(T x1_, T y1_, T x2_, T y2_) : x1(x1_), y1(y1_), x2(x2_), y2(y2_) {}

    void reset()
    {
        x1 = y1 = emptyMin();
        x2 = y2 = emptyMax();
    }
    // False for the empty value and whenever a coordinate is NaN.
    bool isValid() const { return x1 <= x2 && y1 <= y2; }
    T width() const { return x2 - x1; }
    T height() const { return y2 - y1; }

    template <class P>
    void include(const P& p)
    {
        include(T(p.x), T(p.y));
    }
    void include(T x, T y)
    {
        x1 = std::min(x1, x);
        y1 = std::min(y1, y);
        x2 = std::max(x2, x);
        y2 = std::max(y2, y);
    }
    void include(const bounds_base& b)
    {
        if (!b.isValid())
            return;
        include(b.x1, b.y1);
        include(b.x2, b.y2);
    }
    // Grows every side by d; each axis is reordered afterwards, so a large
    // negative margin gives a reordered box rather than an invalid one.
    bounds_base expanded(T d) const
    {
        bounds_base r(x1 - d, y1 - d, x2 + d, y2 + d);
        if (r.x1 > r.x2)
            std::swap(r.x1, r.x2);
        if (r.y1 > r.y2)
            std::swap(r.y1, r.y2);
        return r;
    }
    template <class P>
    bool contains(const P& p) const
    {
        return contains(T(p.x), T(p.y));
    }
    bool contains(T x, T y) const { return isValid() && x1 <= x && x <= x2 && y1 <= y && y <= y2; }
    bool contains(const bounds_base& b) const
    {
        return isValid() && b.isValid() && contains(b.x1, b.y1) && contains(b.x2, b.y2);
    }
    // Touching boxes intersect.
    bool intersects(const bounds_base& b) const
    {
        return isValid() && b.isValid() && x2 >= b.x1 && x1 <= b.x2 && y2 >= b.y1 && y1 <= b.y2;
    }
    point_base<T> center() const { return point_base<T>((x1 + x2) / 2, (y1 + y2) / 2); }

    std::string toString() const
    {
        return "( Bounds x1: " + std::to_string(double(x1)) + " y1: " + std::to_string(double(y1))
             + " x2: " + std::to_string(double(x2)) + " y2: " + std::to_string(double(y2)) + " )";
    }

    friend bool operator==(const bounds_base& a, const bounds_base& b)
    {
        return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
    }
    friend bool operator!=(const bounds_base& a, const bounds_base& b) { return !(a == b); }
};
using bounds_d = bounds_base<double>;
using bounds_i = bounds_base<int>;
using bounds_f = bounds_base<float>;

// Moves a point, or a valid box, by (dx, dy), leaving an axis alone where
// its step is zero: a move by nothing keeps every bit (-0.0 stays -0.0), so
// what is moved matches what was worked out in place.
inline void movePoint(point_d& p, double dx, double dy)
{
    if (dx != 0.0)
        p.x += dx;
    if (dy != 0.0)
        p.y += dy;
}

inline void moveBounds(bounds_d& b, double dx, double dy)
{
    if (!b.isValid())
        return;
    if (dx != 0.0) {
        b.x1 += dx;
        b.x2 += dx;
    }
    if (dy != 0.0) {
        b.y1 += dy;
        b.y2 += dy;
    }
}

constexpr double kPi = 3.14159265358979323846;

// Point arithmetic helpers that read well in the algorithms.
template <class T>
inline double dot(const point_base<T>& a, const point_base<T>& b)
{
    return double(a.x) * double(b.x) + double(a.y) * double(b.y);
}
// The z component of the 3-D cross product: twice the signed area of the
// triangle (0, a, b), positive when b lies counter-clockwise of a.
template <class T>
inline double cross(const point_base<T>& a, const point_base<T>& b)
{
    return double(a.x) * double(b.y) - double(a.y) * double(b.x);
}
// De Casteljau's split of the cubic `p` at t into two cubics, without
// allocating (the hot loops of the intersection engine and the booleans
// split on every step). `right` may be `p` itself.
inline void splitCubic(const point_d (&p)[4], double t, point_d (&left)[4], point_d (&right)[4])
{
    auto lerp = [t](const point_d& a, const point_d& b) {
        return point_d(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    };
    const point_d ab = lerp(p[0], p[1]);
    const point_d bc = lerp(p[1], p[2]);
    const point_d cd = lerp(p[2], p[3]);
    const point_d abc = lerp(ab, bc);
    const point_d bcd = lerp(bc, cd);
    const point_d m = lerp(abc, bcd);
    const point_d end = p[3];
    left[0] = p[0];
    left[1] = ab;
    left[2] = abc;
    left[3] = m;
    right[0] = m;
    right[1] = bcd;
    right[2] = cd;
    right[3] = end;
}
template <class T>
inline double length(const point_base<T>& p)
{
    return std::sqrt(double(p.x) * double(p.x) + double(p.y) * double(p.y));
}
template <class T>
inline double distance(const point_base<T>& a, const point_base<T>& b)
{
    return std::hypot(double(a.x) - double(b.x), double(a.y) - double(b.y));
}
template <class T>
inline point_base<T> normalized(const point_base<T>& p)
{
    if (p.x == T(0) && p.y == T(0))
        return p;
    const double len = length(p);
    return point_base<T>(T(p.x / len), T(p.y / len));
}

// The largest coordinate magnitude the kernel reads into a graphic and hands
// to the rasteriser. Drawings stay many orders below it; beyond it curve
// flattening grows without useful bound and, past about 1e154, squared
// distances overflow.
constexpr double MaximumCoordinate = 1.0e9;

// Finite and within MaximumCoordinate (false for NaN).
inline bool withinCoordinateRange(double v)
{
    return std::fabs(v) <= MaximumCoordinate;
}

} // namespace krel

// Component-wise arithmetic and equality on AGG's point template. They live
// in AGG's namespace so argument-dependent lookup finds them everywhere.
namespace agg {
template <class T>
inline point_base<T> operator+(const point_base<T>& a, const point_base<T>& b) { return {a.x + b.x, a.y + b.y}; }
template <class T>
inline point_base<T> operator-(const point_base<T>& a, const point_base<T>& b) { return {a.x - b.x, a.y - b.y}; }
template <class T>
inline point_base<T> operator-(const point_base<T>& a) { return {-a.x, -a.y}; }
template <class T>
inline point_base<T> operator*(const point_base<T>& a, T s) { return {a.x * s, a.y * s}; }
template <class T>
inline point_base<T> operator*(T s, const point_base<T>& a) { return {a.x * s, a.y * s}; }
template <class T>
inline point_base<T> operator/(const point_base<T>& a, T s) { return {a.x / s, a.y / s}; }
template <class T>
inline point_base<T>& operator+=(point_base<T>& a, const point_base<T>& b) { a.x += b.x; a.y += b.y; return a; }
template <class T>
inline point_base<T>& operator-=(point_base<T>& a, const point_base<T>& b) { a.x -= b.x; a.y -= b.y; return a; }
template <class T>
inline point_base<T>& operator*=(point_base<T>& a, T s) { a.x *= s; a.y *= s; return a; }
template <class T>
inline bool operator==(const point_base<T>& a, const point_base<T>& b) { return a.x == b.x && a.y == b.y; }
template <class T>
inline bool operator!=(const point_base<T>& a, const point_base<T>& b) { return !(a == b); }
template <class T>
inline bool operator==(const rect_base<T>& a, const rect_base<T>& b)
{
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}
template <class T>
inline bool operator!=(const rect_base<T>& a, const rect_base<T>& b) { return !(a == b); }
} // namespace agg

// Data-stream forms: the fields in declaration order and nothing else.
// Double forms write 64-bit floats, integer forms signed 32-bit values, and
// float forms the stream's float operator (64-bit under the default
// precision).
namespace krel::detail {
// Written through any stream with QDataStream's scalar operators, so a
// gathering writer gives the same bytes as the stream would.
template <class Stream, class T>
inline void writeScalar(Stream& s, T v)
{
    if constexpr (std::is_same_v<T, int>)
        s << qint32(v);
    else
        s << v;
}
// Each value's fields in the order its stream operator writes them.
template <class Stream, class T>
inline void writeFields(Stream& s, const agg::point_base<T>& p)
{
    writeScalar(s, p.x);
    writeScalar(s, p.y);
}
template <class Stream, class T>
inline void writeFields(Stream& s, const agg::rect_base<T>& r)
{
    writeScalar(s, r.x1);
    writeScalar(s, r.y1);
    writeScalar(s, r.x2);
    writeScalar(s, r.y2);
}
template <class T>
inline void readScalar(QDataStream& s, T& v)
{
    if constexpr (std::is_same_v<T, int>) {
        qint32 i = 0;
        s >> i;
        v = i;
    } else {
        s >> v;
    }
}
} // namespace krel::detail

template <class T>
QDataStream& operator<<(QDataStream& s, const agg::point_base<T>& p)
{
    krel::detail::writeFields(s, p);
    return s;
}
template <class T>
QDataStream& operator>>(QDataStream& s, agg::point_base<T>& p)
{
    krel::detail::readScalar(s, p.x);
    krel::detail::readScalar(s, p.y);
    return s;
}
template <class T>
QDataStream& operator<<(QDataStream& s, const agg::rect_base<T>& r)
{
    krel::detail::writeFields(s, r);
    return s;
}
template <class T>
QDataStream& operator>>(QDataStream& s, agg::rect_base<T>& r)
{
    krel::detail::readScalar(s, r.x1);
    krel::detail::readScalar(s, r.y1);
    krel::detail::readScalar(s, r.x2);
    krel::detail::readScalar(s, r.y2);
    return s;
}

namespace krel {
namespace detail {
template <class Stream, class T>
inline void writeFields(Stream& s, const vector_base<T>& v)
{
    writeScalar(s, v.x);
    writeScalar(s, v.y);
}
template <class Stream, class T>
inline void writeFields(Stream& s, const bounds_base<T>& b)
{
    writeScalar(s, b.x1);
    writeScalar(s, b.y1);
    writeScalar(s, b.x2);
    writeScalar(s, b.y2);
}
template <class Stream, class T>
inline void writeFields(Stream& s, const size_base<T>& z)
{
    writeScalar(s, z.width);
    writeScalar(s, z.height);
}
template <class Stream, class T>
inline void writeFields(Stream& s, const margin_base<T>& m)
{
    writeScalar(s, m.left);
    writeScalar(s, m.top);
    writeScalar(s, m.right);
    writeScalar(s, m.bottom);
}
} // namespace detail

template <class T>
QDataStream& operator<<(QDataStream& s, const vector_base<T>& v)
{
    detail::writeFields(s, v);
    return s;
}
template <class T>
QDataStream& operator>>(QDataStream& s, vector_base<T>& v)
{
    detail::readScalar(s, v.x);
    detail::readScalar(s, v.y);
    return s;
}
template <class T>
QDataStream& operator<<(QDataStream& s, const line_base<T>& l)
{
    return s << l.p1 << l.p2;
}
template <class T>
QDataStream& operator>>(QDataStream& s, line_base<T>& l)
{
    return s >> l.p1 >> l.p2;
}
template <class T>
QDataStream& operator<<(QDataStream& s, const bounds_base<T>& b)
{
    detail::writeFields(s, b);
    return s;
}
template <class T>
QDataStream& operator>>(QDataStream& s, bounds_base<T>& b)
{
    detail::readScalar(s, b.x1);
    detail::readScalar(s, b.y1);
    detail::readScalar(s, b.x2);
    detail::readScalar(s, b.y2);
    return s;
}
template <class T>
QDataStream& operator<<(QDataStream& s, const size_base<T>& z)
{
    detail::writeFields(s, z);
    return s;
}
template <class T>
QDataStream& operator>>(QDataStream& s, size_base<T>& z)
{
    detail::readScalar(s, z.width);
    detail::readScalar(s, z.height);
    return s;
}
template <class T>
QDataStream& operator<<(QDataStream& s, const margin_base<T>& m)
{
    detail::writeFields(s, m);
    return s;
}
template <class T>
QDataStream& operator>>(QDataStream& s, margin_base<T>& m)
{
    detail::readScalar(s, m.left);
    detail::readScalar(s, m.top);
    detail::readScalar(s, m.right);
    detail::readScalar(s, m.bottom);
    return s;
}
} // namespace krel

Q_DECLARE_METATYPE(krel::point_d)
Q_DECLARE_METATYPE(krel::point_i)
Q_DECLARE_METATYPE(krel::point_f)
Q_DECLARE_METATYPE(krel::size_d)
Q_DECLARE_METATYPE(krel::size_i)
Q_DECLARE_METATYPE(krel::size_f)
Q_DECLARE_METATYPE(krel::bounds_d)
Q_DECLARE_METATYPE(krel::bounds_i)
Q_DECLARE_METATYPE(krel::bounds_f)
Q_DECLARE_METATYPE(krel::rect_d)
Q_DECLARE_METATYPE(krel::rect_i)
Q_DECLARE_METATYPE(krel::rect_f)
Q_DECLARE_METATYPE(krel::margin_d)
Q_DECLARE_METATYPE(krel::margin_i)
Q_DECLARE_METATYPE(krel::margin_f)
