// The whole-graphic modifiers evaluated in graphs as a person checks their
// results: areas, lengths and point counts of the boolean, self-intersect,
// chamfer, spiral modifier, stroke and trim nodes' outputs, their rows, and
// their records.

#include "shapes_fixture.h"

#include "plugins/shapes/modifiers/boolean_virudi_node.h"
#include "plugins/shapes/modifiers/chamfer_node.h"
#include "plugins/shapes/modifiers/self_intersect_virudi_node.h"
#include "plugins/shapes/modifiers/spiral_modifier_node.h"
#include "plugins/shapes/modifiers/stroke_virudi_node.h"
#include "plugins/shapes/modifiers/trim_segment_node.h"

#include "studio/core/event_dispatcher.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/variable_parameter.h"

#include "kernel/boolean/graphic_booleaner.h"
#include "kernel/editing/graphic_chamfer.h"
#include "kernel/editing/segment_trimmer.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/paint/material.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace krel::test {
using namespace krel::shapes;
namespace modifier_nodes_test {

using Values = std::initializer_list<std::pair<unsigned int, QVariant>>;
using Rows = QVector<QVector<unsigned int>>;

// GraphicBuilder only draws here, so the lengths and bounds are brought up to date afterwards with
// recalculate and rebuildBounds. The corner (x, y) is the low one: square(50, 50, 100) runs from
// 50 to 150 on both axes and shares a 50 by 50 patch with square(0, 0, 100).
Graphic square(double x, double y, double size)
{
    Graphic g;
    GraphicBuilder builder(&g);
    builder.startGraphic();
    builder.drawRect(x, y, size, size);
    builder.endGraphic();
    g.recalculate();
    g.rebuildBounds(true);
    return g;
}

// The drawing order fixes the numbering: a becomes point 0 and b point 1. The spiral tests rely on
// it when they select index 1 and later read points[1] as the line's end.
Graphic line(point_d a, point_d b)
{
    Graphic g;
    GraphicBuilder builder(&g);
    builder.startGraphic();
    builder.moveTo(a);
    builder.lineTo(b);
    builder.endGraphic();
    g.recalculate();
    g.rebuildBounds(true);
    return g;
}

// Two values are equal here when all they stream is equal, which is stricter than sameGeometry. It
// also serves types such as Material, whose contents are compared through their record.
template <class T>
QByteArray bytesOf(const T& g)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << g;
    return bytes;
}

// What a graphic looks like, without its identity.
bool sameGeometry(const Graphic& a, const Graphic& b)
{
    // The counts are compared before anything is indexed, because the loops below use positions
    // from a to read b.
    if (!samePoints(a.points, b.points) || a.segments.size() != b.segments.size() || a.spanCount != b.spanCount)
        return false;
    for (std::size_t i = 0; i < a.segments.size(); ++i) {
        const Segment& s = a.segments[i];
        const Segment& t = b.segments[i];
        if (s.spans.size() != t.spans.size())
            return false;
        // Spans are matched by point index and type, not by coordinates, which is enough once the
        // point lists agree. Order counts too: the same outline started at another corner, or with
        // its segments swapped, is reported as different.
        for (std::size_t k = 0; k < s.spans.size(); ++k)
            if (s.spans[k].startPoint != t.spans[k].startPoint || s.spans[k].endPoint != t.spans[k].endPoint
                || s.spans[k].type != t.spans[k].type)
                return false;
    }
    return true;
}

// Adds up the lengths stored in the graphic's own segments; nothing is measured here, so the
// graphic must have been recalculated. Children are not visited.
double totalLength(const Graphic& g)
{
    double length = 0.0;
    for (const Segment& s : g.segments)
        length += s.length;
    return length;
}

// The points some span starts or ends at: a split may leave the merged
// copies of a crossing point behind, unused.
std::set<std::uint32_t> usedPoints(const Graphic& g)
{
    // A set counts a point shared by several spans once. On the split star, 15 spans name 30 ends
    // but only 10 different points.
    std::set<std::uint32_t> used;
    for (const Segment& s : g.segments)
        for (const Span& span : s.spans) {
            used.insert(span.startPoint);
            used.insert(span.endPoint);
        }
    return used;
}

using Chain = ShapesChain;

// The rows of every group the node lays out, from its cache's values.
Rows rowsOf(Node* node)
{
    // A new cache and layout are made on each call, so calling again after setParameterValue shows
    // the rows for the new value. The groups are flattened in layout order, which makes last() the
    // bottom row of the last group.
    Rows rows;
    NodeCache cache(node, nullptr);
    ParameterLayout layout(QByteArrayLiteral("test"));
    node->layoutParameters(&cache, &layout);
    for (const ParameterViewGroup* group : layout.groups())
        rows.append(group->parameterIds());
    return rows;
}

// ---- Boolean ----

struct BooleanGraph : ShapesGraph
{
    // A is connected first and then the B graphics in the order of the vector, which is the order
    // the node is expected to apply them in. An empty vector leaves the B port unconnected, and a
    // test can connect its own B nodes afterwards.
    BooleanGraph(const Graphic& a, std::vector<Graphic> bs, int mode)
    {
        node = add(BooleanVirudiNode::IdType);
        EXPECT_TRUE(connect(addSource(a), node, BooleanVirudiNode::InputAPort));
        for (const Graphic& b : bs)
            EXPECT_TRUE(connect(addSource(b), node, BooleanVirudiNode::InputBPort));
        node->setParameterValue(BooleanVirudiNode::ModeParameter, mode);
    }
    const Graphic& result() { return resultOf(node); }
    Node* node = nullptr;
};

// One boolean mode, as the raw number stored in the parameter, with the area it must leave from
// the two squares of the test below.
struct AreaCase
{
    int mode;
    double area;
};

class BooleanAreas : public ::testing::TestWithParam<AreaCase>
{
};

TEST_P(BooleanAreas, OfTwoOverlappingSquares)
{
    // The squares cover 10000 each and overlap from 50 to 100 on both axes, which is 2500. All the
    // expected areas follow from these three numbers.
    BooleanGraph graph(square(0, 0, 100), {square(50, 50, 100)}, GetParam().mode);
    EXPECT_NEAR(enclosedArea(graph.result()), GetParam().area, 1e-6);
}

