// The corner edits the perspective deforms share: resetting the quad to
// the source rectangle, seeding both from a box, and fitting without a
// cache to measure.

#include "studio/graph/node.h"
#include "studio/nodes/perspective_corners.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/plugins/value_types.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace perspective_corners_test {

// Corners at ids 3 and 4 (source) and 7 to 10 (quad), away from 0 so
// that an id taken from the wrong base shows.
constexpr PerspectiveParameterIds kIds {3, 7, 12, 0};

class CornerNode : public Node
{
public:
    CornerNode() : Node("krel.test.perspective_corners", 0)
    {
        registerValueTypes();
        for (unsigned int id : {3u, 4u, 7u, 8u, 9u, 10u})
            addParameter(new PointDParameter(id, point_d(-1.0, -1.0), 0));
    }
    point_d at(unsigned int id) const { return parameterValue(id).value<point_d>(); }
    void put(unsigned int id, const point_d& p) { setParameterValue(id, QVariant::fromValue(p)); }
};

struct ResetCase
{
    point_d sourceA, sourceB;
    point_d quad[4];
};

class PerspectiveReset : public ::testing::TestWithParam<ResetCase>
{
};

TEST_P(PerspectiveReset, QuadTakesTheRectangleCornersClockwiseFromTheLeastOne)
{
    const ResetCase c = GetParam();
    CornerNode node;
    node.put(3, c.sourceA);
    node.put(4, c.sourceB);
    resetPerspectiveTarget(&node, kIds);
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_EQ(node.at(kIds.targetA + i), c.quad[i]) << "corner " << i;
    // The source stays as it was given.
    EXPECT_EQ(node.at(3), c.sourceA);
    EXPECT_EQ(node.at(4), c.sourceB);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PerspectiveReset,
    ::testing::Values(
        ResetCase {{10, 20}, {110, 70}, {{10, 20}, {110, 20}, {110, 70}, {10, 70}}},
        // Corners given the other way round, and across each other.
        ResetCase {{110, 70}, {10, 20}, {{10, 20}, {110, 20}, {110, 70}, {10, 70}}},
        ResetCase {{110, 20}, {10, 70}, {{10, 20}, {110, 20}, {110, 70}, {10, 70}}},
        // A rectangle without area collapses the quad with it.
        ResetCase {{5, 5}, {5, 5}, {{5, 5}, {5, 5}, {5, 5}, {5, 5}}}));

TEST(PerspectiveSeed, SourceIsTheBoxAndTheQuadItsCorners)
{
    CornerNode node;
    seedPerspective(&node, kIds, bounds_d(-4.0, 2.0, 36.0, 12.0));
    EXPECT_EQ(node.at(3), point_d(-4, 2));
    EXPECT_EQ(node.at(4), point_d(36, 12));
    EXPECT_EQ(node.at(7), point_d(-4, 2));
    EXPECT_EQ(node.at(8), point_d(36, 2));
    EXPECT_EQ(node.at(9), point_d(36, 12));
    EXPECT_EQ(node.at(10), point_d(-4, 12));
}

TEST(PerspectiveFit, WithoutACacheToMeasureNothingChanges)
{
    CornerNode node;
    node.put(3, point_d(1, 2));
    node.put(4, point_d(3, 4));
    EXPECT_FALSE(fitPerspectiveSource(&node, kIds));
    EXPECT_EQ(node.at(3), point_d(1, 2));
    EXPECT_EQ(node.at(4), point_d(3, 4));
}

} // namespace perspective_corners_test
} // namespace krel::test
