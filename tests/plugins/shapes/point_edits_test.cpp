// The point edits evaluated in graphs: create and insert point, move
// control point, remove and weld points, subdivide and distribute points,
// each replaying its edit on the graphic that arrives from upstream.

#include "shapes_fixture.h"

#include "plugins/shapes/edits/control_point_mover.h"
#include "plugins/shapes/edits/create_point_node.h"
#include "plugins/shapes/edits/distribute_points_node.h"
#include "plugins/shapes/edits/insert_point_node.h"
#include "plugins/shapes/edits/move_control_point_node.h"
#include "plugins/shapes/edits/remove_point_node.h"
#include "plugins/shapes/edits/subdivide_node.h"
#include "plugins/shapes/edits/weld_points_node.h"

#include "studio/parameters/mask_parameter.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QUuid>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace krel::test {
using namespace krel::shapes;
namespace point_edits_test {

// Point parameters travel as variants holding a point_d, so the positions and offsets in the value
// lists below go through this wrapper.
QVariant pt(double x, double y)
{
    return QVariant::fromValue(point_d(x, y));
}

using Values = std::initializer_list<std::pair<unsigned int, QVariant>>;

// One node behind a static vector node holding the input graphic.
struct Edit : ShapesGraph
{
    // Only the source is made here. The node under test stays null until run() adds it, so `node`
    // may be read only after a run.
    explicit Edit(const Graphic& input) { source = addSource(input); }
    GraphicId id() const { return GraphicId(source->uniqueId()); }

    // The node of `kind` working on `selection` (of the source's graphic
    // when its entries carry no id).
    const Graphic& run(const QByteArray& kind, const GraphicMask& selection, Values values = {})
    {
        // The order is add, connect, set the values, then set the selection, and evaluate last.
        // The callers keep the Edit in a local variable for as long as they read the graphic
        // returned by reference.
        node = add(kind);
        EXPECT_NE(node, nullptr) << kind.constData();
        // Static because the function returns a reference: a kind that cannot be made still yields
        // an empty graphic that outlives the call, and the test fails on the expectation above
        // instead of crashing.
        static const Graphic none;
        if (!node)
            return none;
        EXPECT_TRUE(connect(source, node));
        for (const auto& v : values)
            node->setParameterValue(v.first, v.second);
        // The cast is unchecked, so `kind` must name a node derived from MaskedVirudiModifierNode.
        // The selection goes in through the mask parameter itself, not through the value list.
        static_cast<MaskedVirudiModifierNode*>(node)->maskParameter()->initializeParameter(selection);
        return resultOf(node);
    }