// Mode 0 joins the squares: 10000 + 10000 - 2500 = 17500. Modes 1 and 2 subtract one from the
// other, and since both are the same size each leaves 10000 - 2500 = 7500.
INSTANTIATE_TEST_SUITE_P(Modes, BooleanAreas,
                         ::testing::Values(AreaCase {0, 17500.0}, AreaCase {1, 7500.0}, AreaCase {2, 7500.0}));

TEST(Boolean, DefaultsToBMinusAAndMode5LeavesTwoLonePoints)
{
    // The node is made from its kind id without a graph around it, so the kinds have to be in
    // place before makeKind is called.
    ensureShapesKinds();
    std::unique_ptr<Node> fresh(Node::makeKind(BooleanVirudiNode::IdType, true));
    EXPECT_EQ(fresh->parameterValue(BooleanVirudiNode::ModeParameter).toInt(), 2);
    EXPECT_EQ(fresh->parameterData(BooleanVirudiNode::ModeParameter, Parameter::ViewFlagsRole).toInt(), 4);
    Port* b = fresh->dataPort(BooleanVirudiNode::InputBPort);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->allowMultiple());
    EXPECT_TRUE(b->isOptional());
    EXPECT_EQ(b->name(), QStringLiteral("Input B"));
    EXPECT_FALSE(fresh->dataPort(BooleanVirudiNode::InputAPort)->allowMultiple());

    // Mode 5 keeps just the places where the outlines cross. A's edge y = 100 meets B's edge x =
    // 50 at (50, 100), and A's edge x = 100 meets B's edge y = 50 at (100, 50).
    BooleanGraph graph(square(0, 0, 100), {square(50, 50, 100)}, 5);
    const Graphic& g = graph.result();
    ASSERT_EQ(g.points.size(), 2u);
    EXPECT_TRUE(g.segments.empty());
    std::vector<point_d> found(g.points.begin(), g.points.end());
    // The order in which crossings are found is not part of what is tested, so they are sorted by
    // x before each is compared with its expected place.
    std::sort(found.begin(), found.end(), [](point_d a, point_d b) { return a.x < b.x; });
    EXPECT_NEAR(found[0].x, 50, 1e-9);
    EXPECT_NEAR(found[0].y, 100, 1e-9);
    EXPECT_NEAR(found[1].x, 100, 1e-9);
    EXPECT_NEAR(found[1].y, 50, 1e-9);
}

TEST(Boolean, WithoutBTheOutputIsAnExactCopyOfAInEveryModeAndSwitch)
{
    const Graphic a = square(0, 0, 100);
    for (int mode : {0, 2, 3, 5}) {
        BooleanGraph graph(a, {}, mode);
        // Turned on in each of these modes, to show that the switch has no effect while there is
        // no B to work with.
        graph.node->setParameterValue(BooleanVirudiNode::RemoveNonInteriorParameter, true);
        const Graphic& g = graph.result();
        const Graphic* source = nullptr;
        // The graph holds two nodes, so the one that is not the boolean node is the source. Its
        // output is the reference rather than the local a, because bytesOf compares the whole
        // record and not just the shape.
        for (Node* n : graph.graph.nodes())
            if (n != graph.node)
                source = graph.output(n);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(bytesOf(g), bytesOf(*source)) << mode;
    }
}

TEST(Boolean, TwoBInputsApplyInConnectionOrder)
{
    const Graphic a = square(0, 0, 100);
    const Graphic b1 = square(50, 50, 100);
    // b2 covers -50 to 20 on both axes and so bites 20 by 20 = 400 out of A's corner at the
    // origin, well away from the 2500 that b1 takes at the opposite corner. That leaves 7100.
    const Graphic b2 = square(-50, -50, 70);
    BooleanGraph graph(a, {b1, b2}, 1);
    const Graphic& g = graph.result();
    EXPECT_NEAR(enclosedArea(g), 10000.0 - 2500.0 - 400.0, 1e-6);

    // The same steps taken by hand, in that order.
    Graphic expected(a);
    {
        // The booleaner takes pointers to graphics it may change, so it gets copies. Constructing
        // it does the work, with the result left in expected, which is why the second step
        // continues from the first. The area alone would be the same in either order; the
        // comparison of point and span numbers below is the finer check.
        Graphic first(b1);
        GraphicBooleaner(&expected, &first, GraphicBooleaner::SubtractAMinusB);
    }
    {
        Graphic second(b2);
        GraphicBooleaner(&expected, &second, GraphicBooleaner::SubtractAMinusB);
    }
    EXPECT_TRUE(sameGeometry(g, expected));
}

TEST(Boolean, AConnectionWithoutAGraphicIsSkipped)
{
    // Creating points from an empty B would clear A before the real B came.
    BooleanGraph graph(square(0, 0, 100), {}, 5);
    auto* silent = new SilentVirudi();
    silent->init();
    graph.graph.insertNode(silent);
    // The silent node has to be connected before the real square, since inputs apply in connection
    // order. If the node did not skip it, the real B would meet an A that had already been
    // cleared, and the two crossing points would be missing.
    ASSERT_TRUE(graph.connect(silent, graph.node, BooleanVirudiNode::InputBPort));
    ASSERT_TRUE(graph.connect(graph.addSource(square(50, 50, 100)), graph.node, BooleanVirudiNode::InputBPort));
    EXPECT_EQ(graph.result().points.size(), 2u);
}

TEST(Boolean, TheSwitchRowShowsOnlyInIntersectionMode)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(BooleanVirudiNode::IdType, true));
    EXPECT_EQ(rowsOf(node.get()).last(), (QVector<unsigned int> {4}));
    node->setParameterValue(BooleanVirudiNode::ModeParameter, 3);
    EXPECT_EQ(rowsOf(node.get()).last(), (QVector<unsigned int> {4, 5}));
    node->setParameterValue(BooleanVirudiNode::ModeParameter, 0);
    EXPECT_EQ(rowsOf(node.get()).last(), (QVector<unsigned int> {4}));
    // Going back to mode 3 a second time shows that the row returns after it has been hidden, not
    // merely that it can appear once.
    node->setParameterValue(BooleanVirudiNode::ModeParameter, 3);
    EXPECT_EQ(rowsOf(node.get()).last(), (QVector<unsigned int> {4, 5}));
    EXPECT_EQ(node->parameterData(BooleanVirudiNode::RemoveNonInteriorParameter, Parameter::NameRole).toString(),
              QStringLiteral("Remove Non-Interior Lines"));
}

