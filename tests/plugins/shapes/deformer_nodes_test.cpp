// The deformer kinds evaluated in graphs as a person checks their results:
// where the align, bend, blend, path and perspective nodes put points and
// handles, what passes through unchanged, their rows, and their records.

#include "mask_test_support.h"
#include "shapes_fixture.h"

#include "plugins/shapes/commands/boolean_virudi_command.h"
#include "plugins/shapes/commands/path_deform_command.h"
#include "plugins/shapes/deformers/align_points_node.h"
#include "plugins/shapes/deformers/bend_deformer.h"
#include "plugins/shapes/deformers/blend_virudi_node.h"
#include "plugins/shapes/deformers/path_deformer.h"
#include "plugins/shapes/deformers/perspective_virudi_deform_node.h"
#include "plugins/shapes/modifiers/boolean_virudi_node.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/mask_parameter.h"

#include "kernel/graphic/graphic_builder.h"
#include "kernel/paint/variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace krel::test {
using namespace krel::shapes;
namespace deformer_nodes_test {

// Node parameters are set through QVariant, so a point has to be wrapped first; the tests read it
// back with value<point_d>().
QVariant pt(double x, double y)
{
    return QVariant::fromValue(point_d(x, y));
}

// Selects the whole of one component kind without naming ids. Tests that need part of a graphic
// use pointsMask with explicit indices instead.
GraphicMask all(Component c)
{
    GraphicMask mask(c);
    // AllMask makes the selection independent of the input's size, so the same helper serves
    // inputs with any number of points, spans or children.
    mask.maskMode = GraphicMask::AllMask;
    return mask;
}

// The rows of the node's own group, laid out from its current values.
std::vector<unsigned int> ownRows(Node* node)
{
    // The layout reads parameter values through a cache, so a fresh one is built on every call.
    // That lets a test change a switch, call again and see the new rows.
    NodeCache cache(node, nullptr);
    ParameterLayout layout(QByteArrayLiteral("test"));
    node->layoutParameters(&cache, &layout);
    std::vector<unsigned int> rows;
    // The node's own group is taken to be the last one laid out. The check comes first because
    // last() must not be called on an empty list; a layout without groups gives an empty vector.
    if (!layout.groups().isEmpty())
        for (unsigned int id : layout.groups().last()->parameterIds())
            rows.push_back(id);
    return rows;
}

// Compares the coordinates separately, so the tolerance is per axis and not a distance. A mismatch
// is non-fatal and the remaining points are still compared.
void expectNear(const point_d& a, const point_d& b, double eps = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

// A horizontal run of points joined by lines, from (x0, y) in steps.
Graphic run(double x0, double y, double step, int count)
{
    // For example run(0, 50, 7, 6) gives (0, 50), (7, 50) and so on up to (35, 50). Each x is
    // computed from the index, so rounding does not add up from step to step.
    std::vector<point_d> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(x0 + step * i, y);
    // The false leaves the polygon open: five points give four spans, with no closing line from
    // the last point back to the first.
    return polygon(points, false);
}

// ---- Align points ----

TEST(AlignPoints, ModesMoveTheSelectedPointsOntoOneLine)
{
    // One evaluation: the two parameters and where all four input points must end up, including
    // the one that is not selected.
    struct Case {
        double angle;
        int mode;
        std::vector<point_d> expected;
    };
    // The selected y values 10, 3 and 20 tell an average from a midpoint: mode 1 expects (10 + 3 +
    // 20) / 3 = 11, whereas halfway between 3 and 20 would be 11.5. The fourth point lies far
    // outside, so it would shift the minimum, maximum or average if it were counted.
    const std::vector<point_d> input = {point_d(0, 10), point_d(5, 3), point_d(8, 20), point_d(40, 40)};
    const std::vector<Case> cases = {
        // Angle 0, top: the smallest y, x kept.
        {0.0, 0, {point_d(0, 3), point_d(5, 3), point_d(8, 3), point_d(40, 40)}},
        {0.0, 2, {point_d(0, 20), point_d(5, 20), point_d(8, 20), point_d(40, 40)}},
        {0.0, 1, {point_d(0, 11), point_d(5, 11), point_d(8, 11), point_d(40, 40)}},
        {0.0, 3, {point_d(0, 10), point_d(0, 3), point_d(0, 20), point_d(40, 40)}},
        {0.0, 5, {point_d(8, 10), point_d(8, 3), point_d(8, 20), point_d(40, 40)}},
        // At 90 degrees the rotated frame's x is y: left takes the largest
        // y, top the smallest x.
        {90.0, 3, {point_d(0, 20), point_d(5, 20), point_d(8, 20), point_d(40, 40)}},
        {90.0, 0, {point_d(0, 10), point_d(0, 3), point_d(0, 20), point_d(40, 40)}},
    };
    for (const Case& c : cases) {
        ShapesChain chain(polygon(input, false));
        // Indices 0 to 2 are selected and 3 is left out, so (40, 40) must neither move nor
        // influence the target line. The mask is tied to the node that is on top at this moment,
        // the source of the points.
        chain.appendMasked(AlignPointsNode::IdType, pointsMask(chain.topId(), {0, 1, 2}),
                           {{AlignPointsNode::ModeParameter, c.mode}, {AlignPointsNode::AngleParameter, c.angle}});
        const Graphic& out = chain.result();
        // Fatal on purpose of the loop below, which indexes four points and must not run on a
        // shorter result.
        ASSERT_EQ(out.points.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i)
            expectNear(out.points[i], c.expected[i], 1e-9);
    }
}

TEST(AlignPoints, OnePointNeverMovesAndUnknownModesOnlyRecalculate)
{
    // Modes 0 to 5 are the known ones; 6 and -1 lie just outside on either side.
    for (int mode : {0, 1, 2, 3, 4, 5, 6, -1}) {
        Graphic input = polygon({point_d(1, 2), point_d(7, 9), point_d(3, 30)}, false);
        // Stale bounds: the node's recalculation rebuilds them.
        input.selfBounds = bounds_d();
        input.bounds = bounds_d();
        ShapesChain chain(input);
        // Two different reasons for standing still are tested. A known mode gets a single selected
        // point, which is already on its own line; an unknown mode gets all three points, so only
        // the mode can be what keeps them in place.
        const bool known = mode >= 0 && mode <= 5;
        Node* node = chain.appendMasked(AlignPointsNode::IdType,
                                        known ? pointsMask(chain.topId(), {1}) : all(PointComponent),
                                        {{AlignPointsNode::AngleParameter, 30.0}});
        if (known)
            node->setParameterValue(AlignPointsNode::ModeParameter, mode);
        else
            // The option keeps to its entries; a connection can deliver any
            // number.
            chain.setCacheValue(node, AlignPointsNode::ModeParameter, mode);
        // The angle of 30 degrees means the points pass through a rotated frame and back, so
        // positions are compared with a tolerance and not exactly.
        const Graphic& out = chain.result();
        ASSERT_EQ(out.points.size(), 3u) << mode;
        for (std::size_t i = 0; i < 3; ++i)
            expectNear(out.points[i], input.points[i], 1e-9);
        EXPECT_TRUE(out.bounds.isValid()) << mode;
        // The bounds were emptied before evaluation, so 30, the y of the third point (3, 30), can
        // only come from bounds that were rebuilt on the way.
        EXPECT_DOUBLE_EQ(out.bounds.y2, 30.0) << mode;
    }
}

TEST(AlignPoints, PointsOfTwoChildrenAlignToOneTargetThroughTheirOwnTransforms)
{
    Graphic parent;
    // The left factor of a trans_affine product applies first. For the second child that means
    // scaling and then moving: 4 * 2 + 20 = 28. The other order would give (4 + 20) * 2 = 48 and a
    // different target for both children.
    parent.addChild(polygon({point_d(0, 0), point_d(10, 5)}, false), trans_affine::translation(0, 100));
    // The second child is scaled by 2: its stored y of 4 sits at 8 + 20.
    parent.addChild(polygon({point_d(0, 4), point_d(10, 9)}, false),
                    trans_affine::scaling(2.0) * trans_affine::translation(0, 20));
    // The children were added one by one, so the parent is recalculated and its bounds rebuilt
    // before the graphic becomes the chain's source.
    parent.recalculate();
    parent.rebuildBounds(true);
    ShapesChain chain(parent);
    // Mode 0 looks for the smallest y in the shared frame, where the four points lie at 100, 105,
    // 28 and 38. The result is then taken back through each child's own transform.
    chain.appendMasked(AlignPointsNode::IdType, all(PointComponent), {{AlignPointsNode::ModeParameter, 0}});
    const Graphic& out = chain.result();
    ASSERT_EQ(out.children.size(), 2u);
    // The smallest scene y is the second child's 28; the first child's
    // points go to 28 - 100 = -72 in its own frame, the second's to 4.
    const Graphic& a = out.children.front();
    const Graphic& b = out.children.back();
    expectNear(a.points[0], point_d(0, -72));
    expectNear(a.points[1], point_d(10, -72));
    expectNear(b.points[0], point_d(0, 4));
    expectNear(b.points[1], point_d(10, 4));
}

// ---- Bend ----

TEST(Bend, DeformPointRollsTheStretchOntoAnArc)
{
    // A quarter turn over a length of 100 has the radius 100 / (pi / 2) = 200 / pi, about 63.66.
    // The curvature k is its inverse, so 100 * k is pi / 2.
    const double r = 200.0 / M_PI;
    const double k = 1.0 / r;
    // At the end of the stretch the turn is 90 degrees, so the point lies at (r sin 90, r (1 - cos
    // 90)) = (r, r). Beyond it the bend stops and the rest runs on straight along the tangent: 150
    // lies 50 past the end and ends up 50 further in y. With reflect the side behind the pivot
    // bends as a mirror image.
    expectNear(deformPoint(point_d(100, 0), point_d(0, 0), k, r, 100, 0, false), point_d(r, r));
    expectNear(deformPoint(point_d(150, 0), point_d(0, 0), k, r, 100, 0, false), point_d(r, r + 50));
    expectNear(deformPoint(point_d(-100, 0), point_d(0, 0), k, r, 100, 0, true), point_d(-r, r));
    // Behind the pivot without reflect nothing moves, and the pivot stays.
    expectNear(deformPoint(point_d(-30, 7), point_d(0, 0), k, r, 100, 0, false), point_d(-30, 7));
    // The point equals the pivot, so its distance along the bend is zero and the direction of 0.7
    // must have no effect.
    expectNear(deformPoint(point_d(5, 5), point_d(5, 5), k, r, 100, 0.7, false), point_d(5, 5));
    // A negative angle bends towards negative v.
    EXPECT_LT(deformPoint(point_d(100, 0), point_d(0, 0), -k, -r, 100, 0, false).y, 0.0);
}

TEST(Bend, TheNodeBendsSpanEndsAndCubicControlsOfItsInput)
{
    // The same quarter turn as in the deformPoint test, so the node's results can be checked
    // against the same closed form.
    const double r = 200.0 / M_PI;
    // Points at x 0, 100, 150 on the axis; the second span is cubic.
    Graphic input = polygon({point_d(0, 0), point_d(100, 0), point_d(150, 0)}, false, 1, vector_d(10, 0),
                            vector_d(-10, 0));
    ShapesChain chain(input);
    // Selecting spans includes both their end points and their handles, which is why the control
    // points are checked below as well as the three points.
    chain.appendMasked(BendDeformer::IdType, all(SpanComponent),
                       {{BendDeformer::PivotParameter, pt(0, 0)},
                        {BendDeformer::LengthParameter, 100.0},
                        {BendDeformer::DirectionParameter, 0.0},
                        {BendDeformer::AngleParameter, 90.0}});
    const Graphic& out = chain.result();
    ASSERT_EQ(out.points.size(), 3u);
    expectNear(out.points[0], point_d(0, 0));
    expectNear(out.points[1], point_d(r, r), 1e-9);
    expectNear(out.points[2], point_d(r, r + 50), 1e-9);
    // Handles are stored relative to their span's ends. The second control is 10 before (150, 0),
    // at x = 140, which is 40 past the bent stretch and so lands at r + 40.
    const Span& cubic = out.segments[0].spans[1];
    // The control 10 past (100, 0) runs straight on beyond the stretch.
    expectNear(cubic.p1(), point_d(r, r + 10), 1e-9);
    expectNear(cubic.p2(), point_d(r, r + 40), 1e-9);
}

TEST(Bend, AnAngleOfZeroOrALengthBelowATenthLeavesTheInputAsItIs)
{
    // The last field tells whether the output may differ from the input at all; the exact shape of
    // the bend is covered by the tests above.
    struct Case {
        double angle;
        double length;
        bool bends;
    };
    // The length limit is strict: 0.09 switches the bend off, while exactly 0.1 still bends.
    for (const Case& c : {Case {0.0, 100.0, false}, Case {90.0, 0.09, false}, Case {90.0, 0.1, true}}) {
        // The points lie at x = 0, 0.05, 0.1, 0.15 and 0.2, fine enough that a stretch of only 0.1
        // has points inside it and beyond it. With a step of 10 all but the first would be past
        // the bend.
        Graphic input = run(0, 0, 0.05, 5);
        ShapesChain chain(input);
        chain.appendMasked(BendDeformer::IdType, all(SpanComponent),
                           {{BendDeformer::AngleParameter, c.angle}, {BendDeformer::LengthParameter, c.length}});
        const Graphic& out = chain.result();
        // The comparison is against the negated flag, so one line checks both directions:
        // unchanged when the bend is off, and really changed when it is on.
        EXPECT_EQ(samePoints(out.points, input.points), !c.bends) << c.angle << " " << c.length;
    }
}

TEST(Bend, PivotDeformCarriesAChildByItsBottomCentreAndKeepsItsShape)
{
    Graphic parent;
    const Graphic child = polygon(squareCorners(0, 0, 10), true);
    // y grows downwards, so the bottom centre of this 20 by 10 rectangle is (10, 10). It is wider
    // than it is high, which keeps the carried point apart from the shape's centre at (10, 5).
    Graphic wide = polygon({point_d(0, 0), point_d(20, 0), point_d(20, 10), point_d(0, 10)}, true);
    parent.addChild(wide, trans_affine::translation(40, 0));
    parent.recalculate();
    parent.rebuildBounds(true);
    (void)child;
    ShapesChain chain(parent);
    // Pivot and direction are not set here. The expected positions below use (0, 0) and 0 for
    // them, so this test also depends on those defaults.
    Node* bend = chain.appendMasked(BendDeformer::IdType, all(GraphicComponent),
                                    {{BendDeformer::PivotDeformParameter, true},
                                     {BendDeformer::LengthParameter, 100.0},
                                     {BendDeformer::AngleParameter, 90.0}});
    ASSERT_NE(bend, nullptr);
    const Graphic& out = chain.result();
    ASSERT_EQ(out.children.size(), 1u);
    const Graphic& moved = out.children.front();
    // The child's own points must stay untouched; the whole movement goes into its transform.
    EXPECT_TRUE(samePoints(moved.points, wide.points));
    const double r = 200.0 / M_PI;
    const double k = 1.0 / r;
    // The carried point (10, 10) sits at (50, 10) in the parent.
    const point_d target = deformPoint(point_d(50, 10), point_d(0, 0), k, r, 100, 0, false);
    expectNear(moved.m_transform.map(point_d(10, 10)), target, 1e-9);
    // The shape is turned, never stretched.
    const point_d e = moved.m_transform.mapVector(point_d(1, 0));
    EXPECT_NEAR(std::hypot(e.x, e.y), 1.0, 1e-12);
    // Turned by the direction in which the bend carries the next unit.
    const point_d next = deformPoint(point_d(51, 10), point_d(0, 0), k, r, 100, 0, false);
    // The turn follows the chord over one unit, not the tangent. At 50 of 100 the tangent stands
    // at 45 degrees, and one unit more turns by 0.9, so the chord stands at 45.45. A tolerance of
    // 1e-12 tells the two apart.
    EXPECT_NEAR(std::atan2(e.y, e.x), std::atan2(next.y - target.y, next.x - target.x), 1e-12);
}

TEST(Bend, PivotDeformValuesRetypeTheSelectionOnlyWhenTheValueIsSet)
{
    ensureShapesKinds();
    // makeKind hands over the node, so the unique_ptr owns it. The cast below only borrows it, and
    // the mask belongs to the node.
    std::unique_ptr<Node> node(Node::makeKind(BendDeformer::IdType, true));
    auto* bend = static_cast<BendDeformer*>(node.get());
    MaskParameter* mask = bend->maskParameter();
    ASSERT_NE(mask, nullptr);
    // Points are neither of the two types the switch selects, so an unwanted retype in either
    // direction would show.
    mask->setType(PointComponent);
    // Exposing or locking the switch leaves the user's selection alone.
    bend->setParameterData(BendDeformer::PivotDeformParameter, Parameter::ExposedRole, true);
    bend->setParameterData(BendDeformer::PivotDeformParameter, Parameter::LockedRole, true);
    bend->setParameterData(BendDeformer::PivotDeformParameter, Parameter::ExposedRole, false);
    bend->setParameterData(BendDeformer::PivotDeformParameter, Parameter::LockedRole, false);
    EXPECT_EQ(mask->type(), PointComponent);
    // Setting the value chooses the type by the new state: children when on, spans when off.
    // Switching off does not bring back the points chosen before.
    bend->setParameterValue(BendDeformer::PivotDeformParameter, true);
    EXPECT_EQ(mask->type(), GraphicComponent);
    bend->setParameterValue(BendDeformer::PivotDeformParameter, false);
    EXPECT_EQ(mask->type(), SpanComponent);
    // The parameter view sets values through the value role.
    bend->setParameterData(BendDeformer::PivotDeformParameter, Parameter::ValueRole, true);
    EXPECT_EQ(mask->type(), GraphicComponent);
    // The switch is on at this moment, so this also covers a role change that follows a real
    // change of value.
    bend->setParameterData(BendDeformer::PivotDeformParameter, Parameter::ExposedRole, true);
    EXPECT_EQ(mask->type(), GraphicComponent);
}

TEST(Bend, TheDefaultConnectionPutsThePivotOnTheLeftEdgeAndTheLengthOnTheWidth)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(BendDeformer::IdType, true));
    // The square reaches from (10, 20) to (60, 70). Its left edge is at x = 10 with its middle at
    // y = 20 + 25 = 45, and its width is 50.
    Graphic input = polygon(squareCorners(10, 20, 50), true);
    node->initDefaultConnection(&input, nullptr);
    EXPECT_EQ(node->parameterValue(BendDeformer::PivotParameter).value<point_d>(), point_d(10, 45));
    EXPECT_DOUBLE_EQ(node->parameterValue(BendDeformer::LengthParameter).toDouble(), 50.0);
}

