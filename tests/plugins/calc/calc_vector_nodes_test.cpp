// The query and mask-pattern kinds in vector graphs on the evaluation pool,
// fed by static vector sources: what they read from the graphic, the mask
// they publish, and that the graphic passes through unchanged.

#include "calc_test_support.h"

#include "kernel/graphic/graphic_fixtures.h"

#include "plugins/calc/nodes/mask_pattern_node.h"
#include "plugins/calc/nodes/point_on_path_node.h"
#include "plugins/calc/nodes/query_point_node.h"
#include "plugins/calc/nodes/query_segment_node.h"
#include "studio/nodes/source_nodes.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/variant_value.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"
#include "kernel/graphic/graphics_utilities.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace krel {
namespace calc_vector_nodes_test {

using Indices = std::vector<unsigned int>;

// NaN compares unequal to everything, itself included, so a value that holds no point fails the
// checks made on it. Falling back to (0, 0) would instead match what several tests expect from a
// node that writes nothing.
point_d pointOf(const QVariant& v)
{
    return variantAs(v, point_d(std::nan(""), std::nan("")));
}

// Takes the graphic by value, so the caller's own keeps its id and only the returned copy carries
// the fresh random one.
Graphic named(Graphic g)
{
    g.id = GraphicId(QUuid::createUuid());
    return g;
}

// Two separate open runs, (0, 0)-(10, 0) and (0, 20)-(0, 30): two paths.
Graphic twoRuns()
{
    Graphic g;
    for (const point_d& p : {point_d(0, 0), point_d(10, 0), point_d(0, 20), point_d(0, 30)})
        g.addPoint(p);
    // The second and third Span arguments are indices into g.points, matching the two coordinates
    // after them. The runs share no point, so nothing joins them into one path.
    g.createSegment(std::vector<Span>{Span(0, 0, 1, g.points[0], g.points[1])});
    g.createSegment(std::vector<Span>{Span(0, 2, 3, g.points[2], g.points[3])});
    g.recalculate();
    return named(g);
}

// A static source holding `graphic` feeding `node`'s input.
struct VectorGraph : test::CalcGraph
{
    // Expects `node` to be in the graph already, while the source is added here before its port is
    // connected. The source gets its own heap copy, so one graphic can feed several nodes. A
    // refused connection fails the test without stopping it.
    StaticVirudiNode* feed(const Graphic& graphic, Node* node)
    {
        auto* source = new StaticVirudiNode();
        source->init();
        source->setGraphic(new Graphic(graphic));
        add(source);
        EXPECT_TRUE(graph.connectPorts(source->defaultOutputPort(), node->defaultInputPort()));
        return source;
    }
    // Reads the cache, so it shows what the last run() left there. The result is null for a node
    // without a cache, which is why most callers assert on it before reading; the graphic is not
    // theirs to delete.
    const Graphic* graphicOut(Node* node) const
    {
        NodeCache* c = cacheOf(node);
        return c ? static_cast<const Graphic*>(c->data(1, 0)) : nullptr;
    }
};

point_d kernelPoint(const Path& path, double fraction)
{
    point_d p(0, 0);
    vector_d v(0, 0);
    GraphicsUtilities::pointOnPath(path, fraction, &p, &v);
    return p;
}

// The order of the indices does not survive: {5, 2} reads back as {2, 5}.
GraphicMask customPoints(const Indices& indices)
{
    GraphicMask mask(PointComponent);
    mask.maskMode = GraphicMask::CustomMask;
    mask.appendMask(ComponentMask(indices));
    return mask;
}

// The line has 7 points, 10 apart on the x axis, numbered 0 to 6. Four nodes read it in one pass
// with different masks, so their results can be compared side by side.
TEST(QueryPoint, ReadsTheFirstSelectedPointAndNothingPastThePoints)
{
    VectorGraph g;
    auto* all = g.add<calc::QueryPointNode>();
    const Graphic line = named(test::polyline(6));
    g.feed(line, all);
    auto* custom = g.add<calc::QueryPointNode>();
    g.feed(line, custom);
    custom->maskParameter()->setMaskMode(MaskParameter::Custom);
    // Listed out of order on purpose: the first selected point is the one with the lowest index,
    // so 2 wins over 5 and the result is (20, 0), not (50, 0).
    custom->maskParameter()->setCustomMask(customPoints({5, 2}));
    auto* past = g.add<calc::QueryPointNode>();
    g.feed(line, past);
    past->maskParameter()->setMaskMode(MaskParameter::Custom);
    // 7 is the first index behind the last point, 6, and 4000000 lies far behind it. Neither may
    // be read from the point list.
    past->maskParameter()->setCustomMask(customPoints({7, 4000000}));
    auto* none = g.add<calc::QueryPointNode>();
    g.feed(line, none);
    none->maskParameter()->setMaskMode(MaskParameter::None);
    ASSERT_TRUE(g.run());

    EXPECT_EQ(pointOf(g.result(all, 4)), point_d(0, 0));
    EXPECT_EQ(pointOf(g.result(custom, 4)), point_d(20, 0));
    // Neither writes: the cache keeps the parameter's value.
    EXPECT_EQ(pointOf(g.result(past, 4)), point_d(0, 0));
    EXPECT_EQ(pointOf(g.result(none, 4)), point_d(0, 0));
    // The graphic passes unchanged, with the mask as its selection.
    const Graphic* out = g.graphicOut(custom);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->points, line.points);
    EXPECT_EQ(out->activeSelection().masks.size(), 1u);
    EXPECT_EQ(out->activeSelection().masks.front().toVector(0xFFFFFFFFu), (Indices{2, 5}));