// ---- Self-intersect ----

// A five-pointed star drawn as one closed path through every second tip,
// with an open tail from the first tip when asked.
Graphic pentagram(bool tail)
{
    Graphic g;
    GraphicBuilder builder(&g);
    builder.startGraphic();
    point_d tips[5];
    for (int i = 0; i < 5; ++i) {
        // The tips lie on a circle of radius 100, 72 degrees apart and starting at 90 degrees, so
        // tips[0] is (0, 100).
        const double a = M_PI / 2 + i * 2 * M_PI / 5;
        tips[i] = point_d(100 * std::cos(a), 100 * std::sin(a));
    }
    const std::uint32_t first = builder.moveTo(tips[0]);
    // Stepping by two visits tips 2, 4, 1 and 3 after tip 0, which makes each line cross others
    // instead of drawing a plain pentagon.
    for (int i = 1; i < 5; ++i)
        builder.lineTo(tips[(i * 2) % 5]);
    // Closing by index reuses the first point. Drawing to its coordinates would risk a sixth point
    // on top of it, and the star test first asserts that there are exactly five.
    builder.lineToIndex(first);
    if (tail) {
        // The tail starts from the same point index, so it is joined to the star at one end and
        // loose at the other. It runs from (0, 100) to (0, 150), outside the star, and crosses
        // none of its lines.
        builder.moveToIndex(first);
        builder.lineTo(point_d(tips[0].x, tips[0].y + 50));
        builder.endSegment();
    }
    builder.endGraphic();
    g.recalculate();
    return g;
}

TEST(SelfIntersect, SplitsAStarAtItsFiveCrossings)
{
    const Graphic star = pentagram(false);
    ASSERT_EQ(star.points.size(), 5u);
    Chain chain(star);
    chain.append(SelfIntersectVirudiNode::IdType);
    const Graphic& g = chain.result();
    // Five tips and five crossings make 10 points. Each of the five lines is crossed twice and
    // falls into three pieces, giving 15 spans.
    EXPECT_EQ(usedPoints(g).size(), 10u);
    EXPECT_EQ(g.spanCount, 15u);
}

TEST(SelfIntersect, TheSwitchRemovesDanglingSpans)
{
    const Graphic star = pentagram(true);
    std::uint32_t kept = 0;
    // The pass without removal must come first: it stores the span count that the second pass is
    // measured against.
    for (bool remove : {false, true}) {
        Chain chain(star);
        chain.append(SelfIntersectVirudiNode::IdType,
                     {{SelfIntersectVirudiNode::RemoveStumpsParameter, remove}});
        const Graphic& g = chain.result();
        const std::set<std::uint32_t> used = usedPoints(g);
        // The loose end is the one point at y = 150. It is looked for among the used points,
        // because a point may stay in the graphic after its last span has gone.
        const bool tailThere = std::any_of(used.begin(), used.end(),
                                           [&](std::uint32_t i) { return std::abs(g.points[i].y - 150) < 1e-9; });
        EXPECT_EQ(tailThere, !remove);
        if (!remove)
            kept = g.spanCount;
        else
            EXPECT_EQ(g.spanCount + 1, kept);
    }
}

// ---- Chamfer ----

TEST(Chamfer, TenAbsoluteStraightOnEveryCornerOfA100Square)
{
    // Cutting 10 off both edges at a corner removes a triangle of 10 * 10 / 2 = 50. Four corners
    // take 200 from 10000, leaving 9800, and each corner point is replaced by two.
    Chain chain(square(0, 0, 100));
    chain.append(ChamferNode::IdType, {{ChamferNode::AmountModeParameter, ChamferNode::AbsoluteAmount},
                                       {ChamferNode::AmountParameter, 10.0}});
    const Graphic& g = chain.result();
    EXPECT_EQ(g.points.size(), 8u);
    EXPECT_NEAR(enclosedArea(g), 9800.0, 1e-6);
    EXPECT_TRUE(g.activeSelection().hasSelection());
}

TEST(Chamfer, ANoughtAmountChangesNothingAndSelectsNothing)
{
    const Graphic input = square(0, 0, 100);
    // Both ways of giving the amount are tried, since each reads its own parameter. The amount of
    // the mode not in use keeps its default, which is not nought, so reading the wrong one would
    // cut the corners.
    for (const Values& values : {Values {{ChamferNode::AmountModeParameter, ChamferNode::RelativeAmount},
                                         {ChamferNode::RelativeAmountParameter, 0.0}},
                                 Values {{ChamferNode::AmountModeParameter, ChamferNode::AbsoluteAmount},
                                         {ChamferNode::AmountParameter, 0.0}}}) {
        Chain chain(input);
        chain.append(ChamferNode::IdType, values);
        const Graphic& g = chain.result();
        EXPECT_TRUE(sameGeometry(g, input));
        EXPECT_FALSE(g.activeSelection().hasSelection());
    }
}

TEST(Chamfer, Relative100HandsTheWholeFraction)
{
    const Graphic input = square(0, 0, 100);
    Chain chain(input);
    chain.append(ChamferNode::IdType, {{ChamferNode::RelativeAmountParameter, 100.0}});
    const Graphic& g = chain.result();

    // The expected graphic is made by calling the kernel directly with a fraction of 1.0, which
    // shows that the node turns 100 percent into 1.0. The amount mode is set on neither side, so
    // the defaults of the node and the kernel have to agree as well.
    Graphic expected(input);
    GraphicChamfer chamfer(expected);
    GraphicMask all(PointComponent);
    all.fill(&expected, true);
    chamfer.chamfer(all, 1.0, nullptr);
    EXPECT_TRUE(sameGeometry(g, expected));
    // Guards the comparison above: two graphics that were both left untouched would also be equal.
    EXPECT_NE(g.points.size(), input.points.size());
    // Past the bounds the parameter clamps.
    chain.last->setParameterValue(ChamferNode::RelativeAmountParameter, 250.0);
    EXPECT_DOUBLE_EQ(chain.last->parameterValue(ChamferNode::RelativeAmountParameter).toDouble(), 100.0);
}