// ---- Blend ----

TEST(Blend, FullAmountMovesAsManyPointsAsBothGraphicsHave)
{
    // Ten points against six, with steps of 10 against 7, so a point that moved is recognisable by
    // its x as well as its y.
    ShapesChain chain(run(0, 0, 10, 10));
    Node* blend = chain.appendMasked(BlendVirudiNode::IdType, all(PointComponent),
                                     {{BlendVirudiNode::AmountParameter, 100.0}});
    StaticVirudiNode* second = chain.addSource(run(0, 50, 7, 6));
    ASSERT_TRUE(chain.connect(second, blend, BlendVirudiNode::SecondInputPort));
    const Graphic& out = chain.result();
    ASSERT_EQ(out.points.size(), 10u);
    // Points are paired by index and not by position: point 3 goes from (30, 0) to (21, 50). From
    // index 6 on there is no partner, and those points keep their place.
    for (std::size_t i = 0; i < 6; ++i)
        expectNear(out.points[i], point_d(7.0 * double(i), 50));
    for (std::size_t i = 6; i < 10; ++i)
        expectNear(out.points[i], point_d(10.0 * double(i), 0));
}

TEST(Blend, WithoutTheSecondInputTheOutputIsTheInput)
{
    const Graphic input = run(0, 0, 10, 4);
    ShapesChain chain(input);
    // The amount is at its full 100, so it is the unconnected second port alone that keeps the
    // points in place.
    chain.appendMasked(BlendVirudiNode::IdType, all(PointComponent), {{BlendVirudiNode::AmountParameter, 100.0}});
    const Graphic& out = chain.result();
    EXPECT_TRUE(samePoints(out.points, input.points));
}

