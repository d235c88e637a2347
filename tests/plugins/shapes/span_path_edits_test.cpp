// The span and path edits evaluated in graphs: detach span, remove span,
// move along normals, offset component, clone component, remove path,
// segment and graphic, and detach path. What each leaves selected matters
// as much as the geometry, since the next edit starts from it.

#include "shapes_fixture.h"

#include "plugins/shapes/edits/clone_component_node.h"
#include "plugins/shapes/edits/delete_path_node.h"
#include "plugins/shapes/edits/detach_path_node.h"
#include "plugins/shapes/edits/detach_span_node.h"
#include "plugins/shapes/edits/move_along_normals_node.h"
#include "plugins/shapes/edits/offset_component_node.h"
#include "plugins/shapes/edits/remove_graphic_node.h"
#include "plugins/shapes/edits/remove_segment_node.h"
#include "plugins/shapes/edits/remove_span_node.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/parameter.h"

#include "kernel/editing/graphic_offsetter.h"
#include "kernel/graphic/graphic_builder.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace krel::test {
using namespace krel::shapes;
namespace span_path_edits_test {

QVariant pt(double x, double y)
{
    return QVariant::fromValue(point_d(x, y));
}

// Block ends are inclusive, so {{0, 0}, {2, 2}} selects 0 and 2 and leaves 1 out. The entry for
// the id is created even when the list of blocks is empty.
GraphicMask maskOf(Component component, const GraphicId& id, std::vector<ComponentMask::MaskBlock> blocks)
{
    GraphicMask mask(component);
    mask.maskMode = GraphicMask::CustomMask;
    ComponentMask& entry = mask.maskForGraphicId(id);
    for (const ComponentMask::MaskBlock& b : blocks)
        entry.setRange(b.first, b.last, true);
    return mask;
}

// An entry after the others naming a graphic that is not there. (The
// evaluation names the first entry after the incoming graphic, so a
// missing graphic can only be told apart further down.)
void addMissingEntry(GraphicMask& mask)
{
    mask.maskForGraphicId(GraphicId(QUuid::createUuid(), {0})).setRange(0, 2, true);
}

using Values = std::vector<std::pair<unsigned int, QVariant>>;

// One masked edit behind a static vector node holding the input.
struct Edit : ShapesGraph
{
    explicit Edit(const Graphic& input) { source = addSource(input); }
    // The evaluated graphic carries the id of the source node, not the one the input was built
    // with. Masks for the top graphic therefore have to be made from this after the Edit exists.
    GraphicId topId() const { return GraphicId(source->uniqueId()); }

    // Adds the node, connects it behind the source, sets the parameters and then the mask. It also
    // stores the node, which result() evaluates, so a second call would make result() read the
    // later node.
    Node* apply(const QByteArray& kind, const GraphicMask& mask, Values values = {})
    {
        node = add(kind);
        EXPECT_NE(node, nullptr) << kind.constData();
        if (!node)
            return nullptr;
        EXPECT_TRUE(connect(source, node));
        for (const auto& v : values)
            node->setParameterValue(v.first, v.second);
        if (auto* masked = dynamic_cast<MaskedVirudiModifierNode*>(node)) {
            masked->maskParameter()->initializeParameter(mask);
            // An empty selection stands for everything unless told it is
            // none.
            if (!mask.hasSelection())
                masked->maskParameter()->setMaskMode(MaskParameter::None);
        }
        return node;
    }
    // Evaluates the graph on each call and returns the graphic held by the node's cache, not a
    // copy. The tests therefore keep the Edit alive for as long as they read the reference.
    const Graphic& result() { return resultOf(node); }
    // The indices the output selection holds in the graphic `id` (the top
    // graphic by default).
    std::vector<unsigned int> selected(const Graphic& g, unsigned int count) const
    {
        // The count bounds the indices that are listed. Passing more than the graphic has, such as
        // 100, lets an index past the last component show up in the comparison.
        return g.activeSelection().maskForGraphicId(g.graphicId()).toVector(count);
    }