TEST(Chamfer, ASetVariableNameWinsOverTheAmountAndClearedGivesWayAgain)
{
    Graphic input = square(0, 0, 100);
    // The variable holds 20 on each point while the parameter says 10, so the area tells which was
    // used: 20 * 20 / 2 = 200 lost per corner gives 9200, and 10 gives 9800.
    input.createVariable<double>("cut", PointComponent, 20.0);
    Chain chain(input);
    Node* node = chain.append(ChamferNode::IdType, {{ChamferNode::AmountModeParameter, ChamferNode::AbsoluteAmount},
                                                    {ChamferNode::AmountParameter, 10.0},
                                                    {ChamferNode::AmountVariableParameter, QStringLiteral("cut")}});
    EXPECT_NEAR(enclosedArea(chain.result()), 10000.0 - 4 * 200.0, 1e-6);
    // An empty name means that no variable is wanted, so the next evaluation falls back to the
    // constant 10.
    node->setParameterValue(ChamferNode::AmountVariableParameter, QString());
    EXPECT_NEAR(enclosedArea(chain.result()), 9800.0, 1e-6);
}

TEST(Chamfer, EveryCornerStyleAndKeepPointsHandTheKernelItsSettings)
{
    const Graphic input = square(0, 0, 100);
    for (int style : {0, 1, 2})
        for (bool keep : {false, true}) {
            Chain chain(input);
            chain.append(ChamferNode::IdType, {{ChamferNode::ModeParameter, style},
                                               {ChamferNode::AmountModeParameter, ChamferNode::AbsoluteAmount},
                                               {ChamferNode::AmountParameter, 15.0},
                                               {ChamferNode::KeepPointsParameter, keep}});
            const Graphic& g = chain.result();

            Graphic expected(input);
            GraphicChamfer chamfer(expected);
            // The kernel takes the amount mode as a plain number; 1 matches the node's
            // AbsoluteAmount, so 15.0 is handed over as a distance and not as a fraction.
            chamfer.amountMode = 1;
            chamfer.mode = style;
            chamfer.keepPoints = keep;
            GraphicMask all(PointComponent);
            all.fill(&expected, true);
            chamfer.chamfer(all, 15.0, nullptr);
            EXPECT_TRUE(sameGeometry(g, expected)) << style << " " << keep;
            // A kept corner stays beside its two cuts; an arc is two
            // spans through a middle point.
            EXPECT_EQ(usedPoints(g).size(), keep || style == 2 ? 12u : 8u) << style << " " << keep;
        }
}

TEST(Chamfer, TheAmountRowFollowsTheAmountMode)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(ChamferNode::IdType, true));
    // Id 2 is the mask row. In the second group, the third place holds 9 while the amount is
    // relative and 4 once it is absolute; the other rows keep their places.
    EXPECT_EQ(rowsOf(node.get()), (Rows {{2}, {6, 7, 9, 5, 8}}));
    node->setParameterValue(ChamferNode::AmountModeParameter, ChamferNode::AbsoluteAmount);
    EXPECT_EQ(rowsOf(node.get()), (Rows {{2}, {6, 7, 4, 5, 8}}));
    // Swapping the rows changes which amount is shown, not what either holds: both still have
    // their defaults.
    EXPECT_DOUBLE_EQ(node->parameterValue(ChamferNode::RelativeAmountParameter).toDouble(), 25.0);
    EXPECT_DOUBLE_EQ(node->parameterValue(ChamferNode::AmountParameter).toDouble(), 4.0);
    auto* variable = dynamic_cast<VariableParameter*>(node->parameter(ChamferNode::AmountVariableParameter));
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->defaultValue(), QStringLiteral("chamfer"));
    EXPECT_EQ(variable->portId(), VariableParameter::DefaultInputPort);
    EXPECT_EQ(node->parameterData(ChamferNode::AmountParameter, Parameter::UnitMaskRole).toInt(), 255);
    EXPECT_EQ(node->parameterData(ChamferNode::RelativeAmountParameter, Parameter::UnitMaskRole).toInt(), 3072);
}

// ---- Spiral modifier ----

// A 100-long line whose end point alone is selected.
Node* spiralOnLineEnd(Chain& chain, Values values)
{
    Node* node = chain.append(SpiralModifierNode::IdType, values);
    // The selection is keyed by the id of the graphic, which here is built from the source node's
    // unique id. An entry under another id would not select anything on this line.
    GraphicMask mask(PointComponent);
    mask.maskMode = GraphicMask::CustomMask;
    mask.maskForGraphicId(GraphicId(chain.source->uniqueId())).setIndex(1, true);
    // The cast is unchecked, so this helper suits only node kinds derived from
    // MaskedVirudiModifierNode. The mask is filled in completely before it is handed to the
    // parameter.
    static_cast<MaskedVirudiModifierNode*>(node)->maskParameter()->initializeParameter(mask);
    return node;
}

// Settings for one spiral and the number of spans it must add. The count matters with
// FixedCountSpans, the maximum angle with AngleSpans; the other value is present but must have no
// effect.
struct SpanCase
{
    int spanMode;
    double angle2;
    double maxAngle;
    int count;
    std::uint32_t spans;
};

class SpiralSpans : public ::testing::TestWithParam<SpanCase>
{
};