TEST(Blend, AmountZeroStillMakesSpansCubicWhereThePartnerIs)
{
    // Both graphics have two spans. All are straight except the partner's second one, so the two
    // spans of one result show both cases.
    const Graphic input = run(0, 0, 10, 3);
    ShapesChain chain(input);
    Node* blend = chain.appendMasked(BlendVirudiNode::IdType, all(PointComponent),
                                     {{BlendVirudiNode::AmountParameter, 0.0}});
    StaticVirudiNode* second =
        chain.addSource(polygon({point_d(0, 9), point_d(10, 9), point_d(20, 9)}, false, 1, vector_d(1, 1),
                                vector_d(-1, 1)));
    ASSERT_TRUE(chain.connect(second, blend, BlendVirudiNode::SecondInputPort));
    const Graphic& out = chain.result();
    EXPECT_TRUE(samePoints(out.points, input.points));
    ASSERT_EQ(out.segments[0].spans.size(), 2u);
    EXPECT_EQ(out.segments[0].spans[0].type, Span::Line);
    const Span& s = out.segments[0].spans[1];
    EXPECT_EQ(s.type, Span::Curve);
    // A straight span turned cubic gets its controls a quarter of its length in from each end:
    // from 10 to 20 that is 12.5 and 17.5. The y of 0 shows that the partner's handles, which
    // point to y = 10, are not mixed in at amount zero.
    expectNear(s.p1(), point_d(12.5, 0));
    expectNear(s.p2(), point_d(17.5, 0));
}