    StaticVirudiNode* source = nullptr;
    Node* node = nullptr;
};

// An open line of `spans` straight spans of 10 along the x axis from (x, y).
void addLine(Graphic& g, int spans, double x = 0.0, double y = 0.0)
{
    // Starts the numbering after the points already there, so several lines in one graphic share
    // no point: after a line of one span (points 0 and 1) the next line begins at point 2. The
    // caller has to recalculate the graphic once its lines are in.
    const std::uint32_t first = std::uint32_t(g.points.size());
    for (int i = 0; i <= spans; ++i)
        g.addPoint(point_d(x + 10.0 * i, y));
    std::vector<Span> list;
    for (int i = 0; i < spans; ++i)
        list.emplace_back(0, first + i, first + i + 1, g.points[first + i], g.points[first + i + 1]);
    g.createSegment(list);
}

// line(3) has points 0 to 3 at x = 0, 10, 20 and 30, and span i runs from point i to point i + 1.
// The expected numbers in the tests below build on this.
Graphic line(int spans)
{
    Graphic g;
    addLine(g, spans);
    g.recalculate();
    return g;
}

// A closed square of side 10 at (x, y): one segment, one path.
void addSquare(Graphic& g, double x, double y)
{
    GraphicBuilder b(&g);
    b.drawRect(x, y, 10, 10);
    b.endGraphic();
}

// A selection of `id` below the top graphic. The evaluation names the
// first entry after the incoming graphic, so an (empty) entry of the top
// graphic goes first.
GraphicMask maskBelowTop(Component component, const GraphicId& top, const GraphicId& id,
                         std::vector<ComponentMask::MaskBlock> blocks)
{
    GraphicMask mask(component);
    mask.maskMode = GraphicMask::CustomMask;
    mask.maskForGraphicId(top);
    ComponentMask& entry = mask.maskForGraphicId(id);
    for (const ComponentMask::MaskBlock& b : blocks)
        entry.setRange(b.first, b.last, true);
    return mask;
}

// Three open lines, one path each.
Graphic threeLines()
{
    // Segments 0, 1 and 2 hold one, two and one spans, so the middle line can be told from the
    // others by its span count as well as by y = 10.
    Graphic g;
    addLine(g, 1, 0, 0);
    addLine(g, 2, 0, 10);
    addLine(g, 1, 0, 20);
    g.recalculate();
    return g;
}

using SpanEnds = std::array<double, 4>;

// The spans' end positions, each span direction-free, sorted: what the
// graphic looks like, whatever its numbering.
std::vector<SpanEnds> looks(const Graphic& g)
{
    std::vector<SpanEnds> all;
    for (const Span& s : g.spans()) {
        SpanEnds e {s.startPosition.x, s.startPosition.y, s.endPosition.x, s.endPosition.y};
        // Puts the lower end first, so a span from (10, 0) to (0, 0) is listed as {0, 0, 10, 0},
        // the same as its reverse. Coinciding spans stay in the list as separate entries, so
        // clones lying on their originals are still counted.
        if (std::make_pair(e[2], e[3]) < std::make_pair(e[0], e[1]))
            e = {e[2], e[3], e[0], e[1]};
        all.push_back(e);
    }
    std::sort(all.begin(), all.end());
    return all;
}

// Checks that the listed spans are exactly one whole segment: the first span names the segment,
// the sizes must agree, and the others must lie in that same object. This holds for lists without
// repeated indices; an empty list gives false.
bool segmentHoldsOnly(const Graphic& g, const std::vector<unsigned int>& spans)
{
    if (spans.empty())
        return false;
    const Segment& s = const_cast<Graphic&>(g).segmentForSpanIndex(spans.front());
    if (s.spans.size() != spans.size())
        return false;
    for (unsigned int i : spans)
        if (&const_cast<Graphic&>(g).segmentForSpanIndex(i) != &s)
            return false;
    return true;
}

// ---- Detach span and remove span ----

TEST(DetachSpan, ZeroOffsetLooksTheSameWithTheCutOutSelectedInSegmentsOfItsOwn)
{
    const Graphic input = line(3);
    Edit e(input);
    // Spans 0 and 1 are cut out, so the remaining span from x = 20 to 30 becomes span 0 and the
    // cut-out follows as 1 and 2. The points are two for the rest and three for the cut-out, five
    // in all.
    e.apply(DetachSpanNode::IdType, maskOf(SpanComponent, e.topId(), {{0, 1}}));
    const Graphic& g = e.result();
    EXPECT_EQ(looks(g), looks(input));
    ASSERT_EQ(g.spanCount, 3u);
    const std::vector<unsigned int> sel = e.selected(g, 3);
    EXPECT_EQ(sel, (std::vector<unsigned int> {1, 2})) << "first to last - 1 after the merge";
    EXPECT_TRUE(segmentHoldsOnly(g, sel));
    EXPECT_EQ(g.points.size(), 5u) << "the cut's end point (20, 0) is now in both parts";
}

TEST(DetachSpan, AnOffsetMovesOnlyTheCutOutAndAMissingGraphicIsIgnored)
{
    const Graphic input = line(3);
    Edit e(input);
    GraphicMask mask = maskOf(SpanComponent, e.topId(), {{2, 2}});
    addMissingEntry(mask);
    // Span 2 runs from (20, 0) to (30, 0), so the offset (5, 7) puts it at (25, 7) to (35, 7). The
    // selected span was already the last one, so its number stays 2 after the cut-out is merged
    // back at the end.
    e.apply(DetachSpanNode::IdType, mask, {{DetachSpanNode::OffsetParameter, pt(5, 7)}});
    const Graphic& g = e.result();
    ASSERT_EQ(g.spanCount, 3u);
    const std::vector<unsigned int> sel = e.selected(g, 3);
    ASSERT_EQ(sel, (std::vector<unsigned int> {2}));
    EXPECT_EQ(g.spanAtIndex(2).startPosition, point_d(25, 7));
    EXPECT_EQ(g.spanAtIndex(2).endPosition, point_d(35, 7));
    EXPECT_EQ(looks(g)[0], (SpanEnds {0, 0, 10, 0}));
    EXPECT_EQ(looks(g)[1], (SpanEnds {10, 0, 20, 0}));
}

TEST(DetachSpan, EveryPointOfAFullyDetachedPathIsOnlyInTheCutOut)
{
    const Graphic input = line(2);
    Edit e(input);
    // With both spans cut out, no remaining span needs a point, so nothing is copied: still three
    // points, and all of them moved to y = 1. A leftover original would show as a fourth point or
    // as y = 0.
    e.apply(DetachSpanNode::IdType, maskOf(SpanComponent, e.topId(), {{0, 1}}),
            {{DetachSpanNode::OffsetParameter, pt(0, 1)}});
    const Graphic& g = e.result();
    ASSERT_EQ(g.points.size(), 3u);
    for (const point_d& p : g.points)
        EXPECT_EQ(p.y, 1.0);
    EXPECT_EQ(e.selected(g, 2), (std::vector<unsigned int> {0, 1}));
}

TEST(EmptySpanMasks, LeaveTheGraphicAsItWasAndOnlyDetachKeepsItsSelection)
{
    const Graphic input = line(3);
    for (const QByteArray& kind : {DetachSpanNode::IdType, RemoveSpanNode::IdType}) {
        Edit e(input);
        GraphicMask empty(SpanComponent);
        empty.maskMode = GraphicMask::CustomMask;
        // The offset is not zero, so if the detach took the empty mask as everything, the points
        // would move and the comparisons below would fail. apply() turns such a mask into the None
        // mode.
        e.apply(kind, empty, {{DetachSpanNode::OffsetParameter, pt(5, 5)}});
        const Graphic& g = e.result();
        EXPECT_EQ(looks(g), looks(input)) << kind.constData();
        EXPECT_TRUE(samePoints(g.points, input.points)) << kind.constData();
        EXPECT_FALSE(g.activeSelection().hasSelection()) << kind.constData();
    }
}

// Pairs the parameter with the number of points left after removing the first and last of three
// spans. With true, (10, 0) and (20, 0) remain, which is 2; with false, (0, 0) and (30, 0) stay as
// well, which is 4.
struct RemoveCase
{
    bool removePoints;
    std::size_t points;
};

class RemoveSpan : public ::testing::TestWithParam<RemoveCase>
{
};

TEST_P(RemoveSpan, KeepsTheEndPointsAsLonePointsOnlyWhenAsked)
{
    const Graphic input = line(3);
    Edit e(input);
    // The first and last spans: (0,0) and (30,0) are used by nothing else.
    GraphicMask mask = maskOf(SpanComponent, e.topId(), {{0, 0}, {2, 2}});
    addMissingEntry(mask);
    e.apply(RemoveSpanNode::IdType, mask, {{RemoveSpanNode::RemovePointsParameter, GetParam().removePoints}});
    const Graphic& g = e.result();
    EXPECT_EQ(looks(g), (std::vector<SpanEnds> {{10, 0, 20, 0}}));
    EXPECT_EQ(g.points.size(), GetParam().points);
    EXPECT_FALSE(g.activeSelection().hasSelection());
}

INSTANTIATE_TEST_SUITE_P(Table, RemoveSpan, ::testing::Values(RemoveCase {true, 2}, RemoveCase {false, 4}));

// ---- Move along normals ----

struct NormalCase
{
    // Also becomes the test's suffix in the instantiation below, where GoogleTest accepts letters,
    // digits and underscores, so it must have no spaces and be unique in the table.
    const char* name;
    Component kind;
    std::vector<ComponentMask::MaskBlock> blocks;
    QVariant distance; // invalid: the new node's own
    double y;          // where the moved points end up
    // Indices of the points expected at y; the others must still be at 0. Span 1 moves points 1
    // and 2, for example.
    std::vector<std::size_t> moved;
};

class MoveAlongNormals : public ::testing::TestWithParam<NormalCase>
{
};

TEST_P(MoveAlongNormals, MovesTheSelectedSpansSideways)
{
    const NormalCase& c = GetParam();
    const Graphic input = line(3);
    Edit e(input);
    Node* node = e.apply(MoveAlongNormalsNode::IdType, maskOf(c.kind, e.topId(), c.blocks));
    // An invalid distance is not written at all, so that case runs with the value the node was
    // made with.
    if (c.distance.isValid())
        node->setParameterValue(MoveAlongNormalsNode::DistanceParameter, c.distance);
    const Graphic& g = e.result();
    // The spans are moved in place: no point or span may be added, so the points can be compared
    // index by index with the input line.
    ASSERT_EQ(g.points.size(), 4u) << c.name;
    EXPECT_EQ(g.spanCount, 3u) << c.name;
    for (std::size_t i = 0; i < 4; ++i) {
        const bool moves = std::find(c.moved.begin(), c.moved.end(), i) != c.moved.end();
        EXPECT_NEAR(g.points[i].x, 10.0 * double(i), 1e-9) << c.name << " " << i;
        EXPECT_NEAR(g.points[i].y, moves ? c.y : 0.0, 1e-9) << c.name << " " << i;
    }
    // The Points case is what gives this weight: the node works on converted spans there, yet its
    // output must still hold a point selection.
    EXPECT_EQ(g.activeSelection().component, c.kind) << c.name << ": the selection is passed on";
}

// The offsetter moves a left-to-right line to its right, which is -y. A
// point selection acts on the spans its conversion to spans names: those
// at the selected points.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveAlongNormals,
    ::testing::Values(NormalCase {"NewNode", SpanComponent, {{1, 1}}, QVariant(), -5.0, {1, 2}},
                      NormalCase {"Zero", SpanComponent, {{1, 1}}, QVariant(0.0), 0.0, {}},
                      NormalCase {"Negative", SpanComponent, {{1, 1}}, QVariant(-5.0), 5.0, {1, 2}},
                      NormalCase {"Points", PointComponent, {{0, 0}}, QVariant(), -5.0, {0, 1}}),
    [](const ::testing::TestParamInfo<NormalCase>& info) { return std::string(info.param.name); });