    // A node that already holds a result keeps it when the mask then
    // selects nothing.
    custom->maskParameter()->setMaskMode(MaskParameter::None);
    // Makes the node evaluate again in the second run. It then writes nothing, so (20, 0) stays
    // from the first run, whereas `none` had no earlier result and shows the parameter's (0, 0).
    custom->markDirty();
    ASSERT_TRUE(g.run());
    EXPECT_EQ(pointOf(g.result(custom, 4)), point_d(20, 0));
}

// Span 3 joins points 3 and 4, at x = 30 and x = 40, and the node answers with the one of lower
// index, (30, 0).
TEST(QueryPoint, ASpanMaskGivesTheLowerEndPoint)
{
    VectorGraph g;
    auto* node = g.add<calc::QueryPointNode>();
    g.feed(named(test::polyline(5)), node);
    GraphicMask spans(SpanComponent);
    spans.maskMode = GraphicMask::CustomMask;
    spans.appendMask(ComponentMask(Indices{3}));
    // The parameter's component type is set along with the mask, so both speak of spans; the point
    // tests leave the type at its default.
    node->maskParameter()->setType(SpanComponent);
    node->maskParameter()->setMaskMode(MaskParameter::Custom);
    node->maskParameter()->setCustomMask(spans);
    ASSERT_TRUE(g.run());
    EXPECT_EQ(pointOf(g.result(node, 4)), point_d(30, 0));
}

// Parameter 8 is the location in percent; results 4, 5 and 6 are the point, the angle and the
// tangent. The path runs from (0, 0) to (10, 0), so 50 percent is (5, 0). Its direction is 0
// degrees, and the quarter turn makes the angle 90 and points the tangent along positive y.
TEST(PointOnPath, HalfwayAlongAStraightPathAndItsQuarterTurnedTangent)
{
    VectorGraph g;
    auto* node = g.add<calc::PointOnPathNode>();
    g.feed(named(test::polyline(1)), node);
    node->setParameterValue(8, 50.0);
    auto* start = g.add<calc::PointOnPathNode>();
    g.feed(named(test::polyline(1)), start);
    ASSERT_TRUE(g.run());
    const point_d p = pointOf(g.result(node, 4));
    EXPECT_NEAR(p.x, 5.0, 1e-9);
    EXPECT_NEAR(p.y, 0.0, 1e-9);
    EXPECT_NEAR(g.result(node, 5).toDouble(), 90.0, 1e-9);
    const point_d tangent = pointOf(g.result(node, 6));
    EXPECT_EQ(tangent.x, 0.0);
    // Only the direction is pinned down: x is exactly zero and y positive, while the tangent's
    // length is left open.
    EXPECT_GT(tangent.y, 0.0);
    // Location 0 is where the path starts, as the kernel's walk gives it.
    EXPECT_EQ(pointOf(g.result(start, 4)), kernelPoint(test::polyline(1).paths.front(), 0.0));
    EXPECT_EQ(pointOf(g.result(start, 4)), point_d(0, 0));
}