TEST(Blend, PerPointAmountsClampAndAMissingVariableIsMadeAtZero)
{
    // Half the points carry amounts past the ends.
    Graphic input = run(0, 0, 10, 4);
    // The variable is created on the point component before the items are replaced, and needs one
    // value per point, here four.
    auto* v = input.variable<double>("w", PointComponent, 0.0);
    v->items = {2.0, -1.0, 0.5, 1.0};
    ShapesChain chain(input);
    // The uniform amount is 0, so any movement has to come from the variable, which takes its
    // place and is not added to it.
    Node* blend = chain.appendMasked(BlendVirudiNode::IdType, all(PointComponent),
                                     {{BlendVirudiNode::AmountParameter, 0.0},
                                      {BlendVirudiNode::AmountVariableParameter, QStringLiteral("w")}});
    StaticVirudiNode* second = chain.addSource(run(0, 100, 10, 4));
    ASSERT_TRUE(chain.connect(second, blend, BlendVirudiNode::SecondInputPort));
    {
        // The values are fractions, unlike the percent of the amount parameter, and are held to 0
        // to 1: 2.0 acts as 1 and gives y = 100, -1.0 acts as 0, and 0.5 gives 50.
        const Graphic& out = chain.result();
        expectNear(out.points[0], point_d(0, 100));
        expectNear(out.points[1], point_d(10, 0));
        expectNear(out.points[2], point_d(20, 50));
        expectNear(out.points[3], point_d(30, 100));
    }
    // The uniform amount is now full, yet nothing may move: naming a variable that does not exist
    // creates it with zeros, and these still win over the 100.
    blend->setParameterValue(BlendVirudiNode::AmountParameter, 100.0);
    blend->setParameterValue(BlendVirudiNode::AmountVariableParameter, QStringLiteral("missing"));
    const Graphic& out = chain.result();
    EXPECT_TRUE(samePoints(out.points, input.points));
    // The variable made on demand must be present in the output, with one zero for each of the
    // four points, so that nodes further on can find it.
    const auto* made = out.variableIfExists<double>("missing", PointComponent);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->items, std::vector<double>(4, 0.0));
}

// ---- Path deformer ----

// A path graphic: one open segment through the points.
Graphic pathOf(const std::vector<point_d>& points)
{
    return polygon(points, false);
}

// A chain that ends in a path deformer working on spans. The node is appended on construction; the
// test then connects a path, and a rail where needed, before it asks for the result.
struct PathChain : ShapesChain
{
    PathChain(const Graphic& input, const NodeValues& values) : ShapesChain(input)
    {
        // The base class and the member's nullptr initialiser are both done before this body runs,
        // so the chain is ready for use and the assignment is not overwritten.
        node = appendMasked(PathDeformer::IdType, all(SpanComponent), values);
    }
    void path(const Graphic& g, unsigned int port = PathDeformer::PathPort)
    {
        // ASSERT macros need a function returning void. A failure returns from this helper alone:
        // the test is marked as failed, but its body runs on.
        ASSERT_TRUE(connect(addSource(g), node, port));
    }
    Node* node = nullptr;
};

