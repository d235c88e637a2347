// The storage-free cubic flattening against agg::curve4_div with its
// default settings: random cubics of every size from far below a pixel to
// the edge of the coordinate range, and the awkward shapes (coincident,
// collinear and axis-aligned points, cusps, loops, far-off positions);
// every point after the start must be the same double in the same order.

#include "kernel/render/curve_flattening.h"

#include <agg_curves.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace curve_flattening_test {

using namespace krel;

struct Point {
    double x;
    double y;
};

bool sameBits(const std::vector<Point>& a, const std::vector<Point>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Point)) == 0);
}

std::vector<Point> aggPoints(const double (&c)[8])
{
    agg::curve4_div curve;
    curve.init(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    std::vector<Point> out;
    double x = 0.0;
    double y = 0.0;
    curve.vertex(&x, &y); // the start
    while (!agg::is_stop(curve.vertex(&x, &y)))
        out.push_back({x, y});
    return out;
}

std::vector<Point> flattenedPoints(const double (&c)[8])
{
    std::vector<Point> out;
    flattenCubic(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], [&](double x, double y) { out.push_back({x, y}); });
    return out;
}

// One random cubic of a kind chosen by `shape`, around `centre`, of about
// `extent` across.
void randomCubic(std::mt19937& rng, int shape, double centre, double extent, double (&c)[8])
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (double& v : c)
        v = centre + extent * u(rng);
    switch (shape) {
    case 0: // general
        break;
    case 1: // one or more coincident points
        c[2 * (rng() % 4)] = c[0];
        c[2 * (rng() % 4) + 1] = c[1];
        if (rng() % 2) {
            c[6] = c[0];
            c[7] = c[1];
        }
        break;
    case 2: { // all four collinear, in any order along the line
        const double dx = u(rng);
        const double dy = u(rng);
        for (int i = 1; i < 4; ++i) {
            const double t = u(rng) * 2.0;
            c[2 * i] = c[0] + t * dx * extent;
            c[2 * i + 1] = c[1] + t * dy * extent;
        }
        break;
    }
    case 3: // along an axis
        if (rng() % 2)
            c[2] = c[4] = c[6] = c[0];
        else
            c[3] = c[5] = c[7] = c[1];
        break;
    case 4: // a cusp: the controls crossed over
        c[2] = c[6] + (c[6] - c[0]) * 0.5;
        c[3] = c[7] + (c[7] - c[1]) * 0.5;
        c[4] = c[0] - (c[6] - c[0]) * 0.5;
        c[5] = c[1] - (c[7] - c[1]) * 0.5;
        break;
    case 5: // a loop: the ends together, the controls wide apart
        c[6] = c[0] + extent * 1e-3 * u(rng);
        c[7] = c[1] + extent * 1e-3 * u(rng);
        c[4] = c[0] - (c[2] - c[0]);
        break;
    case 6: // all four points equal
        for (int i = 1; i < 4; ++i) {
            c[2 * i] = c[0];
            c[2 * i + 1] = c[1];
        }
        break;
    default: // controls on the chord's ends
        c[2] = c[0];
        c[3] = c[1];
        c[4] = c[6];
        c[5] = c[7];
        break;
    }
}

TEST(CurveFlattening, GivesTheCurveObjectsPoints)
{
    std::mt19937 rng(11u);
    const double extents[] = {1e-9, 1e-3, 0.3, 2.0, 40.0, 700.0, 3e4, 1e5, 4e5};
    const double centres[] = {0.0, 0.5, -250.0, 4096.0, 1e7, -1e9};
    std::size_t points = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        double c[8];
        const int shape = int(rng() % 8);
        randomCubic(rng, shape, centres[rng() % 6], extents[rng() % 9], c);
        const std::vector<Point> expected = aggPoints(c);
        const std::vector<Point> actual = flattenedPoints(c);
        points += expected.size();
        ASSERT_TRUE(sameBits(actual, expected))
            << "trial " << trial << " shape " << shape << ": " << actual.size() << " points, expected "
            << expected.size();
    }
    // The table reached the deep subdivisions, not only flat pieces.
    EXPECT_GT(points, 20000u * 8u);
}

} // namespace curve_flattening_test
