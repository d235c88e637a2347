// The mask kinds evaluated in graphs: angle, contains, index and random
// masks, mask conversion and growing and shrinking, read from the output
// graphic's active selection and named masks; and the records of the mask
// kinds and the extrude node.

#include "mask_test_support.h"

#include "plugins/shapes/masks/convert_mask_node.h"
#include "plugins/shapes/masks/mask_angle_node.h"
#include "plugins/shapes/masks/mask_contains_node.h"
#include "plugins/shapes/masks/mask_grow_and_shrink_node.h"
#include "plugins/shapes/masks/mask_index_node.h"
#include "plugins/shapes/masks/mask_random_node.h"
#include "plugins/shapes/masks/virudi_extrude_node.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <QRandomGenerator>
#include <QUuid>

#include <cmath>

#include <memory>
#include <vector>

namespace krel::test {
using namespace krel::shapes;
namespace mask_nodes_test {

using Indices = std::vector<unsigned int>;

// The square (0, 0)-(100, 100) with its corners in the given order.
Graphic square(bool reversed)
{
    // Drawn as given, the corners run (0, 0) (100, 0) (100, 100) (0, 100). Reversed, they start at
    // (0, 100) and end at (0, 0), so point indices name different corners in the two squares.
    std::vector<point_d> corners = squareCorners(0, 0, 100);
    if (reversed)
        std::reverse(corners.begin(), corners.end());
    return polygon(corners, true);
}

// `g` with one path over its first segment, travelled as given, in place
// of the traced ones.
Graphic withOnePath(Graphic g, bool backward, bool interior = false)
{
    // `g` is a by-value copy, so the caller's graphic keeps its traced paths. Replacing the whole
    // list leaves a single path, whose direction and interior mark are then known to the test and
    // not decided by the tracing.
    Path path(&g);
    path.addIndex(0, backward, true);
    path.orientation = interior;
    g.paths = {path};
    return g;
}

// The points of the top graphic that an angle mask selects. The threshold is in degrees and the
// comparison is signed: a corner turning by +90 passes a threshold of 89 but not 91, and one
// turning by -90 passes -91 but not 0.
Indices angleSelection(const Graphic& input, double threshold)
{
    MaskChain chain(input);
    chain.append(MaskAngleNode::IdType, {{MaskAngleNode::ThresholdParameter, threshold}});
    const Graphic& out = chain.result();
    EXPECT_EQ(out.activeSelection().component, PointComponent);
    return selectedIn(out.activeSelection(), out);
}

TEST(AngleMask, ASquareTurnsOneWayOrTheOtherByItsDirectionOfTravel)
{
    // (0, 0) (100, 0) (100, 100) (0, 100) travelled forward turns by -90
    // degrees at every corner, backward by +90.
    EXPECT_TRUE(angleSelection(withOnePath(square(false), false), 0.0).empty());
    EXPECT_EQ(angleSelection(withOnePath(square(false), true), 0.0), (Indices{0, 1, 2, 3}));
    EXPECT_EQ(angleSelection(withOnePath(square(false), true), 89.0), (Indices{0, 1, 2, 3}));
    EXPECT_TRUE(angleSelection(withOnePath(square(false), true), 91.0).empty());
    // The sign counts, not just the size of the turn: the corners that failed at 0 are selected
    // once the threshold lies below -90.
    EXPECT_EQ(angleSelection(withOnePath(square(false), false), -91.0), (Indices{0, 1, 2, 3}));
}

TEST(AngleMask, APathMarkedInteriorSelectsNothing)
{
    // At -180 degrees every turn counts, but not on an interior path.
    EXPECT_TRUE(angleSelection(withOnePath(square(false), true, true), -180.0).empty());
    EXPECT_TRUE(angleSelection(withOnePath(square(false), false, true), -180.0).empty());
    // A traced square has an interior path and an outer one, whose
    // direction of travel does not depend on the drawing's: only the outer
    // one is judged, either way the square was drawn.
    for (bool reversed : {false, true}) {
        const Graphic g = square(reversed);
        ASSERT_EQ(g.paths.size(), 2u);
        EXPECT_NE(g.paths[0].orientation, g.paths[1].orientation);
        EXPECT_TRUE(angleSelection(g, 0.0).empty()) << reversed;
        // The outer path turns by -90 at its corners whichever way the square was drawn, so 0
        // selects nothing and -91 selects the four points. Were the interior path judged too, its
        // opposite turns of +90 would show up at 0.
        EXPECT_EQ(angleSelection(g, -91.0), (Indices{0, 1, 2, 3})) << reversed;
    }
}

TEST(AngleMask, OnlyOnCurvePointsOfACurveSpanAreJudged)
{
    // The first side bulges far out with controls that turn back on
    // themselves: judged by its end points, each corner still turns by a
    // right angle.
    const Graphic curved = polygon(squareCorners(0, 0, 100), true, 0, vector_d(-300, 400), vector_d(300, 400));
    ASSERT_EQ(curved.points.size(), 4u);
    // A guard on the input: if the controls were dropped and the span came out straight, the
    // checks below would pass without testing a curve.
    ASSERT_EQ(curved.spanAtIndex(0).type, Span::Curve);
    const Graphic g = withOnePath(curved, true);
    EXPECT_EQ(angleSelection(g, 89.0), (Indices{0, 1, 2, 3}));
    EXPECT_TRUE(angleSelection(g, 91.0).empty());
    const std::vector<AngleData> ring = MaskAngleNode::collectPoints(g, g.paths[0]);
    // Five entries for four points means at least one point occurs twice in the ring. The loop
    // checks that entries sit on the graphic's own points, so no control of the curve has slipped
    // in as a position.
    ASSERT_EQ(ring.size(), 5u);
    for (const AngleData& entry : ring)
        EXPECT_EQ(entry.position, g.points[entry.pointIndex]);
}

TEST(AngleMask, AnOpenPolylineDropsItsLastPointAndWrapsAround)
{
    // (0, 0) (100, 0) (100, 100) (0, 100), open. Travelled backward the
    // ring is points 3, 2, 1 (point 0 dropped), and point 3's predecessor
    // is point 1: the turns are 135, 90 and 135 degrees.
    const Graphic open = polygon(squareCorners(0, 0, 100), false);
    const Graphic backward = withOnePath(open, true);
    EXPECT_EQ(angleSelection(backward, -179.0), (Indices{1, 2, 3}));
    // The 90 degree turn at point 2 falls below the threshold, while points 1 and 3 stay with
    // their 135 degrees. The thresholds 134 and 136 then close in on that value from both sides.
    EXPECT_EQ(angleSelection(backward, 100.0), (Indices{1, 3}));
    EXPECT_EQ(angleSelection(backward, 134.0), (Indices{1, 3}));
    EXPECT_TRUE(angleSelection(backward, 136.0).empty());
    // Forward the turns are the same, negated, and point 3 is dropped.
    const Graphic forward = withOnePath(open, false);
    EXPECT_TRUE(angleSelection(forward, 0.0).empty());
    EXPECT_EQ(angleSelection(forward, -179.0), (Indices{0, 1, 2}));
    // The forward turns at points 0, 1 and 2 are -135, -90 and -135. Only -90 is above -134, so
    // point 1 alone remains, where the backward path at 134 kept the other two.
    EXPECT_EQ(angleSelection(forward, -134.0), (Indices{1}));
}

TEST(AngleMask, ChildGraphicsAreJudgedInTheirOwnMasks)
{
    Graphic top = withOnePath(square(false), true);
    Graphic child = withOnePath(polygon(squareCorners(500, 0, 10), true), true);
    // The child gets an id of its own, so that its selection can be told from the top graphic's.
    // Both use the indices 0 to 3, and a mix-up would otherwise go unseen.
    child.id = GraphicId(QUuid::createUuid());
    top.addChild(child, trans_affine());
    top.rebuildBounds(true);
    MaskChain chain(top);
    // No threshold is passed, so the node's default applies. The corners of both graphics turn by
    // +90, as their paths are travelled backward.
    chain.append(MaskAngleNode::IdType);
    const Graphic& out = chain.result();
    ASSERT_EQ(out.children.size(), 1u);
    EXPECT_EQ(selectedIn(out.activeSelection(), out), (Indices{0, 1, 2, 3}));
    EXPECT_EQ(selectedIn(out.activeSelection(), out.children.front()), (Indices{0, 1, 2, 3}));
    // The base stores the result under the default name "angle".
    GraphicMask named;
    EXPECT_TRUE(out.mask("angle", PointComponent, &named));
}

// ---- contains ----

// A square inside the intersector (0, 0)-(100, 100), a point far outside
// and two straight spans: one whose ends lie outside while the centre of
// its bounds lies inside, one wholly inside.
Graphic containsInput()
{
    Graphic g;
    // The order of adding fixes the indices the tests expect: 0 to 3 are the inner square, 4 is
    // the lone far point, and 5 and 6 are the ends of the crossing span.
    for (const point_d& p : squareCorners(25, 25, 50))
        g.addPoint(p);
    g.addPoint(point_d(300, 300));
    g.addPoint(point_d(-50, 50));
    g.addPoint(point_d(150, 50));
    addRun(g, {0, 1, 2, 3}, true);   // spans 0-3, inside
    // This span runs from (-50, 50) to (150, 50). Both ends are outside the intersector, but the
    // centre of its bounds is (50, 50), which is inside, and that is what tells the intersection
    // modes apart.
    addRun(g, {5, 6}, false);        // span 4, across
    g.recalculate();
    g.rebuildBounds(true);
    return g;
}

struct ContainsGraph
{
    // Builds the graph with the node under test at the end of the chain. The intersector is a
    // second source wired to the node's extra port, and with false that port stays unconnected.
    explicit ContainsGraph(bool connectIntersector) : chain(containsInput())
    {
        node = chain.append(MaskContainsNode::IdType);
        if (connectIntersector) {
            StaticVirudiNode* intersector = chain.addSource(square(false));
            EXPECT_TRUE(chain.graph.connectPorts(intersector->defaultOutputPort(),
                                                 node->dataPort(MaskContainsNode::IntersectorPort)));
        }
    }
    MaskChain chain;
    Node* node = nullptr;
};

TEST(ContainsMask, WithoutAnIntersectorTheMaskIsAnEmptyPointsMask)
{
    ContainsGraph g(false);
    const Graphic& out = g.chain.result();
    EXPECT_EQ(out.activeSelection().component, PointComponent);
    EXPECT_FALSE(out.activeSelection().hasSelection());
}

TEST(ContainsMask, PointsInsideTheIntersectorAreSelected)
{
    ContainsGraph g(true);
    const Graphic& out = g.chain.result();
    EXPECT_EQ(out.activeSelection().component, PointComponent);
    // Point 4 at (300, 300) and points 5 and 6, at x = -50 and x = 150, lie outside the
    // intersector and must be absent.
    EXPECT_EQ(selectedIn(out.activeSelection(), out), (Indices{0, 1, 2, 3}));
}

TEST(ContainsMask, SpansAreTestedByTheModesRule)
{
    struct Case
    {
        int mode;
        Indices spans;
    };
    // Mode 2 also takes span 4, which goes by the centre of its bounds. Modes 0 and 1 give the
    // same answer for this input, so the test does not separate them. The unknown mode 3 selects
    // nothing but still yields a mask of spans.
    for (const Case& c : {Case{0, {0, 1, 2, 3}}, Case{1, {0, 1, 2, 3}}, Case{2, {0, 1, 2, 3, 4}}, Case{3, {}}}) {
        ContainsGraph g(true);
        g.node->setParameterValue(MaskContainsNode::ComponentTypeParameter, 1);
        // A mode beyond the known options is written to the node's cache instead of its parameter,
        // so that the evaluation itself meets the odd value.
        if (c.mode > 2)
            g.chain.setCacheValue(g.node, MaskContainsNode::IntersectionModeParameter, c.mode);
        else
            g.node->setParameterValue(MaskContainsNode::IntersectionModeParameter, c.mode);
        const Graphic& out = g.chain.result();
        EXPECT_EQ(out.activeSelection().component, SpanComponent) << c.mode;
        EXPECT_EQ(selectedIn(out.activeSelection(), out), c.spans) << c.mode;
    }
}

TEST(ContainsMask, OtherKindsGiveEmptyMasksOfTheirKind)
{
    struct Case
    {
        int type;
        Component kind;
    };
    // Types 2 to 4 keep their own component kind although nothing is selected. Values off either
    // end of the range, here 5 and -1, give the kind 0 instead of falling back to points.
    for (const Case& c : {Case{2, SegmentComponent}, Case{3, PathComponent}, Case{4, GraphicComponent},
                          Case{5, Component(0)}, Case{-1, Component(0)}}) {
        ContainsGraph g(true);
        if (c.type < 0 || c.type > 4)
            g.chain.setCacheValue(g.node, MaskContainsNode::ComponentTypeParameter, c.type);
        else
            g.node->setParameterValue(MaskContainsNode::ComponentTypeParameter, c.type);
        const Graphic& out = g.chain.result();
        EXPECT_EQ(out.activeSelection().component, c.kind) << c.type;
        EXPECT_FALSE(out.activeSelection().hasSelection()) << c.type;
    }
}

TEST(ContainsMask, AgreesWithBoostGeometryAwayFromTheOutline)
{
    namespace bg = boost::geometry;
    using BoostPoint = bg::model::d2::point_xy<double>;
    // A wobbly outline of 200 straight spans and 2,000 seeded points around it.
    std::vector<point_d> corners;
    for (int i = 0; i < 200; ++i) {
        const double a = 6.283185307179586 * i / 200;
        // The radius swings between 70 and 130 in five lobes, so the outline has dents as well as
        // bulges. A test against its bounds or its convex hull would give wrong answers for points
        // in the dents.
        const double r = 100.0 * (1.0 + 0.3 * std::sin(5.0 * a));
        corners.push_back(point_d(r * std::cos(a), r * std::sin(a)));
    }
    // A fixed seed keeps the points the same from run to run, so a failing index can be looked up
    // again.
    QRandomGenerator random(2077);
    Graphic scattered;
    for (int i = 0; i < 2000; ++i)
        scattered.addPoint(point_d(random.bounded(300.0) - 150.0, random.bounded(300.0) - 150.0));
    scattered.recalculate();

    MaskChain chain(scattered);
    Node* node = chain.append(MaskContainsNode::IdType);
    StaticVirudiNode* intersector = chain.addSource(polygon(corners, true));
    ASSERT_TRUE(chain.graph.connectPorts(intersector->defaultOutputPort(),
                                         node->dataPort(MaskContainsNode::IntersectorPort)));
    const Graphic& out = chain.result();
    GraphicMask mask = out.activeSelection();
    const ComponentMask& selected = mask.maskForGraphic(out);

    bg::model::polygon<BoostPoint> area;
    // The outline is kept a second time as a line because the distance from a point to a polygon
    // is zero when the point is inside. Only the line tells how near an inner point is to the
    // edge.
    bg::model::linestring<BoostPoint> ring;
    for (const point_d& p : corners) {
        area.outer().push_back(BoostPoint(p.x, p.y));
        ring.push_back(BoostPoint(p.x, p.y));
    }
    // Both shapes repeat their first point at the end. Without that, the line would lack its
    // closing edge, and points near that edge would not be skipped below.
    area.outer().push_back(area.outer().front());
    ring.push_back(ring.front());
    // Boost's polygon type expects a clockwise ring by default, while these corners run the other
    // way, so the ring is put in the expected order before `within` is asked.
    bg::correct(area);
    int compared = 0;
    int inside = 0;
    for (std::size_t i = 0; i < scattered.points.size(); ++i) {
        const BoostPoint p(scattered.points[i].x, scattered.points[i].y);
        // Within the hit tolerance of the outline the node counts a point
        // as inside either way.
        if (bg::distance(p, ring) <= 2.5)
            continue;
        ++compared;
        const bool within = bg::within(p, area);
        inside += within ? 1 : 0;
        EXPECT_EQ(selected[i], within) << i;
    }
    // These counts show that the loop did real work: few points may be skipped for being near the
    // outline, and a good number must lie inside, so a mask that selects nothing cannot agree by
    // chance.
    EXPECT_GT(compared, 1900);
    EXPECT_GT(inside, 300);
}

// ---- index ----

Graphic tenPoints()
{
    std::vector<point_d> points;
    // An open zigzag: (0, 0) (10, 7) (20, 14) (30, 0) and so on, ten points joined by nine spans.
    for (int i = 0; i < 10; ++i)
        points.push_back(point_d(i * 10.0, (i % 3) * 7.0));
    return polygon(points, false);
}

Graphic withChildren()
{
    Graphic top = tenPoints();
    Graphic first = square(false);
    // The children get ids of their own, so that per-graphic masks can be read for them separately
    // from the top graphic's.
    first.id = GraphicId(QUuid::createUuid());
    Graphic second = tenPoints();
    second.id = GraphicId(QUuid::createUuid());
    top.addChild(first, trans_affine());
    top.addChild(second, trans_affine::translation(0, 200));
    top.recalculate();
    top.rebuildBounds(true);
    return top;
}

TEST(IndexMask, SelectsTheIndexInTheTopGraphicOnly)
{
    MaskChain chain(withChildren());
    chain.append(MaskIndexNode::IdType, {{MaskIndexNode::IndexParameter, 3}});
    const Graphic& out = chain.result();
    const GraphicMask& mask = out.activeSelection();
    EXPECT_EQ(mask.component, PointComponent);
    EXPECT_EQ(selectedIn(mask, out), (Indices{3}));
    // The first child has four points and the second ten, so index 3 exists in both. Their empty
    // selections are therefore down to the node's choice of graphic and not to a lack of points.
    for (const Graphic& child : out.children)
        EXPECT_TRUE(selectedIn(mask, child).empty());
    EXPECT_EQ(mask.size(), 1u);
}

TEST(IndexMask, OptionsNameTheKindAndUnknownOnesReadAsPoints)
{
    struct Case
    {
        int option;
        Component kind;
    };
    // The unknown option 9 reads as points here, whereas the contains, random and convert nodes
    // answer an unknown option with the kind 0.
    for (const Case& c : {Case{1, SpanComponent}, Case{2, SegmentComponent}, Case{3, PathComponent},
                          Case{4, GraphicComponent}, Case{9, PointComponent}}) {
        MaskChain chain(withChildren());
        Node* node = chain.append(MaskIndexNode::IdType, {{MaskIndexNode::IndexParameter, 40}});
        if (c.option > 4)
            chain.setCacheValue(node, MaskIndexNode::ComponentTypeParameter, c.option);
        else
            node->setParameterValue(MaskIndexNode::ComponentTypeParameter, c.option);
        const Graphic& out = chain.result();
        EXPECT_EQ(out.activeSelection().component, c.kind) << c.option;
        // Past the component count, the index is selected all the same.
        EXPECT_EQ(selectedIn(out.activeSelection(), out), (Indices{40})) << c.option;
    }
}

// ---- random ----

Indices randomSelection(const Graphic& input, int seed, double probability)
{
    // The points a random mask selects in the top graphic. The probability is a percentage from 0
    // to 100, not a fraction.
    MaskChain chain(input);
    chain.append(MaskRandomNode::IdType,
                 {{MaskRandomNode::SeedParameter, seed}, {MaskRandomNode::ProbabilityParameter, probability}});
    const Graphic& out = chain.result();
    return selectedIn(out.activeSelection(), out);
}

TEST(RandomMask, SeedsGiveFixedSelections)
{
    // The exact indices are pinned, so a different generator or a different order of draws fails
    // here. Seed 0 picks five of ten points and seed 7 picks six: 50 is the chance of a single
    // point and not a quota.
    EXPECT_EQ(randomSelection(tenPoints(), 0, 50), (Indices{0, 2, 3, 6, 8}));
    EXPECT_EQ(randomSelection(tenPoints(), 7, 50), (Indices{1, 4, 5, 6, 8, 9}));
}

TEST(RandomMask, EveryEvaluationGivesTheSameSelection)
{
    MaskChain chain(tenPoints());
    Node* node = chain.append(MaskRandomNode::IdType, {{MaskRandomNode::SeedParameter, 7}});
    const Indices first = selectedIn(chain.result().activeSelection(), chain.result());
    for (int pass = 0; pass < 3; ++pass) {
        // The seed is written again unchanged to prompt another evaluation. A node that carried
        // its random state on from the previous pass would give a different selection here.
        chain.setCacheValue(node, MaskRandomNode::SeedParameter, 7);
        const Graphic& out = chain.result();
        EXPECT_EQ(selectedIn(out.activeSelection(), out), first) << pass;
    }
}

TEST(RandomMask, CertaintySelectsEveryComponentOfEveryGraphicAndZeroNone)
{
    struct Case
    {
        int option;
        Component kind;
    };
    for (const Case& c : {Case{0, PointComponent}, Case{1, SpanComponent}, Case{2, SegmentComponent},
                          Case{3, PathComponent}, Case{4, GraphicComponent}}) {
        // The two ends of the range must be exact: at 100 no component may be missed, and at 0
        // none may slip through, whatever numbers are drawn.
        for (double probability : {100.0, 0.0}) {
            MaskChain chain(withChildren());
            chain.append(MaskRandomNode::IdType, {{MaskRandomNode::ProbabilityParameter, probability},
                                                  {MaskRandomNode::ComponentTypeParameter, c.option}});
            const Graphic& out = chain.result();
            GraphicMask mask = out.activeSelection();
            EXPECT_EQ(mask.component, c.kind);
            // The expected count is asked from the mask for the graphic at hand, so the same check
            // serves graphics of different sizes and the five component kinds. The children are
            // checked as well, since this node covers them, unlike the index mask.
            const auto expectAll = [&](const Graphic& g) {
                const unsigned int count = mask.componentCount(g);
                const Indices got = mask.maskForGraphic(g).toVector(0xFFFFFFFFu);
                EXPECT_EQ(got.size(), probability > 0 ? count : 0u) << c.option << " " << probability;
            };
            expectAll(out);
            for (const Graphic& child : out.children)
                expectAll(child);
        }
    }
}

TEST(RandomMask, AnUnknownKindGivesKindNone)
{
    MaskChain chain(tenPoints());
    Node* node = chain.append(MaskRandomNode::IdType);
    chain.setCacheValue(node, MaskRandomNode::ComponentTypeParameter, 5);
    const Graphic& out = chain.result();
    EXPECT_EQ(out.activeSelection().component, Component(0));
}

TEST(RandomMask, ANameStoresTheResultInTheGraphic)
{
    MaskChain chain(tenPoints());
    chain.append(MaskRandomNode::IdType, {{VirudiMaskGeneratorNode::NameParameter, QStringLiteral("picked")}});
    const Graphic& out = chain.result();
    GraphicMask named;
    ASSERT_TRUE(out.mask("picked", PointComponent, &named));
    // Neither seed nor probability is set, so this is the selection pinned above for seed 0 at 50
    // percent, reached through the defaults. The name adds a stored copy, and the active selection
    // stays as it would be without one.
    EXPECT_EQ(selectedIn(named, out), (Indices{0, 2, 3, 6, 8}));
    EXPECT_EQ(selectedIn(out.activeSelection(), out), (Indices{0, 2, 3, 6, 8}));
}

// ---- mask modifiers ----

// The output selection of a grow-and-shrink node on a selection of the
// ten-point polyline.
Indices grown(std::initializer_list<unsigned int> picked, int steps)
{
    MaskChain chain(tenPoints());
    Node* node = chain.append(MaskGrowAndShrinkNode::IdType, {{MaskGrowAndShrinkNode::StepsParameter, steps}});
    // An empty list sets the parameter to its None mode instead of handing it a mask with nothing
    // in it.
    if (picked.size() == 0)
        MaskChain::pickMode(node, MaskParameter::None);
    else
        MaskChain::pick(node, pointsMask(GraphicId(), picked));
    const Graphic& out = chain.result();
    return selectedIn(out.activeSelection(), out);
}

TEST(GrowAndShrinkMask, StepsGrowShrinkOrKeepTheSelection)
{
    EXPECT_EQ(grown({4, 5}, 0), (Indices{4, 5}));
    // A step reaches one neighbour further along the polyline on both sides: point 4 becomes 3 to
    // 5, and with two steps 2 to 6.
    EXPECT_EQ(grown({4}, 1), (Indices{3, 4, 5}));
    EXPECT_EQ(grown({4}, 2), (Indices{2, 3, 4, 5, 6}));
    // Shrinking by more steps than the selection can give ends in an empty selection. A longer run
    // loses a point from both ends per step, so 2 to 6 becomes 3 to 5.
    EXPECT_TRUE(grown({4}, -3).empty());
    EXPECT_EQ(grown({2, 3, 4, 5, 6}, -1), (Indices{3, 4, 5}));
    // Growing starts from what is selected, so with nothing selected there is nothing to grow,
    // however many steps are asked for.
    EXPECT_TRUE(grown({}, 3).empty());
}

TEST(ConvertMask, ConvertsAsTheGraphicMaskDoes)
{
    const Graphic input = withChildren();
    for (int option : {0, 1, 2, 3, 4}) {
        MaskChain chain(input);
        Node* node = chain.append(ConvertMaskNode::IdType, {{ConvertMaskNode::TargetKindParameter, option}});
        const GraphicMask picked = pointsMask(chain.topId(), {1, 2, 3});
        MaskChain::pick(node, picked);
        const Graphic& out = chain.result();
        // The expected mask comes from converting the picked one directly, against a copy of the
        // graphic the source puts out. The chain's own graphic is left alone by that conversion.
        Graphic copy(*chain.output(chain.source));
        GraphicMask expected = picked;
        // The component kinds are single bits and the option is the bit's position: option 0 gives
        // 1 for points, and option 3 gives 8 for paths.
        expected.convert(copy, Component(1 << option));
        // The output is the graphic's active selection whatever its mode.
        GraphicMask got = out.activeSelection();
        got.maskMode = expected.maskMode;
        EXPECT_EQ(got, expected) << option;
        // Two empty masks would also compare equal, so the result must hold a selection for the
        // five targets.
        EXPECT_TRUE(got.hasSelection()) << option;
        EXPECT_EQ(out.activeSelection().component, Component(1 << option)) << option;
    }
}

TEST(ConvertMask, AnUnknownTargetGivesKindNone)
{
    MaskChain chain(tenPoints());
    Node* node = chain.append(ConvertMaskNode::IdType);
    MaskChain::pick(node, pointsMask(GraphicId(), {1}));
    chain.setCacheValue(node, ConvertMaskNode::TargetKindParameter, 7);
    const Graphic& out = chain.result();
    EXPECT_EQ(out.activeSelection().component, Component(0));
}

// ---- records and panels ----

void configure(Node* node)
{
    // Gives a node values that can be told from a fresh one, such as -7 steps where the default is
    // 1. A record that lost a parameter would then come back with a visible difference. A kind
    // with no branch here keeps its defaults, so a new kind in the suite below needs one.
    const QByteArray kind = node->nodeType();
    if (kind == MaskAngleNode::IdType) {
        node->setParameterValue(MaskAngleNode::ThresholdParameter, -42.5);
        node->setParameterValue(VirudiMaskGeneratorNode::InvertParameter, true);
    } else if (kind == MaskContainsNode::IdType) {
        node->setParameterValue(MaskContainsNode::ComponentTypeParameter, 1);
        node->setParameterValue(MaskContainsNode::IntersectionModeParameter, 2);
    } else if (kind == MaskIndexNode::IdType) {
        node->setParameterValue(MaskIndexNode::ComponentTypeParameter, 3);
        node->setParameterValue(MaskIndexNode::IndexParameter, 17);
    } else if (kind == MaskRandomNode::IdType) {
        node->setParameterValue(MaskRandomNode::ProbabilityParameter, 12.5);
        node->setParameterValue(MaskRandomNode::SeedParameter, 99);
        node->setParameterValue(VirudiMaskGeneratorNode::NameParameter, QStringLiteral("dots"));
    } else if (kind == MaskGrowAndShrinkNode::IdType) {
        node->setParameterValue(MaskGrowAndShrinkNode::StepsParameter, -7);
    } else if (kind == ConvertMaskNode::IdType) {
        node->setParameterValue(ConvertMaskNode::TargetKindParameter, 3);
    } else if (kind == VirudiExtrudeNode::IdType) {
        node->setParameterValue(VirudiExtrudeNode::DirectionParameter, QVariant::fromValue(point_d(-3.5, 8)));
        node->setParameterValue(VirudiExtrudeNode::SelfIntersectParameter, false);
        node->setParameterValue(VirudiExtrudeNode::RemoveInternalParameter, true);
        node->setParameterValue(VirudiExtrudeNode::InsetParameter, 2.25);
    }
}

class MaskKind : public ::testing::TestWithParam<QByteArray>
{
protected:
    // The kinds have to be registered before a test can make a node from the id it gets as its
    // parameter.
    void SetUp() override { ensureShapesKinds(); }
};

TEST_P(MaskKind, RoundTripsItsRecordToIdenticalBytes)
{
    expectRecordRoundTrip(GetParam(), configure, expectSameParameterValues);
}

TEST_P(MaskKind, SurvivesEveryCutOfItsRecord)
{
    expectEveryCutSurvived(GetParam(), configure);
}

TEST_P(MaskKind, NamesEveryParameterWithARealWord)
{
    expectOwnParametersLabelled(GetParam(), [](Node*, Parameter* parameter) {
        EXPECT_EQ(parameter->dirty(), 0x82u) << parameter->id();
    });
}

INSTANTIATE_TEST_SUITE_P(Built, MaskKind,
                         ::testing::Values(MaskAngleNode::IdType, MaskContainsNode::IdType, MaskIndexNode::IdType,
                                           MaskRandomNode::IdType, MaskGrowAndShrinkNode::IdType,
                                           ConvertMaskNode::IdType, VirudiExtrudeNode::IdType),
                         [](const ::testing::TestParamInfo<QByteArray>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the dotted front of the id is cut off and the part after
                             // the last dot is used. With no dot, `lastIndexOf` gives -1 and the
                             // whole id remains.
                             return info.param.mid(info.param.lastIndexOf('.') + 1).toStdString();
                         });

using Rows = QVector<QVector<unsigned int>>;

Rows rowsOf(const QByteArray& kind, QStringList* titles = nullptr)
{
    // Lays out the panel of a lone node outside a graph and returns the parameter ids of its
    // groups, one inner list per group in panel order. The titles are collected alongside when
    // asked for, with the same indices.
    std::unique_ptr<Node> node(Node::makeKind(kind, true));
    Rows rows;
    // The cache is given a bare pointer to the node. Being declared after it, the cache and the
    // layout are destroyed before the node is.
    NodeCache cache(node.get(), nullptr);
    ParameterLayout layout(QByteArrayLiteral("test"));
    node->layoutParameters(&cache, &layout);
    for (const ParameterViewGroup* group : layout.groups()) {
        rows.append(group->parameterIds());
        if (titles)
            titles->append(group->title());
    }
    return rows;
}

TEST(MaskKinds, PanelsHoldTheBaseGroupThenTheKindsOwn)
{
    ensureShapesKinds();
    // The order within a group is checked as well as its members. The mask generators share the
    // base group {4, 3} and the two mask modifiers {2, 4}. The index mask lists parameter 6 before
    // 5, so rows do not simply follow the ids.
    EXPECT_EQ(rowsOf(MaskAngleNode::IdType), (Rows{{4, 3}, {5}}));
    EXPECT_EQ(rowsOf(MaskContainsNode::IdType), (Rows{{4, 3}, {5, 6}}));
    EXPECT_EQ(rowsOf(MaskIndexNode::IdType), (Rows{{4, 3}, {6, 5}}));
    EXPECT_EQ(rowsOf(MaskRandomNode::IdType), (Rows{{4, 3}, {6, 5, 7}}));
    EXPECT_EQ(rowsOf(MaskGrowAndShrinkNode::IdType), (Rows{{2, 4}, {5}}));
    EXPECT_EQ(rowsOf(ConvertMaskNode::IdType), (Rows{{2, 4}, {5}}));
    QStringList titles;
    EXPECT_EQ(rowsOf(VirudiExtrudeNode::IdType, &titles), (Rows{{2}, {4, 5, 7}}));
    // `value(1)` gives an empty string when there is no second group, so a missing title fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(titles.value(1), QStringLiteral("Extrude"));
}

TEST(MaskKinds, DefaultsUnitsAndPorts)
{
    ensureShapesKinds();
    std::unique_ptr<Node> angle(Node::makeKind(MaskAngleNode::IdType, true));
    EXPECT_EQ(angle->parameterValue(VirudiMaskGeneratorNode::NameParameter).toString(), QStringLiteral("angle"));
    EXPECT_EQ(angle->parameterData(MaskAngleNode::ThresholdParameter, Parameter::UnitMaskRole).toInt(), 768);
    EXPECT_EQ(angle->parameterData(MaskAngleNode::ThresholdParameter, Parameter::NameRole).toString(),
              QStringLiteral("Angle"));
    std::unique_ptr<Node> random(Node::makeKind(MaskRandomNode::IdType, true));
    EXPECT_EQ(random->parameterValue(MaskRandomNode::ProbabilityParameter).toDouble(), 50.0);
    EXPECT_EQ(random->parameterData(MaskRandomNode::ProbabilityParameter, Parameter::UnitMaskRole).toInt(), 3072);
    // Out of range values are clamped and not refused: 250 becomes 100 where the previous value
    // was 50, and for the steps below -500 becomes -100.
    random->setParameterValue(MaskRandomNode::ProbabilityParameter, 250.0);
    EXPECT_EQ(random->parameterValue(MaskRandomNode::ProbabilityParameter).toDouble(), 100.0);
    std::unique_ptr<Node> grow(Node::makeKind(MaskGrowAndShrinkNode::IdType, true));
    EXPECT_EQ(grow->parameterValue(MaskGrowAndShrinkNode::StepsParameter).toInt(), 1);
    grow->setParameterValue(MaskGrowAndShrinkNode::StepsParameter, -500);
    EXPECT_EQ(grow->parameterValue(MaskGrowAndShrinkNode::StepsParameter).toInt(), -100);
    std::unique_ptr<Node> contains(Node::makeKind(MaskContainsNode::IdType, true));
    const Port* intersector = contains->dataPort(MaskContainsNode::IntersectorPort);
    ASSERT_NE(intersector, nullptr);
    // The port has to be optional for the node to be evaluated with no intersector, the case in
    // which it puts out an empty points mask.
    EXPECT_TRUE(intersector->attributes() & Port::Optional);
    EXPECT_EQ(intersector->direction(), InputDirection);
    std::unique_ptr<Node> extrude(Node::makeKind(VirudiExtrudeNode::IdType, true));
    EXPECT_EQ(extrude->parameterValue(VirudiExtrudeNode::DirectionParameter).value<point_d>(), point_d(20, -20));
    EXPECT_TRUE(extrude->parameterValue(VirudiExtrudeNode::SelfIntersectParameter).toBool());
    // Parameter 2 holds the selection the extrusion works on, the same id as the first group of
    // its panel. It must ask for spans from the start.
    EXPECT_EQ(dynamic_cast<MaskParameter*>(extrude->parameter(2))->type(), SpanComponent);
}

} // namespace mask_nodes_test
} // namespace krel::test