TEST(PathDeformer, WithoutAUsablePathOrRailTheInputPassesThrough)
{
    const Graphic input = polygon(squareCorners(0, 0, 10), true);
    // Variant 0 has no path, 1 asks for segment 1 of a path that has just segment 0, 2 adds an
    // empty rail to a good path, and 3 connects a path of zero length to the port that already
    // received a good one.
    for (int variant = 0; variant < 4; ++variant) {
        PathChain chain(input, {{PathDeformer::SegmentParameter, variant == 1 ? 1 : 0}});
        if (variant >= 1)
            chain.path(pathOf({point_d(0, 0), point_d(100, 0)}));
        if (variant == 2)
            chain.path(Graphic(), PathDeformer::RailPort);
        if (variant == 3)
            // A path without length.
            chain.path(pathOf({point_d(5, 5), point_d(5, 5)}), PathDeformer::PathPort);
        const Graphic& out = chain.result();
        EXPECT_TRUE(samePoints(out.points, input.points)) << variant;
        // A path without length invites a division by zero, so the coordinates are also checked
        // for infinities and NaN.
        for (const point_d& p : out.points)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << variant;
    }
}

TEST(PathDeformer, ScaleAndPositionPlaceTheGraphicAlongThePath)
{
    // A 20 x 10 rectangle at (30, 40) laid on a straight path of 200.
    const Graphic input = polygon({point_d(30, 40), point_d(50, 40), point_d(50, 50), point_d(30, 50)}, true);
    struct Case {
        double scale;
        double position;
        double x0, x1;
    };
    // Both parameters are percentages of the path's length. Scale 50 gives a width of 100 on the
    // path of 200; position 100 shifts the start by the full 200, so the graphic lies from 200 to
    // 400 and continues straight beyond the path's end.
    for (const Case& c : {Case {100, 0, 0, 200}, Case {50, 0, 0, 100}, Case {100, 100, 200, 400}}) {
        PathChain chain(input, {{PathDeformer::ScaleParameter, c.scale}, {PathDeformer::PositionParameter, c.position}});
        chain.path(pathOf({point_d(0, 0), point_d(200, 0)}));
        const Graphic& out = chain.result();
        ASSERT_EQ(out.points.size(), 4u);
        // Offsets from the path are measured from the graphic's top edge and are not scaled: the
        // input's y of 40 becomes 0 and 50 becomes 10, whatever the scale.
        expectNear(out.points[0], point_d(c.x0, 0), 1e-9);
        expectNear(out.points[1], point_d(c.x1, 0), 1e-9);
        expectNear(out.points[2], point_d(c.x1, 10), 1e-9);
        expectNear(out.points[3], point_d(c.x0, 10), 1e-9);
    }
}

TEST(PathDeformer, AxisYStretchesTheHeightAlongThePath)
{
    const Graphic input = polygon(squareCorners(0, 0, 1), true);
    Graphic tall = polygon({point_d(0, 0), point_d(40, 0), point_d(40, 100), point_d(0, 100)}, true);
    // With axis 1 the height runs along the path: 100 is stretched to 200, while the width of 40
    // becomes the unscaled offset across it. The result's width and height therefore trade places.
    PathChain chain(tall, {{PathDeformer::AxisParameter, 1}});
    chain.path(pathOf({point_d(0, 0), point_d(200, 0)}));
    const Graphic& out = chain.result();
    (void)input;
    ASSERT_EQ(out.points.size(), 4u);
    const bounds_d b = out.selfBounds;
    EXPECT_NEAR(b.width(), 200.0, 1e-9);
    EXPECT_NEAR(b.height(), 40.0, 1e-9);
    // The bottom edge sits at the path's start.
    expectNear(out.points[3], point_d(0, 0), 1e-9);
}

TEST(PathDeformer, ARailStretchesTheGraphicBetweenRailAndPath)
{
    const Graphic input = polygon({point_d(0, 0), point_d(10, 0), point_d(10, 10), point_d(0, 10)}, true);
    // No parameters are given, so the graphic covers the full length of both curves through the
    // defaults for scale and position.
    PathChain chain(input, {});
    // Path and rail have different lengths, 50 and 100, so the square turns into a trapezium: its
    // right side runs from the rail's end at (100, 0) to the path's end at (50, 100).
    chain.path(pathOf({point_d(0, 100), point_d(50, 100)}));
    chain.path(pathOf({point_d(0, 0), point_d(100, 0)}), PathDeformer::RailPort);
    const Graphic& out = chain.result();
    // The top edge (y = 0) follows the rail, the bottom one the path.
    expectNear(out.points[0], point_d(0, 0), 1e-9);
    expectNear(out.points[1], point_d(100, 0), 1e-9);
    expectNear(out.points[2], point_d(50, 100), 1e-9);
    expectNear(out.points[3], point_d(0, 100), 1e-9);
}

TEST(PathDeformer, AFlatGraphicBetweenRailAndPathLiesOnTheRail)
{
    // No height: every placed point has y = 0, the rail's side.
    const Graphic input = pathOf({point_d(0, 5), point_d(10, 5)});
    PathChain chain(input, {});
    chain.path(pathOf({point_d(0, 100), point_d(50, 100)}));
    chain.path(pathOf({point_d(0, 0), point_d(100, 0)}), PathDeformer::RailPort);
    const Graphic& out = chain.result();
    // The width of 10 still stretches over the rail's 100. Only the share between rail and path
    // has no height to be measured against, and it must not end in a division by zero.
    ASSERT_EQ(out.points.size(), 2u);
    expectNear(out.points[0], point_d(0, 0), 1e-9);
    expectNear(out.points[1], point_d(100, 0), 1e-9);
}