TEST(MoveAlongNormalsNode, OffersASpanSelectionAndADistanceOf5)
{
    // No graph is built in this test, and the graph's constructor is what otherwise installs the
    // kind maker that Node::makeKind depends on.
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(MoveAlongNormalsNode::IdType, true));
    auto* masked = dynamic_cast<MaskedVirudiModifierNode*>(node.get());
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(masked->maskParameter()->type(), SpanComponent);
    EXPECT_EQ(node->parameterValue(MoveAlongNormalsNode::DistanceParameter).toDouble(), 5.0);
    EXPECT_EQ(node->parameterData(MoveAlongNormalsNode::DistanceParameter, Parameter::NameRole).toString(),
              translate(CommonDistance));
}

// ---- Offset component ----

Values offsetValues(double distance, bool clone, bool join)
{
    // Leaves the subdivide mode and count at the node's own values; tests that depend on those
    // list their parameters themselves.
    return {{OffsetComponentNode::DistanceParameter, distance},
            {OffsetComponentNode::CloneParameter, clone},
            {OffsetComponentNode::JoinParameter, join}};
}

TEST(OffsetComponent, DistanceZeroChangesNothing)
{
    const Graphic input = line(3);
    Edit e(input);
    // Clone and join are both on, so this shows that a zero distance comes before them: no copies
    // and no joins are added, and the incoming selection of span 1 is kept.
    e.apply(OffsetComponentNode::IdType, maskOf(SpanComponent, e.topId(), {{1, 1}}), offsetValues(0.0, true, true));
    const Graphic& g = e.result();
    EXPECT_EQ(looks(g), looks(input));
    EXPECT_EQ(e.selected(g, 3), (std::vector<unsigned int> {1}));
}

TEST(OffsetComponent, WithoutCloneOrJoinTheOffsetsReplaceTheSpansAndAreExactlyTheSelection)
{
    const Graphic input = line(3);
    Edit e(input);
    // The line runs left to right and is offset to its right, so a distance of 5 puts the three
    // spans at y = -5. With the clone off, the originals at y = 0 must be gone.
    e.apply(OffsetComponentNode::IdType, maskOf(SpanComponent, e.topId(), {{0, 2}}), offsetValues(5.0, false, false));
    const Graphic& g = e.result();
    EXPECT_EQ(looks(g), (std::vector<SpanEnds> {{0, -5, 10, -5}, {10, -5, 20, -5}, {20, -5, 30, -5}}));
    EXPECT_EQ(g.activeSelection().maskForGraphicId(g.graphicId()).toVector(100),
              (std::vector<unsigned int> {0, 1, 2}))
        << "no index past the last span";
}

TEST(OffsetComponent, ACloneGrowingNothingSelectsNothing)
{
    // A selection naming no span of the graphic offsets nothing: the merge
    // adds no span, and none is selected.
    const Graphic input = line(2);
    Edit e(input);
    // The line has spans 0 and 1, so the range 7 to 9 names nothing. With the clone on, the
    // originals stay, and the result must look like the input.
    e.apply(OffsetComponentNode::IdType, maskOf(SpanComponent, e.topId(), {{7, 9}}), offsetValues(5.0, true, false));
    const Graphic& g = e.result();
    EXPECT_EQ(looks(g), looks(input));
    EXPECT_FALSE(g.activeSelection().hasSelection());
}