    StaticVirudiNode* source = nullptr;
    Node* node = nullptr;
};

// A custom selection of `indices` in the graphic `id` (the input's own
// graphic when null). The evaluation frame names the first entry after the
// input's graphic, so another graphic's entry follows an empty one of it.
// No indices select nothing at all.
GraphicMask selection(Component component, std::vector<unsigned int> indices, const GraphicId& id = GraphicId())
{
    GraphicMask mask(component);
    mask.maskMode = GraphicMask::CustomMask;
    // Index 0 is set on purpose although the mode is NoneMask. A node that read the indices
    // without looking at the mode would then edit element 0, and the tests for an empty selection
    // would notice.
    if (indices.empty()) {
        mask.maskMode = GraphicMask::NoneMask;
        mask.maskForGraphicId(GraphicId()).setIndex(0, true);
        return mask;
    }
    // Called for its effect alone: it puts the entry with the null id first. When `id` is null
    // too, the next call asks for that same entry and the indices land in it.
    mask.maskForGraphicId(GraphicId());
    ComponentMask& entry = mask.maskForGraphicId(id);
    for (unsigned int i : indices)
        entry.setIndex(i, true);
    return mask;
}

// The selected indices of the graphic's own entry in its active selection.
std::vector<unsigned int> selectedIn(const Graphic& g, unsigned int count = 1u << 20)
{
    // The entry is looked up under the graphic's own id, not the null id the selection was built
    // with. An empty result therefore means either no such entry or an entry without indices;
    // selectsNothing() asks about the selection as a whole. The default count, 1 << 20 or 1048576,
    // is far above the 1000 spans of the longest subdivision below.
    const GraphicMask& s = g.activeSelection();
    ComponentMask entry;
    if (!s.hasMaskForGraphicId(g.graphicId(), &entry))
        return {};
    return entry.toVector(count);
}

bool selectsNothing(const Graphic& g)
{
    // Stronger than an empty selectedIn(), which would also come back empty when the selection
    // sits under another graphic's id.
    return !g.activeSelection().hasSelection();
}

// An open path of lines through the points, one segment.
Graphic openPath(const std::vector<point_d>& points, bool curves = false)
{
    // Span i runs from point i to point i + 1, so n points give n - 1 spans, and the tests can
    // work out the numbering after an edit from the list of points alone.
    Graphic g;
    for (const point_d& p : points)
        g.addPoint(p);
    std::vector<Span> spans;
    // Written as i + 1 < size because size() - 1 would wrap around for an empty list.
    for (std::uint32_t i = 0; i + 1 < points.size(); ++i) {
        Span s(i, i, i + 1, points[i], points[i + 1]);
        // The handles are offsets from the span's own ends, a third of the chord along and lifted
        // by 5. From (0, 0) to (30, 0) the out handle is (10, 5) and the in handle (-10, 5), so
        // the control points lie at (10, 5) and (20, 5).
        if (curves) {
            s.type = Span::Curve;
            const vector_d d((points[i + 1].x - points[i].x) / 3.0, (points[i + 1].y - points[i].y) / 3.0);
            s.controlOut = vector_d(d.x, d.y + 5.0);
            s.controlIn = vector_d(-d.x, -d.y + 5.0);
        }
        spans.push_back(s);
    }
    // With one point or none there is no span to make a segment of, and the points stay free.
    if (!spans.empty())
        g.createSegment(spans);
    g.recalculate();
    return g;
}

Graphic freePoints(const std::vector<point_d>& points)
{
    // The index of each point is its place in the list, and no span refers to it. Weld and
    // distribute tests use this where only positions matter.
    Graphic g;
    for (const point_d& p : points)
        g.addPoint(p);
    g.recalculate();
    return g;
}

point_d bezierAt(const Span& s, double t)
{
    // The cubic is evaluated from its four control points with the Bernstein weights, so expected
    // positions do not come from the cutting code under test. At t = 0.25 the weights are 27/64,
    // 27/64, 9/64 and 1/64.
    const double u = 1.0 - t;
    const point_d a = s.p0(), b = s.p1(), c = s.p2(), d = s.p3();
    return point_d(u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                   u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y);
}

// ---- Create point ----

TEST(CreatePoint, AddsAFreeSelectedActivePointAndMakesTheRootActive)
{
    Graphic input = openPath({{0, 0}, {10, 0}});
    // A random id that belongs to no graphic here. The later check that the root is active can
    // then pass only if the node sets the active graphic itself.
    input.setActiveGraphicId(GraphicId(QUuid::createUuid()));
    Edit edit(input);
    // Point 0 is selected going in, yet the result must select point 2 alone: the new point
    // replaces the incoming selection. The path has points 0 and 1, so the added one gets index 2.
    const Graphic& g = edit.run(CreatePointNode::IdType, selection(PointComponent, {0}),
                                {{CreatePointNode::PositionParameter, pt(12.5, 40)}});
    ASSERT_EQ(g.points.size(), 3u);
    EXPECT_EQ(g.points[2], point_d(12.5, 40));
    EXPECT_TRUE(g.spansWithPoint(2u).empty()) << "the new point is free";
    EXPECT_EQ(g.spanCount, 1u);
    EXPECT_EQ(g.activePointIndex(), 2u);
    EXPECT_EQ(g.activeGraphicId(), g.graphicId());
    EXPECT_EQ(selectedIn(g), (std::vector<unsigned int> {2}));
    EXPECT_EQ(g.activeSelection().component, PointComponent);
}

// ---- Insert point ----

TEST(InsertPoint, BothEndsInsertNothingAndPassTheSelectionOn)
{
    // At 0 and 100 percent the new point would fall on an end of the span. The result keeps the
    // span component and span 1, while a real insertion switches to points and selects the new
    // one.
    for (double v : {0.0, 100.0}) {
        Edit edit(openPath({{0, 0}, {10, 0}, {20, 0}}));
        const Graphic& g = edit.run(InsertPointNode::IdType, selection(SpanComponent, {1}),
                                    {{InsertPointNode::PercentageParameter, v}});
        EXPECT_EQ(g.points.size(), 3u) << v;
        EXPECT_EQ(g.activeSelection().component, SpanComponent) << v;
        EXPECT_EQ(selectedIn(g), (std::vector<unsigned int> {1})) << v;
    }
}

TEST(InsertPoint, HalfWayOnALineSplitsItAtItsMiddle)
{
    // Span 1 runs from (10, 0) to (20, 4), so its middle is (15, 2). The new point takes index 2
    // and the old point 2 moves up to 3, which is why the last span must now run from 2 to 3.
    Edit edit(openPath({{0, 0}, {10, 0}, {20, 4}}));
    const Graphic& g = edit.run(InsertPointNode::IdType, selection(SpanComponent, {1}),
                                {{InsertPointNode::PercentageParameter, 50.0}});
    ASSERT_EQ(g.points.size(), 4u);
    ASSERT_EQ(g.spanCount, 3u);
    EXPECT_EQ(g.points[2], point_d(15, 2)) << "between the span's neighbouring points";
    EXPECT_EQ(g.spanAtIndex(1).endPoint, 2u);
    EXPECT_EQ(g.spanAtIndex(2).startPoint, 2u);
    EXPECT_EQ(g.spanAtIndex(2).endPoint, 3u);
    EXPECT_EQ(g.activeSelection().component, PointComponent);
    EXPECT_EQ(selectedIn(g), (std::vector<unsigned int> {2}));
}

TEST(InsertPoint, ACurveIsCutAtItsCurveParameter)
{
    const Graphic input = openPath({{0, 0}, {30, 0}}, true);
    // Taken from the input before the edit. The percentage is the curve parameter, not a share of
    // the arc length: 25 gives t = 0.25, and with the control points (0, 0), (10, 5), (20, 5),
    // (30, 0) the cut lies at (7.5, 2.8125).
    const point_d expected = bezierAt(input.spanAtIndex(0), 0.25);
    Edit edit(input);
    const Graphic& g = edit.run(InsertPointNode::IdType, selection(SpanComponent, {0}),
                                {{InsertPointNode::PercentageParameter, 25.0}});
    ASSERT_EQ(g.points.size(), 3u);
    EXPECT_NEAR(g.points[1].x, expected.x, 1e-9);
    EXPECT_NEAR(g.points[1].y, expected.y, 1e-9);
}

// The path 0-1-2 and a free point 3; the active point is `active`.
TEST(InsertPoint, TwoSpansOfOnePathGetAPointEachAndTheActivePointFollows)
{
    // The free point 3 must be followed to its new index, while NoIndex must come through
    // unchanged: it means no active point and must not be shifted by the insertions.
    for (std::uint32_t active : {3u, NoIndex}) {
        Graphic input = openPath({{0, 0}, {10, 0}, {20, 0}});
        input.addPoint(point_d(50, 50));
        input.setActivePointIndex(active);
        input.recalculate();
        Edit edit(input);
        // The points end up as 0, 5, 10, 15, 20 along x and then the free one. The insertion in
        // span 0 moves the second new point from index 2 to 3, and the two together move the free
        // point from 3 to 5.
        const Graphic& g = edit.run(InsertPointNode::IdType, selection(SpanComponent, {0, 1}),
                                    {{InsertPointNode::PercentageParameter, 50.0}});
        ASSERT_EQ(g.points.size(), 6u);
        ASSERT_EQ(g.spanCount, 4u);
        EXPECT_EQ(g.points[1], point_d(5, 0));
        EXPECT_EQ(g.points[3], point_d(15, 0));
        EXPECT_EQ(selectedIn(g), (std::vector<unsigned int> {1, 3}));
        if (active == NoIndex) {
            EXPECT_EQ(g.activePointIndex(), NoIndex);
        } else {
            ASSERT_EQ(g.activePointIndex(), 5u) << "grown by the two points before it";
            EXPECT_EQ(g.points[5], point_d(50, 50));
        }
        // The path must still be numbered in one run: span s leads from point s to s + 1 for all
        // four spans, with no span left on an old index.
        for (std::uint32_t s = 0; s < 4; ++s) {
            EXPECT_EQ(g.spanAtIndex(s).startPoint, s);
            EXPECT_EQ(g.spanAtIndex(s).endPoint, s + 1);
        }
    }
}

TEST(InsertPoint, ASelectionOfNothingOrOfAMissingGraphicLeavesAnEmptySelection)
{
    const Graphic input = openPath({{0, 0}, {10, 0}});
    // Three ways to select nothing usable: the none mode, an id that matches no graphic, and span
    // 7 in a path with one span. At 40 percent an insertion would show if one took place. Unlike
    // the test at the two ends, the selection does not pass on.
    for (const GraphicMask& mask :
         {selection(SpanComponent, {}), selection(SpanComponent, {0}, GraphicId(QUuid::createUuid())),
          selection(SpanComponent, {7})}) {
        Edit edit(input);
        const Graphic& g = edit.run(InsertPointNode::IdType, mask, {{InsertPointNode::PercentageParameter, 40.0}});
        EXPECT_TRUE(samePoints(g.points, input.points));
        EXPECT_TRUE(selectsNothing(g));
    }
}

// ---- Move control point ----

// A smooth curve through (0, 0), (10, 0), (20, 0): at the middle point the
// previous span arrives with (-4, 0) and the next leaves with (4, 0).
Graphic smoothPath()
{
    // The curves from openPath meet at the middle point with handles (-10/3, 5) and (10/3, 5),
    // which form a corner. The two assignments replace them with opposite vectors of length 4; the
    // outer handles of the path keep their values.
    Graphic g = openPath({{0, 0}, {10, 0}, {20, 0}}, true);
    g.spanAtIndex(0).controlIn = vector_d(-4, 0);
    g.spanAtIndex(1).controlOut = vector_d(4, 0);
    g.recalculate();
    return g;
}

TEST(MoveControlPoint, ALinkedOutHandleTurnsThePreviousInHandleAtItsOldLength)
{
    // The offset is added to the handle: (4, 0) + (0, 4) = (4, 4), a turn by 45 degrees. With the
    // link, the partner (-4, 0) turns by as much and keeps its length of 4, ending near (-2.83,
    // -2.83). Without it the partner stays exactly as it was.
    for (bool link : {true, false}) {
        Edit edit(smoothPath());
        const Graphic& g = edit.run(MoveControlPointNode::IdType, selection(SpanComponent, {1}),
                                    {{MoveControlPointNode::OffsetParameter, pt(0, 4)},
                                     {MoveControlPointNode::LinkParameter, link}});
        EXPECT_EQ(g.spanAtIndex(1).controlOut, vector_d(4, 4));
        const vector_d in = g.spanAtIndex(0).controlIn;
        if (link) {
            EXPECT_NEAR(in.length(), 4.0, 1e-12);
            // This is the cross product with the dragged handle (4, 4), which is zero for parallel
            // vectors. It is zero on either side of the point, so the sign of x is checked as
            // well.
            EXPECT_NEAR(in.x * 4.0 - in.y * 4.0, 0.0, 1e-12) << "collinear with the dragged handle";
            EXPECT_LT(in.x, 0.0) << "on the other side of the point";
        } else {
            EXPECT_EQ(in, vector_d(-4, 0));
        }
        EXPECT_EQ(g.activeSelection().component, PointComponent);
        EXPECT_EQ(selectedIn(g), (std::vector<unsigned int> {1})) << "the point owning the handle";
    }
}

TEST(MoveControlPoint, AnInHandleSelectsItsEndPointAndAZeroOffsetKeepsTheHandles)
{
    Edit edit(smoothPath());
    // Handle type 1 is the in handle, which belongs to the span's end, so span 0 selects point 1.
    // No offset is given. The in handle is compared exactly, while the linked partner has gone
    // through a rotation by zero and may differ by rounding.
    const Graphic& g = edit.run(MoveControlPointNode::IdType, selection(SpanComponent, {0}),
                                {{MoveControlPointNode::HandleTypeParameter, 1},
                                 {MoveControlPointNode::LinkParameter, true}});
    EXPECT_EQ(g.spanAtIndex(0).controlIn, vector_d(-4, 0));
    EXPECT_NEAR(g.spanAtIndex(1).controlOut.x, 4.0, 1e-12);
    EXPECT_NEAR(g.spanAtIndex(1).controlOut.y, 0.0, 1e-12);
    EXPECT_EQ(selectedIn(g), (std::vector<unsigned int> {1}));
}

TEST(MoveControlPoint, WithoutAPartnerTheLinkTurnsThePendingHandle)
{
    Graphic input = smoothPath();
    // The active point must be set first, since the pending handle set next is the one of the
    // active point. Point 0 is also the start of span 0, whose out handle is moved below.
    input.setActivePointIndex(0);
    input.setTemporaryHandle(point_d(-2, 0));
    Edit edit(input);
    // The out handle of span 0 at the path's start (one span meets there).
    const Graphic& g = edit.run(MoveControlPointNode::IdType, selection(SpanComponent, {0}),
                                {{MoveControlPointNode::OffsetParameter, pt(-10.0 / 3.0, 0)},
                                 {MoveControlPointNode::LinkParameter, true}});
    // The out handle starts as (10/3, 5), a third of the chord along and lifted by 5. Adding
    // (-10/3, 0) leaves (0, 5), pointing straight up.
    const vector_d out = g.spanAtIndex(0).controlOut;
    EXPECT_NEAR(out.x, 0.0, 1e-12);
    EXPECT_NEAR(out.y, 5.0, 1e-12);
    // The pending handle keeps its length and its angle to the out handle.
    const point_d pending = g.temporaryHandle();
    EXPECT_NEAR(std::hypot(pending.x, pending.y), 2.0, 1e-12);
    // Before the move the out handle stands at about 56.31 degrees and the pending one at 180, a
    // difference of -123.69.
    const double before = std::atan2(5.0, 10.0 / 3.0) - std::atan2(0.0, -2.0);
    const double after = std::atan2(out.y, out.x) - std::atan2(pending.y, pending.x);
    // The difference is compared modulo a full turn because atan2 jumps at 180 degrees. Afterwards
    // the handles stand at 90 and about -146.31 degrees, which gives 236.31 instead of -123.69:
    // the same angle, 360 degrees apart.
    EXPECT_NEAR(std::remainder(after - before, 2.0 * M_PI), 0.0, 1e-12);
}

TEST(MoveControlPoint, TempOffsetsPendingHandlesAndAZeroSumRemovesOne)
{
    // Point 0 has (3, -4), which the offset (-3, 4) cancels exactly. Point 1 has no handle and
    // counts as zero, so it receives the offset. Point 2 has one but is not selected and must be
    // left alone.
    Graphic input = freePoints({{0, 0}, {1, 1}, {2, 2}});
    input.setTemporaryHandle(0, point_d(3, -4));
    input.setTemporaryHandle(2, point_d(1, 1));
    Edit edit(input);
    // Handle type 2 works on the pending handles of points, so the selection holds points here and
    // not spans.
    const Graphic& g = edit.run(MoveControlPointNode::IdType, selection(PointComponent, {0, 1}),
                                {{MoveControlPointNode::HandleTypeParameter, 2},
                                 {MoveControlPointNode::OffsetParameter, pt(-3, 4)}});
    // Two handles before and two after: one removed, one added. The count matters because reading
    // a handle of (0, 0) for point 0 does not tell a removed handle from one stored as zero; the
    // latter would make three.
    EXPECT_EQ(g.temporaryHandles().size(), 2u) << "point 0 lost its handle";
    EXPECT_EQ(g.temporaryHandle(0), point_d(0, 0));
    EXPECT_EQ(g.temporaryHandle(1), point_d(-3, 4)) << "a point without one gets the offset";
    EXPECT_EQ(g.temporaryHandle(2), point_d(1, 1)) << "unselected";
    EXPECT_EQ(g.activeSelection().component, PointComponent) << "the selection passes on";
    EXPECT_EQ(selectedIn(g), (std::vector<unsigned int> {0, 1}));
}

TEST(ControlPointMover, ThreeSpansAtAPointLeaveItWithoutAPartner)
{
    Graphic g = openPath({{0, 0}, {10, 0}, {20, 0}}, true);
    // The extra span from point 1 to point 3 makes three spans meet at point 1. A partner would
    // then be ambiguous, so the mover must name none.
    g.addPoint(point_d(10, 10));
    g.createSegment(std::vector<Span> {Span(0, 1, 3, g.points[1], g.points[3])});
    g.recalculate();
    ControlPointMover mover(g);
    mover.initialize(1, ControlPointMover::OutputHandle);
    EXPECT_EQ(mover.partnerSpan(), NoIndex);
    mover.initialize(0, ControlPointMover::OutputHandle);
    EXPECT_EQ(mover.partnerSpan(), NoIndex) << "a path end meets one span";
    // The in handle of span 0 sits at point 1, the junction of three spans, so this reaches the
    // crowded point from the other side than the out handle of span 1 did.
    mover.initialize(0, ControlPointMover::InputHandle);
    EXPECT_EQ(mover.partnerSpan(), NoIndex);
    // Span 7 does not exist in a graphic of three. Both initialize() and the linked move() must
    // cope with it and leave the graphic as it is.
    mover.initialize(7, ControlPointMover::InputHandle);
    mover.move(point_d(1, 1), true);
    EXPECT_EQ(g.spanCount, 3u) << "a span past the end is skipped";
}

// ---- Remove point ----

TEST(RemovePoint, DissolvingKeepsThePathWholeAndDeletingSplitsIt)
{
    // The expected number of segments and spans for each mode, after the middle one of five points
    // is removed.
    struct Case
    {
        int mode;
        std::size_t segments;
        std::uint64_t spans;
    };
    // The path has four spans. Dissolving point 2 joins the two spans that meet there, which
    // leaves three in one segment. Deleting it takes both spans away, which leaves one span on
    // either side in a segment of its own.
    for (const Case& c : {Case {RemovePointNode::DissolveMode, 1, 3}, Case {RemovePointNode::DeleteMode, 2, 2}}) {
        Edit edit(openPath({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}));
        const Graphic& g = edit.run(RemovePointNode::IdType, selection(PointComponent, {2}),
                                    {{RemovePointNode::ModeParameter, c.mode}});
        EXPECT_EQ(g.points.size(), 4u) << c.mode;
        EXPECT_EQ(g.segments.size(), c.segments) << c.mode;
        EXPECT_EQ(g.spanCount, c.spans) << c.mode;
        EXPECT_TRUE(selectsNothing(g)) << c.mode;
        // The remaining points are checked by position, because the indices above the removed
        // point have moved down by one.
        for (const point_d& p : g.points)
            EXPECT_NE(p, point_d(20, 0));
    }
}

TEST(RemovePoint, EachOfSeveralSelectedPointsGoesOnce)
{
    for (int mode : {0, 1}) {
        Edit edit(openPath({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}}));
        // Removing a point shifts the indices above it, so after point 1 is gone the old point 3
        // sits at 2. Working upwards through the unadjusted indices would remove the wrong points.
        // Index 99 is past the end and must be ignored. The survivors are 0, 20 and 50 in both
        // modes.
        const Graphic& g = edit.run(RemovePointNode::IdType, selection(PointComponent, {1, 3, 4, 99}),
                                    {{RemovePointNode::ModeParameter, mode}});
        ASSERT_EQ(g.points.size(), 3u) << mode;
        EXPECT_EQ(g.points[0], point_d(0, 0));
        EXPECT_EQ(g.points[1], point_d(20, 0));
        EXPECT_EQ(g.points[2], point_d(50, 0));
        EXPECT_TRUE(selectsNothing(g));
    }
}