// Parameter 7 is the path number, counted from 0 among the paths the mask selects, not among those
// of the graphic. Five nodes read the same two-path graphic in one pass, each with another mask or
// number.
TEST(PointOnPath, PathNumberCountsTheSelectedPathsAndOneTooFarWritesNothing)
{
    const Graphic runs = twoRuns();
    ASSERT_EQ(runs.paths.size(), 2u);
    VectorGraph g;
    auto* second = g.add<calc::PointOnPathNode>();
    g.feed(runs, second);
    second->setParameterValue(7, 1);
    second->setParameterValue(8, 50.0);
    auto* third = g.add<calc::PointOnPathNode>();
    g.feed(runs, third);
    // With two paths the valid numbers are 0 and 1, so 2 is the first that finds no path; point
    // and angle then keep their initial zeros.
    third->setParameterValue(7, 2);
    third->setParameterValue(8, 50.0);
    // A point mask selecting only the first run's points: converting it
    // to paths selects nothing, so every path counts.
    auto* points = g.add<calc::PointOnPathNode>();
    g.feed(runs, points);
    points->maskParameter()->setMaskMode(MaskParameter::Custom);
    points->maskParameter()->setCustomMask(customPoints({0, 1}));
    points->setParameterValue(7, 1);
    // A path mask that selects only the second path and indices past it.
    auto* chosen = g.add<calc::PointOnPathNode>();
    g.feed(runs, chosen);
    GraphicMask paths(PathComponent);
    paths.maskMode = GraphicMask::CustomMask;
    ComponentMask entry;
    // Selects indices 1 to 4000000000, of which only path 1 exists. The upper end is above
    // 2147483647, so it fits an unsigned index but not a signed 32-bit one.
    entry.setRange(1, 4000000000u, true);
    paths.appendMask(entry);
    chosen->maskParameter()->setType(PathComponent);
    chosen->maskParameter()->setMaskMode(MaskParameter::Custom);
    chosen->maskParameter()->setCustomMask(paths);
    auto* beyond = g.add<calc::PointOnPathNode>();
    g.feed(runs, beyond);
    beyond->maskParameter()->setType(PathComponent);
    beyond->maskParameter()->setMaskMode(MaskParameter::Custom);
    beyond->maskParameter()->setCustomMask(paths);
    // One existing path is selected, so its number is 0 and number 1 is already too far, although
    // the graphic itself has a path 1.
    beyond->setParameterValue(7, 1);
    ASSERT_TRUE(g.run());

    const point_d p = pointOf(g.result(second, 4));
    EXPECT_NEAR(p.x, 0.0, 1e-9);
    // The second path climbs from y = 20 to y = 30, so halfway is 25. Its direction is 90 degrees
    // and the quarter turn gives the 180 checked next.
    EXPECT_NEAR(p.y, 25.0, 1e-9);
    EXPECT_NEAR(g.result(second, 5).toDouble(), 180.0, 1e-9);
    EXPECT_EQ(pointOf(g.result(third, 4)), point_d(0, 0));
    EXPECT_EQ(g.result(third, 5).toDouble(), 0.0);
    EXPECT_EQ(pointOf(g.result(points, 4)), kernelPoint(runs.paths[1], 0.0));
    EXPECT_EQ(pointOf(g.result(chosen, 4)), kernelPoint(runs.paths[1], 0.0));
    // Guards the two checks above: if both paths started at the same point, a node reading the
    // wrong path would pass them too.
    EXPECT_NE(kernelPoint(runs.paths[1], 0.0), kernelPoint(runs.paths[0], 0.0));
    EXPECT_EQ(pointOf(g.result(beyond, 4)), point_d(0, 0));
    const Graphic* out = g.graphicOut(second);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->points, runs.points);
}