TEST(OffsetComponent, CloneAndJoinGiveAnOpenRunItsOffsetAndTwoJoinsWithOnlyTheOffsetSelected)
{
    const Graphic input = line(3);
    Edit e(input);
    e.apply(OffsetComponentNode::IdType, maskOf(SpanComponent, e.topId(), {{0, 2}}), offsetValues(5.0, true, true));
    const Graphic& g = e.result();
    std::vector<SpanEnds> expected = looks(input);
    // Adds to the three originals their three offsets and a join at each open end, at x = 0 and x
    // = 30: eight spans. There is none at x = 10 or 20, inside the run.
    for (const SpanEnds& s : std::vector<SpanEnds> {
             {0, -5, 10, -5}, {10, -5, 20, -5}, {20, -5, 30, -5}, {0, -5, 0, 0}, {30, -5, 30, 0}})
        expected.push_back(s);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(looks(g), expected);
    const std::vector<unsigned int> sel = e.selected(g, unsigned(g.spanCount));
    ASSERT_EQ(sel.size(), 3u);
    // A join has one end at y = 0 and an original has both there, so asking for -5 at both ends
    // admits just the offset spans.
    for (unsigned int i : sel) {
        EXPECT_EQ(g.spanAtIndex(i).startPosition.y, -5.0) << i;
        EXPECT_EQ(g.spanAtIndex(i).endPosition.y, -5.0) << i;
    }
    EXPECT_EQ(g.activePointIndex(), NoIndex);
}

TEST(OffsetComponent, AFullySelectedClosedOutlineGetsNoJoins)
{
    Graphic input;
    addSquare(input, 0, 0);
    Edit e(input);
    // Four originals and four offsets make eight spans; a join at any corner would raise the
    // count. A closed run has no open end to connect.
    e.apply(OffsetComponentNode::IdType, maskOf(SpanComponent, e.topId(), {{0, 3}}), offsetValues(2.0, true, true));
    const Graphic& g = e.result();
    EXPECT_EQ(g.spanCount, 8u);
    EXPECT_EQ(e.selected(g, 8).size(), 4u);
}

TEST(OffsetComponent, JoinWithoutCloneJoinsNoIsolatedRunButARunThatSharesItsEnds)
{
    // Line A alone, and line B whose middle span is selected: B's outer
    // spans keep the run's end points.
    Graphic input;
    addLine(input, 2, 0, 0);
    addLine(input, 3, 0, 50);
    input.recalculate();
    Edit e(input);
    // The spans are numbered through the whole graphic: A has 0 and 1, B has 2, 3 and 4. So {0, 1}
    // is all of A, and {3, 3} is the middle of B, from (10, 50) to (20, 50).
    e.apply(OffsetComponentNode::IdType, maskOf(SpanComponent, e.topId(), {{0, 1}, {3, 3}}),
            offsetValues(5.0, false, true));
    const Graphic& g = e.result();
    const std::vector<SpanEnds> got = looks(g);
    EXPECT_EQ(std::count(got.begin(), got.end(), SpanEnds {0, -5, 0, 0}), 0) << "A lost its end points";
    // The offset of B's middle span lies at y = 45. Spans 2 and 4 still use the points at (10, 50)
    // and (20, 50), so a join can run to each of them.
    EXPECT_EQ(std::count(got.begin(), got.end(), SpanEnds {10, 45, 10, 50}), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), SpanEnds {20, 45, 20, 50}), 1);
    EXPECT_EQ(got.size(), 2u + 2u + 1u + 2u) << "A's offset, B's outer spans, B's offset, two joins";
}

TEST(OffsetComponent, FixedSubdivisionsReachTheOffsetterAndShowOnlyInFixedMode)
{
    Graphic input;
    input.addPoint(point_d(0, 0));
    input.addPoint(point_d(100, 0));
    input.createSegment(std::vector<Span> {
        Span(0, 0, 1, input.points[0], vector_d(30, 60), vector_d(-30, 60), input.points[1])});
    input.recalculate();
    // The same offset made directly, with the count the node must pass.
    auto direct = [&](int subdivisions) {
        // Works on a copy, so each call starts from the same curve. The mask uses the copy's own
        // id because no source node is involved here. The result is the number of offset spans in
        // the offsetter's output mask.
        Graphic w(input);
        GraphicOffsetter o(w);
        o.setSubdivideMode(GraphicOffsetter::FixedSubdivision);
        o.setSubdivisions(subdivisions);
        o.setMask(maskOf(SpanComponent, w.graphicId(), {{0, 0}}));
        o.offset(4.0);
        return o.outputMask().maskForGraphicId(w.graphicId()).toVector(unsigned(w.spanCount)).size();
    };
    // Without this difference, the loop below would pass even if the node ignored its subdivisions
    // parameter.
    ASSERT_NE(direct(0), direct(3)) << "the counts must be told apart";
    for (int n : {0, 3}) {
        Edit e(input);
        GraphicId id = e.topId();
        e.apply(OffsetComponentNode::IdType, maskOf(SpanComponent, id, {{0, 0}}),
                {{OffsetComponentNode::DistanceParameter, 4.0},
                 {OffsetComponentNode::CloneParameter, false},
                 {OffsetComponentNode::JoinParameter, false},
                 {OffsetComponentNode::SubdivideModeParameter, OffsetComponentNode::Fixed},
                 {OffsetComponentNode::SubdivisionsParameter, n}});
        const Graphic& g = e.result();
        EXPECT_EQ(e.selected(g, unsigned(g.spanCount)).size(), direct(n)) << n;
    }

    Edit e(input);
    Node* node = e.apply(OffsetComponentNode::IdType, maskOf(SpanComponent, e.topId(), {{0, 0}}));
    // The layout is built from the node's cache, which has to be filled by an evaluation first.
    // The same goes for the second run, after the mode has changed.
    ASSERT_TRUE(e.run());
    // Reads the ids in the last group of a fresh layout, so nothing is carried over from the
    // previous call.
    auto rows = [&] {
        ParameterLayout layout("krel.test.shapes.offset");
        node->layoutParameters(e.cacheOf(node), &layout);
        return layout.groups().isEmpty() ? QVector<unsigned int>() : layout.groups().last()->parameterIds();
    };
    EXPECT_EQ(rows(), (QVector<unsigned int> {4, 5, 6, 8}));
    node->setParameterValue(OffsetComponentNode::SubdivideModeParameter, OffsetComponentNode::Fixed);
    ASSERT_TRUE(e.run());
    // Switching to the fixed mode adds id 9, the subdivision count, and leaves the other rows in
    // their order.
    EXPECT_EQ(rows(), (QVector<unsigned int> {4, 5, 6, 8, 9}));
    EXPECT_EQ(node->parameterValue(OffsetComponentNode::SubdivisionsParameter).toInt(), 2);
    node->setParameterValue(OffsetComponentNode::SubdivisionsParameter, 11);
    EXPECT_EQ(node->parameterValue(OffsetComponentNode::SubdivisionsParameter).toInt(), 10) << "at most 10";
}