// ---- Weld points ----

struct WeldCase
{
    // The x coordinates in index order; the order matters, because the earlier point becomes the
    // leader of a group.
    std::vector<double> xs;
    double distance;
    // The x coordinates after welding, again in index order. A merged point stands at the mean of
    // its group, in its leader's place.
    std::vector<double> expected;
};

class Weld : public ::testing::TestWithParam<WeldCase>
{
};

// All points share y = 7, so distances run along x alone, and the mean of each group must give 7
// back exactly.
TEST_P(Weld, MergesPointsStrictlyWithinTheDistanceOfTheirLeader)
{
    const WeldCase c = GetParam();
    std::vector<point_d> points;
    std::vector<unsigned int> all;
    for (double x : c.xs) {
        all.push_back(unsigned(points.size()));
        points.emplace_back(x, 7.0);
    }
    Edit edit(freePoints(points));
    const Graphic& g = edit.run(WeldPointsNode::IdType, selection(PointComponent, all),
                                {{WeldPointsNode::DistanceParameter, c.distance}});
    ASSERT_EQ(g.points.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_NEAR(g.points[i].x, c.expected[i], 1e-12) << i;
        EXPECT_EQ(g.points[i].y, 7.0);
    }
    EXPECT_TRUE(selectsNothing(g));
}