TEST_P(SpiralSpans, GrowFromTheSelectedPoint)
{
    const SpanCase c = GetParam();
    Chain chain(line(point_d(0, 0), point_d(100, 0)));
    spiralOnLineEnd(chain, {{SpiralModifierNode::SpanModeParameter, c.spanMode},
                            {SpiralModifierNode::Angle2Parameter, c.angle2},
                            {SpiralModifierNode::MaxSpanAngleParameter, c.maxAngle},
                            {SpiralModifierNode::CountParameter, c.count}});
    const Graphic& g = chain.result();
    // Around 7200 spans the last ulp of the turn decides the ceiling.
    const std::uint32_t slack = c.spans > 1000 ? 1 : 0;
    // The line's own span stays in the graphic, hence the 1 added to both limits. For 8 expected
    // spans the two limits meet at 9; for 7200, both 7201 and 7202 pass.
    EXPECT_GE(g.spanCount, 1u + c.spans);
    EXPECT_LE(g.spanCount, 1u + c.spans + slack);
    // The spiral starts on the point it grows from.
    EXPECT_EQ(g.points[1], point_d(100, 0));
}

// A turn of 720 in steps of at most 100 needs 7.2 spans, rounded up to 8, whatever the count says.
// With a fixed count of 1 the same turn is a single span. The last two cases expect 7200 spans, a
// smallest step of 720 / 7200 = 0.1.
INSTANTIATE_TEST_SUITE_P(
    Modes, SpiralSpans,
    ::testing::Values(SpanCase {SpiralModifierNode::AngleSpans, 720.0, 100.0, 20, 8},
                      SpanCase {SpiralModifierNode::FixedCountSpans, 720.0, 100.0, 1, 1},
                      // A maximum of 0 counts as the smallest span angle and finishes.
                      SpanCase {SpiralModifierNode::AngleSpans, 720.0, 0.0, 20, 7200},
                      SpanCase {SpiralModifierNode::AngleSpans, 720.0, -5.0, 20, 7200}));

TEST(SpiralModifier, ARadius1OfNoughtGrowsNothing)
{
    const Graphic input = line(point_d(0, 0), point_d(100, 0));
    Chain chain(input);
    spiralOnLineEnd(chain, {{SpiralModifierNode::Radius1Parameter, 0.0}});
    EXPECT_TRUE(sameGeometry(chain.result(), input));

    // Per point too: a variable holding 0 there.
    Graphic withVariable = input;
    // Radius1Parameter is left at its default, which does grow a spiral, so the nought can come
    // only from the variable. The one span that remains is the line itself.
    withVariable.createVariable<double>("r", PointComponent, 0.0);
    Chain perPoint(withVariable);
    spiralOnLineEnd(perPoint, {{SpiralModifierNode::Radius1VariableParameter, QStringLiteral("r")}});
    EXPECT_EQ(perPoint.result().spanCount, 1u);
}

TEST(SpiralModifier, AMissingVariableIsMadeWithTheParameterValueAndChangesNothing)
{
    const Graphic input = line(point_d(0, 0), point_d(100, 0));
    Chain plain(input);
    spiralOnLineEnd(plain, {{SpiralModifierNode::Radius1Parameter, 30.0}, {SpiralModifierNode::Angle1Parameter, 15.0}});
    const Graphic& expected = plain.result();

    // Same settings as the plain chain, plus names for variables the input does not have. The
    // points must come out the same, because each variable is created holding the value that the
    // parameter would have given.
    Chain named(input);
    spiralOnLineEnd(named, {{SpiralModifierNode::Radius1Parameter, 30.0},
                            {SpiralModifierNode::Angle1Parameter, 15.0},
                            {SpiralModifierNode::Radius1VariableParameter, QStringLiteral("r1")},
                            {SpiralModifierNode::Angle1VariableParameter, QStringLiteral("a1")},
                            {SpiralModifierNode::Angle2VariableParameter, QStringLiteral("a2")}});
    const Graphic& g = named.result();
    ASSERT_EQ(g.points.size(), expected.points.size());
    for (std::size_t i = 0; i < g.points.size(); ++i) {
        EXPECT_NEAR(g.points[i].x, expected.points[i].x, 1e-9) << i;
        EXPECT_NEAR(g.points[i].y, expected.points[i].y, 1e-9) << i;
    }
    const Variable<double>* r1 = g.variableIfExists<double>("r1", PointComponent);
    ASSERT_NE(r1, nullptr);
    // Item 0 belongs to the line's start, which is not selected, so the created variable is filled
    // for the other points too and not just where a spiral grows.
    EXPECT_DOUBLE_EQ(r1->items.at(0), 30.0);
    const Variable<double>* a2 = g.variableIfExists<double>("a2", PointComponent);
    ASSERT_NE(a2, nullptr);
    // Angle2Parameter was not set here, so 720 is its default carried over into the variable.
    EXPECT_DOUBLE_EQ(a2->items.at(0), 720.0);
}

TEST(SpiralModifier, ANegativeRadiusStillStartsOnThePoint)
{
    Chain chain(line(point_d(0, 0), point_d(100, 0)));
    spiralOnLineEnd(chain, {{SpiralModifierNode::Radius1Parameter, -40.0}});
    const Graphic& g = chain.result();
    EXPECT_GT(g.spanCount, 1u);
    EXPECT_EQ(g.points[1], point_d(100, 0));
}

// Counts layout changes and ignores other events, so that a test can tell a change of rows from an
// ordinary change of value.
struct LayoutEvents : IEventListener
{
    int count = 0;
    void receiveEvent(int code, void*, void*, void*) override
    {
        if (code == LayoutChanged)
            ++count;
    }
};

TEST(SpiralModifier, SettingTheSpanModeSwapsTheCountAndAngleRowsAtOnce)
{
    ensureShapesKinds();
    LayoutEvents events; // outlives the node it listens to
    std::unique_ptr<Node> node(Node::makeKind(SpiralModifierNode::IdType, true));
    EXPECT_EQ(rowsOf(node.get()), (Rows {{2}, {4, 5, 6, 7, 11, 9, 10}, {12, 13, 14, 15}}));
    node->addEventListener(&events, QByteArrayLiteral("test"));
    // A reference, not a copy, so the checks below see the count as it grows.
    const int& layoutEvents = events.count;
    node->setParameterValue(SpiralModifierNode::SpanModeParameter, SpiralModifierNode::FixedCountSpans);
    // The event has to arrive during setParameterValue itself, as nothing is evaluated or laid out
    // in between. Exactly one is expected; a second would mean rebuilding the rows twice for one
    // change.
    EXPECT_EQ(layoutEvents, 1);
    EXPECT_EQ(rowsOf(node.get()), (Rows {{2}, {4, 5, 6, 7, 11, 8, 10}, {12, 13, 14, 15}}));
    // A radius does not affect which rows are shown, so it must not announce a new layout and the
    // count stays at 1.
    node->setParameterValue(SpiralModifierNode::Radius1Parameter, 5.0);
    EXPECT_EQ(layoutEvents, 1);
}