// The join matching through the position index against the plain
// comparison of every offset span with every span, on random graphics
// with near misses around the 0.01 limit.
TEST(OffsetComponent, TheIndexedMatchingSelectsWhatComparingEveryPairSelects)
{
    // The seed is fixed, so a failing round can be repeated with the same standard library.
    std::mt19937 random(20261215);
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    // Reaches a little past the limit of 0.01 on purpose. One coordinate stays within it in about
    // 10 of 12 cases, so all four of a span do in about (5/6)^4 = 0.48: roughly half the offsets
    // match their span and half just miss.
    std::uniform_real_distribution<double> jitter(-0.012, 0.012);
    for (int round = 0; round < 20; ++round) {
        Graphic g;
        std::vector<Span> offsets;
        for (int i = 0; i < 60; ++i) {
            // Whole numbers for x make several start points share a coordinate, and the end points
            // below get y values in steps of 0.01, the limit itself. Both crowd the position index
            // with candidates that must be told apart.
            const point_d a(std::round(coordinate(random)), coordinate(random));
            const point_d b(coordinate(random), std::round(coordinate(random)) * 0.01);
            const std::uint32_t p = g.addPoint(a);
            const std::uint32_t q = g.addPoint(b);
            g.createSegment(std::vector<Span> {Span(0, p, q, a, b)});
            const point_d ja(a.x + jitter(random), a.y + jitter(random));
            const point_d jb(b.x + jitter(random), b.y + jitter(random));
            // Odd rounds keep the direction of the span and even ones reverse it, so a matching
            // that tried just one direction would lose about half of the hits.
            offsets.push_back(i % 2 ? Span(0, 0, 0, ja, jb) : Span(0, 0, 0, jb, ja));
        }
        g.recalculate();
        GraphicMask indexed(SpanComponent);
        selectMatchingSpans(g, offsets, indexed);
        std::vector<unsigned int> plain;
        const std::vector<Span> spans = g.spans();
        // The limit applies to each axis separately and is strict: a difference of (0.009, 0.009)
        // is near, although the distance is about 0.0127, and a difference of 0.01 is not.
        auto near = [](const point_d& u, const point_d& v) {
            return std::fabs(u.x - v.x) < 0.01 && std::fabs(u.y - v.y) < 0.01;
        };
        // Going through the spans in rising order and stopping at the first match gives a sorted
        // list without repeats, the form the mask's toVector is compared in.
        for (unsigned int s = 0; s < spans.size(); ++s)
            for (const Span& r : offsets)
                if ((near(r.startPosition, spans[s].startPosition) && near(r.endPosition, spans[s].endPosition))
                    || (near(r.startPosition, spans[s].endPosition) && near(r.endPosition, spans[s].startPosition))) {
                    plain.push_back(s);
                    break;
                }
        EXPECT_EQ(indexed.maskForGraphic(g).toVector(unsigned(spans.size())), plain) << round;
    }
}

// ---- Clone component ----

TEST(CloneComponent, ASpanCloneAddsOneSpanToTheRightAndSelectsOnlyIt)
{
    const Graphic input = line(3);
    Edit e(input);
    // Span 1 from x = 10 to 20, moved by 10, comes to lie exactly on span 2. The clone must still
    // be a span of its own with two new points, which gives 4 + 2 = 6 points and index 3.
    e.apply(CloneComponentNode::IdType, maskOf(SpanComponent, e.topId(), {{1, 1}}),
            {{CloneComponentNode::OffsetParameter, pt(10, 0)},
             {CloneComponentNode::KindParameter, CloneComponentNode::CloneSpans}});
    const Graphic& g = e.result();
    ASSERT_EQ(g.spanCount, 4u);
    EXPECT_EQ(g.points.size(), 6u);
    EXPECT_EQ(e.selected(g, 100), (std::vector<unsigned int> {3}));
    EXPECT_EQ(g.spanAtIndex(3).startPosition, point_d(20, 0));
    EXPECT_EQ(g.spanAtIndex(3).endPosition, point_d(30, 0));
}

TEST(CloneComponent, APointCloneAddsLoosePointsToTheIncomingSelection)
{
    const Graphic input = line(3);
    Edit e(input);
    // Selects points 0, 2 and 3 of four. The clones are appended in that order as 4, 5 and 6, so
    // point 4 is the copy of (0, 0) and point 6 the copy of (30, 0), each raised by 5.
    e.apply(CloneComponentNode::IdType, maskOf(PointComponent, e.topId(), {{0, 0}, {2, 3}}),
            {{CloneComponentNode::OffsetParameter, pt(0, 5)}});
    const Graphic& g = e.result();
    ASSERT_EQ(g.points.size(), 7u);
    EXPECT_EQ(g.spanCount, 3u) << "the clones are loose points";
    EXPECT_EQ(e.selected(g, 100), (std::vector<unsigned int> {0, 2, 3, 4, 5, 6}));
    EXPECT_EQ(g.points[4], point_d(0, 5));
    EXPECT_EQ(g.points[6], point_d(30, 5));
}

// Three closed squares in a row. Each traces two paths, the outline in
// each direction; removing a square's paths removes the square.
Graphic threeSquares()
{
    // The tests count on this numbering: paths 0 and 1 belong to the square at x = 0, 2 and 3 to
    // the one at 20, and 4 and 5 to the one at 40.
    Graphic g;
    addSquare(g, 0, 0);
    addSquare(g, 20, 0);
    addSquare(g, 40, 0);
    return g;
}

std::vector<SpanEnds> squareLooks(double x)
{
    Graphic g;
    addSquare(g, x, 0);
    return looks(g);
}