// In the first case 0.8 is within 0.5 of the absorbed 0.4 but not of the leader 0, so it stays and
// the others merge at 0.2. A distance of exactly 0.5 is not enough. Around the leader 0, -0.4 and
// 0.4 both join though they are 0.8 apart. With distance 0 even coinciding points stay separate,
// as no distance is below zero.
INSTANTIATE_TEST_SUITE_P(Cases, Weld,
                         ::testing::Values(WeldCase {{0.0, 0.4, 0.8}, 0.5, {0.2, 0.8}},
                                           WeldCase {{0.0, 0.5}, 0.5, {0.0, 0.5}},
                                           WeldCase {{0.0, -0.4, 0.4}, 0.5, {0.0}},
                                           WeldCase {{0.0, 0.0, 1.0}, 0.0, {0.0, 0.0, 1.0}},
                                           // 0.55 is near both leaders 0 and 1: the first wins.
                                           WeldCase {{0.0, 1.0, 0.55}, 0.6, {0.275, 1.0}}));

TEST(WeldPoints, SpansMeetingAtWeldedPointsMeetAtOne)
{
    // Two open lines whose ends almost touch become one path through the
    // merged point.
    Graphic input = openPath({{0, 0}, {10, 0}});
    // The second line starts 0.2 to the right of the first one's end, within the weld distance of
    // 0.5.
    input.addPoint(point_d(10.2, 0));
    input.addPoint(point_d(20, 0));
    input.createSegment(std::vector<Span> {Span(0, 2, 3, input.points[2], input.points[3])});
    input.recalculate();
    Edit edit(input);
    // Points 1 and 2 merge at (10 + 10.2) / 2 = 10.1 and the old point 3 moves down to index 2.
    // Neither span is lost: both must now refer to point 1.
    const Graphic& g = edit.run(WeldPointsNode::IdType, selection(PointComponent, {1, 2}),
                                {{WeldPointsNode::DistanceParameter, 0.5}});
    ASSERT_EQ(g.points.size(), 3u);
    EXPECT_NEAR(g.points[1].x, 10.1, 1e-12);
    EXPECT_EQ(g.spansWithPoint(1u).size(), 2u);
    EXPECT_EQ(g.spanCount, 2u);
}

