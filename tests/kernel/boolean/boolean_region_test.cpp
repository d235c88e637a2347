#include "boolean_corpus.h"

#include "kernel/boolean/boolean_region.h"

#include <gtest/gtest.h>

#include <cmath>

namespace boolean_region_test {

using namespace krel;
using namespace krel::test;

// Points a hair inside and outside a circle of cubics, all the way round,
// land on their side of the curve itself (a flattening would misplace them).
TEST(BooleanRegion, PointsBesideACurveLandOnTheirSide)
{
    CorpusShape shape;
    shape.loops.push_back(CorpusMaker::circle(135.677, 119.502, 54.978));
    const BooleanRegion region(corpusGraphic(shape));
    // The cubic circle is not exactly round: measure against the curve.
    const CorpusLoop& loop = shape.loops[0];
    for (const CorpusPiece& c : loop) {
        for (double t : {0.1, 0.3, 0.5, 0.77, 0.95}) {
            const double u = 1 - t;
            const point_d p(u * u * u * c.p0.x + 3 * u * u * t * c.p1.x + 3 * u * t * t * c.p2.x + t * t * t * c.p3.x,
                            u * u * u * c.p0.y + 3 * u * u * t * c.p1.y + 3 * u * t * t * c.p2.y + t * t * t * c.p3.y);
            const double dx = p.x - 135.677;
            const double dy = p.y - 119.502;
            const double len = std::sqrt(dx * dx + dy * dy);
            const double h = 2e-5;
            EXPECT_TRUE(region.contains(point_d(p.x - dx / len * h, p.y - dy / len * h))) << p.x << "," << p.y;
            EXPECT_FALSE(region.contains(point_d(p.x + dx / len * h, p.y + dy / len * h))) << p.x << "," << p.y;
        }
    }
}

// Even-odd over several outlines: a hole is outside.
TEST(BooleanRegion, HolesAreOutside)
{
    CorpusShape shape;
    shape.loops.push_back(CorpusMaker::rectangle(0, 0, 10, 10));
    shape.loops.push_back(CorpusMaker::rectangle(3, 3, 7, 7));
    const BooleanRegion region(corpusGraphic(shape));
    EXPECT_TRUE(region.contains(point_d(1, 1)));
    EXPECT_FALSE(region.contains(point_d(5, 5)));
    EXPECT_FALSE(region.contains(point_d(11, 5)));
    // A ray through a vertex counts it once.
    EXPECT_TRUE(region.contains(point_d(1, 3)));
    EXPECT_TRUE(region.contains(point_d(1, 7)));
}

} // namespace boolean_region_test
