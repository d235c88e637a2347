// The arc, line and spiral generators evaluated in a graph on the
// evaluation pool: the arc's circle and its straight limit, the line's
// handles reset on the chord, and the spiral's ends and steps.

#include "shapes_fixture.h"

#include "plugins/shapes/generators/arc_generator_node.h"
#include "plugins/shapes/generators/line_node.h"
#include "plugins/shapes/generators/spiral_generator_node.h"

#include <gtest/gtest.h>

#include <cmath>

namespace krel::test {
using namespace krel::shapes;
namespace curve_generators_test {

// Adds one for each span whose type matches. Comparing the result with spanCount shows that no
// span of another type is present.
int spansOf(const Graphic& g, Span::SpanType type)
{
    int n = 0;
    for (const Segment& s : g.segments)
        for (const Span& span : s.spans)
            n += span.type == type;
    return n;
}

int spanCount(const Graphic& g)
{
    int n = 0;
    for (const Segment& s : g.segments)
        n += int(s.spans.size());
    return n;
}

// A point of a cubic span at t.
point_d onSpan(const Span& span, double t)
{
    // The cubic Bernstein form: t = 0 gives p0 and t = 1 gives p3. At t = 0.5 the weights are 1/8,
    // 3/8, 3/8 and 1/8, which the custom handle test below relies on.
    const double u = 1.0 - t;
    const point_d a = span.p0(), b = span.p1(), c = span.p2(), d = span.p3();
    return point_d(u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                   u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y);
}

// Count, mode and closing keep their defaults, so tests that need others set them on the returned
// node before running the graph.
Node* arc(ShapesGraph& g, point_d a, point_d b, double bulge)
{
    Node* node = g.add(ArcGeneratorNode::IdType);
    node->setParameterValue(ArcGeneratorNode::PointAParameter, QVariant::fromValue(a));
    node->setParameterValue(ArcGeneratorNode::PointBParameter, QVariant::fromValue(b));
    node->setParameterValue(ArcGeneratorNode::BulgeParameter, bulge);
    return node;
}

TEST(Arc, EqualEndPointsGiveAnEmptyGraphicUnderTheNodesId)
{
    ShapesGraph g;
    // Without a chord the bulge has no direction to point in, so even a bulge of 100 must draw
    // nothing.
    Node* node = arc(g, {5, 5}, {5, 5}, 100);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->isEmpty());
    EXPECT_EQ(out->id.uuid, node->uniqueId());
}

TEST(Arc, ABulgeOfHalfTheChordIsAHalfCircleOnTheOtherSide)
{
    // For a chord c and bulge h the radius is (c * c / 4 + h * h) / (2 * h). With c = 200 and h =
    // 100 that is 20000 / 200 = 100, which puts the centre at (100, 0), the middle of the chord.
    for (double bulge : {100.0, -100.0}) {
        ShapesGraph g;
        Node* node = arc(g, {0, 0}, {200, 0}, bulge);
        ASSERT_TRUE(g.run());
        const Graphic* out = g.output(node);
        ASSERT_EQ(out->segments.size(), 1u);
        const Segment& s = out->segments[0];
        EXPECT_FALSE(s.closed());
        ASSERT_EQ(s.spans.size(), 4u);
        EXPECT_EQ(spansOf(*out, Span::Curve), 4);
        for (const Span& span : s.spans)
            for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
                const point_d p = onSpan(span, t);
                // A cubic can't follow a circle exactly between its ends, hence the loose 0.03
                // here against 1e-9 for the vertices.
                EXPECT_NEAR(std::hypot(p.x - 100, p.y), 100.0, 0.03) << bulge;
                // The positive bulge lies on the side of y <= 0, the negative
                // one is its mirror image.
                if (bulge > 0)
                    EXPECT_LE(p.y, 1e-9);
                else
                    EXPECT_GE(p.y, -1e-9);
            }
        // The vertices lie exactly on the circle.
        for (const point_d& p : out->points)
            EXPECT_NEAR(std::hypot(p.x - 100, p.y), 100.0, 1e-9);
    }
}

TEST(Arc, ATinyBulgeDrawsTheStraightChordInCountSpans)
{
    ShapesGraph g;
    // As a true arc this bulge would need a radius of about 100 million. The limit is visible in
    // the results: the spans are lines although the default mode draws curves, and y is 0 where an
    // arc would reach 0.00005 from the chord.
    Node* node = arc(g, {0, 0}, {200, 0}, 0.00005);
    node->setParameterValue(ArcGeneratorNode::CountParameter, 5);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    EXPECT_EQ(spansOf(*out, Span::Line), 5);
    EXPECT_EQ(spanCount(*out), 5);
    for (const point_d& p : out->points)
        EXPECT_DOUBLE_EQ(p.y, 0.0);
}