// The groups as the plain pass forms them: every leader against every
// record in list order.
void referenceGroups(std::vector<WeldData>& records, double d)
{
    // The comparison uses squares, which makes its limits matter: for d = 1e300 the square is
    // infinite, and every finite squared distance lies below it.
    const double d2 = d * d;
    for (WeldData& a : records) {
        // An absorbed record cannot lead a group of its own. An earlier leader cannot be absorbed
        // later either: the distance is the same both ways, so it would have taken in the current
        // record first.
        if (a.welded)
            continue;
        for (WeldData& b : records) {
            const double dx = b.position.x - a.position.x;
            const double dy = b.position.y - a.position.y;
            if (!b.welded && b.pointIndex != a.pointIndex && dx * dx + dy * dy < d2) {
                // The leader gathers indices in list order and adds positions to a sum that
                // already holds its own. The mean is then the sum divided by the number absorbed
                // plus one.
                a.absorbed.push_back(b.pointIndex);
                a.positionSum.x += b.position.x;
                a.positionSum.y += b.position.y;
                b.welded = true;
            }
        }
    }
}

TEST(WeldPoints, TheCellGroupingFormsTheGroupsOfThePlainPass)
{
    // The fixed seed makes a failing round come back with the same points on the next run.
    std::mt19937 random(20261215);
    std::uniform_real_distribution<double> coordinate(-20.0, 20.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int round = 0; round < 40; ++round) {
        std::vector<WeldData> records;
        // The sizes grow from 64 in the first round to 571 in the last.
        const int n = 64 + round * 13;
        for (int i = 0; i < n; ++i) {
            // The lattice coordinates are multiples of 0.5, exact in binary, so a squared distance
            // can equal 0.5 * 0.5 = 0.25 without rounding. That puts the strict comparison on its
            // boundary, where the two passes would differ first.
            WeldData r;
            // Some points on a coarse lattice, so distances equal to the
            // weld distance and repeated positions occur.
            r.position = round % 3 == 0 ? point_d(std::round(coordinate(random)) * 0.5, std::round(coordinate(random)) * 0.5)
                                        : point_d(coordinate(random), coordinate(random));
            // Positions that are not finite have to come through without joining anything: a
            // difference with NaN is NaN and one with infinity is infinite or NaN, and neither is
            // below the squared distance, even when that is infinite itself.
            if (round % 7 == 1 && i % 17 == 0)
                r.position = point_d(i % 2 ? nan : inf, 1.0);
            // group() and the plain pass both expect the sum to start with the record's own
            // position.
            r.positionSum = r.position;
            r.pointIndex = std::uint32_t(i);
            records.push_back(r);
        }
        // The distances include the two extremes: 1e-9 joins practically nothing but repeated
        // positions, and 1e300, whose square overflows to infinity, puts all finite points into
        // one group.
        for (double d : {0.5, 1.0, 3.3, 1e-9, 1e300}) {
            // Each pass marks the records it works on, so both start from a fresh copy for every
            // distance.
            std::vector<WeldData> fast = records;
            std::vector<WeldData> plain = records;
            WeldPointsNode::group(fast, d);
            referenceGroups(plain, d);
            for (std::size_t i = 0; i < records.size(); ++i) {
                // Comparing the lists also compares their order, so the cell search must hand over
                // its finds in list order, not in cell order.
                ASSERT_EQ(fast[i].absorbed, plain[i].absorbed) << round << " " << d << " " << i;
                ASSERT_EQ(fast[i].welded, plain[i].welded);
                // The sums are compared without a tolerance, which holds only if both passes add
                // in the same order. The second half covers NaN, which does not equal itself.
                ASSERT_TRUE(fast[i].positionSum == plain[i].positionSum
                            || (std::isnan(fast[i].positionSum.x) && std::isnan(plain[i].positionSum.x)));
            }
        }
    }
}

// ---- Subdivide ----

TEST(Subdivide, CountOneHalvesEverySelectedSpanAndSelectsBothHalves)
{
    const Graphic input = openPath({{0, 0}, {30, 0}, {30, 30}}, true);
    // Span 1 has the control points (30, 0), (30, 15), (30, 25) and (30, 30), so t = 0.5 gives
    // (30, 18.75). The halves are equal in the curve parameter, not in length.
    const point_d middle = bezierAt(input.spanAtIndex(1), 0.5);
    Edit edit(input);
    // No count is given: the default of 1 means one cut per span, hence two pieces, which take the
    // indices 1 and 2.
    const Graphic& g = edit.run(SubdivideNode::IdType, selection(SpanComponent, {1}));
    ASSERT_EQ(g.spanCount, 3u);
    ASSERT_EQ(g.points.size(), 4u);
    EXPECT_NEAR(g.points[2].x, middle.x, 1e-9);
    EXPECT_NEAR(g.points[2].y, middle.y, 1e-9);
    EXPECT_EQ(g.activeSelection().component, SpanComponent);
    EXPECT_EQ(selectedIn(g), (std::vector<unsigned int> {1, 2}));
}

TEST(Subdivide, ACountOutside1To999ChangesAndSelectsNothing)
{
    // 1000 is the first value past the upper limit. The node must refuse the whole edit, not cut
    // 999 times, and must not pass span 0 on as selected.
    for (int count : {1000, 5000}) {
        const Graphic input = openPath({{0, 0}, {30, 0}});
        Edit edit(input);
        const Graphic& g = edit.run(SubdivideNode::IdType, selection(SpanComponent, {0}),
                                    {{SubdivideNode::CountParameter, count}});
        EXPECT_EQ(g.spanCount, 1u) << count;
        EXPECT_TRUE(samePoints(g.points, input.points));
        EXPECT_TRUE(selectsNothing(g));
    }
}

struct LengthCase
{
    // The length of the single straight span the case starts with.
    double length;
    // The longest piece allowed; a span that already fits is not cut.
    double maximum;
    // The number of spans afterwards. A value of 1 stands for a span left whole, whether because
    // it fits or because the cut is refused.
    std::uint64_t spans;
};

class SubdivideByLength : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P(SubdivideByLength, CutsEachSpanIntoPiecesNoLongerThanTheMaximum)
{
    const LengthCase c = GetParam();
    Edit edit(openPath({{0, 0}, {c.length, 0}}));
    const Graphic& g = edit.run(SubdivideNode::IdType, selection(SpanComponent, {0}),
                                {{SubdivideNode::ModeParameter, SubdivideNode::ByLength},
                                 {SubdivideNode::MaximumLengthParameter, c.maximum}});
    EXPECT_EQ(g.spanCount, c.spans);
    // The pieces are equal and not filled up to the maximum: 25 with a maximum of 10 gives three
    // pieces of 8.33, so the first new point is at 25 / 3. When nothing is cut the selection must
    // end up empty.
    if (c.spans > 1) {
        EXPECT_EQ(selectedIn(g).size(), c.spans);
        EXPECT_NEAR(g.points[1].x, c.length / double(c.spans), 1e-9);
    } else {
        EXPECT_TRUE(selectsNothing(g));
    }
}

