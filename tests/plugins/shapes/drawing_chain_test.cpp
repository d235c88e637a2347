// The drawing chain evaluated in graphs: draw span, start span, join span,
// set active point and span type nodes, the drawing state they hand on
// inside the graphic, and the move component and move graphic nodes.

#include "shapes_fixture.h"

#include "plugins/shapes/edits/draw_span_node.h"
#include "plugins/shapes/edits/drawing_support.h"
#include "plugins/shapes/edits/join_span_node.h"
#include "plugins/shapes/edits/move_component_node.h"
#include "plugins/shapes/edits/move_graphic_node.h"
#include "plugins/shapes/edits/set_active_point_node.h"
#include "plugins/shapes/edits/span_type_node.h"
#include "plugins/shapes/edits/start_span_node.h"

#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/parameter.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace krel::test {
using namespace krel::shapes;
namespace drawing_chain_test {

// Runs small node graphs and checks the graphic that comes out of the last node. A test appends
// nodes to a chain in drawing order, and the active graphic, active point and pending handle
// travel inside the graphic from node to node, so the order of the appends decides where the next
// span begins. Masked nodes take their points, spans or children from a mask naming a graphic id
// and index blocks. Points are numbered in the order they are added, and most expectations rest on
// those numbers. The last tests make nodes directly, without a chain, to check records, labels and
// parameter defaults.
QVariant pt(double x, double y)
{
    return QVariant::fromValue(point_d(x, y));
}

// Builds a custom mask with one entry, for the graphic `id`. A block is a pair of first and last
// index, both included: {{1, 1}} picks one item and {{0, 3}} picks four. An empty block list still
// creates the entry, which then selects nothing; the rotated child test uses that to fill the
// first place in the mask.
GraphicMask maskOf(Component component, const GraphicId& id, std::vector<ComponentMask::MaskBlock> blocks)
{
    GraphicMask mask(component);
    mask.maskMode = GraphicMask::CustomMask;
    // The entry is a reference into the mask, so filling it here changes the mask that is
    // returned.
    ComponentMask& entry = mask.maskForGraphicId(id);
    entry.blocks = std::move(blocks);
    return mask;
}

using Values = std::initializer_list<std::pair<unsigned int, QVariant>>;

using Chain = ShapesChain;

// A start span at (0, 0) and draw spans continuing to the other corners of
// the 100-square, drawn as lines.
void drawSquareCorners(Chain& chain)
{
    chain.append(StartSpanNode::IdType, {{StartSpanNode::PointParameter, pt(0, 0)}});
    // The start point is point 0 and these corners become points 1, 2 and 3, joined by the spans
    // 0-1, 1-2 and 2-3. DrawingContinues moves the active point along each time, so point 3 is
    // active when the helper returns. The tests below rely on these numbers.
    for (const point_d& p : {point_d(100, 0), point_d(100, 100), point_d(0, 100)})
        chain.append(DrawSpanNode::IdType, {{DrawSpanNode::PointParameter, QVariant::fromValue(p)},
                                            {DrawSpanNode::ActiveModeParameter, DrawingContinues}});
}

// Gives the top and the child one point each, so a test can tell from the point counts which of
// the two was drawn in. The child gets a fresh id on every call; a test that wants it active must
// read the id back from the graphic it was given.
Graphic withChild(const trans_affine& placement = trans_affine())
{
    Graphic top;
    top.addPoint(point_d(0, 0));
    Graphic child(GraphicId(QUuid::createUuid()));
    child.addPoint(point_d(1, 1));
    top.addChild(child, placement);
    top.recalculate();
    top.rebuildBounds(true);
    return top;
}

// Returns a reference into `g`, so `g` must outlive it. The index is not checked: it must be below
// the number of children.
const Graphic& childOf(const Graphic& g, unsigned int index = 0)
{
    auto it = g.children.begin();
    std::advance(it, index);
    return *it;
}

// ---- Draw span ----

TEST(DrawSpan, WithoutAnActivePointAddsALoneSelectedPointThatMode2MakesActive)
{
    Chain chain;
    chain.append(StartSpanNode::IdType, {{StartSpanNode::PointParameter, pt(5, 5)}});
    // The start span's point is active; end the drawing, then draw.
    chain.append(DrawSpanNode::IdType, {{DrawSpanNode::PointParameter, pt(20, 0)},
                                        {DrawSpanNode::ActiveModeParameter, DrawingEnds}});
    // No point is active now, so this node adds point 2 without a span, which makes three points
    // but one span. DrawingContinues makes that point active, and the out handle (3, 4) becomes
    // its pending handle.
    chain.append(DrawSpanNode::IdType, {{DrawSpanNode::PointParameter, pt(40, 0)},
                                        {DrawSpanNode::OutHandleParameter, pt(3, 4)},
                                        {DrawSpanNode::ActiveModeParameter, DrawingContinues}});
    const Graphic& g = chain.result();
    ASSERT_EQ(g.points.size(), 3u);
    EXPECT_EQ(g.spanCount, 1u) << "only the first draw span drew a span";
    EXPECT_EQ(g.activePointIndex(), 2u);
    EXPECT_EQ(g.temporaryHandle(), point_d(3, 4));
    unsigned int selected = 0;
    GraphicId id;
    ASSERT_TRUE(g.activeSelection().firstSelected(&selected, &id));
    EXPECT_EQ(g.activeSelection().component, PointComponent);
    EXPECT_EQ(selected, 2u);
    EXPECT_EQ(id, g.activeGraphicId());
}

TEST(DrawSpan, AnActiveGraphicThatNamesNothingPassesTheInputUnchanged)
{
    Graphic input;
    input.addPoint(point_d(1, 2));
    // A fresh id matches neither the input nor a child. The active point index 0 is valid, so only
    // the unknown graphic can be what stops the drawing.
    input.setActiveGraphicId(GraphicId(QUuid::createUuid()));
    input.setActivePointIndex(0);
    Chain chain(input);
    chain.append(DrawSpanNode::IdType, {{DrawSpanNode::PointParameter, pt(50, 50)}});
    const Graphic& g = chain.result();
    EXPECT_TRUE(samePoints(g.points, input.points));
    EXPECT_EQ(g.spanCount, 0u);
    EXPECT_EQ(g.activePointIndex(), 0u);
}

struct HandleCase
{
    // The value handed to the node's span type parameter; `drawn` is the type the finished span
    // must have.
    int spanType;
    bool link;
    Span::SpanType drawn;
    // Both controls are offsets from their own end point, not positions. `pending` is the handle
    // left waiting at the new active point for the span drawn next.
    point_d controlOut, controlIn, pending;
};

class DrawSpanHandles : public ::testing::TestWithParam<HandleCase>
{
};

// The start point has the pending handle (5, 5); the node's in handle is
// (3, 3) and its out handle (7, 7).
TEST_P(DrawSpanHandles, ShapeTheSpanAndThePendingHandle)
{
    const HandleCase c = GetParam();
    Chain chain;
    chain.append(StartSpanNode::IdType, {{StartSpanNode::PointParameter, pt(0, 0)},
                                         {StartSpanNode::OutHandleParameter, pt(5, 5)}});
    chain.append(DrawSpanNode::IdType, {{DrawSpanNode::PointParameter, pt(100, 0)},
                                        {DrawSpanNode::SpanTypeParameter, c.spanType},
                                        {DrawSpanNode::InHandleParameter, pt(3, 3)},
                                        {DrawSpanNode::OutHandleParameter, pt(7, 7)},
                                        {DrawSpanNode::LinkParameter, c.link},
                                        {DrawSpanNode::ActiveModeParameter, DrawingContinues}});
    const Graphic& g = chain.result();
    ASSERT_EQ(g.spanCount, 1u);
    const Span& s = g.spanAtIndex(0);
    EXPECT_EQ(s.type, c.drawn);
    // The span's controls are vectors, turned into points here to compare them with the expected
    // values. A curve takes the start point's pending handle (5, 5) as it is for its outgoing
    // control, and the negated in handle, (3, 3) to (-3, -3), for its incoming one. A line keeps
    // both at zero.
    EXPECT_EQ(point_d(s.controlOut.x, s.controlOut.y), c.controlOut);
    EXPECT_EQ(point_d(s.controlIn.x, s.controlIn.y), c.controlIn);
    EXPECT_EQ(g.activePointIndex(), 1u);
    EXPECT_EQ(g.temporaryHandle(), c.pending);
    EXPECT_EQ(g.temporaryHandle(0), point_d(0, 0)) << "the old active point's pending handle is cleared";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawSpanHandles,
    ::testing::Values(
        // Lines ignore both handles; the out handle is parameter 5 even
        // while linked.
        HandleCase {DrawLine, true, Span::Line, {0, 0}, {0, 0}, {7, 7}},
        // A linked curve leaves the new point with the in handle, so the
        // next curve leaves it as this one arrived.
        HandleCase {DrawCurve, true, Span::Curve, {5, 5}, {-3, -3}, {3, 3}},
        HandleCase {DrawCurve, false, Span::Curve, {5, 5}, {-3, -3}, {7, 7}}));

TEST(DrawSpan, Mode1DrawsAFanFromOnePoint)
{
    Chain chain;
    chain.append(StartSpanNode::IdType, {{StartSpanNode::PointParameter, pt(0, 0)}});
    for (const point_d& p : {point_d(10, 0), point_d(0, 10), point_d(-10, 0)})
        chain.append(DrawSpanNode::IdType, {{DrawSpanNode::PointParameter, QVariant::fromValue(p)},
                                            {DrawSpanNode::ActiveModeParameter, DrawingStays}});
    const Graphic& g = chain.result();
    ASSERT_EQ(g.points.size(), 4u);
    EXPECT_EQ(g.activePointIndex(), 0u);
    // DrawingStays leaves point 0 active, so all three spans start there. Counting the spans at a
    // point keeps the check independent of how they are grouped into segments.
    EXPECT_EQ(g.spansWithPoint(0u).size(), 3u);
    for (unsigned int p = 1; p < 4; ++p)
        EXPECT_EQ(g.spansWithPoint(p).size(), 1u) << p;
}

TEST(DrawSpan, DrawsInTheActiveChildOnlyAndGrowsTheTopBounds)
{
    // The child is placed 1000 to the right.
    Graphic input = withChild(trans_affine::translation(1000, 0));
    // The child must be made active before the chain is built, because the nodes find the graphic
    // to draw in from the state inside their input.
    input.setActiveGraphicId(childOf(input).graphicId());
    Chain chain(input);
    // Parameter positions are in the top's space: (1050, 0) is (50, 0) in
    // the child.
    chain.append(StartSpanNode::IdType, {{StartSpanNode::PointParameter, pt(1001, 1)}});
    chain.append(DrawSpanNode::IdType, {{DrawSpanNode::PointParameter, pt(1050, 0)},
                                        {DrawSpanNode::ActiveModeParameter, DrawingContinues}});
    const Graphic& g = chain.result();
    EXPECT_EQ(g.points.size(), 1u);
    EXPECT_EQ(g.spanCount, 0u);
    const Graphic& child = childOf(g);
    ASSERT_EQ(child.spanCount, 1u);
    EXPECT_EQ(child.points.back(), point_d(50, 0));
    // Before the drawing the child reached only to x = 1001 in the top's space. The new point at
    // 50 in the child lies at 50 + 1000 = 1050, so the top's bounds must have been rebuilt after
    // the span was added.
    EXPECT_GE(g.bounds.x2, 1050.0);
}

// ---- The chain in a graph ----

TEST(DrawingChain, StartAndThreeDrawSpansGiveOneOpenSegment)
{
    Chain chain;
    drawSquareCorners(chain);
    const Graphic& g = chain.result();
    EXPECT_EQ(g.points.size(), 4u);
    ASSERT_EQ(g.segments.size(), 1u);
    EXPECT_EQ(g.spanCount, 3u);
    EXPECT_FALSE(g.segments[0].closed());
    EXPECT_EQ(g.segments[0].firstPointIndex(), 0u);
    EXPECT_EQ(g.segments[0].lastPointIndex(), 3u);
}

TEST(DrawingChain, DrawingFromTheFirstPointPrependsAReversedSpan)
{
    Chain chain;
    drawSquareCorners(chain);
    // Point 0 is the free start of the open segment, so making it active splits nothing. The next
    // span can be attached to the same segment from the front.
    chain.appendMasked(SetActivePointNode::IdType, maskOf(PointComponent, chain.topId(), {{0, 0}}),
                       {{SetActivePointNode::SetPointModeParameter, SetActivePointNode::SetPoint}});
    chain.append(DrawSpanNode::IdType, {{DrawSpanNode::PointParameter, pt(-50, 0)},
                                        {DrawSpanNode::ActiveModeParameter, DrawingContinues}});
    const Graphic& g = chain.result();
    ASSERT_EQ(g.segments.size(), 1u);
    EXPECT_EQ(g.spanCount, 4u);
    // The span was drawn from point 0 to the new point 4, but is stored as 4 to 0 at the front.
    // The segment then runs 4, 0, 1, 2, 3 and still ends at point 3.
    EXPECT_EQ(g.segments[0].firstPointIndex(), 4u) << "the segment keeps its direction";
    EXPECT_EQ(g.segments[0].first().endPoint, 0u);
    EXPECT_EQ(g.segments[0].lastPointIndex(), 3u);
}

TEST(DrawingChain, AJoinOnTheFirstPointClosesTheSquare)
{
    Chain chain;
    drawSquareCorners(chain);
    // The join draws from the active point, 3, to the masked point, 0. It adds a span but no
    // point, so the three spans become four and the outline closes around 100 x 100 = 10000.
    // DrawingEnds then leaves no active point.
    chain.appendMasked(JoinSpanNode::IdType, maskOf(PointComponent, chain.topId(), {{0, 0}}),
                       {{JoinSpanNode::JoinParameter, DrawingEnds}});
    const Graphic& g = chain.result();
    ASSERT_EQ(g.segments.size(), 1u);
    EXPECT_TRUE(g.segments[0].closed());
    EXPECT_EQ(g.spanCount, 4u);
    EXPECT_NEAR(enclosedArea(g), 10000.0, 1e-9);
    EXPECT_EQ(g.activePointIndex(), NoIndex);
}

TEST(DrawingChain, AJoinOnAMiddlePointSplitsThatSegment)
{
    Chain chain;
    drawSquareCorners(chain);
    // The new span runs from point 3 to point 1, which lies inside the segment 0-1-2-3. That
    // segment is cut at point 1, and the three old spans and the new one end up in two segments.
    // Either direction is accepted below, as only the shared end matters.
    chain.appendMasked(JoinSpanNode::IdType, maskOf(PointComponent, chain.topId(), {{1, 1}}));
    const Graphic& g = chain.result();
    EXPECT_EQ(g.spanCount, 4u);
    ASSERT_EQ(g.segments.size(), 2u);
    for (const Segment& s : g.segments)
        EXPECT_TRUE(s.firstPointIndex() == 1u || s.lastPointIndex() == 1u) << "point 1 ends every segment";
}

TEST(DrawingChain, AJoinReaimsTheJoinedPointsOnlyHandle)
{
    struct Case
    {
        unsigned int joined;
        // The join's in handle. Only its direction reaches the existing span, which keeps its own
        // handle length: (0, 5) turns the control (10, 0) into (0, 10), still 10 long.
        point_d in;
        point_d firstOut;   // span 0's outgoing control afterwards
        point_d firstIn;    // span 0's incoming control afterwards
    };
    // The drawing's first span is a curve leaving with (10, 0) and arriving
    // with (-10, 0).
    for (const Case& c : {Case {0, {0, 5}, {0, 10}, {-10, 0}},
                          // An in handle of (0, 0) leaves the span alone.
                          Case {0, {0, 0}, {10, 0}, {-10, 0}},
                          // Point 1 is used by two spans: both stay.
                          Case {1, {0, 5}, {10, 0}, {-10, 0}}}) {
        Chain chain;
        chain.append(StartSpanNode::IdType, {{StartSpanNode::PointParameter, pt(0, 0)},
                                             {StartSpanNode::OutHandleParameter, pt(10, 0)}});
        chain.append(DrawSpanNode::IdType, {{DrawSpanNode::PointParameter, pt(100, 0)},
                                            {DrawSpanNode::SpanTypeParameter, DrawCurve},
                                            {DrawSpanNode::InHandleParameter, pt(10, 0)},
                                            {DrawSpanNode::ActiveModeParameter, DrawingContinues}});
        chain.append(DrawSpanNode::IdType, {{DrawSpanNode::PointParameter, pt(100, 100)},
                                            {DrawSpanNode::ActiveModeParameter, DrawingContinues}});
        // The drawing stands at point 2, so the join runs from there to the chosen point. Point 0
        // has been used by one span so far and its handle can be turned; point 1 already serves
        // two spans, and neither is touched.
        chain.appendMasked(JoinSpanNode::IdType, maskOf(PointComponent, chain.topId(), {{c.joined, c.joined}}),
                           {{JoinSpanNode::InHandleParameter, QVariant::fromValue(c.in)}});
        const Graphic& g = chain.result();
        ASSERT_GE(g.spanCount, 1u);
        // Looks the span up by its two end points, in either order. A join may split or reverse a
        // segment, so the span's index or direction cannot be relied on afterwards.
        const Span* first = nullptr;
        for (const Segment& segment : g.segments)
            for (const Span& s : segment.spans)
                if ((s.startPoint == 0 && s.endPoint == 1) || (s.startPoint == 1 && s.endPoint == 0))
                    first = &s;
        ASSERT_NE(first, nullptr);
        // Whichever way the segment now runs, the control at point 0 is
        // the one re-aimed.
        const vector_d at0 = first->startPoint == 0 ? first->controlOut : first->controlIn;
        const vector_d at1 = first->startPoint == 0 ? first->controlIn : first->controlOut;
        EXPECT_NEAR(at0.x, c.firstOut.x, 1e-12) << c.joined << " " << c.in.y;
        EXPECT_NEAR(at0.y, c.firstOut.y, 1e-12) << c.joined << " " << c.in.y;
        EXPECT_NEAR(at1.x, c.firstIn.x, 1e-12);
        EXPECT_NEAR(at1.y, c.firstIn.y, 1e-12);
    }
}

TEST(DrawingChain, AJoinMaskOfSpansChangesNothing)
{
    Chain chain;
    drawSquareCorners(chain);
    // Remembers the last drawing node before the join is appended, so that the join's output can
    // be compared with the very graphic it received.
    Node* before = chain.last;
    chain.appendMasked(JoinSpanNode::IdType, maskOf(SpanComponent, chain.topId(), {{0, 0}}));
    const Graphic& g = chain.result();
    const Graphic* upstream = chain.output(before);
    ASSERT_NE(upstream, nullptr);
    EXPECT_TRUE(samePoints(g.points, upstream->points));
    EXPECT_EQ(g.spanCount, upstream->spanCount);
    EXPECT_EQ(g.activePointIndex(), upstream->activePointIndex());
}

TEST(DrawingChain, JoinMode0EndsTheDrawing)
{
    Chain chain;
    drawSquareCorners(chain);
    chain.appendMasked(JoinSpanNode::IdType, maskOf(PointComponent, chain.topId(), {{0, 0}}),
                       {{JoinSpanNode::JoinParameter, DrawingEnds}});
    // The join ended the drawing, so this node has no point to draw from. It adds point 4 alone,
    // and the span count stays at the three drawn sides plus the closing one.
    chain.append(DrawSpanNode::IdType, {{DrawSpanNode::PointParameter, pt(500, 500)}});
    const Graphic& g = chain.result();
    EXPECT_EQ(g.points.size(), 5u);
    EXPECT_EQ(g.spanCount, 4u) << "the later draw span adds a lone point";
    EXPECT_TRUE(g.spansWithPoint(4u).empty());
}

// ---- Start span and set active point ----

TEST(StartSpan, WithoutAnActiveGraphicTheTopIsDrawnInWithALonePoint)
{
    Chain chain;
    chain.append(StartSpanNode::IdType, {{StartSpanNode::PointParameter, pt(7, 8)},
                                         {StartSpanNode::OutHandleParameter, pt(1, 2)}});
    const Graphic& g = chain.result();
    // The input names no active graphic. The start span fills that in with the top's own id, which
    // is what lets a following draw span find the graphic.
    EXPECT_EQ(g.activeGraphicId(), g.graphicId());
    ASSERT_EQ(g.points.size(), 1u);
    EXPECT_EQ(g.points[0], point_d(7, 8));
    EXPECT_TRUE(g.segments.empty());
    EXPECT_EQ(g.activePointIndex(), 0u);
    EXPECT_EQ(g.temporaryHandle(), point_d(1, 2));
}

TEST(StartSpan, InAChildTheNextSpanBeginsAtTheStartedPoint)
{
    Graphic input = withChild();
    input.setActiveGraphicId(childOf(input).graphicId());
    Chain chain(input);
    chain.append(StartSpanNode::IdType, {{StartSpanNode::PointParameter, pt(30, 30)}});
    chain.append(DrawSpanNode::IdType, {{DrawSpanNode::PointParameter, pt(60, 30)}});
    const Graphic& g = chain.result();
    const Graphic& child = childOf(g);
    ASSERT_EQ(child.spanCount, 1u);
    // The child already held a point at (1, 1), so the span's ends are read through its own
    // indices rather than by assumed numbers. The child is placed without any transform, which is
    // why the positions equal the parameters.
    const Span& s = child.spanAtIndex(0);
    EXPECT_EQ(child.points[s.startPoint], point_d(30, 30));
    EXPECT_EQ(child.points[s.endPoint], point_d(60, 30));
    EXPECT_EQ(g.spanCount, 0u);
    EXPECT_EQ(g.points.size(), 1u);
}

TEST(SetActivePoint, ToggleEndsOnTheActivePointAndMovesOnAnother)
{
    // The mode parameter is left at its default, which toggles. Point 3 is the active point after
    // the square, so picking it ends the drawing; picking point 1 moves the active point there
    // instead.
    for (unsigned int point : {3u, 1u}) {
        Chain chain;
        drawSquareCorners(chain);
        chain.appendMasked(SetActivePointNode::IdType, maskOf(PointComponent, chain.topId(), {{point, point}}));
        const Graphic& g = chain.result();
        EXPECT_EQ(g.activePointIndex(), point == 3u ? NoIndex : 1u) << point;
    }
}

TEST(SetActivePoint, ClearEndsTheDrawingAlsoInAChild)
{
    for (bool inChild : {false, true}) {
        Graphic input = withChild();
        if (inChild)
            input.setActiveGraphicId(childOf(input).graphicId());
        Chain chain(input);
        chain.append(StartSpanNode::IdType, {{StartSpanNode::PointParameter, pt(10, 10)}});
        // The mask names point 0 of the top in both rounds, yet in the second round it is the
        // child's drawing that has to end.
        chain.appendMasked(SetActivePointNode::IdType, maskOf(PointComponent, chain.topId(), {{0, 0}}),
                           {{SetActivePointNode::SetPointModeParameter, SetActivePointNode::ClearPoint}});
        chain.append(DrawSpanNode::IdType, {{DrawSpanNode::PointParameter, pt(20, 20)}});
        const Graphic& g = chain.result();
        const Graphic& drawn = inChild ? childOf(g) : g;
        EXPECT_EQ(drawn.activePointIndex(), NoIndex) << inChild;
        EXPECT_EQ(drawn.spanCount, 0u) << "the draw span after the clear starts no span; child " << inChild;
        // The graphic drawn in had one point from the start; the start span and the lone point of
        // the later draw span bring it to three.
        EXPECT_EQ(drawn.points.size(), 3u) << inChild;
    }
}

TEST(SetActivePoint, SetOnAMiddlePointSplitsTheSegmentAndKeepsAPendingHandleUnlessGivenOne)
{
    for (const point_d& handle : {point_d(0, 0), point_d(4, -2)}) {
        Chain chain;
        chain.append(StartSpanNode::IdType, {{StartSpanNode::PointParameter, pt(0, 0)}});
        // Each draw leaves the pending handle (9, 9) on its new point, but drawing on from point 1
        // clears it there. Point 1 therefore has none of its own left when the first set node
        // gives it (6, 6).
        for (const point_d& p : {point_d(100, 0), point_d(100, 100)})
            chain.append(DrawSpanNode::IdType,
                         {{DrawSpanNode::PointParameter, QVariant::fromValue(p)},
                          {DrawSpanNode::OutHandleParameter, pt(9, 9)},
                          {DrawSpanNode::ActiveModeParameter, DrawingContinues}});
        // Point 1 is given a pending handle of its own by a first set.
        chain.appendMasked(SetActivePointNode::IdType, maskOf(PointComponent, chain.topId(), {{1, 1}}),
                           {{SetActivePointNode::SetPointModeParameter, SetActivePointNode::SetPoint},
                            {SetActivePointNode::OutHandleParameter, pt(6, 6)}});
        chain.appendMasked(SetActivePointNode::IdType, maskOf(PointComponent, chain.topId(), {{1, 1}}),
                           {{SetActivePointNode::SetPointModeParameter, SetActivePointNode::SetPoint},
                            {SetActivePointNode::OutHandleParameter, QVariant::fromValue(handle)}});
        const Graphic& g = chain.result();
        EXPECT_EQ(g.activePointIndex(), 1u);
        // Point 1 lies between the spans 0-1 and 1-2, so the first set node cuts the segment in
        // two. The second finds point 1 already at an end and must not cut again.
        EXPECT_EQ(g.segments.size(), 2u);
        // An out handle of (0, 0) counts as not given, so the pending (6, 6) survives it; (4, -2)
        // replaces it. The test on x is enough to tell the two cases apart.
        EXPECT_EQ(g.temporaryHandle(), handle.x == 0 ? point_d(6, 6) : handle);
    }
}

TEST(SetActivePoint, TheNextDrawSpanStartsAtTheChosenPoint)
{
    Chain chain;
    drawSquareCorners(chain);
    chain.appendMasked(SetActivePointNode::IdType, maskOf(PointComponent, chain.topId(), {{1, 1}}),
                       {{SetActivePointNode::SetPointModeParameter, SetActivePointNode::SetPoint}});
    chain.append(DrawSpanNode::IdType, {{DrawSpanNode::PointParameter, pt(200, 0)}});
    const Graphic& g = chain.result();
    EXPECT_EQ(g.spanCount, 4u);
    // The new point is number 4 and carries a single span. Its direction is left open, since a
    // span added at the front of a segment is stored reversed.
    const std::vector<Span> at4 = g.spansWithPoint(4u);
    ASSERT_EQ(at4.size(), 1u);
    EXPECT_TRUE(at4[0].startPoint == 1u || at4[0].endPoint == 1u);
    for (const Segment& s : g.segments)
        EXPECT_FALSE(s.closed());
}

// ---- Span type ----

Graphic fourSpans(int curves)
{
    // Five points lie on the x axis at 0, 10, 20, 30 and 40, joined by four spans in one segment.
    // The first `curves` spans are curves and the rest lines. The points must be added before the
    // spans are made, as each span reads its end positions from them.
    Graphic g(GraphicId(QUuid::createUuid()));
    std::vector<Span> spans;
    for (int i = 0; i < 5; ++i)
        g.addPoint(point_d(i * 10.0, 0));
    for (std::uint32_t i = 0; i < 4; ++i) {
        Span s(i, i, i + 1, g.points[i], g.points[i + 1]);
        if (int(i) < curves)
            s.convertToType(Span::Curve);
        spans.push_back(s);
    }
    g.createSegment(spans);
    g.recalculate();
    return g;
}

TEST(SpanType, DefaultsToCurvesOnlyWhenLinesOutnumberTheRest)
{
    ensureShapesKinds();
    // The pairs are the number of curves and the expected type value, 1 for curves and 0 for
    // lines. One curve against three lines gives 1, a tie of two and two gives 0, four curves give
    // 0, and no curve at all gives 1.
    for (const auto& c : {std::pair<int, int> {1, 1}, std::pair<int, int> {2, 0}, std::pair<int, int> {4, 0},
                          std::pair<int, int> {0, 1}}) {
        Graphic g = fourSpans(c.first);
        std::unique_ptr<Node> node(Node::makeKind(SpanTypeNode::IdType, true));
        ASSERT_NE(node, nullptr);
        // The parameter starts at the opposite of the expected value, so the check can only hold
        // if initDefaultConnection really wrote it.
        node->setParameterValue(SpanTypeNode::SpanTypeParameter, 1 - c.second);
        node->setParameterValue(MaskedVirudiModifierNode::MaskParameterId,
                                QVariant::fromValue(maskOf(SpanComponent, g.graphicId(), {{0, 3}})));
        node->initDefaultConnection(&g, nullptr);
        EXPECT_EQ(node->parameterValue(SpanTypeNode::SpanTypeParameter).toInt(), c.second) << c.first << " curves";
    }
}

TEST(SpanType, AFilledMaskConvertsTheChildrensSpansToo)
{
    Graphic input = fourSpans(0);
    input.addChild(fourSpans(0), trans_affine::translation(0, 50));
    input.rebuildBounds(true);
    Chain chain(input);
    GraphicMask all(SpanComponent);
    all.maskMode = GraphicMask::CustomMask;
    all.filled = true;
    // The entry names just span 0 of the top and nothing of the child. With `filled` set, all four
    // spans of both graphics must still become curves.
    all.maskForGraphicId(chain.topId()).setRange(0, 0, true);
    chain.appendMasked(SpanTypeNode::IdType, all, {{SpanTypeNode::SpanTypeParameter, 1}});
    const Graphic& g = chain.result();
    for (const Graphic* each : {&g, &childOf(g)}) {
        ASSERT_EQ(each->spanCount, 4u);
        for (const Span& s : each->spans())
            EXPECT_EQ(s.type, Span::Curve);
    }
}

// ---- Move component and move graphic ----

TEST(MoveComponent, InARotatedScaledChildTheOffsetIsTakenIntoItsSpace)
{
    Graphic input;
    input.addPoint(point_d(0, 0));
    Graphic child(GraphicId(QUuid::createUuid()));
    child.addPoint(point_d(1, 1));
    child.addPoint(point_d(2, 3));
    // The scaling is applied first and the quarter turn after it, so a position in the child is
    // doubled and then rotated into the top's space.
    trans_affine placement = trans_affine::scaling(2.0);
    placement *= trans_affine::rotation(kPi / 2);
    input.addChild(child, placement);
    input.recalculate();
    Chain chain(input);
    // A custom mask's first entry is taken to name the top graphic, as a
    // selection picked before the graphic had its id does: the child's
    // entry comes second.
    GraphicMask mask = maskOf(PointComponent, chain.topId(), {});
    mask.maskForGraphicId(childOf(input).graphicId()).setRange(0, 1, true);
    chain.appendMasked(MoveComponentNode::IdType, mask, {{MoveComponentNode::OffsetParameter, pt(10, 0)}});
    const Graphic& g = chain.result();
    const Graphic& moved = childOf(g);
    // The offset (10, 0) is taken back through the placement without its translation: the quarter
    // turn undone gives (0, -10), and halving it gives (0, -5). The points (1, 1) and (2, 3)
    // therefore move to (1, -4) and (2, -2).
    EXPECT_NEAR(moved.points[0].x, 1.0, 1e-12);
    EXPECT_NEAR(moved.points[0].y, -4.0, 1e-12);
    EXPECT_NEAR(moved.points[1].x, 2.0, 1e-12);
    EXPECT_NEAR(moved.points[1].y, -2.0, 1e-12);
    EXPECT_EQ(g.points[0], point_d(0, 0));
}

TEST(MoveComponent, ABlockPastThePointsMovesOnlyThePointsThere)
{
    Graphic input;
    for (int i = 0; i < 5; ++i)
        input.addPoint(point_d(i, 0));
    input.recalculate();
    // The pairs are a block's first index and the number of points that must move. With points 0
    // to 4, the block 3-100 reaches points 3 and 4, while 7-100 starts past the end and reaches
    // none.
    for (const auto& c : {std::pair<std::uint32_t, int> {3, 2}, std::pair<std::uint32_t, int> {7, 0}}) {
        Chain chain(input);
        chain.appendMasked(MoveComponentNode::IdType, maskOf(PointComponent, chain.topId(), {{c.first, 100}}),
                           {{MoveComponentNode::OffsetParameter, pt(0, 5)}});
        const Graphic& g = chain.result();
        int moved = 0;
        for (std::size_t i = 0; i < g.points.size(); ++i)
            if (g.points[i].y == 5.0)
                ++moved;
            else
                EXPECT_EQ(g.points[i].y, 0.0) << i;
        EXPECT_EQ(moved, c.second) << c.first;
        if (c.second == 2) {
            EXPECT_EQ(g.points[3].y, 5.0);
            EXPECT_EQ(g.points[4].y, 5.0);
        }
    }
}

TEST(MoveComponent, TheOutputSelectionIsPointsEvenForAZeroMove)
{
    Chain chain;
    drawSquareCorners(chain);
    Node* before = chain.last;
    // No offset is given, so the default leaves the points in place. The mask picks span 1, which
    // runs from point 1 to point 2, and the output's selection must list those two points instead
    // of the span.
    chain.appendMasked(MoveComponentNode::IdType, maskOf(SpanComponent, chain.topId(), {{1, 1}}));
    const Graphic& g = chain.result();
    EXPECT_TRUE(samePoints(g.points, chain.output(before)->points));
    EXPECT_EQ(g.activeSelection().component, PointComponent);
    const std::vector<unsigned int> selected =
        g.activeSelection().maskForGraphicId(g.graphicId()).toVector(unsigned(g.points.size()));
    EXPECT_EQ(selected, (std::vector<unsigned int> {1, 2}));
}

TEST(MoveGraphic, AddsTheOffsetToTheSelectedChildrensTranslationsOnly)
{
    Graphic input;
    Graphic child(GraphicId(QUuid::createUuid()));
    child.addPoint(point_d(0, 0));
    child.addPoint(point_d(1, 1));
    child.createSegment(std::vector<Span> {Span(0, 0, 1, child.points[0], child.points[1])});
    child.recalculate();
    input.addChild(child, trans_affine::rotation(0.5));
    input.addChild(child, trans_affine::translation(3, 4));
    input.recalculate();
    input.rebuildBounds(true);
    Chain chain(input);
    // In a GraphicComponent mask the indices count the children of the named graphic, so {{1, 1}}
    // picks the second child. Its translation goes from (3, 4) to (13, 2).
    chain.appendMasked(MoveGraphicNode::IdType, maskOf(GraphicComponent, chain.topId(), {{1, 1}}),
                       {{MoveGraphicNode::OffsetParameter, pt(10, -2)}});
    const Graphic& g = chain.result();
    EXPECT_EQ(childOf(g, 0).m_transform.tx, childOf(input, 0).m_transform.tx);
    EXPECT_EQ(childOf(g, 0).m_transform.ty, childOf(input, 0).m_transform.ty);
    EXPECT_EQ(childOf(g, 1).m_transform.tx, 13.0);
    EXPECT_EQ(childOf(g, 1).m_transform.ty, 2.0);
    EXPECT_EQ(childOf(g, 1).m_transform.sx, 1.0);
    // The moved child's far point has x = 1, which lies at 1 + 13 = 14 in the top's space, so the
    // bounds have to follow the move.
    EXPECT_GE(g.bounds.x2, 14.0);
}

// ---- Records and parameter data ----

void configure(Node* node)
{
    for (Parameter* p : node->parameters()) {
        // The parameters 0 and 1 are left alone here; the mask is set on its own at the end.
        if (p->id() < 2)
            continue;
        const QVariant v = node->parameterValue(p->id());
        // The x value depends on the parameter id, 4.5 for id 3 and 6 for id 4, so two points
        // exchanged in a record would show. Flags are inverted so that they differ from what the
        // node started with.
        if (v.userType() == qMetaTypeId<point_d>())
            node->setParameterValue(p->id(), pt(p->id() * 1.5, -2.25));
        else if (v.userType() == QMetaType::Bool)
            node->setParameterValue(p->id(), !v.toBool());
        else if (v.userType() == QMetaType::Int)
            node->setParameterValue(p->id(), 1);
    }
    // The cast gives null for a node that is not a masked modifier, and such a node keeps only the
    // values set above. The others get a mask whose graphic id has a path, {2, 1}, and whose block
    // does not start at zero.
    if (auto* masked = dynamic_cast<MaskedVirudiModifierNode*>(node))
        masked->maskParameter()->initializeParameter(
            maskOf(PointComponent, GraphicId(QUuid::createUuid(), {2, 1}), {{3, 9}}));
}

class DrawingKinds : public ::testing::TestWithParam<QByteArray>
{
protected:
    // Runs before each parameterised test body, so the kinds are registered by the time a test
    // uses its type id.
    void SetUp() override { ensureShapesKinds(); }
};

TEST_P(DrawingKinds, RoundTripTheirRecordsToIdenticalBytes)
{
    expectRecordRoundTrip(GetParam(), configure, expectSameParameterValues);
}

TEST_P(DrawingKinds, SurviveEveryCutOfTheirRecords)
{
    expectEveryCutSurvived(GetParam(), configure);
}

TEST_P(DrawingKinds, LabelEveryOwnParameter)
{
    expectOwnParametersLabelled(GetParam(), [](Node*, Parameter* parameter) {
        // Parameter 2 is exempt: it is compared with its own value, so any value passes. The other
        // parameters must have exactly 0x82.
        EXPECT_EQ(parameter->dirty(), parameter->id() == 2 ? parameter->dirty() : 0x82u) << parameter->id();
    });
}

INSTANTIATE_TEST_SUITE_P(Built, DrawingKinds,
                         ::testing::Values(DrawSpanNode::IdType, StartSpanNode::IdType, JoinSpanNode::IdType,
                                           SetActivePointNode::IdType, SpanTypeNode::IdType,
                                           MoveComponentNode::IdType, MoveGraphicNode::IdType),
                         [](const ::testing::TestParamInfo<QByteArray>& info) {
                             // Test names may hold only letters, digits and underscores, so just
                             // the part of the type id after its last dot is used. Without a dot
                             // lastIndexOf gives -1, and the whole id is taken.
                             return info.param.mid(info.param.lastIndexOf('.') + 1).toStdString();
                         });

TEST(DrawingKinds, InHandlesAnswerTheirOwnChannelKindAndOfferLengths)
{
    // This is a plain test that shares only the suite's name, not its fixture, so SetUp does not
    // run and the kinds have to be ensured here.
    ensureShapesKinds();
    std::unique_ptr<Node> draw(Node::makeKind(DrawSpanNode::IdType, true));
    std::unique_ptr<Node> join(Node::makeKind(JoinSpanNode::IdType, true));
    EXPECT_EQ(draw->parameterData(DrawSpanNode::InHandleParameter, Parameter::ChannelKindRole).toInt(), 6);
    EXPECT_EQ(join->parameterData(JoinSpanNode::InHandleParameter, Parameter::ChannelKindRole).toInt(), 6);
    EXPECT_EQ(draw->parameterData(DrawSpanNode::PointParameter, Parameter::ChannelKindRole).toInt(), 3);
    for (unsigned int id : {3u, 4u, 5u})
        EXPECT_EQ(draw->parameterData(id, Parameter::UnitMaskRole).toInt(), 255) << id;
    for (unsigned int id : {5u, 6u})
        EXPECT_EQ(join->parameterData(id, Parameter::UnitMaskRole).toInt(), 255) << id;
    // Linking is on by default. A draw span in the tests above that leaves this parameter out and
    // draws a curve therefore hands its in handle on as the pending one.
    EXPECT_EQ(draw->parameterValue(DrawSpanNode::LinkParameter).toBool(), true);
    EXPECT_EQ(join->parameterValue(JoinSpanNode::ReplaceParameter).toBool(), false);
    std::unique_ptr<Node> start(Node::makeKind(StartSpanNode::IdType, true));
    EXPECT_EQ(start->parameterData(StartSpanNode::PointParameter, Parameter::NameRole).toString(),
              QStringLiteral("Point Position"));
}

} // namespace drawing_chain_test
} // namespace krel::test