TEST(Arc, ClosedAddsOneChordSpanAndClosesTheSegment)
{
    ShapesGraph g;
    Node* node = arc(g, {0, 0}, {200, 0}, 100);
    node->setParameterValue(ArcGeneratorNode::ClosedParameter, true);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    ASSERT_EQ(out->segments.size(), 1u);
    EXPECT_TRUE(out->segments[0].closed());
    // Four curves plus the straight span from (200, 0) back to (0, 0). That span ends on the
    // existing first vertex, so there are 5 points and not 6.
    EXPECT_EQ(spanCount(*out), 5);
    EXPECT_EQ(spansOf(*out, Span::Line), 1);
    EXPECT_EQ(out->points.size(), 5u);
}

TEST(Arc, TheLineModeUsesStraightSpansAndACountBelowThreeIsThree)
{
    ShapesGraph g;
    Node* node = arc(g, {0, 0}, {200, 0}, 100);
    node->setParameterValue(ArcGeneratorNode::ModeParameter, ArcGeneratorNode::LineMode);
    // The count is put into the cache instead of going through setParameterValue, so the lower
    // limit of three has to be applied during evaluation.
    g.setCacheValue(node, ArcGeneratorNode::CountParameter, 1);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    EXPECT_EQ(spansOf(*out, Span::Line), 3);
    EXPECT_EQ(spanCount(*out), 3);
}

TEST(Line, WritingTheModeOrTheSwitchPutsTheHandlesOnTheChord)
{
    ensureShapesKinds();
    LineNode node;
    node.init();
    node.setParameterValue(LineNode::PointAParameter, QVariant::fromValue(point_d(10, 20)));
    node.setParameterValue(LineNode::PointBParameter, QVariant::fromValue(point_d(110, -20)));
    for (unsigned int id : {LineNode::ModeParameter, LineNode::CustomControlPointsParameter}) {
        // Moves both handles off the chord before each write, so that a reset can be seen. Writing
        // the handles themselves must not trigger one.
        node.setParameterValue(LineNode::ControlOutParameter, QVariant::fromValue(point_d(-1, -1)));
        node.setParameterValue(LineNode::ControlInParameter, QVariant::fromValue(point_d(-1, -1)));
        // Its current value, unchanged, still restarts the handles.
        node.setParameterValue(id, node.parameterValue(id));
        const point_d out = node.parameterValue(LineNode::ControlOutParameter).value<point_d>();
        const point_d in = node.parameterValue(LineNode::ControlInParameter).value<point_d>();
        // The handles go to one and three quarters of the chord. From (10, 20) to (110, -20) the
        // step is (100, -40), which gives (35, 10) and (85, -10).
        EXPECT_DOUBLE_EQ(out.x, 35.0) << id;
        EXPECT_DOUBLE_EQ(out.y, 10.0) << id;
        EXPECT_DOUBLE_EQ(in.x, 85.0) << id;
        EXPECT_DOUBLE_EQ(in.y, -10.0) << id;
    }
    // Besides restarting the handles, the write must still store the new value.
    node.setParameterValue(LineNode::ModeParameter, 1);
    EXPECT_EQ(node.parameterValue(LineNode::ModeParameter).toInt(), 1);
    node.setParameterValue(LineNode::CustomControlPointsParameter, true);
    EXPECT_TRUE(node.parameterValue(LineNode::CustomControlPointsParameter).toBool());
    EXPECT_EQ(node.parameter(LineNode::ModeParameter)->dirty(), 262274u);
    EXPECT_EQ(node.parameter(LineNode::CustomControlPointsParameter)->dirty(), 262274u);
    EXPECT_EQ(node.parameter(LineNode::PointAParameter)->dirty(), 130u);
}