// A length that fits exactly, 10 of 10, needs no cut, and 10.5 needs one. 1000 at a maximum of 1
// takes 999 cuts, the most allowed, while 1000.5 would take 1000 and is refused as a whole. The
// maxima 1e-300 and 0 leave the span alone too.
INSTANTIATE_TEST_SUITE_P(Cases, SubdivideByLength,
                         ::testing::Values(LengthCase {25.0, 10.0, 3}, LengthCase {10.0, 10.0, 1},
                                           LengthCase {10.5, 10.0, 2}, LengthCase {10.0, 1e-300, 1},
                                           LengthCase {1000.0, 1.0, 1000}, LengthCase {1000.5, 1.0, 1},
                                           LengthCase {10.0, 0.0, 1}));

TEST(Subdivide, TheCutCountIsCheckedBeforeItBecomesAnInteger)
{
    // 10 / 1e-300 is 1e301. Converting a double to an integer type that cannot hold it is
    // undefined in C++, so the range has to be checked while the value is still a double. The same
    // goes for infinity and NaN. Zero is the answer for every refusal.
    EXPECT_EQ(SubdivideNode::cutsForLength(10.0, 1e-300), 0u);
    EXPECT_EQ(SubdivideNode::cutsForLength(std::numeric_limits<double>::infinity(), 1.0), 0u);
    EXPECT_EQ(SubdivideNode::cutsForLength(std::nan(""), 1.0), 0u);
    EXPECT_EQ(SubdivideNode::cutsForLength(10.0, -1.0), 0u);
    // The count is the number of pieces, rounded up, less one: 999.5 needs 1000 pieces and thus
    // 999 cuts, and 2.5 needs three pieces and two cuts.
    EXPECT_EQ(SubdivideNode::cutsForLength(999.5, 1.0), 999u);
    EXPECT_EQ(SubdivideNode::cutsForLength(25.0, 10.0), 2u);
}

TEST(Subdivide, TheHigherSpansPiecesSitAfterTheLowerSpansPieces)
{
    Edit edit(openPath({{0, 0}, {30, 0}, {60, 0}, {90, 0}}));
    // Two cuts give three pieces per selected span. The points then lie at 0, 10, 20, 30, 60, 70,
    // 80 and 90, and the unselected span from 30 to 60 moves from index 1 to 3, leaving a gap in
    // the selection.
    const Graphic& g = edit.run(SubdivideNode::IdType, selection(SpanComponent, {0, 2}),
                                {{SubdivideNode::CountParameter, 2}});
    ASSERT_EQ(g.spanCount, 7u);
    ASSERT_EQ(g.points.size(), 8u);
    // Span 0 becomes 0..2; span 1 moves to 3; span 2 becomes 4..6.
    EXPECT_EQ(selectedIn(g), (std::vector<unsigned int> {0, 1, 2, 4, 5, 6}));
    EXPECT_NEAR(g.spanAtIndex(4).p0().x, 60.0, 1e-9);
    EXPECT_NEAR(g.spanAtIndex(6).p3().x, 90.0, 1e-9);
    EXPECT_NEAR(g.spanAtIndex(1).p0().x, 10.0, 1e-9);
    EXPECT_NEAR(g.spanAtIndex(3).p0().x, 30.0, 1e-9);
}

// ---- Distribute points ----

TEST(DistributePoints, SpacesTheMiddlePointsEvenlyBetweenTheExtremes)
{
    // The order along x is 0, 1, 5, which differs from the index order. The outer two stay, and
    // point 2 in the middle goes to (0 + 5) / 2 = 2.5 with its y unchanged.
    Edit edit(freePoints({{5, 1}, {0, 2}, {1, 3}}));
    const Graphic& g = edit.run(DistributePointsNode::IdType, selection(PointComponent, {0, 1, 2}));
    EXPECT_EQ(g.points[0], point_d(5, 1));
    EXPECT_EQ(g.points[1], point_d(0, 2));
    EXPECT_EQ(g.points[2], point_d(2.5, 3));
    EXPECT_EQ(g.activeSelection().component, PointComponent);
    EXPECT_EQ(selectedIn(g), (std::vector<unsigned int> {0, 1, 2}));
}

TEST(DistributePoints, VerticallyMovesOnlyY)
{
    // Along y the values 0, 1, 5 put the middle at 2.5. Along x the points 7, 8, 9 are even
    // already, so a node using the wrong axis would move nothing and fail here.
    Edit edit(freePoints({{9, 0}, {8, 1}, {7, 5}}));
    const Graphic& g = edit.run(DistributePointsNode::IdType, selection(PointComponent, {0, 1, 2}),
                                {{DistributePointsNode::AxisParameter, DistributePointsNode::Vertical}});
    EXPECT_EQ(g.points[1], point_d(8, 2.5));
    EXPECT_EQ(g.points[2], point_d(7, 5));
}

TEST(DistributePoints, OneOrTwoPointsOrAnotherOptionMoveNothing)
{
    const Graphic input = freePoints({{0, 0}, {1, 1}, {5, 7}});
    struct Case
    {
        std::vector<unsigned int> selected;
        int option;
    };
    // Two points are both extremes and have nothing between them, on either axis. Option 2 is
    // neither axis, so even three points must stay where they are.
    for (const Case& c : {Case {{1}, 0}, Case {{1, 2}, 0}, Case {{1, 2}, 1}, Case {{0, 1, 2}, 2}, Case {{}, 0}}) {
        Edit edit(input);
        // This run uses the default axis and its result is dropped. For the case with three points
        // it moves the middle x from 1 to 2.5, so the run below also shows that the edit starts
        // from the upstream graphic again and not from its own last result.
        edit.run(DistributePointsNode::IdType, selection(PointComponent, c.selected));
        // An option past the list reaches the node only as a connection
        // delivers it.
        edit.setCacheValue(edit.node, DistributePointsNode::AxisParameter, c.option);
        // The qualified name is needed because Edit::run hides the run() of the graph.
        ASSERT_TRUE(edit.PoolGraph::run());
        ASSERT_NE(edit.output(edit.node), nullptr);
        const Graphic& g = *edit.output(edit.node);
        EXPECT_TRUE(samePoints(g.points, input.points)) << c.selected.size() << " " << c.option;
        // The incoming selection passes on even though nothing moved, and with no points selected
        // it stays empty.
        EXPECT_EQ(selectedIn(g), c.selected);
    }
}

