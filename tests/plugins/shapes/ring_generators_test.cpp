// The polygon, star, gear and torus generators evaluated in a graph on the
// evaluation pool: their vertices, the gear's teeth between the two
// circles, and the torus's rings and sectors.

#include "shapes_fixture.h"

#include "plugins/shapes/generators/gear_generator_node.h"
#include "plugins/shapes/generators/n_sided_node.h"
#include "plugins/shapes/generators/star_node.h"
#include "plugins/shapes/generators/torus_node.h"

#include <gtest/gtest.h>

#include <cmath>

namespace krel::test {
using namespace krel::shapes;
namespace ring_generators_test {

// The result lies between -pi and pi, so it can differ by a full turn from an expected angle that
// keeps growing with the index. Compare it through angleGap, not directly.
double angleOf(const point_d& p)
{
    return std::atan2(p.y, p.x);
}

// The difference of two angles folded into (-pi, pi].
double angleGap(double a, double b)
{
    // The remainder is taken to the nearest whole turn: -150 degrees against an expected 210
    // differs by -360, which folds to 0.
    return std::remainder(a - b, 2.0 * M_PI);
}

// With the centre at (10, 20) and radius 30, a first vertex at angle zero falls on (40, 20). Three
// sides with a count of 2 give 3 * 2 = 6 spans.
TEST(Polygon, ThreeSidesStartOnTheRightOfTheCentre)
{
    ShapesGraph g;
    Node* node = g.add(NSidedNode::IdType);
    node->setParameterValue(NSidedNode::CentreParameter, QVariant::fromValue(point_d(10, 20)));
    node->setParameterValue(NSidedNode::RadiusParameter, 30.0);
    node->setParameterValue(NSidedNode::SidesParameter, 3);
    node->setParameterValue(NSidedNode::CountParameter, 2);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    ASSERT_EQ(out->segments.size(), 1u);
    EXPECT_TRUE(out->segments[0].closed());
    // Every side, the closing one too, is split in two.
    EXPECT_EQ(out->segments[0].spans.size(), 6u);
    EXPECT_DOUBLE_EQ(out->points[0].x, 40.0);
    EXPECT_DOUBLE_EQ(out->points[0].y, 20.0);
}

// No parameter is set, so this pins the defaults: five sides, radius 50 and no extra points along
// a side.
TEST(Polygon, FiveSidesEncloseTheRegularPentagonsArea)
{
    ShapesGraph g;
    Node* node = g.add(NSidedNode::IdType);
    ASSERT_TRUE(g.run());
    // Five triangles from the centre, each of area r * r * sin(72 degrees) / 2, which makes about
    // 5944.1 for radius 50.
    const double expected = 2.5 * 50.0 * 50.0 * std::sin(72.0 * M_PI / 180.0);
    EXPECT_NEAR(enclosedArea(*g.output(node)), expected, 1e-9);
    EXPECT_EQ(g.output(node)->points.size(), 5u);
}

// Only the rotation is set, so the eight points and the radii 50 and 100 are defaults. Vertex 0
// lies at 30 degrees on radius 50, vertex 1 at 52.5 degrees on radius 100, and so on in steps of
// 22.5 degrees.
TEST(Star, EightPointsAreSixteenVerticesAlternatingTheRadii)
{
    ShapesGraph g;
    Node* node = g.add(StarNode::IdType);
    node->setParameterValue(StarNode::RotationParameter, 30.0);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    ASSERT_EQ(out->points.size(), 16u);
    EXPECT_TRUE(out->segments.at(0).closed());
    for (int i = 0; i < 16; ++i) {
        const point_d p = out->points[std::size_t(i)];
        EXPECT_NEAR(std::hypot(p.x, p.y), i % 2 ? 100.0 : 50.0, 1e-9) << i;
        EXPECT_NEAR(angleGap(angleOf(p), i * M_PI / 8 + M_PI / 6), 0.0, 1e-9) << i;
    }
}

// Adds a gear turned by a fixed 15 degrees and leaves the graph unevaluated, so a test can add
// several gears before one run.
Node* gear(ShapesGraph& g, double r1, double r2, double inset, int teeth = 6)
{
    Node* node = g.add(GearGeneratorNode::IdType);
    node->setParameterValue(GearGeneratorNode::Radius1Parameter, r1);
    node->setParameterValue(GearGeneratorNode::Radius2Parameter, r2);
    node->setParameterValue(GearGeneratorNode::InsetParameter, inset);
    node->setParameterValue(GearGeneratorNode::TeethParameter, teeth);
    node->setParameterValue(GearGeneratorNode::RotationParameter, 15.0);
    return node;
}

TEST(Gear, EqualRadiiWithoutInsetAreThePolygonAboutTheRootCircle)
{
    ShapesGraph g;
    Node* node = gear(g, 40, 40, 0);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    const int n = 6;
    ASSERT_EQ(out->points.size(), std::size_t(n));
    const double rho = 15.0 * M_PI / 180.0;
    for (int k = 0; k < n; ++k) {
        const point_d p = out->points[std::size_t(k)];
        // The sides touch the circle of radius 40, so the corners stand outside it, at 40 / cos(30
        // degrees), about 46.19. The first corner sits half a step back, at 15 - 30 = -15 degrees.
        EXPECT_NEAR(std::hypot(p.x, p.y), 40.0 / std::cos(M_PI / n), 1e-9) << k;
        EXPECT_NEAR(angleGap(angleOf(p), k * 2 * M_PI / n + rho - M_PI / n), 0.0, 1e-9) << k;
    }

    // The same node is run again with an inset, and the merged outline of 6 corners opens into 12
    // even though the radii are still equal.
    node->setParameterValue(GearGeneratorNode::InsetParameter, 30.0);
    ASSERT_TRUE(g.run());
    EXPECT_EQ(g.output(node)->points.size(), std::size_t(2 * n));
}

TEST(Gear, AFullInsetGivesSpikesAndSwappedRadiiTheSameShape)
{
    ShapesGraph g;
    Node* spikes = gear(g, 40, 80, 100);
    Node* a = gear(g, 40, 80, 30);
    Node* b = gear(g, 80, 40, 30);
    ASSERT_TRUE(g.run());
    // Teeth of no width: the two tip corners of a tooth coincide and merge.
    for (const point_d& p : g.output(spikes)->points) {
        const double r = std::hypot(p.x, p.y);
        EXPECT_TRUE(std::abs(r - 40) < 1e-9 || std::abs(r - 80) < 1e-9) << r;
    }
    EXPECT_TRUE(samePoints(g.output(a)->points, g.output(b)->points));
    // Six teeth with four separate corners each, two on either circle, since an inset of 30 leaves
    // the tips with some width.
    EXPECT_EQ(g.output(a)->points.size(), 24u);
}

// Radius and thickness stay at their defaults, which the expected areas below take as 200 and 50.
// The centre is off the origin, so a generator that ignored it would fail the distance checks made
// from (5, -5).
Node* torus(ShapesGraph& g, double start, double end)
{
    Node* node = g.add(TorusNode::IdType);
    node->setParameterValue(TorusNode::CentreParameter, QVariant::fromValue(point_d(5, -5)));
    node->setParameterValue(TorusNode::StartParameter, start);
    node->setParameterValue(TorusNode::EndParameter, end);
    return node;
}

// The signed area of one segment, curves flattened finely.
double signedArea(const Segment& segment)
{
    double twice = 0.0;
    for (const Span& span : segment.spans) {
        const int steps = span.type == Span::Curve ? 512 : 1;
        point_d last = span.p0();
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps, u = 1 - t;
            // A straight span takes one step and uses its end point as it is; only a curve
            // replaces p with the cubic Bezier point at t.
            point_d p = span.p3();
            if (span.type == Span::Curve) {
                const point_d a = span.p0(), b = span.p1(), c = span.p2(), d = span.p3();
                p = point_d(u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                            u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y);
            }
            twice += last.x * p.y - p.x * last.y;
            last = p;
        }
    }
    return twice * 0.5;
}

TEST(Torus, AFullTurnIsTwoClosedRingsEnclosingTheRing)
{
    ShapesGraph g;
    Node* node = torus(g, 0, 360);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    ASSERT_EQ(out->segments.size(), 2u);
    EXPECT_TRUE(out->segments[0].closed());
    EXPECT_TRUE(out->segments[1].closed());
    // The sum equals the ring only if the two circles wind in opposite directions. With radii 225
    // and 175 that is pi * (50625 - 30625), about 62832; equal windings would add the areas
    // instead.
    const double area = signedArea(out->segments[0]) + signedArea(out->segments[1]);
    const double expected = 4.0 * M_PI * 200.0 * 25.0;
    // The absolute value accepts either overall winding, and the 0.1 percent tolerance covers the
    // cubic approximation of the arcs and their flattening.
    EXPECT_NEAR(std::abs(area), expected, expected * 0.001);
    // 4 spans on each arc.
    EXPECT_EQ(out->segments[0].spans.size(), 4u);
    EXPECT_EQ(out->segments[1].spans.size(), 4u);
}

TEST(Torus, AHalfTurnIsOneClosedHalfRingAndNoTurnNothing)
{
    ShapesGraph g;
    Node* half = torus(g, 0, 180);
    Node* none = torus(g, 90, 90);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(half);
    ASSERT_EQ(out->segments.size(), 1u);
    EXPECT_TRUE(out->segments[0].closed());
    // Outer arc, end cap, inner arc, start cap.
    EXPECT_EQ(out->segments[0].spans.size(), 10u);
    const double expected = M_PI * 200.0 * 25.0 * 2.0;
    EXPECT_NEAR(std::abs(signedArea(out->segments[0])), expected, expected * 0.001);
    EXPECT_TRUE(g.output(none)->isEmpty());
    // An empty sweep is still a successful run, and its empty graphic must carry the id of the
    // node that made it.
    EXPECT_EQ(g.output(none)->id.uuid, none->uniqueId());
}

// Half of 500 is more than the radius of 200, so the inner radius would be -50 and is held at 0,
// while the outer one becomes 200 + 250 = 450.
TEST(Torus, AThicknessPastTwiceTheRadiusPutsTheInnerArcOnTheCentre)
{
    ShapesGraph g;
    Node* node = torus(g, 0, 360);
    node->setParameterValue(TorusNode::ThicknessParameter, 500.0);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    ASSERT_FALSE(out->segments.empty());
    // Every point off the outer ring lies on the centre.
    for (const point_d& p : out->points) {
        const double r = std::hypot(p.x - 5.0, p.y + 5.0);
        // The zero is compared exactly, so inner points must land on the centre's very
        // coordinates; only the outer ring gets a tolerance.
        EXPECT_TRUE(r == 0.0 || std::abs(r - 450.0) < 1e-9) << r;
    }
}

TEST(Torus, TheDistanceIsStoredButNeverLaidOutOrUsed)
{
    ShapesGraph g;
    Node* node = torus(g, 0, 360);
    ASSERT_NE(node->parameter(TorusNode::DistanceParameter), nullptr);
    ASSERT_TRUE(g.run());
    // Copied by value, so the second run cannot alter the points it is compared with.
    const std::vector<point_d> before = g.output(node)->points;
    node->setParameterValue(TorusNode::DistanceParameter, 45.0);
    ASSERT_TRUE(g.run());
    EXPECT_TRUE(samePoints(g.output(node)->points, before));
    // Both dirty values are pinned whole, so any change to what these two parameters mark as dirty
    // fails here.
    EXPECT_EQ(node->parameter(TorusNode::ModeParameter)->dirty(), 262274u);
    EXPECT_EQ(node->parameter(TorusNode::ThicknessParameter)->dirty(), 130u);
}

} // namespace ring_generators_test
} // namespace krel::test