// ---- Stroke ----

TEST(Stroke, A100LongLineOfWidth10WithButtCapsEncloses1000)
{
    Graphic input = line(point_d(0, 0), point_d(100, 0));
    Chain chain(input);
    Material material;
    // The stroke is edited as a local copy and has no effect on the material until setStroke puts
    // it back. Butt caps end flush with the line, so the outline is 100 by 10; caps reaching past
    // the ends would enclose more than 1000.
    Stroke stroke = material.stroke();
    stroke.setThickness(10.0);
    stroke.setCap(Stroke::ButtCap);
    material.setStroke(stroke);
    chain.append(StrokeVirudiNode::IdType, {{StrokeVirudiNode::MaterialParameterId, QVariant::fromValue(material)}});
    const Graphic& g = chain.result();
    EXPECT_NEAR(enclosedArea(g), 1000.0, 1e-6);
    EXPECT_FALSE(g.segments.empty());
}

TEST(Stroke, AGraphicWithoutPathsGivesAnEmptyOutputKeepingItsMaterial)
{
    Graphic input;
    // A lone point gives the node nothing to stroke, since there are no segments.
    input.addPoint(point_d(5, 5));
    Material material;
    Color colour;
    colour.fromQColor(QColor(10, 20, 30));
    material.setFillColor(colour);
    input.material = material;
    Chain chain(input);
    chain.append(StrokeVirudiNode::IdType);
    const Graphic& g = chain.result();
    EXPECT_TRUE(g.points.empty());
    EXPECT_TRUE(g.segments.empty());
    // The input's fill has to survive even though there is no outline to paint. The materials are
    // compared through their streamed bytes.
    EXPECT_EQ(bytesOf(g.material), bytesOf(material));
}

TEST(Stroke, ChildrenAreNeitherStrokedNorKept)
{
    Graphic input = line(point_d(0, 0), point_d(100, 0));
    Graphic child(GraphicId(QUuid::createUuid()));
    GraphicBuilder builder(&child);
    builder.startGraphic();
    // The child's line is 300 long, so stroking it at width 10 and merging it into the result
    // would add 3000 to the area and could not go unnoticed.
    builder.moveTo(point_d(0, 50));
    builder.lineTo(point_d(300, 50));
    builder.endGraphic();
    input.addChild(child, trans_affine());
    input.recalculate();
    Chain chain(input);
    Material material;
    Stroke stroke = material.stroke();
    stroke.setThickness(10.0);
    stroke.setCap(Stroke::ButtCap);
    material.setStroke(stroke);
    chain.append(StrokeVirudiNode::IdType, {{StrokeVirudiNode::MaterialParameterId, QVariant::fromValue(material)}});
    const Graphic& g = chain.result();
    EXPECT_TRUE(g.children.empty());
    EXPECT_NEAR(enclosedArea(g), 1000.0, 1e-6);
}

// ---- Trim ----

Node* trimmed(Chain& chain, Values values)
{
    // The node is returned so that a test can also set its mask. An empty list of values leaves
    // the node at its defaults.
    return chain.append(TrimSegmentNode::IdType, values);
}

// A 100 long segment along y = 0 and a 40 long one along y = 50, in one
// graphic.
Graphic twoSegments()
{
    Graphic g = line(point_d(0, 0), point_d(100, 0));
    {
        // Drawing with a second builder appends to the graphic: the 100 long line stays segment 0
        // with points 0 and 1, and the 40 long one becomes segment 1 with points 2 and 3. Lengths
        // are recalculated once both are there.
        GraphicBuilder builder(&g);
        builder.startGraphic();
        builder.moveTo(point_d(0, 50));
        builder.lineTo(point_d(40, 50));
        builder.endGraphic();
    }
    g.recalculate();
    return g;
}

TEST(Trim, DefaultsLeave80OfA100LongLine)
{
    Chain chain(line(point_d(0, 0), point_d(100, 0)));
    trimmed(chain, {});
    const Graphic& g = chain.result();
    ASSERT_EQ(g.segments.size(), 1u);
    EXPECT_NEAR(g.segments[0].length, 80.0, 1e-9);
    // The remaining piece begins at x = 20 and is 80 long, so the default window runs from 20 to
    // 100 percent of the segment.
    EXPECT_NEAR(g.points[g.segments[0].spans.front().startPoint].x, 20.0, 1e-9);
}

TEST(Trim, StartAboveEndIsTheSameAsSwapped)
{
    const Graphic input = line(point_d(0, 0), point_d(100, 0));
    Chain a(input);
    // A window given backwards is put in order first: 60 to 30 trims as 30 to 60 does, which keeps
    // 30 of the 100.
    trimmed(a, {{TrimSegmentNode::StartParameter, 60.0}, {TrimSegmentNode::EndParameter, 30.0}});
    Chain b(input);
    trimmed(b, {{TrimSegmentNode::StartParameter, 30.0}, {TrimSegmentNode::EndParameter, 60.0}});
    EXPECT_TRUE(sameGeometry(a.result(), b.result()));
    EXPECT_NEAR(totalLength(a.result()), 30.0, 1e-9);
}

TEST(Trim, EqualStartAndEndRemoveTheSelectedSegmentsAndTheirUnusedPoints)
{
    const Graphic input = twoSegments();
    ASSERT_EQ(input.segments.size(), 2u);
    Chain chain(input);
    Node* node = trimmed(chain, {{TrimSegmentNode::StartParameter, 50.0}, {TrimSegmentNode::EndParameter, 50.0}});
    GraphicMask mask(SegmentComponent);
    mask.maskMode = GraphicMask::CustomMask;
    // Segment 0, the 100 long one, is selected and its window is empty, so it goes together with
    // its two points. The unselected segment keeps its length of 40 and its own two points.
    mask.maskForGraphicId(GraphicId(chain.source->uniqueId())).setIndex(0, true);
    static_cast<MaskedVirudiModifierNode*>(node)->maskParameter()->initializeParameter(mask);
    const Graphic& g = chain.result();
    ASSERT_EQ(g.segments.size(), 1u);
    EXPECT_EQ(g.points.size(), 2u);
    EXPECT_NEAR(g.segments[0].length, 40.0, 1e-9);
}