TEST(PathDeformer, PivotDeformWithoutRotationMovesEachChildsBottomCentreOntoThePath)
{
    Graphic parent;
    parent.addChild(polygon(squareCorners(0, 0, 10), true), trans_affine::translation(0, 0));
    parent.addChild(polygon(squareCorners(0, 0, 10), true), trans_affine::translation(30, 0));
    parent.recalculate();
    parent.rebuildBounds(true);
    // The input has two children 10 wide, at 0 and 30, so 40 in all. The path has two legs of 50
    // each, and each child ends up on a different leg.
    ShapesChain chain(parent);
    Node* node = chain.appendMasked(PathDeformer::IdType, all(GraphicComponent),
                                    {{PathDeformer::PivotDeformParameter, true},
                                     {PathDeformer::RotatePivotsParameter, false}});
    ASSERT_TRUE(chain.connect(chain.addSource(pathOf({point_d(0, 0), point_d(40, 30), point_d(80, 0)})), node,
                              PathDeformer::PathPort));
    // On the first leg, with direction (0.8, 0.6), 12.5 leads to (10, 7.5), and 10 along the
    // normal (-0.6, 0.8) adds (-6, 8). On the second leg, with direction (0.8, -0.6), the
    // remaining 37.5 leads to (70, 7.5) and the normal adds (6, 8).
    const Graphic& out = chain.result();
    ASSERT_EQ(out.children.size(), 2u);
    // The 40 wide input stretches to the path's 100: the bottom centres
    // (5, 10) and (35, 10) go 12.5 and 87.5 along the path and 10 off it.
    const point_d expected[2] = {point_d(10 - 6, 7.5 + 8), point_d(70 + 6, 7.5 + 8)};
    int i = 0;
    for (const Graphic& child : out.children) {
        // Moved, never turned.
        EXPECT_DOUBLE_EQ(child.m_transform.sx, 1.0);
        EXPECT_DOUBLE_EQ(child.m_transform.shy, 0.0);
        EXPECT_DOUBLE_EQ(child.m_transform.shx, 0.0);
        EXPECT_DOUBLE_EQ(child.m_transform.sy, 1.0);
        // expectNear is a function and not a macro, so the increment in its argument happens
        // exactly once per child.
        expectNear(child.m_transform.map(point_d(5, 10)), expected[i++], 1e-9);
        EXPECT_TRUE(samePoints(child.points, squareCorners(0, 0, 10)));
    }
}

TEST(PathDeformer, RotatePivotsShowsOnlyWhilePivotDeformIsOn)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(PathDeformer::IdType, true));
    // The comparison covers the order of the rows as well as their ids, so moving a row in the
    // layout fails here too.
    const std::vector<unsigned int> off = {8, 5, 4, 7, 6, 9, 10, 11};
    EXPECT_EQ(ownRows(node.get()), off);
    node->setParameterValue(PathDeformer::PivotDeformParameter, true);
    std::vector<unsigned int> on = off;
    // Turning the switch on adds one row at the end and leaves the order of the others alone.
    on.push_back(12);
    EXPECT_EQ(ownRows(node.get()), on);
}

TEST(PathDeformer, AZeroWidthGraphicStaysFinite)
{
    const Graphic input = pathOf({point_d(5, 0), point_d(5, 30)});
    // Along x the extent is 0 and cannot be stretched, so the input must come through unchanged.
    // Along y there is a height of 30 to lay out, and the points are only required to be finite.
    for (int axis : {0, 1}) {
        PathChain chain(input, {{PathDeformer::AxisParameter, axis}});
        chain.path(pathOf({point_d(0, 0), point_d(100, 0)}));
        const Graphic& out = chain.result();
        for (const point_d& p : out.points)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << axis;
        if (axis == 0) {
            EXPECT_TRUE(samePoints(out.points, input.points));
        }
    }
}

// ---- Perspective ----

struct PerspectiveChain : ShapesChain
{
    // Builds the chain and then places the corners as a first connection would. The mode defaults
    // to 1, in which handles are mapped along with the points.
    explicit PerspectiveChain(const Graphic& input, int mode = 1) : ShapesChain(input)
    {
        node = appendMasked(PerspectiveVirudiDeformNode::IdType, all(SpanComponent),
                            {{PerspectiveVirudiDeformNode::DeformModeParameter, mode}});
        // The input is const and rebuilding bounds changes a graphic, so a copy is measured. The
        // default connection takes the corners from it, which makes the mapping an identity until
        // a test moves one.
        Graphic measured(input);
        measured.rebuildBounds(true);
        node->initDefaultConnection(&measured, nullptr);
    }
    void set(unsigned int id, double x, double y) { node->setParameterValue(id, pt(x, y)); }
    Node* node = nullptr;
};

TEST(Perspective, TheDefaultConnectionAndSourceModeLeaveTheInputInPlace)
{
    Graphic input = polygon({point_d(0, 0), point_d(100, 0), point_d(100, 50), point_d(30, 80)}, true, 0,
                            vector_d(20, 10), vector_d(-20, 5));
    PerspectiveChain chain(input);
    {
        const Graphic& out = chain.result();
        // The identity is still computed through the mapping, so a small tolerance is allowed
        // here.
        for (std::size_t i = 0; i < input.points.size(); ++i)
            expectNear(out.points[i], input.points[i], 1e-9);
        expectNear(out.segments[0].spans[0].p1(), input.segments[0].spans[0].p1(), 1e-9);
    }
    // The far corner would distort the shape strongly. With overlay mode 0 it must have no effect,
    // and the points are then expected to come through exactly.
    chain.set(PerspectiveVirudiDeformNode::TargetCParameter, 500, 700);
    chain.node->setParameterValue(PerspectiveVirudiDeformNode::OverlayModeParameter, 0);
    const Graphic& out = chain.result();
    EXPECT_TRUE(samePoints(out.points, input.points));
}

TEST(Perspective, MovingOneCornerMapsThatSourceCornerAndKeepsLinesStraight)
{
    Graphic input = run(0, 100, 25, 5); // along the bottom edge
    // Without these two points the input would be a flat line. They give it a height of 100, so
    // that the default source is a proper square.
    input.addPoint(point_d(0, 0));
    input.addPoint(point_d(100, 0));
    PerspectiveChain chain(input);
    // Source (0, 0)-(100, 100) from the default connection.
    chain.set(PerspectiveVirudiDeformNode::SourceAParameter, 0, 0);
    chain.set(PerspectiveVirudiDeformNode::SourceBParameter, 100, 100);
    // Reset copies the source corners to all four targets, so it has to run before target c is
    // moved; the other way round it would undo the move.
    chain.node->setParameterValue(PerspectiveVirudiDeformNode::ResetParameter, true);
    chain.set(PerspectiveVirudiDeformNode::TargetCParameter, 110, 110);
    const Graphic& out = chain.result();
    // Point 4 is (100, 100), the source's corner c, and must land on the moved target. Point 0 is
    // corner d, whose target did not change.
    expectNear(out.points[4], point_d(110, 110), 1e-9);
    expectNear(out.points[0], point_d(0, 100), 1e-9);
    // The bottom edge stays a straight line from d to the new c.
    for (std::size_t i = 1; i < 4; ++i) {
        const point_d p = out.points[i];
        // This is the cross product with the edge's direction (110, 10), and it is zero for a
        // point on the line: (55, 105) gives 5 * 110 - 55 * 10 = 0. The spacing along the edge is
        // left open, since a perspective need not keep it even.
        EXPECT_NEAR((p.y - 100.0) * 110.0 - (p.x - 0.0) * 10.0, 0.0, 1e-6) << i;
    }
}