TEST(CloneComponent, SegmentAndPathClonesCopyWholeOnesAndAZeroOffsetStillAddsThem)
{
    {
        const Graphic input = threeLines();
        Edit e(input);
        // Segment 1 is the line of two spans at y = 10. No offset is given, so the copy lies on
        // the original, and the expected list has to hold both of its spans twice.
        e.apply(CloneComponentNode::IdType, maskOf(SegmentComponent, e.topId(), {{1, 1}}),
                {{CloneComponentNode::KindParameter, CloneComponentNode::CloneSegments}});
        const Graphic& g = e.result();
        std::vector<SpanEnds> expected = looks(input);
        expected.push_back({0, 10, 10, 10});
        expected.push_back({10, 10, 20, 10});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(looks(g), expected);
        EXPECT_EQ(g.segments.size(), 4u);
        EXPECT_EQ(e.selected(g, 100), (std::vector<unsigned int> {3}));
    }
    {
        const Graphic input = threeSquares();
        // Guards the numbering the mask relies on: with other path counts, 2 and 3 would not be
        // the middle square.
        ASSERT_EQ(input.paths.size(), 6u);
        Edit e(input);
        e.apply(CloneComponentNode::IdType, maskOf(PathComponent, e.topId(), {{2, 3}}),
                {{CloneComponentNode::KindParameter, CloneComponentNode::ClonePaths}});
        // The copy of the middle square brings its two paths along. They follow the six present
        // ones, so the count is 8 and the selection 6 and 7.
        const Graphic& g = e.result();
        std::vector<SpanEnds> expected = looks(input);
        for (const SpanEnds& s : squareLooks(20))
            expected.push_back(s);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(looks(g), expected);
        EXPECT_EQ(g.paths.size(), 8u);
        EXPECT_EQ(e.selected(g, 100), (std::vector<unsigned int> {6, 7}));
    }
}

TEST(CloneComponent, AnEmptySelectionLeavesTheGraphic)
{
    const Graphic input = line(2);
    Edit e(input);
    GraphicMask empty(PointComponent);
    empty.maskMode = GraphicMask::CustomMask;
    e.apply(CloneComponentNode::IdType, empty, {{CloneComponentNode::OffsetParameter, pt(3, 3)}});
    const Graphic& g = e.result();
    EXPECT_TRUE(samePoints(g.points, input.points));
    EXPECT_EQ(g.spanCount, 2u);
}

TEST(CloneComponent, AKindTheSelectionDoesNotNameAddsAndSelectsNothing)
{
    // Points cannot be read as segments: the work copy loses everything,
    // the merge adds nothing and nothing is selected.
    const Graphic input = line(2);
    Edit e(input);
    e.apply(CloneComponentNode::IdType, maskOf(PointComponent, e.topId(), {{0, 2}}),
            {{CloneComponentNode::KindParameter, CloneComponentNode::CloneSegments}});
    const Graphic& g = e.result();
    EXPECT_EQ(looks(g), looks(input));
    EXPECT_EQ(g.segments.size(), 1u);
    EXPECT_FALSE(g.activeSelection().hasSelection());
}

// ---- Remove path, segment and graphic ----

TEST(RemovePath, RemovingTheFirstAndLastSquaresPathsLeavesTheMiddleOne)
{
    const Graphic input = threeSquares();
    Edit e(input);
    // Names both paths of the first square and both of the last. The middle square's paths 2 and 3
    // are left out, and two paths must remain.
    e.apply(DeletePathNode::IdType, maskOf(PathComponent, e.topId(), {{0, 1}, {4, 5}}));
    const Graphic& g = e.result();
    EXPECT_EQ(looks(g), squareLooks(20));
    EXPECT_EQ(g.paths.size(), 2u);
    EXPECT_FALSE(g.activeSelection().hasSelection());
}

TEST(RemovePath, PathsNoOutlineOwnsRemoveNothing)
{
    // Open lines trace no oriented outline: the kernel's path deletion
    // leaves them.
    const Graphic input = threeLines();
    Edit e(input);
    e.apply(DeletePathNode::IdType, maskOf(PathComponent, e.topId(), {{0, 2}}));
    const Graphic& g = e.result();
    EXPECT_EQ(looks(g), looks(input));
}

TEST(RemoveSegment, EverySegmentGoesAndThePointsStay)
{
    Graphic input;
    addLine(input, 2, 0, 0);
    addLine(input, 1, 0, 20);
    input.recalculate();
    Edit e(input);
    // Both segments are selected, yet the points stay: three from the first line and two from the
    // second, five loose points.
    e.apply(RemoveSegmentNode::IdType, maskOf(SegmentComponent, e.topId(), {{0, 1}}));
    const Graphic& g = e.result();
    EXPECT_TRUE(g.segments.empty());
    EXPECT_EQ(g.spanCount, 0u);
    EXPECT_EQ(g.points.size(), 5u);
    EXPECT_FALSE(g.activeSelection().hasSelection());
}

// `count` named children of the root; child 1 has `grandchildren` named
// children of its own.
Graphic withChildren(int count, int grandchildren = 0)
{
    // Gives each graphic a uuid of its own, since a mask finds a graphic by its id. The name is
    // what the tests compare after a removal.
    auto named = [](const std::string& name, int i) {
        Graphic g(GraphicId(QUuid::createUuid()));
        g.name = name + " " + std::to_string(i);
        g.addPoint(point_d(i, i));
        return g;
    };
    Graphic top;
    for (int i = 0; i < count; ++i) {
        Graphic child = named("child", i);
        // The grandchildren go into the child before it is added to the top graphic. What the top
        // graphic holds outlives this local, so later additions here would not reach it.
        if (i == 1)
            for (int k = 0; k < grandchildren; ++k)
                child.addChild(named("grandchild", k), trans_affine());
        top.addChild(child, trans_affine());
    }
    top.recalculate();
    top.rebuildBounds(true);
    return top;
}

std::vector<std::string> childNames(const Graphic& g)
{
    std::vector<std::string> names;
    for (const Graphic& c : g.children)
        names.push_back(c.name);
    return names;
}

TEST(RemoveGraphic, ChildrenOfTheRootGoHighestFirstAndTheOthersKeepTheirOrder)
{
    const Graphic input = withChildren(5);
    Edit e(input);
    // Indices are places among the children, and a removal shifts the later ones. Going from low
    // to high would break this: with child 1 gone, index 3 is child 4, so child 4 would be removed
    // and child 3 would stay.
    e.apply(RemoveGraphicNode::IdType, maskOf(GraphicComponent, e.topId(), {{1, 1}, {3, 3}}));
    const Graphic& g = e.result();
    EXPECT_EQ(childNames(g), (std::vector<std::string> {"child 0", "child 2", "child 4"}));
    EXPECT_FALSE(g.activeSelection().hasSelection());
}