TEST(DistributePoints, AChildIsEvenInItsOwnFrame)
{
    Graphic input;
    Graphic child(GraphicId(QUuid::createUuid()));
    for (const point_d& p : {point_d(0, 0), point_d(1, 0), point_d(4, 0)})
        child.addPoint(p);
    child.recalculate();
    // The child is drawn at three times its size, so its points 0, 1, 4 appear at 0, 3, 12 in the
    // parent. The middle one must be stored as 2 in the child's own units; a parent position of 6
    // written back unconverted would fail.
    input.addChild(child, trans_affine::scaling(3.0));
    input.recalculate();
    input.rebuildBounds(true);
    Edit edit(input);
    // The id is read from the child stored in the input, so the selection names the child while
    // the parent's entry stays empty.
    const Graphic& g = edit.run(DistributePointsNode::IdType,
                                selection(PointComponent, {0, 1, 2}, input.children.front().graphicId()));
    ASSERT_EQ(g.children.size(), 1u);
    EXPECT_EQ(g.children.front().points[1], point_d(2, 0));
}

TEST(DistributePoints, AMissingFirstGraphicIsReportedAndNothingMoves)
{
    // Debug messages have to be switched on for these categories, or the report might be filtered
    // out before the capture sees it.
    QLoggingCategory::setFilterRules(QStringLiteral("krel.*.debug=true"));
    const QUuid missing = QUuid::createUuid();
    const Graphic input = freePoints({{0, 0}, {1, 0}, {5, 0}});
    std::vector<unsigned int> selected;
    // The outcomes are kept outside the block so that the last expectations run after the capture
    // has ended.
    bool reported = false;
    {
        LogCapture log;
        Edit edit(input);
        const Graphic& g = edit.run(DistributePointsNode::IdType,
                                    selection(PointComponent, {0, 1, 2}, GraphicId(missing)));
        EXPECT_TRUE(samePoints(g.points, input.points));
        EXPECT_EQ(g.activeSelection().component, PointComponent);
        ComponentMask entry;
        // The entry must still be filed under the missing id. It is copied out here, while the
        // Edit that holds the graphic is alive.
        EXPECT_TRUE(g.activeSelection().hasMaskForGraphicId(GraphicId(missing), &entry));
        selected = entry.toVector(10);
        for (const QString& m : log.messages())
            reported = reported || (m.startsWith(QStringLiteral("Could not find graphic: ")) && m.contains(missing.toString()));
    }
    // The filter rules hold for the whole process, so they are cleared again before the test ends
    // and later tests do not run with the debug output on.
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(reported);
    EXPECT_EQ(selected, (std::vector<unsigned int> {0, 1, 2})) << "the selection still passes on";
}

// ---- Records ----

TEST(PointEditRecords, ReadBackToIdenticalBytesAndSurviveCuts)
{
    // These tests make their nodes without the graph fixture, so the kinds are set up first,
    // before makeKind() is asked for one by id.
    ensureShapesKinds();
    struct Kind
    {
        QByteArray id;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*configure)(Node*);
    };
    // The values differ from defaults such as a count of 1, a weld distance of 0.5 or a maximum
    // length of 10. A parameter lost on the way through a record would otherwise read back as its
    // default and go unnoticed.
    const Kind kinds[] = {
        {CreatePointNode::IdType, [](Node* n) { n->setParameterValue(CreatePointNode::PositionParameter, pt(12.5, -40)); }},
        {InsertPointNode::IdType, [](Node* n) { n->setParameterValue(InsertPointNode::PercentageParameter, 37.5); }},
        {MoveControlPointNode::IdType,
         [](Node* n) {
             n->setParameterValue(MoveControlPointNode::HandleTypeParameter, 2);
             n->setParameterValue(MoveControlPointNode::OffsetParameter, pt(3, -4));
             n->setParameterValue(MoveControlPointNode::LinkParameter, true);
         }},
        {RemovePointNode::IdType, [](Node* n) { n->setParameterValue(RemovePointNode::ModeParameter, 1); }},
        {WeldPointsNode::IdType, [](Node* n) { n->setParameterValue(WeldPointsNode::DistanceParameter, 2.25); }},
        {SubdivideNode::IdType,
         [](Node* n) {
             n->setParameterValue(SubdivideNode::ModeParameter, 1);
             n->setParameterValue(SubdivideNode::CountParameter, 7);
             n->setParameterValue(SubdivideNode::MaximumLengthParameter, 0.75);
         }},
        {DistributePointsNode::IdType, [](Node* n) { n->setParameterValue(DistributePointsNode::AxisParameter, 1); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.id.constData());
        expectRecordRoundTrip(kind.id, kind.configure);
        std::unique_ptr<Node> node(Node::makeKind(kind.id, true));
        kind.configure(node.get());
        const QByteArray record = recordOf(node.get());
        // The record is cut off after 0, 5, 10 and so on bytes, short of its full length. Nothing
        // is expected of the result: the loop passes if reading a partial record ends without a
        // crash.
        for (int cut = 0; cut < record.size(); cut += 5) {
            QDataStream in(record.left(cut));
            // Null beforehand, so the delete below is well defined whether or not the reader
            // produced a node.
            Node* read = nullptr;
            in >> read;
            delete read;
        }
        for (Parameter* parameter : node->parameters()) {
            if (parameter->id() < 2)
                continue;
            const QString label = node->parameterData(parameter->id(), Parameter::NameRole).toString();
            EXPECT_FALSE(label.isEmpty() || label.startsWith(QStringLiteral("krel."))) << parameter->id();
        }
    }
}

TEST(PointEditRecords, LabelsAndRangesAreThoseOfTheSheet)
{
    ensureShapesKinds();
    std::unique_ptr<Node> insert(Node::makeKind(InsertPointNode::IdType, true));
    EXPECT_EQ(insert->parameterData(InsertPointNode::PercentageParameter, Parameter::NameRole).toString(),
              QStringLiteral("Percentage"));
    EXPECT_EQ(insert->parameterData(InsertPointNode::PercentageParameter, Parameter::UnitMaskRole).toInt(), 3072);
    // A value past the range is not refused but pulled to its nearest end when it is set: 250
    // reads back as 100 here, and a weld distance of -3 as 0 below.
    insert->setParameterValue(InsertPointNode::PercentageParameter, 250.0);
    EXPECT_EQ(insert->parameterValue(InsertPointNode::PercentageParameter).toDouble(), 100.0);
    std::unique_ptr<Node> move(Node::makeKind(MoveControlPointNode::IdType, true));
    EXPECT_EQ(move->parameterData(MoveControlPointNode::HandleTypeParameter, Parameter::NameRole).toString(),
              QStringLiteral("Handle Type"));
    EXPECT_EQ(move->parameterData(MoveControlPointNode::LinkParameter, Parameter::NameRole).toString(),
              QStringLiteral("Link Handles"));
    EXPECT_EQ(move->parameterData(MoveControlPointNode::OffsetParameter, Parameter::UnitMaskRole).toInt(), 255);
    std::unique_ptr<Node> weld(Node::makeKind(WeldPointsNode::IdType, true));
    EXPECT_EQ(weld->parameterValue(WeldPointsNode::DistanceParameter).toDouble(), 0.5);
    EXPECT_EQ(weld->parameterData(WeldPointsNode::DistanceParameter, Parameter::NameRole).toString(),
              QStringLiteral("Distance"));
    weld->setParameterValue(WeldPointsNode::DistanceParameter, -3.0);
    EXPECT_EQ(weld->parameterValue(WeldPointsNode::DistanceParameter).toDouble(), 0.0);
    std::unique_ptr<Node> subdivide(Node::makeKind(SubdivideNode::IdType, true));
    // Other tests lean on these defaults: halving a span passes no count and needs it to be 1.
    EXPECT_EQ(subdivide->parameterValue(SubdivideNode::CountParameter).toInt(), 1);
    EXPECT_EQ(subdivide->parameterValue(SubdivideNode::MaximumLengthParameter).toDouble(), 10.0);
}

} // namespace point_edits_test
} // namespace krel::test