TEST(Trim, AnEmptySelectionTrimsEverySegment)
{
    const Graphic input = twoSegments();
    Chain chain(input);
    Node* node = trimmed(chain, {{TrimSegmentNode::StartParameter, 0.0}, {TrimSegmentNode::EndParameter, 50.0}});
    // A custom mask without entries selects nothing, and the node takes that to mean all segments.
    // Half of each is kept, 50 + 20 = 70; leaving the segments alone would give 140.
    GraphicMask none(SegmentComponent);
    none.maskMode = GraphicMask::CustomMask;
    static_cast<MaskedVirudiModifierNode*>(node)->maskParameter()->initializeParameter(none);
    EXPECT_NEAR(totalLength(chain.result()), 70.0, 1e-9);
}

TEST(Trim, ANameTheGraphicLacksTrimsByTheConstants)
{
    const Graphic input = line(point_d(0, 0), point_d(100, 0));
    Chain chain(input);
    trimmed(chain, {{TrimSegmentNode::GrowthVariableParameter, QStringLiteral("missing")}});
    EXPECT_NEAR(totalLength(chain.result()), 80.0, 1e-9);
    // Unlike the spiral modifier, which creates a variable it does not find, trimming leaves the
    // graphic without one and uses the default window of 20 to 100 percent.
    EXPECT_FALSE(chain.result().hasVariable<double>("missing", PointComponent));
}

TEST(Trim, AGrowthVariableMapsTheWindowPerPointAsTheKernelDoes)
{
    Graphic input = line(point_d(0, 0), point_d(100, 0));
    Variable<double>* growth = input.createVariable<double>("growth", PointComponent, 0.0);
    // One value per point in point order, so growth rises from 0 at the line's start to 1 at its
    // end. It is set before the chain is built from the graphic.
    growth->items = {0.0, 1.0};
    Chain chain(input);
    trimmed(chain, {{TrimSegmentNode::StartParameter, 10.0},
                    {TrimSegmentNode::EndParameter, 60.0},
                    {TrimSegmentNode::GrowthVariableParameter, QStringLiteral("growth")}});
    const Graphic& g = chain.result();

    Graphic expected(input);
    SegmentTrimmer trimmer(&expected);
    // The node's percentages 10 and 60 reach the kernel as the fractions 0.1 and 0.6. Segment 0 is
    // the only one, and the variable is looked up in the copy being trimmed so that it belongs to
    // the same graphic.
    trimmer.trimSegments({0}, expected.variableIfExists<double>("growth", PointComponent), 0.1, 0.6);
    EXPECT_TRUE(sameGeometry(g, expected));
    EXPECT_NEAR(totalLength(g), totalLength(expected), 1e-9);
}

TEST(Trim, AFirstFormatRecordGainsAPortlessVariableAndWritesTheSecond)
{
    ensureShapesKinds();
    std::unique_ptr<Node> old(Node::makeKind(TrimSegmentNode::IdType, true));
    EXPECT_EQ(old->version(), 2u);
    auto* current = dynamic_cast<VariableParameter*>(old->parameter(TrimSegmentNode::GrowthVariableParameter));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->portId(), 0u);
    EXPECT_EQ(current->defaultValue(), QStringLiteral("growth"));
    // The first format: no variable parameter.
    old->setVersion(1);
    // The parameter is taken out of the node before it is deleted; afterwards it belongs to the
    // test. Together with version 1 this makes the node write the record as the first format had
    // it.
    old->removeParameter(current);
    delete current;
    old->setParameterValue(TrimSegmentNode::StartParameter, 35.0);
    const QByteArray record = recordOf(old.get());

    QDataStream in(record);
    Node* read = nullptr;
    in >> read;
    // Ownership is taken before the assertion, so the node is freed even when the test stops
    // there.
    std::unique_ptr<Node> owned(read);
    ASSERT_NE(read, nullptr);
    auto* added = dynamic_cast<VariableParameter*>(read->parameter(TrimSegmentNode::GrowthVariableParameter));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->portId(), VariableParameter::DefaultInputPort);
    // A new node offers the name growth, but a parameter added to an old record stays empty. A
    // graph saved in the first format therefore goes on trimming by its constants, even if its
    // graphic happens to carry a variable called growth.
    EXPECT_TRUE(added->defaultValue().isEmpty());
    EXPECT_TRUE(read->parameterValue(TrimSegmentNode::GrowthVariableParameter).toString().isEmpty());
    EXPECT_DOUBLE_EQ(read->parameterValue(TrimSegmentNode::StartParameter).toDouble(), 35.0);
    EXPECT_EQ(read->version(), 2u);

    // Written again it is a second-format record that reads back whole.
    const QByteArray rewritten = recordOf(read);
    QDataStream again(rewritten);
    Node* second = nullptr;
    again >> second;
    std::unique_ptr<Node> secondOwned(second);
    ASSERT_NE(second, nullptr);
    // Reading a second-format record must add nothing and lose nothing, so writing it once more
    // gives the same bytes.
    EXPECT_EQ(recordOf(second), rewritten);
    EXPECT_NE(second->parameter(TrimSegmentNode::GrowthVariableParameter), nullptr);
}

// ---- Records ----