TEST(Perspective, SingularMappingsLeaveTheInputUnchanged)
{
    const Graphic input = polygon(squareCorners(0, 0, 100), true);
    // s and t are the two source corners; a, b, c and d are the target corners in their order
    // around the quadrilateral.
    struct Case {
        point_d s, t, a, b, c, d;
    };
    // A perspective needs a source with an area and no three target corners on one line. The first
    // four cases break the second condition, once for each triple of neighbouring corners; the
    // last two have a usable target and break the first.
    const std::vector<Case> cases = {
        // a, b, c on one line.
        {point_d(0, 0), point_d(100, 100), point_d(0, 0), point_d(50, 0), point_d(100, 0), point_d(0, 100)},
        // b, c, d on one line.
        {point_d(0, 0), point_d(100, 100), point_d(0, 0), point_d(100, 100), point_d(50, 100), point_d(0, 100)},
        // c, d, a on one line, d, a, b on one line.
        {point_d(0, 0), point_d(100, 100), point_d(0, 0), point_d(100, 0), point_d(0, 200), point_d(0, 100)},
        {point_d(0, 0), point_d(100, 100), point_d(0, 50), point_d(0, 0), point_d(100, 100), point_d(0, 100)},
        // A source empty in one direction, and in both.
        {point_d(0, 0), point_d(0, 100), point_d(0, 0), point_d(100, 0), point_d(120, 130), point_d(0, 100)},
        {point_d(7, 7), point_d(7, 7), point_d(0, 0), point_d(100, 0), point_d(120, 130), point_d(0, 100)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        PerspectiveChain chain(input);
        // The constructor has already set corners from the default connection, so all six are
        // overwritten here and nothing of the identity mapping remains.
        chain.set(PerspectiveVirudiDeformNode::SourceAParameter, c.s.x, c.s.y);
        chain.set(PerspectiveVirudiDeformNode::SourceBParameter, c.t.x, c.t.y);
        chain.set(PerspectiveVirudiDeformNode::TargetAParameter, c.a.x, c.a.y);
        chain.set(PerspectiveVirudiDeformNode::TargetBParameter, c.b.x, c.b.y);
        chain.set(PerspectiveVirudiDeformNode::TargetCParameter, c.c.x, c.c.y);
        chain.set(PerspectiveVirudiDeformNode::TargetDParameter, c.d.x, c.d.y);
        const Graphic& out = chain.result();
        EXPECT_TRUE(samePoints(out.points, input.points)) << i;
    }
}

TEST(Perspective, ResetGivesTheSourceCornersInOrderWhateverWayTheyWerePlaced)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(PerspectiveVirudiDeformNode::IdType, true));
    // The corners are crossed on purpose of the name: a is the right one and b the left one, so x
    // has to be sorted while y is already in order.
    node->setParameterValue(PerspectiveVirudiDeformNode::SourceAParameter, pt(90, 10));
    node->setParameterValue(PerspectiveVirudiDeformNode::SourceBParameter, pt(20, 70));
    // The reset acts like a button: the call returns false even though the four targets have
    // changed afterwards.
    EXPECT_FALSE(node->setParameterValue(PerspectiveVirudiDeformNode::ResetParameter, true));
    auto at = [&](unsigned int id) { return node->parameterValue(id).value<point_d>(); };
    // The smaller and larger coordinates are combined going round from the top left: x from 20 to
    // 90 and y from 10 to 70 give (20, 10), (90, 10), (90, 70) and (20, 70).
    EXPECT_EQ(at(PerspectiveVirudiDeformNode::TargetAParameter), point_d(20, 10));
    EXPECT_EQ(at(PerspectiveVirudiDeformNode::TargetBParameter), point_d(90, 10));
    EXPECT_EQ(at(PerspectiveVirudiDeformNode::TargetCParameter), point_d(90, 70));
    EXPECT_EQ(at(PerspectiveVirudiDeformNode::TargetDParameter), point_d(20, 70));
}

TEST(Perspective, PointModeMovesOnlyTheSelectedPointsAndKeepsHandles)
{
    Graphic input = polygon(squareCorners(0, 0, 100), true, 0, vector_d(10, 10), vector_d(-10, 10));
    ShapesChain chain(input);
    // Deform mode 0 works on points. The mapping itself is a full one, with source corner (100,
    // 100) going to (150, 130), but it is applied to index 2 alone.
    Node* node = chain.appendMasked(PerspectiveVirudiDeformNode::IdType, pointsMask(chain.topId(), {2}),
                                    {{PerspectiveVirudiDeformNode::DeformModeParameter, 0},
                                     {PerspectiveVirudiDeformNode::SourceAParameter, pt(0, 0)},
                                     {PerspectiveVirudiDeformNode::SourceBParameter, pt(100, 100)},
                                     {PerspectiveVirudiDeformNode::TargetAParameter, pt(0, 0)},
                                     {PerspectiveVirudiDeformNode::TargetBParameter, pt(100, 0)},
                                     {PerspectiveVirudiDeformNode::TargetCParameter, pt(150, 130)},
                                     {PerspectiveVirudiDeformNode::TargetDParameter, pt(0, 100)}});
    ASSERT_NE(node, nullptr);
    const Graphic& out = chain.result();
    expectNear(out.points[2], point_d(150, 130), 1e-9);
    for (std::size_t i : {0u, 1u, 3u})
        expectNear(out.points[i], input.points[i]);
    const Span& s = out.segments[0].spans[0];
    // Handles are vectors relative to their points, so keeping them means that the stored values
    // stay exactly equal, without a tolerance.
    EXPECT_EQ(s.controlOut, vector_d(10, 10));
    EXPECT_EQ(s.controlIn, vector_d(-10, 10));
}

TEST(Perspective, RowsFollowTheOverlayMode)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(PerspectiveVirudiDeformNode::IdType, true));
    // Rows 13 and 10 lead both lists. The target rows 6 to 9 and row 12 give way to 4, 5 and 11
    // when the overlay mode becomes 0.
    EXPECT_EQ(ownRows(node.get()), (std::vector<unsigned int> {13, 10, 6, 7, 8, 9, 12}));
    node->setParameterValue(PerspectiveVirudiDeformNode::OverlayModeParameter, 0);
    EXPECT_EQ(ownRows(node.get()), (std::vector<unsigned int> {13, 10, 4, 5, 11}));
}