TEST(RemoveGraphic, ExactlyTheSelectedChildrenOfAChildGraphicGo)
{
    const Graphic input = withChildren(3, 4);
    Edit e(input);
    // A child's id is its own uuid and its place under the root.
    Graphic* child = nullptr;
    ASSERT_TRUE(const_cast<Graphic&>(input).childAtIndex(1, &child));
    const GraphicId parent = child->graphicId();
    // Removes grandchildren 0 and 2 of child 1. The same indices exist under the root, so working
    // on the wrong level would leave fewer than three children.
    e.apply(RemoveGraphicNode::IdType, maskBelowTop(GraphicComponent, e.topId(), parent, {{0, 0}, {2, 2}}));
    const Graphic& g = e.result();
    ASSERT_EQ(g.children.size(), 3u);
    const Graphic& middle = *std::next(g.children.begin());
    EXPECT_EQ(childNames(middle), (std::vector<std::string> {"grandchild 1", "grandchild 3"}));
}

TEST(RemoveSegment, AMissingGraphicIsSkippedAndLaterEntriesStillGo)
{
    Graphic input;
    addLine(input, 1, 0, 0);
    addLine(input, 1, 0, 20);
    Graphic child(GraphicId(QUuid::createUuid()));
    addLine(child, 2, 0, 40);
    child.recalculate();
    input.addChild(child, trans_affine());
    input.recalculate();
    // Read from the child inside the input, after it was added, because the id includes the place
    // in the tree and the local child has not got one.
    const GraphicId childId = input.children.front().graphicId();
    Edit e(input);
    // The entries run valid, missing, valid. Segment 1 of the top graphic must go, the unknown id
    // must be passed over, and segment 0 of the child must still be removed.
    GraphicMask mask = maskOf(SegmentComponent, e.topId(), {{1, 1}});
    addMissingEntry(mask);
    mask.maskForGraphicId(childId).setIndex(0, true);
    e.apply(RemoveSegmentNode::IdType, mask);
    const Graphic& g = e.result();
    EXPECT_EQ(looks(g), (std::vector<SpanEnds> {{0, 0, 10, 0}}));
    ASSERT_EQ(g.children.size(), 1u);
    EXPECT_TRUE(g.children.front().segments.empty()) << "the entry after the missing graphic";
    EXPECT_EQ(g.children.front().points.size(), 3u);
}

TEST(RemovalNodes, AFilledMaskRemovesEverythingButTheSegmentNodeOnlyItsEntries)
{
    Graphic input = withChildren(2);
    addSquare(input, 0, 0);
    addSquare(input, 20, 0);
    input.recalculate();
    struct Case
    {
        QByteArray kind;
        Component component;
    };
    for (const Case& c : {Case {DeletePathNode::IdType, PathComponent}, Case {RemoveGraphicNode::IdType, GraphicComponent},
                          Case {RemoveSegmentNode::IdType, SegmentComponent}}) {
        Edit e(input);
        // Lists index 0 and sets the filled flag as well, so the two ways of reading the mask give
        // different results: everything goes, or just the first component.
        GraphicMask mask = maskOf(c.component, e.topId(), {{0, 0}});
        mask.filled = true;
        e.apply(c.kind, mask);
        const Graphic& g = e.result();
        if (c.kind == DeletePathNode::IdType) {
            EXPECT_TRUE(g.paths.empty());
            // The path and graphic branches also check the other kind: removing all paths leaves
            // both children, and removing all children leaves the path count as it was.
            EXPECT_EQ(g.children.size(), 2u);
        } else if (c.kind == RemoveGraphicNode::IdType) {
            EXPECT_TRUE(g.children.empty());
            EXPECT_EQ(g.paths.size(), input.paths.size());
        } else {
            EXPECT_EQ(g.segments.size(), 1u) << "only segment 0 was listed";
        }
        EXPECT_FALSE(g.activeSelection().hasSelection()) << c.kind.constData();
    }
}

// ---- Detach path ----

// Two squares sharing the edge x = 10: two closed paths over shared points.
Graphic twoSquaresSharingAnEdge()
{
    // Points 1 and 2, at (10, 0) and (10, 10), are the shared ones. The edge between them is a
    // segment of its own, and the other two segments close the left square over 3 and 0 and the
    // right one over 4 and 5.
    Graphic g;
    for (const point_d& p : {point_d(0, 0), point_d(10, 0), point_d(10, 10), point_d(0, 10), point_d(20, 0),
                             point_d(20, 10)})
        g.addPoint(p);
    auto span = [&](std::uint32_t a, std::uint32_t b) { return Span(0, a, b, g.points[a], g.points[b]); };
    g.createSegment(std::vector<Span> {span(1, 2)});
    g.createSegment(std::vector<Span> {span(2, 3), span(3, 0), span(0, 1)});
    g.createSegment(std::vector<Span> {span(1, 4), span(4, 5), span(5, 2)});
    g.recalculate();
    return g;
}

TEST(DetachPath, OnlyTheLowerOfTwoSelectedPathsIsDetachedAndMoved)
{
    const Graphic input = twoSquaresSharingAnEdge();
    ASSERT_GE(input.paths.size(), 2u);
    // Paths 0 and 1 selected give what path 0 alone gives.
    std::vector<point_d> points[2];
    std::vector<unsigned int> selection[2];
    for (int run = 0; run < 2; ++run) {
        Edit e(input);
        // The first pass selects paths 0 to 1 and the second path 0 alone. Equal points and
        // selections afterwards show that the higher path had no effect.
        e.apply(DetachPathNode::IdType, maskOf(PathComponent, e.topId(), {{0, unsigned(run == 0 ? 1 : 0)}}),
                {{DetachPathNode::OffsetParameter, pt(100, 0)}});
        const Graphic& g = e.result();
        points[run] = g.points;
        selection[run] = e.selected(g, unsigned(g.paths.size()));
        EXPECT_EQ(g.activeSelection().component, PathComponent);
    }
    EXPECT_TRUE(samePoints(points[0], points[1]));
    EXPECT_EQ(selection[0], selection[1]);
    ASSERT_EQ(selection[0].size(), 1u) << "the index detachPath returned";
    // The input lies between x = 0 and 20, so after an offset of 100 a point at 100 or more is a
    // moved one, and the rest have stayed.
    const auto moved = std::count_if(points[0].begin(), points[0].end(), [](const point_d& p) { return p.x >= 100; });
    EXPECT_GT(moved, 0);
    EXPECT_LT(std::size_t(moved), points[0].size()) << "the other path stays";
    EXPECT_GT(points[0].size(), input.points.size()) << "the shared points were copied";
}