void configure(Node* node)
{
    // Shared by the record tests and the seed writer. A kind without a branch here is left at its
    // defaults without any complaint, so a kind added to the suite needs its own branch to have
    // changed values in its records.
    const QByteArray kind = node->nodeType();
    if (kind == BooleanVirudiNode::IdType) {
        node->setParameterValue(BooleanVirudiNode::ModeParameter, 3);
        node->setParameterValue(BooleanVirudiNode::RemoveNonInteriorParameter, true);
    } else if (kind == SelfIntersectVirudiNode::IdType) {
        node->setParameterValue(SelfIntersectVirudiNode::RemoveStumpsParameter, true);
    } else if (kind == ChamferNode::IdType) {
        node->setParameterValue(ChamferNode::ModeParameter, 2);
        node->setParameterValue(ChamferNode::AmountModeParameter, 1);
        node->setParameterValue(ChamferNode::AmountVariableParameter, QStringLiteral("cut"));
        node->setParameterValue(ChamferNode::AmountParameter, 12.5);
        node->setParameterValue(ChamferNode::RelativeAmountParameter, 40.0);
        node->setParameterValue(ChamferNode::KeepPointsParameter, true);
    } else if (kind == SpiralModifierNode::IdType) {
        node->setParameterValue(SpiralModifierNode::Radius1Parameter, -12.5);
        node->setParameterValue(SpiralModifierNode::CountParameter, 7);
        node->setParameterValue(SpiralModifierNode::SpanModeParameter, 0);
        node->setParameterValue(SpiralModifierNode::Angle2VariableParameter, QStringLiteral("turn"));
    } else if (kind == StrokeVirudiNode::IdType) {
        Material material;
        Stroke stroke = material.stroke();
        stroke.setThickness(7.5);
        material.setStroke(stroke);
        node->setParameterValue(StrokeVirudiNode::MaterialParameterId, QVariant::fromValue(material));
    } else if (kind == TrimSegmentNode::IdType) {
        node->setParameterValue(TrimSegmentNode::StartParameter, 12.5);
        node->setParameterValue(TrimSegmentNode::EndParameter, 70.0);
        node->setParameterValue(TrimSegmentNode::GrowthVariableParameter, QStringLiteral("growth"));
    }
}

// The parameter is a kind id. The kinds are made ready in SetUp, before a test body asks for a
// node of that kind.
class ModifierKind : public ::testing::TestWithParam<QByteArray>
{
protected:
    void SetUp() override { ensureShapesKinds(); }
};

TEST_P(ModifierKind, RoundTripsItsRecordToIdenticalBytesAndSurvivesEveryCut)
{
    expectRecordRoundTrip(GetParam(), configure);
    expectEveryCutSurvived(GetParam(), configure, 3);
}

TEST_P(ModifierKind, NamesEveryParameterWithARealWord)
{
    expectOwnParametersLabelled(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Built, ModifierKind,
                         ::testing::Values(BooleanVirudiNode::IdType, SelfIntersectVirudiNode::IdType,
                                           ChamferNode::IdType, SpiralModifierNode::IdType,
                                           StrokeVirudiNode::IdType, TrimSegmentNode::IdType),
                         [](const ::testing::TestParamInfo<QByteArray>& info) {
                             // Test names may hold only letters, digits and underscores, so just
                             // the part after the last dot of the id is used. Without a dot,
                             // lastIndexOf gives -1 and the whole id is taken, as mid then starts
                             // at 0.
                             return info.param.mid(info.param.lastIndexOf('.') + 1).toStdString();
                         });

// Writes the fuzz seeds of these kinds: run it with
// --gtest_also_run_disabled_tests and KREL_SHAPES_SEED_DIR naming the
// fuzz/corpus folder. Each kind gets a node-record seed with default and
// changed values and an evaluation seed (the record followed by a graphic
// record); the trim node also gets a first-format record.
void writeSeed(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QFile creates the file but not its folder, so the target folders must exist beforehand. An
    // existing seed is overwritten. A failed assertion leaves this function alone, and the calling
    // test goes on with the next seed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ModifierFuzzSeeds, DISABLED_WriteTheSeedsOfTheModifierKinds)
{
    ensureShapesKinds();
    const QString root = qEnvironmentVariable("KREL_SHAPES_SEED_DIR");
    ASSERT_FALSE(root.isEmpty());
    Graphic input = square(0, 0, 40);
    {
        GraphicBuilder builder(&input);
        builder.startGraphic();
        // The open line enters the square at x = 0 and leaves it at x = 40, since its height stays
        // between 20 and 25. The seed graphic thus holds a closed path, an open one, crossings
        // between them and a child.
        builder.moveTo(point_d(-10, 20));
        builder.lineTo(point_d(60, 25));
        builder.endGraphic();
        Graphic child = line(point_d(1, 1), point_d(5, 9));
        input.addChild(child, trans_affine());
        input.recalculate();
    }
    QByteArray graphic;
    {
        QDataStream out(&graphic, QIODevice::WriteOnly);
        out << input;
    }
    // Writes the same record twice under one name: alone for reading records, and with the
    // graphic's bytes straight after it for evaluation.
    const auto seed = [&](const QString& name, const QByteArray& record) {
        writeSeed(root + QStringLiteral("/node_record/") + name, record);
        writeSeed(root + QStringLiteral("/shapes_evaluation/") + name, record + graphic);
    };
    for (const QByteArray& kind : {BooleanVirudiNode::IdType, SelfIntersectVirudiNode::IdType, ChamferNode::IdType,
                                   SpiralModifierNode::IdType, StrokeVirudiNode::IdType, TrimSegmentNode::IdType}) {
        const QString name = QStringLiteral("shapes_") + QString::fromLatin1(kind.mid(kind.lastIndexOf('.') + 1));
        // Each kind gives two seeds, for example shapes_x and shapes_x_changed for an id ending in
        // .x, the second after configure has run on a new node.
        for (bool changed : {false, true}) {
            std::unique_ptr<Node> node(Node::makeKind(kind, true));
            if (changed)
                configure(node.get());
            seed(name + (changed ? QStringLiteral("_changed") : QString()), recordOf(node.get()));
        }
    }
    std::unique_ptr<Node> old(Node::makeKind(TrimSegmentNode::IdType, true));
    // Built like the old node in the trim record test, with version 1 and no growth parameter, so
    // that reading the first format is covered by a seed too.
    old->setVersion(1);
    Parameter* growth = old->parameter(TrimSegmentNode::GrowthVariableParameter);
    old->removeParameter(growth);
    delete growth;
    seed(QStringLiteral("shapes_trim_segment_v1"), recordOf(old.get()));
}

} // namespace modifier_nodes_test
} // namespace krel::test
