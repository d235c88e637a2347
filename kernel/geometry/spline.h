#pragma once
// A one-dimensional key curve y(x): keys with tangents and an interpolation
// type for the section that leaves each key. Animation channels, falloff
// curves and the curve editor are built on it.

#include "kernel/geometry/primitives.h"

#include <QDataStream>
#include <QPainterPath>

#include <vector>

namespace krel {

struct SplinePoint {
    enum SplineType : int { Curve = 0, Linear = 1, Step = 2 };

    SplinePoint() = default;
    SplinePoint(double x_, double y_, SplineType type = Curve) : x(x_), y(y_), inType(type), outType(type) {}

    // Honours the locks; tangents are relative and move with the key.
    void setPosition(const point_d& p);
    // Absolute control points; the in tangent never points right and the
    // out tangent never points left. Linked tangents turn together when asked.
    void setIn(const point_d& p, bool keepOpposite);
    void setOut(const point_d& p, bool keepOpposite);
    void setInRelative(const point_d& offset);
    void setOutRelative(const point_d& offset);
    void setAutoIn(const point_d& offset);
    void setAutoOut(const point_d& offset);
    void setAutoTangents(bool on) { autoTangents = on; }
    void setOutType(SplineType type) { outType = type; }

    point_d position() const { return point_d(x, y); }

    friend bool operator==(const SplinePoint& a, const SplinePoint& b);
    friend bool operator!=(const SplinePoint& a, const SplinePoint& b) { return !(a == b); }

    double x = 0.0;
    double y = 0.0;
    point_d in {0.0, 0.0};  // to the incoming control point
    point_d out {0.0, 0.0}; // to the outgoing control point
    SplineType inType = Curve;
    SplineType outType = Curve; // interpolation towards the next key
    bool xLocked = false;
    bool yLocked = false;
    bool tangentsLinked = false;
    bool autoTangents = false;
};

class Spline {
public:
    Spline() = default;
    explicit Spline(const std::vector<SplinePoint>& keys) : m_points(keys) {}

    const std::vector<SplinePoint>& points() const { return m_points; }
    // Whoever writes through the list may leave the keys out of order or
    // their tangents other than `recalculate` set them.
    std::vector<SplinePoint>& points()
    {
        m_settled = false;
        return m_points;
    }
    unsigned count() const { return unsigned(m_points.size()); }

    unsigned insert(const SplinePoint& key);
    unsigned insertPointAtX(double x);
    void remove(unsigned index);
    void removePointAtX(double x);
    bool hasPointAtX(double x) const;
    unsigned setPointPosition(unsigned index, const point_d& p);
    void sort();
    void recalculate();
    // `insert` followed by `recalculate`, with the same keys to the bit.
    // After a recalculation that left the keys in order only the tangents
    // next to the new key can change, and only those are set again.
    unsigned insertAndRecalculate(const SplinePoint& key);
    bool nextPoint(double x, unsigned* index) const;
    bool previousPoint(double x, unsigned* index) const;

    double value(double x, bool useClipping) const;
    QPainterPath path() const;

    // Vertex source: 0 stop, 1 move_to, 2 line_to, 4 curve4.
    void rewind(unsigned pathId = 0);
    unsigned vertex(double* x, double* y);

    bounds_d bounds() const;
    unsigned memoryUsage() const;

    friend bool operator==(const Spline& a, const Spline& b);
    friend bool operator!=(const Spline& a, const Spline& b) { return !(a == b); }
    friend QDataStream& operator<<(QDataStream& s, const Spline& spline);
    // Replaces the keys; a stream that fails part-way leaves no keys.
    friend QDataStream& operator>>(QDataStream& s, Spline& spline);

private:
    // Index of the first key with key.x >= x (binary search).
    size_t lowerBound(double x) const;

    // Sets the automatic tangents of the keys at both ends of the section
    // from key `index` to the next, as `recalculate` does.
    void recalculateSection(size_t index);

    std::vector<SplinePoint> m_points;
    unsigned m_vertexIndex = 0;
    unsigned m_subStep = 0;
    // Whether the keys stand in rising x (equal neighbours allowed, no NaN)
    // with every automatic tangent as `recalculate` sets it, nothing having
    // changed them since.
    bool m_settled = false;
};

// Two x values denote the same key: |a - b| * 1e12 <= min(|a|, |b|).
bool splineSameX(double a, double b);

// y of a cubic at x by a short bisection on its parameter.
double test_calc_bezier_y(const point_d& p0, const point_d& p1, const point_d& p2, const point_d& p3, double x);

QDataStream& operator<<(QDataStream& s, const SplinePoint& p);
QDataStream& operator>>(QDataStream& s, SplinePoint& p);
QDataStream& operator<<(QDataStream& s, const Spline& spline);
QDataStream& operator>>(QDataStream& s, Spline& spline);

} // namespace krel
