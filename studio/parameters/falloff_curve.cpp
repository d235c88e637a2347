/*
 * Maps an input through value bounds onto a key curve and back out to an output range. The
 * constructors insert two keys or copy a given curve, and the bounds start as the unit square,
 * which leaves input and output unscaled. Comparison and streaming treat keys and bounds as one
 * value.
 */
#include "studio/parameters/falloff_curve.h"

namespace krel {

namespace {

SplinePoint key(double x, double y, const point_d& in, const point_d& out, SplinePoint::SplineType type)
{
    SplinePoint k(x, y, type);
    k.in = in;
    k.out = out;
    k.tangentsLinked = true;
    k.autoTangents = true;
    return k;
}

} // namespace

FalloffCurve::FalloffCurve()
{
    // The level handles, each reaching half the width, make the curve leave 0 and arrive at 1
    // flat.
    insert(key(0.0, 0.0, point_d(0.0, 0.0), point_d(0.5, 0.0), SplinePoint::Curve));
    insert(key(1.0, 1.0, point_d(-0.5, 0.0), point_d(0.0, 0.0), SplinePoint::Curve));
}

FalloffCurve::FalloffCurve(const point_d& a, const point_d& b)
{
    insert(key(a.x, a.y, point_d(0.0, 0.0), point_d(0.0, 0.0), SplinePoint::Linear));
    insert(key(b.x, b.y, point_d(0.0, 0.0), point_d(0.0, 0.0), SplinePoint::Linear));
}

FalloffCurve::FalloffCurve(const Spline& curve) : Spline(curve) {}

double FalloffCurve::value(double x) const
{
    // The width is a divisor, so x1 and x2 must differ. With bounds x 0..100 and y 10..20, an
    // input of 50 gives t = 0.5; where the curve is 0.5 there, the result is 15.
    const double t = (x - m_bounds.x1) / (m_bounds.x2 - m_bounds.x1);
    return m_bounds.y1 + (m_bounds.y2 - m_bounds.y1) * Spline::value(t, false);
}

int FalloffCurve::memoryUsage() const
{
    return int(Spline::memoryUsage()) + 32;
}

bool FalloffCurve::operator==(const FalloffCurve& other) const
{
    // Without the casts the comparison would pick this operator again and never end.
    return static_cast<const Spline&>(*this) == static_cast<const Spline&>(other) && m_bounds == other.m_bounds;
}

QDataStream& operator<<(QDataStream& stream, const FalloffCurve& curve)
{
    const bounds_d b = curve.valueBounds();
    stream << b.x1 << b.y1 << b.x2 << b.y2;
    // The cast selects the Spline operator; without it this function would call itself.
    return stream << static_cast<const Spline&>(curve);
}

QDataStream& operator>>(QDataStream& stream, FalloffCurve& curve)
{
    bounds_d b;
    stream >> b.x1 >> b.y1 >> b.x2 >> b.y2;
    Spline keys;
    stream >> keys;
    if (stream.status() != QDataStream::Ok)
        return stream;
    // Built aside and assigned whole, so keys and bounds change together.
    FalloffCurve read(keys);
    read.setValueBounds(b);
    curve = read;
    return stream;
}

} // namespace krel