namespace krel::test {
namespace point_edits_test {

// Coordinates near the ends of the doubles give finite results: their
// differences and sums overflow, the placed points must not.
TEST(PointEditsAtTheEndsOfTheDoubles, StayFinite)
{
    {
        // The extremes are 2e308 apart, more than a double can hold, so a step taken from their
        // plain difference would be infinite. The x of 5 lies between them and must go to their
        // middle, exactly 0.
        Edit edit(freePoints({{1e308, 0}, {-1e308, 1}, {5, 2}}));
        const Graphic& g = edit.run(DistributePointsNode::IdType, selection(PointComponent, {0, 1, 2}));
        EXPECT_EQ(g.points[0].x, 1e308);
        EXPECT_EQ(g.points[1].x, -1e308);
        EXPECT_EQ(g.points[2].x, 0.0);
    }
    {
        // The two points coincide and merge. Their sum, 3e308, overflows to infinity, so the mean
        // cannot come from the sum divided by two; it must still be 1.5e308 exactly.
        Edit edit(freePoints({{1.5e308, -1.5e308}, {1.5e308, -1.5e308}}));
        const Graphic& g = edit.run(WeldPointsNode::IdType, selection(PointComponent, {0, 1}),
                                    {{WeldPointsNode::DistanceParameter, 1.0}});
        ASSERT_EQ(g.points.size(), 1u);
        EXPECT_EQ(g.points[0], point_d(1.5e308, -1.5e308));
    }
}

} // namespace point_edits_test
} // namespace krel::test

namespace krel::test {
namespace point_edits_test {

// Segments in every arrangement the cut must renumber: consecutive points,
// a closed loop, a segment running back over other segments' points, a span
// ending where it starts, curves and lines.
Graphic tangle(std::mt19937& random)
{
    std::uniform_real_distribution<double> c(-50.0, 50.0);
    Graphic g;
    // The points come first because the span helper below copies their positions when it builds a
    // span.
    for (int i = 0; i < 10; ++i)
        g.addPoint(point_d(c(random), c(random)));
    auto span = [&](std::uint32_t a, std::uint32_t b, bool curve) {
        Span s(0, a, b, g.points[a], g.points[b]);
        if (curve) {
            s.type = Span::Curve;
            s.controlOut = vector_d(c(random), c(random));
            s.controlIn = vector_d(c(random), c(random));
        }
        return s;
    };
    // The five segments hold 3, 3, 3, 1 and 1 spans, eleven in all. Points 0, 2 and 5 are shared
    // between segments, so renumbering one segment alone would leave another with old indices.
    g.createSegment(std::vector<Span> {span(0, 1, false), span(1, 2, true), span(2, 3, true)});
    g.createSegment(std::vector<Span> {span(4, 5, true), span(5, 6, false), span(6, 4, true)});
    g.createSegment(std::vector<Span> {span(7, 2, true), span(2, 9, false), span(9, 0, true)});
    // A loop of one span: both its ends are point 8, so a cut must put its new points inside the
    // loop while the start and the end stay the same point.
    g.createSegment(std::vector<Span> {span(8, 8, true)});
    g.createSegment(std::vector<Span> {span(2, 5, false)});
    g.recalculate();
    // Point 3 ends the first segment, so a cut in that segment has to move the active point and
    // its pending handle along with the renumbering.
    g.setActivePointIndex(3);
    g.setTemporaryHandle(point_d(1, 2));
    return g;
}

TEST(Subdivide, TheSinglePassCutsAsCuttingOneSpanAtATime)
{
    std::mt19937 random(65);
    for (int round = 0; round < 60; ++round) {
        const Graphic input = tangle(random);
        std::vector<SubdivideNode::Cut> cuts;
        // The cuts are listed from the highest span down. Cutting one span then leaves the indices
        // of the spans still to be cut as they were, which the pass that cuts one span at a time
        // depends on. Each chosen span gets one to four cuts.
        for (std::uint32_t s = std::uint32_t(input.spanCount); s-- > 0;)
            if (random() % 2)
                cuts.push_back({s, unsigned(1 + random() % 4)});
        Graphic fast = input;
        Graphic slow = input;
        SubdivideNode::cutSpans(fast, cuts);
        // The third argument switches to cutting span by span, which serves as the reference for
        // the single pass.
        SubdivideNode::cutSpans(slow, cuts, true);
        fast.recalculate();
        slow.recalculate();
        ASSERT_TRUE(samePoints(fast.points, slow.points)) << round;
        // The sizes are asserted, not just expected, because the loops below index both graphics
        // with the bounds of the first.
        ASSERT_EQ(fast.segments.size(), slow.segments.size());
        for (std::size_t k = 0; k < fast.segments.size(); ++k) {
            const Segment& a = fast.segments[k];
            const Segment& b = slow.segments[k];
            ASSERT_EQ(a.spans.size(), b.spans.size()) << round << " " << k;
            EXPECT_EQ(a.lowestPoint, b.lowestPoint);
            EXPECT_EQ(a.highestPoint, b.highestPoint);
            for (std::size_t j = 0; j < a.spans.size(); ++j) {
                EXPECT_EQ(a.spans[j].startPoint, b.spans[j].startPoint) << round << " " << k << " " << j;
                EXPECT_EQ(a.spans[j].endPoint, b.spans[j].endPoint) << round << " " << k << " " << j;
                EXPECT_EQ(a.spans[j].type, b.spans[j].type);
                // Handles are compared without a tolerance, so both ways must do the same
                // arithmetic in the same order and not merely reach nearly the same curve.
                EXPECT_EQ(a.spans[j].controlOut, b.spans[j].controlOut);
                EXPECT_EQ(a.spans[j].controlIn, b.spans[j].controlIn);
                EXPECT_EQ(a.spans[j].index, b.spans[j].index);
            }
        }
        EXPECT_EQ(fast.activePointIndex(), slow.activePointIndex());
        EXPECT_EQ(fast.temporaryHandles().size(), slow.temporaryHandles().size());
        EXPECT_EQ(fast.spanCount, slow.spanCount);
    }
}

} // namespace point_edits_test
} // namespace krel::test
