/*
 * Decides on which side of a line or circle a point lies, with the right sign even where doubles
 * round. Both tests first evaluate a determinant in doubles and accept it if it clears an error
 * bound. Otherwise they scale the same inputs to big integers with Scaler and return -1, 0 or 1.
 * The magnitude thus depends on the path taken, and only the sign has meaning. Inputs must be
 * finite.
 */
#include "kernel/voronoi/exact_predicates.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <climits>
#include <cmath>
#include <initializer_list>

namespace krel::exact {

namespace {

using BigInt = boost::multiprecision::cpp_int;

// Relative error bounds of the plain double evaluations (3 and 10 units of
// rounding plus a margin), valid while no intermediate under- or overflows.
constexpr double kEpsilon = 1.1102230246251565e-16; // 2^-53
constexpr double kOrientBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
constexpr double kCircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;
// Below this a product may have lost bits to underflow.
constexpr double kTiny = 1e-250;

// Every finite double is an integer multiple of 2^-1074; scaling all inputs
// of one test by a common power of two turns them into exact integers.
class Scaler
{
public:
    explicit Scaler(std::initializer_list<double> values)
    {
        for (double v : values) {
            if (v == 0.0)
                continue;
            int e = 0;
            std::frexp(v, &e);
            // v = m * 2^(e - 53) with an integer m of 53 bits.
            m_minExponent = std::min(m_minExponent, e - 53);
        }
        if (m_minExponent == INT_MAX)
            m_minExponent = 0;
    }
    // A nonzero v must be among the constructor's values, or the shift count could be negative.
    // For {1.0, 0.5} the least exponent is -53: 1.0 becomes 2^52 shifted by 1 and 0.5 becomes 2^52
    // unshifted, which keeps their ratio of 2.
    BigInt operator()(double v) const
    {
        if (v == 0.0)
            return BigInt(0);
        int e = 0;
        const double m = std::frexp(v, &e);
        const long long mantissa = static_cast<long long>(std::ldexp(m, 53)); // exact
        BigInt r(mantissa);
        r <<= unsigned(e - 53 - m_minExponent);
        return r;
    }

private:
    int m_minExponent = INT_MAX;
};

int sign(const BigInt& v)
{
    return v.sign();
}

} // namespace

// Positive when a, b, c turn counter-clockwise: (0,0), (1,0), (0,1) gives 0 - (-1) = 1.
double orientation(const point_d& a, const point_d& b, const point_d& c)
{
    const double left = (a.x - c.x) * (b.y - c.y);
    const double right = (a.y - c.y) * (b.x - c.x);
    const double det = left - right;
    const double permanent = std::fabs(left) + std::fabs(right);
    // Collinear points fall through to the integers, as does an infinite permanent, whose bound no
    // det can exceed.
    if (std::fabs(det) > kOrientBound * permanent && permanent > kTiny)
        return det;

    const Scaler s {a.x, a.y, b.x, b.y, c.x, c.y};
    const BigInt ax = s(a.x), ay = s(a.y), bx = s(b.x), by = s(b.y), cx = s(c.x), cy = s(c.y);
    const BigInt exactDet = (ax - cx) * (by - cy) - (ay - cy) * (bx - cx);
    return double(sign(exactDet));
}

// With a, b, c counter-clockwise, the result is positive when d is strictly inside their circle
// and zero on it; the other winding flips the sign. For (1,0), (0,1), (-1,0) and d = (0,0), det is
// 1 + 0 + 1 = 2.
double inCircle(const point_d& a, const point_d& b, const point_d& c, const point_d& d)
{
    const double adx = a.x - d.x, ady = a.y - d.y;
    const double bdx = b.x - d.x, bdy = b.y - d.y;
    const double cdx = c.x - d.x, cdy = c.y - d.y;

    const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
    const double cdxady = cdx * ady, adxcdy = adx * cdy;
    const double adxbdy = adx * bdy, bdxady = bdx * ady;
    const double alift = adx * adx + ady * ady;
    const double blift = bdx * bdx + bdy * bdy;
    const double clift = cdx * cdx + cdy * cdy;

    const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift
                           + (std::fabs(cdxady) + std::fabs(adxcdy)) * blift
                           + (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
    if (std::fabs(det) > kCircleBound * permanent && permanent > kTiny && std::isfinite(permanent))
        return det;

    const Scaler s {a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y};
    // The differences are taken again from the scaled integers, because the double ones above may
    // already be rounded. The common scale is positive, so it leaves the determinant's sign
    // unchanged.
    const BigInt dx = s(d.x), dy = s(d.y);
    const BigInt eadx = s(a.x) - dx, eady = s(a.y) - dy;
    const BigInt ebdx = s(b.x) - dx, ebdy = s(b.y) - dy;
    const BigInt ecdx = s(c.x) - dx, ecdy = s(c.y) - dy;
    const BigInt ealift = eadx * eadx + eady * eady;
    const BigInt eblift = ebdx * ebdx + ebdy * ebdy;
    const BigInt eclift = ecdx * ecdx + ecdy * ecdy;
    const BigInt exactDet = ealift * (ebdx * ecdy - ecdx * ebdy) + eblift * (ecdx * eady - eadx * ecdy)
                          + eclift * (eadx * ebdy - ebdx * eady);
    return double(sign(exactDet));
}

} // namespace krel::exact
