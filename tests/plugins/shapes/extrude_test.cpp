// The extrude node evaluated in graphs: the translated copy, the side
// lines from each selected point to its twin, the silhouette cuts of curve
// spans, the inset and the self-intersection clean-up.

#include "mask_test_support.h"

#include "plugins/shapes/masks/virudi_extrude_node.h"

#include "kernel/graphic/graphic_builder.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <cmath>
#include <vector>

namespace krel::test {
using namespace krel::shapes;
namespace extrude_test {

bool near(const point_d& a, const point_d& b, double tolerance = 1e-9)
{
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

// The spans of `g` that join the points a and b, either way.
int spansJoining(const Graphic& g, unsigned int a, unsigned int b)
{
    int count = 0;
    for (const Span& span : g.spans())
        if ((span.startPoint == a && span.endPoint == b) || (span.startPoint == b && span.endPoint == a))
            ++count;
    return count;
}

// The number of spans that end at the point of `g` at `p`, or -1 when no
// point lies there.
int spansAtPosition(const Graphic& g, const point_d& p)
{
    for (std::size_t i = 0; i < g.points.size(); ++i)
        if (near(g.points[i], p, 1e-6))
            return int(g.spansWithPoint(unsigned(i)).size());
    return -1;
}

// The straight spans of `g` that run exactly along `offset`, as (start,
// end) positions with the start first.
std::vector<std::pair<point_d, point_d>> sideLines(const Graphic& g, const point_d& offset)
{
    std::vector<std::pair<point_d, point_d>> out;
    for (const Span& span : g.spans()) {
        if (span.type != Span::Line)
            continue;
        const point_d a = g.points[span.startPoint];
        const point_d b = g.points[span.endPoint];
        if (near(point_d(a.x + offset.x, a.y + offset.y), b, 1e-6))
            out.push_back({a, b});
        else if (near(point_d(b.x + offset.x, b.y + offset.y), a, 1e-6))
            out.push_back({b, a});
    }
    return out;
}

struct Extrusion : MaskChain
{
    explicit Extrusion(const Graphic& input, MaskValues values = {}) : MaskChain(input)
    {
        node = append(VirudiExtrudeNode::IdType, values);
        pickMode(node, MaskParameter::All);
    }
    Node* node = nullptr;
};

const point_d kDefaultDirection(20, -20);

TEST(Extrude, ASelectedSquareGetsItsCopyAndFourSideLines)
{
    Extrusion e(polygon(squareCorners(0, 0, 100), true), {{VirudiExtrudeNode::SelfIntersectParameter, false}});
    const Graphic& out = e.result();
    ASSERT_EQ(out.points.size(), 8u);
    const std::vector<point_d> corners = squareCorners(0, 0, 100);
    for (unsigned int i = 0; i < 4; ++i) {
        EXPECT_TRUE(near(out.points[i], corners[i])) << i;
        EXPECT_TRUE(near(out.points[4 + i], point_d(corners[i].x + 20, corners[i].y - 20))) << i;
        EXPECT_EQ(spansJoining(out, i, 4 + i), 1) << i;
    }
    EXPECT_EQ(out.spanCount, 12u);
    EXPECT_FALSE(out.activeSelection().hasSelection());
    EXPECT_EQ(out.activeSelection().component, PointComponent);
}

TEST(Extrude, TheSelfIntersectionCleanUpSplitsTheOutlinesWhereTheyCross)
{
    Extrusion e(polygon(squareCorners(0, 0, 100), true));
    const Graphic& out = e.result();
    // The moved copy's left side crosses the square's top side at (20, 0)
    // and its bottom side the square's right side at (100, 80).
    EXPECT_EQ(spansAtPosition(out, point_d(20, 0)), 4);
    EXPECT_EQ(spansAtPosition(out, point_d(100, 80)), 4);
    // Each cut adds two spans to the twelve.
    EXPECT_EQ(out.spanCount, 16u);
    EXPECT_FALSE(out.activeSelection().hasSelection());
}

TEST(Extrude, TheInsetOffsetsTheBaseButNotTheCopy)
{
    const std::vector<point_d> corners = squareCorners(0, 0, 100);
    for (double inset : {0.0, 5.0}) {
        Extrusion e(polygon(corners, true),
                    {{VirudiExtrudeNode::SelfIntersectParameter, false}, {VirudiExtrudeNode::InsetParameter, inset}});
        const Graphic& out = e.result();
        ASSERT_EQ(out.points.size(), 8u) << inset;
        for (unsigned int i = 0; i < 4; ++i) {
            EXPECT_TRUE(near(out.points[4 + i], point_d(corners[i].x + 20, corners[i].y - 20))) << inset << " " << i;
            // Every corner of the base moves by the inset along both axes.
            EXPECT_NEAR(std::abs(out.points[i].x - corners[i].x), inset, 1e-9) << i;
            EXPECT_NEAR(std::abs(out.points[i].y - corners[i].y), inset, 1e-9) << i;
            EXPECT_EQ(spansJoining(out, i, 4 + i), 1) << i;
        }
    }
}

TEST(Extrude, NothingSelectedMergesTheCopyWithoutSideLines)
{
    Extrusion e(polygon(squareCorners(0, 0, 100), true), {{VirudiExtrudeNode::SelfIntersectParameter, false}});
    MaskChain::pickMode(e.node, MaskParameter::None);
    const Graphic& out = e.result();
    ASSERT_EQ(out.points.size(), 8u);
    EXPECT_EQ(out.spanCount, 8u);
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_EQ(spansJoining(out, i, 4 + i), 0) << i;
}

Graphic circle()
{
    Graphic g;
    GraphicBuilder builder(&g);
    builder.startGraphic();
    builder.drawEllipse(point_d(0, 0), 50, 50, 1, 0.0);
    builder.endGraphic();
    g.rebuildBounds(true);
    return g;
}

TEST(Extrude, CurveSpansAreCutOnlyWhereTheirTangentFollowsTheDirection)
{
    const Graphic input = circle();
    const std::size_t n = input.points.size();
    ASSERT_GT(n, 0u);
    // Horizontal directions start every search on a zero-length chord,
    // which counts as parallel too early to cut.
    for (const point_d& direction : {point_d(1, 0), point_d(-1, 0)}) {
        Extrusion e(input, {{VirudiExtrudeNode::DirectionParameter, QVariant::fromValue(direction)},
                            {VirudiExtrudeNode::SelfIntersectParameter, false}});
        EXPECT_EQ(e.result().points.size(), 2 * n) << direction.x;
    }
    // The default diagonal meets the circle's tangent twice: two cuts, each
    // point twinned, and the side lines leave from the silhouette.
    Extrusion e(input, {{VirudiExtrudeNode::SelfIntersectParameter, false}});
    const Graphic& out = e.result();
    EXPECT_EQ(out.points.size(), 2 * (n + 2));
    const auto sides = sideLines(out, kDefaultDirection);
    EXPECT_EQ(sides.size(), n + 2);
    const double r = 50.0 / std::sqrt(2.0);
    int silhouette = 0;
    for (const auto& side : sides)
        if (near(side.first, point_d(r, r), 1.5) || near(side.first, point_d(-r, -r), 1.5))
            ++silhouette;
    EXPECT_EQ(silhouette, 2);
}

// Two closed outlines: the square (0, 0)-(100, 100) on points 0-3, and on
// points 4-7 a shape whose first span, from (300, 0) to (300, 100), bulges
// out to the right. The second outline starts at point 5, so its spans'
// numbers (4-7) differ from their start points.
Graphic twoOutlines()
{
    Graphic g;
    for (const point_d& p : squareCorners(0, 0, 100))
        g.addPoint(p);
    for (const point_d& p : squareCorners(200, 0, 100))
        g.addPoint(p);
    addRun(g, {0, 1, 2, 3}, true);
    addRun(g, {5, 6, 7, 4}, true, 0, vector_d(80, 0), vector_d(80, 0));
    g.recalculate();
    g.rebuildBounds(true);
    return g;
}

TEST(Extrude, EverySelectedPointIsJoinedToItsOwnTwinAfterACut)
{
    const Graphic input = twoOutlines();
    ASSERT_EQ(input.segments.size(), 2u);
    ASSERT_EQ(input.spanAtIndex(4).type, Span::Curve);
    ASSERT_EQ(input.spanAtIndex(4).startPoint, 5u);
    // Only the curve's start point, (300, 0), is selected: the cut's new
    // point follows it and is selected with it.
    unsigned int start = 0;
    for (unsigned int i = 0; i < input.points.size(); ++i)
        if (near(input.points[i], point_d(300, 0)))
            start = i;
    Extrusion e(input, {{VirudiExtrudeNode::SelfIntersectParameter, false}});
    MaskChain::pick(e.node, pointsMask(GraphicId(), {start}));
    const Graphic& out = e.result();
    ASSERT_EQ(out.points.size(), 2 * (input.points.size() + 1));
    const auto sides = sideLines(out, kDefaultDirection);
    ASSERT_EQ(sides.size(), 2u);
    bool fromStart = false;
    for (const auto& side : sides) {
        fromStart = fromStart || near(side.first, point_d(300, 0));
        // The other one leaves from the cut on the bulge.
        if (!near(side.first, point_d(300, 0))) {
            EXPECT_GT(side.first.x, 300.0);
        }
    }
    EXPECT_TRUE(fromStart);
    // Each side line joins a point to its own twin: every span whose ends
    // are a base point and a copy point runs along the direction.
    const unsigned int base = unsigned(out.points.size() / 2);
    for (const Span& span : out.spans()) {
        const bool crosses = (span.startPoint < base) != (span.endPoint < base);
        if (!crosses)
            continue;
        const unsigned int low = std::min(span.startPoint, span.endPoint);
        const unsigned int high = std::max(span.startPoint, span.endPoint);
        EXPECT_EQ(high, low + base);
    }
}

TEST(Extrude, AFullySelectedGraphicOfTwoOutlinesJoinsEveryPoint)
{
    const Graphic input = twoOutlines();
    Extrusion e(input, {{VirudiExtrudeNode::SelfIntersectParameter, false}});
    const Graphic& out = e.result();
    const std::size_t n = input.points.size() + 1;
    ASSERT_EQ(out.points.size(), 2 * n);
    EXPECT_EQ(sideLines(out, kDefaultDirection).size(), n);
    for (unsigned int i = 0; i < n; ++i)
        EXPECT_EQ(spansJoining(out, i, unsigned(n) + i), 1) << i;
}

TEST(Extrude, EachGraphicOfAHierarchyIsExtrudedOnce)
{
    Graphic top = polygon(squareCorners(0, 0, 100), true);
    Graphic child = polygon(squareCorners(10, 10, 30), true);
    child.id = GraphicId(QUuid::createUuid());
    Graphic grandchild = polygon(squareCorners(15, 15, 5), true);
    grandchild.id = GraphicId(QUuid::createUuid());
    child.addChild(grandchild, trans_affine());
    child.recalculate();
    top.addChild(child, trans_affine());
    top.recalculate();
    top.rebuildBounds(true);
    Extrusion e(top, {{VirudiExtrudeNode::SelfIntersectParameter, false}});
    const Graphic& out = e.result();
    EXPECT_EQ(out.points.size(), 8u);
    ASSERT_EQ(out.children.size(), 1u);
    const Graphic& c = out.children.front();
    EXPECT_EQ(c.points.size(), 8u);
    ASSERT_EQ(c.children.size(), 1u);
    EXPECT_EQ(c.children.front().points.size(), 8u);
    EXPECT_TRUE(c.children.front().children.empty());
    for (unsigned int i = 0; i < 4; ++i) {
        EXPECT_EQ(spansJoining(out, i, 4 + i), 1);
        EXPECT_EQ(spansJoining(c, i, 4 + i), 1);
    }
    // The bounds take in the children's copies too.
    EXPECT_DOUBLE_EQ(out.bounds.x2, 120.0);
    EXPECT_DOUBLE_EQ(out.bounds.y1, -20.0);
}

TEST(Extrude, SplitSearchStepsAreCoarseToFine)
{
    ensureShapesKinds();
    VirudiExtrudeNode node;
    // A quarter circle from (50, 0) to (0, 50): its tangent turns from
    // straight down to straight left, parallel to (1, -1) at its middle.
    const double k = 0.5522847498 * 50;
    Span quarter(0, 0, 1, point_d(50, 0), vector_d(0, k), vector_d(k, 0), point_d(0, 50));
    quarter.type = Span::Curve;
    const double angle = std::atan2(-1.0, 1.0);
    double t = 0.0;
    ASSERT_TRUE(node.splitParameter(quarter, angle, &t));
    EXPECT_NEAR(t, 0.5, 1.0 / 128);
    // A line is never cut; a tangent parallel only at an end is not either.
    Span line(0, 0, 1, point_d(0, 0), point_d(10, 0));
    EXPECT_FALSE(node.splitParameter(line, angle, &t));
    EXPECT_FALSE(node.splitParameter(quarter, std::atan2(1.0, 0.0), &t));
    EXPECT_FALSE(node.splitParameter(quarter, std::atan2(0.0, -1.0), &t));
    // The fine search reports nothing when it starts at its last chord.
    EXPECT_FALSE(node.findNormal(quarter, angle, 0.1, 32, 31, &t, nullptr));
    int index = -1;
    ASSERT_TRUE(node.findNormal(quarter, angle, 0.1, 32, 12, &t, &index));
    EXPECT_NEAR(t, (index + 0.5) / 32, 1e-12);
    EXPECT_GE(index, 12);
}

} // namespace extrude_test
} // namespace krel::test