TEST(DetachPath, AZeroOffsetDetachesAndMovesNothing)
{
    const Graphic input = twoSquaresSharingAnEdge();
    Edit e(input);
    // No offset is passed, so the node keeps its own, which moves nothing. The detach still has to
    // happen: there are more points than before, but each lies at a position the input already
    // had.
    e.apply(DetachPathNode::IdType, maskOf(PathComponent, e.topId(), {{0, 0}}));
    const Graphic& g = e.result();
    EXPECT_GT(g.points.size(), input.points.size()) << "detached";
    for (const point_d& p : g.points)
        EXPECT_TRUE(std::find(input.points.begin(), input.points.end(), p) != input.points.end()) << "nothing moved";
    EXPECT_EQ(e.selected(g, unsigned(g.paths.size())).size(), 1u);
}

TEST(DetachPath, UnderAnOwnScaleOf2AnOffsetOf10MovesThePointsBy5)
{
    Graphic child = twoSquaresSharingAnEdge();
    // Gives the child an id of its own so that a mask can name it below the top graphic. The full
    // id is read back further down, once the child has its place in the input.
    child.id = GraphicId(QUuid::createUuid());
    Graphic input;
    input.addChild(child, trans_affine(2, 0, 0, 2, 0, 0));
    input.recalculate();
    input.rebuildBounds(true);
    const GraphicId childId = input.children.front().graphicId();
    // The same detach without moving numbers the points the same way.
    std::vector<point_d> still, moved;
    // The run without an offset is the baseline for the run with 10. Both detach path 0 of the
    // child, so afterwards the points can be compared index by index.
    for (const QVariant& offset : {pt(0, 0), pt(10, 0)}) {
        Edit e(input);
        e.apply(DetachPathNode::IdType, maskBelowTop(PathComponent, e.topId(), childId, {{0, 0}}),
                {{DetachPathNode::OffsetParameter, offset}});
        const Graphic& g = e.result();
        ASSERT_EQ(g.children.size(), 1u);
        (offset == pt(0, 0) ? still : moved) = g.children.front().points;
        const std::vector<unsigned int> sel = g.activeSelection().maskForGraphicId(childId).toVector(100);
        EXPECT_EQ(sel.size(), 1u);
    }
    ASSERT_EQ(still.size(), moved.size());
    int count = 0;
    for (std::size_t i = 0; i < still.size(); ++i) {
        EXPECT_EQ(moved[i].y, still[i].y) << i;
        if (moved[i].x != still[i].x) {
            // The offset of 10 is measured outside the child, whose transform doubles lengths, so
            // in the child's own coordinates it is 10 / 2 = 5. The y values must not change.
            EXPECT_EQ(moved[i].x - still[i].x, 5.0) << i;
            ++count;
        }
    }
    EXPECT_GT(count, 0) << "the detached path's points, by 5 in the child's own space";
    EXPECT_LT(std::size_t(count), still.size());
}

// ---- Records ----

void configure(Node* node)
{
    // Changes parameters by the type of their value, so new kinds need no code here. Ids below 2
    // are the node model's own rows and are left alone. Point values depend on the id, 6.0 for id
    // 4, so two point parameters mixed up in a record would differ.
    for (Parameter* p : node->parameters()) {
        if (p->id() < 2)
            continue;
        const QVariant v = node->parameterValue(p->id());
        if (v.userType() == qMetaTypeId<point_d>())
            node->setParameterValue(p->id(), pt(p->id() * 1.5, -2.25));
        else if (v.userType() == QMetaType::Bool)
            node->setParameterValue(p->id(), !v.toBool());
        else if (v.userType() == QMetaType::Int)
            node->setParameterValue(p->id(), 1);
        else if (v.userType() == QMetaType::Double)
            node->setParameterValue(p->id(), -7.5);
    }
    // The mask gets an id with a path of two steps and a block not starting at 0, so the record
    // has nested ids and ranges to carry. Nodes without a mask skip this.
    if (auto* masked = dynamic_cast<MaskedVirudiModifierNode*>(node))
        masked->maskParameter()->initializeParameter(
            maskOf(SpanComponent, GraphicId(QUuid::createUuid(), {2, 1}), {{3, 9}}));
}

class SpanPathKinds : public ::testing::TestWithParam<QByteArray>
{
protected:
    // The record and label helpers call Node::makeKind without building a graph, so the kind maker
    // has to be in place before each test body runs.
    void SetUp() override { ensureShapesKinds(); }
};

TEST_P(SpanPathKinds, RoundTripTheirRecordsToIdenticalBytesAndSurviveEveryCut)
{
    // Runs once with the node as made and once configured, comparing bytes as well as parameter
    // values. The cuts on the next line use the default step of 1, so the configured record is
    // read at each shorter length.
    expectRecordRoundTrip(GetParam(), configure, expectSameParameterValues);
    expectEveryCutSurvived(GetParam(), configure);
}

TEST_P(SpanPathKinds, LabelEveryOwnParameterAndSurviveAGraphicWithEverythingSelected)
{
    expectOwnParametersLabelled(GetParam());

    // A graphic with a curve, a closed path and a child, everything
    // selected in every kind the nodes read.
    Graphic input = withChildren(2);
    addSquare(input, 0, 0);
    addLine(input, 2, 0, 30);
    input.recalculate();
    for (Component kind : {PointComponent, SpanComponent, SegmentComponent, PathComponent, GraphicComponent}) {
        Edit e(input);
        // The range to 1000 lies far past the components of this graphic, and the filled flag is
        // set too, so a node has to cope with both whichever of them it reads.
        GraphicMask mask = maskOf(kind, e.topId(), {{0, 1000}});
        mask.filled = true;
        e.apply(GetParam(), mask);
        // The geometry is not compared. result() itself expects the evaluation to succeed and the
        // node to have an output graphic.
        e.result();
    }
}

INSTANTIATE_TEST_SUITE_P(Built, SpanPathKinds,
                         ::testing::Values(DetachSpanNode::IdType, RemoveSpanNode::IdType,
                                           MoveAlongNormalsNode::IdType, OffsetComponentNode::IdType,
                                           CloneComponentNode::IdType, DeletePathNode::IdType,
                                           RemoveSegmentNode::IdType, RemoveGraphicNode::IdType,
                                           DetachPathNode::IdType),
                         [](const ::testing::TestParamInfo<QByteArray>& info) {
                             // Uses the text after the last dot of the kind's id, since GoogleTest
                             // does not allow dots in test names. Without a dot, lastIndexOf gives
                             // -1 and the whole id is used.
                             return info.param.mid(info.param.lastIndexOf('.') + 1).toStdString();
                         });

} // namespace span_path_edits_test
} // namespace krel::test