// Parameter 5 is the segment index; results 2 and 3 are the segment's length and its span count.
// Three spans of 10 make one segment of length 30.
TEST(QuerySegment, ClampsToTheLastSegmentAndCountsSpans)
{
    VectorGraph g;
    auto* first = g.add<calc::QuerySegmentNode>();
    const Graphic open = named(test::polyline(3));
    g.feed(open, first);
    auto* past = g.add<calc::QuerySegmentNode>();
    const Graphic runs = twoRuns();
    g.feed(runs, past);
    // twoRuns() has segments 0 and 1, so 2 is clamped to 1: length 10, one span. This differs from
    // the path number of PointOnPath, where a number too far writes nothing.
    past->setParameterValue(5, 2);
    // Has no source connected. It still evaluates, giving zeros and an empty graphic rather than a
    // null one.
    auto* lone = g.add<calc::QuerySegmentNode>();
    ASSERT_TRUE(g.run());

    EXPECT_EQ(g.result(first, 3).toInt(), 3);
    EXPECT_NEAR(g.result(first, 2).toDouble(), 30.0, 1e-9);
    EXPECT_NEAR(g.result(past, 2).toDouble(), 10.0, 1e-9);
    EXPECT_EQ(g.result(past, 3).toInt(), 1);
    EXPECT_EQ(g.result(lone, 2), QVariant(0.0));
    EXPECT_EQ(g.result(lone, 3), QVariant(0));
    const Graphic* empty = g.graphicOut(lone);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isEmpty());
    const Graphic* out = g.graphicOut(first);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->points, open.points);
    EXPECT_EQ(out->segments.size(), open.segments.size());
}

// A root of 12 points with two children of 12 points each.
Graphic hierarchy(unsigned int points = 12)
{
    // polyline() takes the number of spans, one less than the number of points: 11 gives the 12
    // points with indices 0 to 11.
    Graphic root = named(test::polyline(points - 1));
    root.addChild(test::polyline(points - 1), trans_affine());
    root.addChild(test::polyline(points - 1), trans_affine());
    root.recalculate();
    return root;
}

// `name` becomes part of the test's name, so GoogleTest needs it unique and made of letters,
// digits and underscores. `selected` lists the expected indices ascending and without repeats, as
// toVector returns them.
struct PatternCase
{
    std::string name;
    QString pattern;
    Indices selected;
};

class Pattern : public ::testing::TestWithParam<PatternCase>
{
};

// The pattern is written once but has to apply to the root and to both children, so the mask is
// looked up for each graphic of the hierarchy in turn.
TEST_P(Pattern, SelectsTheSameIndicesInEveryGraphic)
{
    const PatternCase& c = GetParam();
    VectorGraph g;
    auto* node = g.add<calc::MaskPatternNode>();
    g.feed(hierarchy(), node);
    node->setParameterValue(calc::MaskPatternNode::PatternParameter, c.pattern);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.graphicOut(node);
    ASSERT_NE(out, nullptr);
    Graphic copy(*out);
    const GraphicMask mask = copy.activeSelection();
    EXPECT_EQ(mask.component, PointComponent);
    int graphics = 0;
    for (const GraphicHierarchyIterator::Entry& entry : GraphicHierarchyIterator(copy)) {
        ++graphics;
        EXPECT_EQ(mask.maskForGraphic(*entry.graphic).toVector(0xFFFFFFFFu), c.selected);
    }
    // Root plus two children. Without this count, an iterator that visited nothing would let the
    // loop pass unchecked.
    EXPECT_EQ(graphics, 3);
    // The mask parameter's value holds the same selection.
    EXPECT_EQ(variantAs(g.result(node, 2), GraphicMask()).masks, mask.masks);
}