// ---- Records and labels of the five kinds ----

void configureDeformer(Node* node)
{
    // The kind is read from the node itself, so one function pointer can serve all five kinds in
    // the record tests. A kind that is not listed keeps its defaults.
    const QByteArray kind = node->nodeType();
    if (kind == AlignPointsNode::IdType) {
        node->setParameterValue(AlignPointsNode::ModeParameter, 4);
        node->setParameterValue(AlignPointsNode::AngleParameter, 33.5);
    } else if (kind == BendDeformer::IdType) {
        node->setParameterValue(BendDeformer::PivotParameter, pt(3, 4));
        node->setParameterValue(BendDeformer::ReflectParameter, true);
        // This also changes the mask's type to GraphicComponent, so the bend's record is made from
        // a node whose selection was changed by the switch.
        node->setParameterValue(BendDeformer::PivotDeformParameter, true);
    } else if (kind == BlendVirudiNode::IdType) {
        node->setParameterValue(BlendVirudiNode::AmountParameter, 75.0);
        node->setParameterValue(BlendVirudiNode::AmountVariableParameter, QStringLiteral("w"));
    } else if (kind == PathDeformer::IdType) {
        node->setParameterValue(PathDeformer::AxisParameter, 1);
        node->setParameterValue(PathDeformer::SegmentParameter, 2);
        node->setParameterValue(PathDeformer::RotatePivotsParameter, false);
    } else if (kind == PerspectiveVirudiDeformNode::IdType) {
        node->setParameterValue(PerspectiveVirudiDeformNode::TargetCParameter, pt(9, 8));
        node->setParameterValue(PerspectiveVirudiDeformNode::OverlayModeParameter, 0);
    }
}

TEST(DeformerRecords, EachKindRoundTripsByteExactSurvivesCutsAndNamesItsParameters)
{
    ensureShapesKinds();
    for (const QByteArray& kind : {AlignPointsNode::IdType, BendDeformer::IdType, BlendVirudiNode::IdType,
                                   PathDeformer::IdType, PerspectiveVirudiDeformNode::IdType}) {
        // The helpers fail inside their own code, so the trace is what tells which of the five
        // kinds was being checked.
        SCOPED_TRACE(kind.constData());
        // The configuring function runs before the record is made, so the round trip has to carry
        // changed values and not just what a new node has anyway.
        expectRecordRoundTrip(kind, &configureDeformer, expectSameParameterValues);
        expectEveryCutSurvived(kind, &configureDeformer, 3);
        expectOwnParametersLabelled(kind);
    }
}

// ---- The picking commands' rows ----

TEST(PickingCommands, TheSixRowsMakeTheirCommandsWithOneSecondVectorStep)
{
    ensureShapesKinds();
    // What one row of the command table must provide: its position, its id, the kind of node it
    // makes, the input port for the picked object and the boolean mode.
    struct Row {
        std::size_t index;
        const char* id;
        QByteArray nodeType;
        unsigned int port;
        int mode; // -1 for the path deformer
    };
    // The index is part of the expectation, so inserting or moving a row before these six fails
    // the test. The mode does not follow the row order: union is in third place here but has mode
    // 0.
    const Row rows[] = {
        {6, "krel.plugin.command.graphic_boolean_subtract_a_minus_b", BooleanVirudiNode::IdType, 1, 1},
        {7, "krel.plugin.command.graphic_boolean_subtract_b_minus_a", BooleanVirudiNode::IdType, 1, 2},
        {8, "krel.plugin.command.graphic_boolean_union", BooleanVirudiNode::IdType, 1, 0},
        {9, "krel.plugin.command.graphic_boolean_intersection", BooleanVirudiNode::IdType, 1, 3},
        {10, "krel.plugin.command.graphic_boolean_intersection_remove", BooleanVirudiNode::IdType, 1, 4},
        {11, "krel.plugin.command.path_deform", PathDeformer::IdType, 2, -1},
    };
    const std::vector<ShapesCommandRow>& table = shapesCommandRows();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // operator[] on a vector does not check its range, so the index is verified before the
        // first access.
        ASSERT_LT(row.index, table.size());
        EXPECT_EQ(table[row.index].id, QByteArray(row.id));
        ASSERT_TRUE(table[row.index].factory);
        // The caller owns the command that the factory returns. The dynamic_cast below yields a
        // second, borrowing pointer, and null if the row makes another type of command.
        std::unique_ptr<Command> made(table[row.index].factory(nullptr));
        auto* command = dynamic_cast<PickAndAppendNodeCommand*>(made.get());
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->id(), QByteArray(row.id));
        EXPECT_EQ(command->nodeType(), row.nodeType);
        EXPECT_EQ(command->enableMode(), Command::VirudiSelection);
        EXPECT_EQ(command->component(), 0);
        // Fatal because first() in the next line must not be called on an empty list.
        ASSERT_EQ(command->steps().size(), 1);
        const PickingSession::SelectionStep step = command->steps().first();
        EXPECT_EQ(int(step.dataType), 2);
        EXPECT_EQ(step.text, QStringLiteral("Pick second Vector object."));
        EXPECT_EQ(step.portIndex, row.port);
        EXPECT_EQ(step.flags, 0);
        std::unique_ptr<Node> node(Node::makeKind(row.nodeType, true));
        ASSERT_NE(node, nullptr);
        if (row.mode >= 0) {
            EXPECT_EQ(command->property("mode").toInt(), row.mode);
            // The mode reaches the new node before anything is connected.
            node->setParameterValue(BooleanVirudiNode::ModeParameter, 7);
            // Called directly and without a graph, which shows that the command sets the mode on
            // the node alone, with no connection needed.
            command->nodeCreated(node.get());
            EXPECT_EQ(node->parameterValue(BooleanVirudiNode::ModeParameter).toInt(), row.mode);
        } else {
            // The path deformer has no boolean mode to compare, so the command's concrete type is
            // checked in its place.
            EXPECT_NE(dynamic_cast<PathDeformCommand*>(command), nullptr);
        }
    }
}

} // namespace deformer_nodes_test
} // namespace krel::test