TEST(Line, EachModeDrawsItsSpans)
{
    ShapesGraph g;
    Node* node = g.add(LineNode::IdType);
    node->setParameterValue(LineNode::CountParameter, 3);
    ASSERT_TRUE(g.run());
    EXPECT_EQ(spansOf(*g.output(node), Span::Line), 3);
    EXPECT_EQ(spanCount(*g.output(node)), 3);

    // A curve without custom handles: straight, yet cubic spans.
    node->setParameterValue(LineNode::ModeParameter, LineNode::CurveMode);
    // The graph is run again after each change of parameters, and the output is fetched again
    // after the run.
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    EXPECT_EQ(spansOf(*out, Span::Curve), 3);
    for (const Segment& s : out->segments)
        for (const Span& span : s.spans)
            for (double t : {0.3, 0.7})
                EXPECT_NEAR(onSpan(span, t).y, 0.0, 1e-12);
    EXPECT_NEAR(out->points.back().x, 100.0, 1e-9);

    // Custom handles bend it.
    node->setParameterValue(LineNode::CustomControlPointsParameter, true);
    // The handles are written after the switch, since writing the switch puts them back on the
    // chord and would discard them.
    node->setParameterValue(LineNode::ControlOutParameter, QVariant::fromValue(point_d(0, 80)));
    node->setParameterValue(LineNode::ControlInParameter, QVariant::fromValue(point_d(100, 80)));
    // With a single span the drawn cubic is the whole curve, so its middle can be checked
    // directly.
    node->setParameterValue(LineNode::CountParameter, 1);
    ASSERT_TRUE(g.run());
    out = g.output(node);
    ASSERT_EQ(spanCount(*out), 1);
    // The ends are at y = 0 and both handles at 80, so the middle lies at 3/8 * 80 + 3/8 * 80 =
    // 60.
    EXPECT_NEAR(onSpan(out->segments[0].spans[0], 0.5).y, 60.0, 1e-9);
}

Node* spiral(ShapesGraph& g, double r1, double r2)
{
    Node* node = g.add(SpiralGeneratorNode::IdType);
    // A centre away from the origin, so that a spiral drawn without the centre's offset would miss
    // the expected end points.
    node->setParameterValue(SpiralGeneratorNode::CentreParameter, QVariant::fromValue(point_d(30, -40)));
    node->setParameterValue(SpiralGeneratorNode::Radius1Parameter, r1);
    node->setParameterValue(SpiralGeneratorNode::Radius2Parameter, r2);
    return node;
}

TEST(Spiral, BothRadiiZeroGiveAnEmptyGraphic)
{
    ShapesGraph g;
    // Both radii have to be zero for an empty result; the polygonal test below starts from a
    // single zero radius and still draws.
    Node* node = spiral(g, 0, 0);
    ASSERT_TRUE(g.run());
    ASSERT_NE(g.output(node), nullptr);
    EXPECT_TRUE(g.output(node)->isEmpty());
    EXPECT_EQ(g.output(node)->id.uuid, node->uniqueId());
}

TEST(Spiral, TheSmoothSpiralEndsExactlyOnTheSecondRadius)
{
    ShapesGraph g;
    Node* node = spiral(g, 200, 100);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    ASSERT_EQ(out->segments.size(), 1u);
    EXPECT_FALSE(out->segments[0].closed());
    EXPECT_EQ(spansOf(*out, Span::Curve), 20);
    const point_d first = out->segments[0].spans.front().p0();
    const point_d last = out->segments[0].spans.back().p3();
    // The start is 200 to the right of the centre, 30 + 200 = 230, and the end 100 to the right,
    // 30 + 100 = 130. Both are level with it at y = -40, so the default spiral makes whole turns.
    EXPECT_NEAR(first.x, 230.0, 1e-9);
    EXPECT_NEAR(first.y, -40.0, 1e-9);
    EXPECT_NEAR(last.x, 130.0, 1e-9);
    EXPECT_NEAR(last.y, -40.0, 1e-9);
}

TEST(Spiral, ThePolygonalSpiralHasCountSpansAndMayStartOnTheCentre)
{
    ShapesGraph g;
    Node* node = spiral(g, 0, 100);
    node->setParameterValue(SpiralGeneratorNode::ModeParameter, SpiralGeneratorNode::LineMode);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    // The two counts together show that there are 20 spans and that none of them is a curve.
    EXPECT_EQ(spansOf(*out, Span::Line), 20);
    EXPECT_EQ(spanCount(*out), 20);
    const point_d first = out->segments.at(0).spans.front().p0();
    // With a first radius of zero the first vertex is the centre itself, (30, -40).
    EXPECT_NEAR(first.x, 30.0, 1e-9);
    EXPECT_NEAR(first.y, -40.0, 1e-9);
}

} // namespace curve_generators_test
} // namespace krel::test