// Spaces separate the entries, and a range includes both ends in either order. An entry that is
// not a plain whole number or range is dropped without spoiling the others: 2147483648 is one
// above the int maximum, yet the 1 after it counts. Index 12 stays selected although the points
// end at 11, so the pattern is not cut to the graphic.
INSTANTIATE_TEST_SUITE_P(
    Patterns, Pattern,
    ::testing::Values(PatternCase{"indices_and_range", "0 2 5-9", {0, 2, 5, 6, 7, 8, 9}},
                      PatternCase{"reversed_range", "9-5", {5, 6, 7, 8, 9}},
                      PatternCase{"one_index_range", "4-4", {4}},
                      PatternCase{"two_spaces", "3  4", {3, 4}},
                      PatternCase{"comma", "3,4", {}}, PatternCase{"leading_dash", "-2", {}},
                      PatternCase{"trailing_dash", "2-", {}}, PatternCase{"two_dashes", "1-2-3", {}},
                      PatternCase{"not_numbers", "a 2.5 1e3", {}}, PatternCase{"empty", "", {}},
                      PatternCase{"past_the_points", "12", {12}},
                      PatternCase{"overlapping", "3-6 5-8 9", {3, 4, 5, 6, 7, 8, 9}},
                      PatternCase{"past_int", "2147483648 1", {1}}),
    [](const ::testing::TestParamInfo<PatternCase>& info) { return info.param.name; });

// Calls fillMask directly, without a graph. The 7 and the repeated range lie inside the first
// range, so everything merges into one block with inclusive ends. Stored index by index, the range
// would need over two billion entries.
TEST(MaskPattern, AWholeIntRangeIsOneBlock)
{
    const calc::MaskPatternNode node;
    ComponentMask mask;
    node.fillMask(mask, 5, QStringLiteral("0-2147483647 7 0-2147483647"));
    ASSERT_EQ(mask.blocks.size(), 1u);
    EXPECT_EQ(mask.blocks.front().first, 0u);
    EXPECT_EQ(mask.blocks.front().last, 2147483647u);
}

TEST(MaskPattern, PathsNamesAndInversion)
{
    VectorGraph g;
    auto* paths = g.add<calc::MaskPatternNode>();
    g.feed(hierarchy(), paths);
    // Component type 3 makes the pattern count paths, as the PathComponent check below confirms;
    // the default counts points.
    paths->setParameterValue(calc::MaskPatternNode::ComponentTypeParameter, 3);
    paths->setParameterValue(calc::MaskPatternNode::PatternParameter, QStringLiteral("0"));
    paths->setParameterValue(VirudiMaskGeneratorNode::NameParameter, QStringLiteral("firsts"));

    Graphic big = named(test::polyline(1999));
    auto* inverted = g.add<calc::MaskPatternNode>();
    g.feed(big, inverted);
    // The pattern stays at its default here, and the inverted result covers all 2000 points that
    // 1999 spans have.
    inverted->setParameterValue(VirudiMaskGeneratorNode::InvertParameter, true);
    auto* emptyInput = g.add<calc::MaskPatternNode>();
    g.feed(named(Graphic()), emptyInput);
    emptyInput->setParameterValue(VirudiMaskGeneratorNode::InvertParameter, true);
    // Inversion picks from the points that exist. This graphic has none, so nothing is selected,
    // whatever the pattern says.
    emptyInput->setParameterValue(calc::MaskPatternNode::PatternParameter, QStringLiteral("0-5"));
    ASSERT_TRUE(g.run());

    Graphic out(*g.graphicOut(paths));
    const GraphicMask mask = out.activeSelection();
    EXPECT_EQ(mask.component, PathComponent);
    for (const GraphicHierarchyIterator::Entry& entry : GraphicHierarchyIterator(out))
        EXPECT_EQ(mask.maskForGraphic(*entry.graphic).toVector(0xFFFFFFFFu), Indices{0});
    GraphicMask stored;
    // A named mask is also stored in the graphic, found by name and component together, and must
    // equal the active selection.
    ASSERT_TRUE(out.mask("firsts", PathComponent, &stored));
    EXPECT_EQ(stored.masks, mask.masks);

    Graphic all(*g.graphicOut(inverted));
    ASSERT_EQ(all.points.size(), 2000u);
    EXPECT_EQ(all.activeSelection().maskForGraphic(all).selectionCount(), 2000u);
    const Graphic* none = g.graphicOut(emptyInput);
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->activeSelection().hasSelection());
}

} // namespace calc_vector_nodes_test
} // namespace krel
