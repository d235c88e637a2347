// The nodes that turn one graphic into several or several into one,
// evaluated in graphs as a person checks their pictures: the mirror's
// welded and joined halves, the merge node's inputs, the extract node's
// two outputs, and their records (including the mirror's older formats).

#include "shapes_fixture.h"

#include "plugins/shapes/generators/star_node.h"
#include "plugins/shapes/modifiers/chamfer_node.h"
#include "plugins/shapes/modifiers/extract_component_node.h"
#include "plugins/shapes/modifiers/merge_virudi_node.h"
#include "plugins/shapes/modifiers/virudi_mirror_node.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/option_parameter.h"

#include "kernel/graphic/graphic_builder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <memory>

namespace krel::test {
using namespace krel::shapes;
namespace combine_nodes_test {

using Mirror = VirudiMirrorNode;

// An open outline through the given corners; with `curvedEnds` the first
// and last spans are curves.
Graphic openOutline(const std::vector<point_d>& corners, bool curvedEnds = false)
{
    // The corners list must hold at least one point, since its front starts the outline. N corners
    // give N points and N - 1 spans, and the outline stays open.
    Graphic g;
    GraphicBuilder builder(&g);
    builder.startGraphic();
    builder.moveTo(corners.front());
    for (std::size_t i = 1; i < corners.size(); ++i) {
        // With four corners, spans 1 and 3 become curves and span 2 stays a line. With two corners
        // the single span is both first and last, so it is curved.
        const bool curve = curvedEnds && (i == 1 || i + 1 == corners.size());
        if (curve) {
            // The handles sit at one and two thirds of the chord, moved 5 along x. On the
            // horizontal ends of halfOutline this keeps them on the chord: from (20, -50) to (70,
            // -50) they fall near x = 41.7 and 58.3. The shape stays straight, but the span type
            // is a curve.
            const point_d a = corners[i - 1];
            const point_d b = corners[i];
            builder.curveTo(point_d(a.x + (b.x - a.x) / 3.0 + 5.0, a.y + (b.y - a.y) / 3.0),
                            point_d(a.x + 2.0 * (b.x - a.x) / 3.0 + 5.0, a.y + 2.0 * (b.y - a.y) / 3.0), b);
        } else {
            builder.lineTo(corners[i]);
        }
    }
    builder.endGraphic();
    g.recalculate();
    g.rebuildBounds(true);
    return g;
}

// A U open towards the mirror line x = 0, its ends `gap` away from it.
Graphic halfOutline(double gap, bool curvedEnds = false)
{
    // Four points and three spans, 50 wide and 100 high, so closing the ends encloses 5000. Both
    // ends have the same x, so they are equally far from the mirror line.
    return openOutline({{gap, -50}, {gap + 50, -50}, {gap + 50, 50}, {gap, 50}}, curvedEnds);
}

// A source graphic followed by a mirror through the origin. The angle keeps its default, which
// gives the vertical line x = 0 that crossingSpans relies on.
struct MirrorChain : ShapesChain
{
    explicit MirrorChain(const Graphic& input, int mode = Mirror::WeldAndJoin) : ShapesChain(input)
    {
        node = append(Mirror::IdType,
                      {{Mirror::PointParameter, QVariant::fromValue(point_d(0, 0))},
                       {Mirror::JoinModeParameter, mode}});
        // The mask is set to take in the whole input, so that a test needing a partial reflection
        // must replace it afterwards. The cast is checked, so a node without such a mask is left
        // as it is.
        if (auto* masked = dynamic_cast<MaskedVirudiModifierNode*>(node))
            masked->maskParameter()->setMaskMode(MaskParameter::All);
    }
    Node* node = nullptr;
};

// Counts the spans of the graphic's own segments; spans inside child graphics are not included.
std::size_t spanTotal(const Graphic& g)
{
    std::size_t n = 0;
    for (const Segment& s : g.segments)
        n += s.spans.size();
    return n;
}

// The spans joining a point to its reflection across x = 0.
std::vector<const Span*> crossingSpans(const Graphic& g)
{
    // The pointers refer to spans inside the given graphic, so it must outlive them and stay
    // unchanged. The comparison is exact: a span from (20, 50) to (-20, 50) counts, one from (20,
    // -50) to (70, -50) does not. Requiring a non-zero x leaves out a span that starts and ends at
    // one point on the line.
    std::vector<const Span*> found;
    for (const Segment& s : g.segments)
        for (const Span& span : s.spans)
            if (span.p0().x == -span.p3().x && span.p0().y == span.p3().y && span.p0().x != 0.0)
                found.push_back(&span);
    return found;
}

TEST(Mirror, AHalfOutlineEndingOnTheLineBecomesOneClosedOutlineOfTwiceTheArea)
{
    MirrorChain chain(halfOutline(0.0));
    const Graphic& g = chain.result();
    // The outline and its reflection bring 4 points each. The ends at (0, -50) and (0, 50)
    // coincide with their reflections, so each pair becomes one point: 8 - 2 = 6. Two halves of 50
    // x 100 enclose 10000.
    ASSERT_EQ(g.segments.size(), 1u);
    EXPECT_TRUE(g.segments[0].closed());
    EXPECT_EQ(g.points.size(), 6u) << "both end pairs welded";
    EXPECT_NEAR(enclosedArea(g), 2.0 * 5000.0, 1e-6);
    EXPECT_FALSE(g.activeSelection().hasSelection()) << "nothing is selected afterwards";
}

// The area the fill covers: the traced paths that are filled, each with
// the holes merged into it (straight spans only).
double filledArea(const Graphic& g)
{
    // The shoelace sum runs over a whole path before its absolute value is taken. The path's
    // winding then does not matter, while a hole running the other way still subtracts: a 10 x 10
    // square with a 4 x 4 hole gives 200 - 32 = 168, halved to 84.
    double total = 0.0;
    for (const Path& path : g.paths) {
        // An orientation of zero marks a path that is not filled, so it adds nothing.
        if (!path.orientation)
            continue;
        double twice = 0.0;
        for (const PathSegment& e : path.segments)
            for (const Span& span : g.segments[e.segment].spans) {
                // Uses the end points of the span and ignores its handles, which is why a curved
                // outline would give a wrong area. A reversed segment contributes with the
                // opposite sign.
                const double cross = span.p0().x * span.p3().y - span.p3().x * span.p0().y;
                twice += e.reversed ? -cross : cross;
            }
        total += std::abs(twice) * 0.5;
    }
    return total;
}

// A star whose corners are chamfered leaves a straight edge on the mirror
// line; welded, it is shared by the outline and its reflection, which meet
// at their common start point. Both outlines stay filled.
TEST(Mirror, AChamferedStarAndItsReflectionSharingAnEdgeAreBothFilled)
{
    ShapesGraph graph;
    Node* star = graph.add(StarNode::IdType);
    ASSERT_NE(star, nullptr);
    star->setParameterValue(StarNode::Radius2Parameter, 150.0);
    Node* chamfer = graph.add(ChamferNode::IdType);
    ASSERT_NE(chamfer, nullptr);
    chamfer->setParameterValue(ChamferNode::RelativeAmountParameter, 60.0);
    Node* mirror = graph.add(Mirror::IdType);
    ASSERT_NE(mirror, nullptr);
    ASSERT_TRUE(graph.connect(star, chamfer));
    ASSERT_TRUE(graph.connect(chamfer, mirror));

    // Placed as a new mirror is: on the right edge of its input's bounds.
    const Graphic& input = graph.resultOf(chamfer);
    // The area is kept as a number before the mirror is moved and evaluated, so the comparison at
    // the end does not depend on the chamfer's result still being held.
    const double chamfered = enclosedArea(input);
    ASSERT_GT(chamfered, 0.0);
    bounds_d box;
    for (const point_d& p : input.points)
        box.include(p);
    // The line is vertical, so x2 alone decides where the reflection lands; the middle height
    // merely puts the point beside the shape.
    mirror->setParameterValue(Mirror::PointParameter, QVariant::fromValue(point_d(box.x2, 0.5 * (box.y1 + box.y2))));
    const Graphic& g = graph.resultOf(mirror);
    ASSERT_EQ(g.segments.size(), 2u);
    EXPECT_TRUE(g.segments[0].closed());
    EXPECT_TRUE(g.segments[1].closed());
    EXPECT_EQ(g.points.size(), 60u);
    std::size_t filled = 0;
    for (const Path& p : g.paths)
        filled += p.orientation ? 1 : 0;
    EXPECT_EQ(filled, 2u);
    // The fill is measured as well as counted, because a reflection merged as an opposite-running
    // hole would cancel its original instead of doubling the area. The tolerance scales with the
    // area.
    EXPECT_NEAR(filledArea(g), 2.0 * chamfered, 1e-6 * chamfered);
}

// One row of the join table: the mode and the kind of end spans go in; the expected number of
// joining spans and their type come out. The type has no effect when no joins are expected.
struct JoinCase
{
    int mode;
    bool curvedEnds;
    std::size_t joins;
    bool curvedJoins;
};

class MirrorJoins : public ::testing::TestWithParam<JoinCase>
{
};

TEST_P(MirrorJoins, OfAHalfOutline20FromTheLine)
{
    const JoinCase c = GetParam();
    MirrorChain chain(halfOutline(20.0, c.curvedEnds), c.mode);
    const Graphic& g = chain.result();
    // Four points and their four reflections. The count is also 8 in the rows with curved ends, so
    // handles are not part of the points.
    EXPECT_EQ(g.points.size(), 8u) << "nothing is welded 20 away";
    const std::vector<const Span*> joins = crossingSpans(g);
    ASSERT_EQ(joins.size(), c.joins);
    for (const Span* span : joins)
        EXPECT_EQ(span->type == Span::Curve, c.curvedJoins);
    // The U has 3 spans and its reflection 3 more, which makes 6 before any join is added.
    EXPECT_EQ(spanTotal(g), 6u + c.joins);
    // Two joins link both end pairs, turning the two open strokes into one closed segment. Without
    // joins the strokes stay apart.
    if (c.joins == 2) {
        ASSERT_EQ(g.segments.size(), 1u);
        EXPECT_TRUE(g.segments[0].closed());
    } else {
        EXPECT_EQ(g.segments.size(), 2u);
    }
}

// WeldAndJoin appears twice because its joins follow the ends: straight ends get lines, curved
// ends get curves. JoinWithLine is tried on curved ends to show that the mode overrides them, and
// WeldOnly shows that a gap of 20 is neither welded nor bridged.
INSTANTIATE_TEST_SUITE_P(
    Modes, MirrorJoins,
    ::testing::Values(JoinCase {Mirror::WeldAndJoin, false, 2, false}, JoinCase {Mirror::WeldAndJoin, true, 2, true},
                      JoinCase {Mirror::JoinWithCurve, true, 2, true}, JoinCase {Mirror::JoinWithLine, true, 2, false},
                      JoinCase {Mirror::WeldOnly, true, 0, false}, JoinCase {Mirror::DoNotJoin, false, 0, false}));

TEST(Mirror, WithAMaskLeavingPointsOutEachEndStillMeetsItsOwnReflection)
{
    // Points 0 and 1 are a stroke the mask leaves out; the U follows.
    Graphic input = openOutline({{30, 80}, {60, 90}});
    // Merging appends the U after the stroke, so its points get the indices 2 to 5.
    input.mergeGraphic(halfOutline(20.0), trans_affine());
    MirrorChain chain(input, Mirror::JoinWithLine);
    // The mask is keyed by graphic id, which is known once the chain exists, so it is set after
    // construction and replaces the one the constructor chose. The range includes both ends: 2 to
    // 5 is four points.
    GraphicMask mask(PointComponent);
    mask.maskMode = GraphicMask::CustomMask;
    mask.maskForGraphicId(chain.topId()).setRange(2, 5, true);
    static_cast<MaskedVirudiModifierNode*>(chain.node)->maskParameter()->initializeParameter(mask);
    const Graphic& g = chain.result();
    // Six input points plus the reflections of the four masked ones. The reflections' indices
    // therefore do not run parallel to those of the input, and pairing ends by a fixed offset
    // would go wrong.
    EXPECT_EQ(g.points.size(), 6u + 4u);
    const std::vector<const Span*> joins = crossingSpans(g);
    ASSERT_EQ(joins.size(), 2u);
    for (const Span* span : joins) {
        // Both joins must belong to the U, whose ends are at (20, -50) and (20, 50), and not to
        // the stroke at (30, 80) and (60, 90).
        EXPECT_EQ(std::abs(span->p0().x), 20.0);
        EXPECT_EQ(std::abs(span->p0().y), 50.0);
    }
}

TEST(Mirror, Angle90MirrorsAcrossAHorizontalLine)
{
    MirrorChain chain(openOutline({{10, 30}, {40, 70}}), Mirror::DoNotJoin);
    chain.node->setParameterValue(Mirror::PointParameter, QVariant::fromValue(point_d(0, 10)));
    chain.node->setParameterValue(Mirror::AngleParameter, 90.0);
    const Graphic& g = chain.result();
    ASSERT_EQ(g.points.size(), 4u);
    // Points 0 and 1 are the originals, and their reflections follow in the same order. Across y =
    // 10 a height y becomes 20 - y, so 30 turns into -10 and 70 into -50, while x is kept.
    EXPECT_NEAR(g.points[2].x, 10.0, 1e-9);
    EXPECT_NEAR(g.points[2].y, -10.0, 1e-9);
    EXPECT_NEAR(g.points[3].x, 40.0, 1e-9);
    EXPECT_NEAR(g.points[3].y, -50.0, 1e-9);
}

TEST(Mirror, TheJoinRowsShowOnlyWhileTheModeJoinsOrWelds)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(Mirror::IdType, true));
    EXPECT_EQ(node->version(), 3u);
    for (int mode : {0, 4}) {
        node->setParameterValue(Mirror::JoinModeParameter, mode);
        // A new cache and layout for each mode, so the rows are built from the mode just set and
        // none remain from the previous round.
        NodeCache cache(node.get(), nullptr);
        ParameterLayout layout(QByteArrayLiteral("test"));
        node->layoutParameters(&cache, &layout);
        ASSERT_FALSE(layout.groups().isEmpty());
        const QVector<unsigned int> rows = layout.groups().last()->parameterIds();
        // Mode 0 does not join, so rows 9 and 10 are absent; any other mode tried here appends
        // them after the shared three. The comparison covers the order too.
        EXPECT_EQ(rows, mode ? QVector<unsigned int>({4, 5, 7, 9, 10}) : QVector<unsigned int>({4, 5, 7}));
    }
}

// A record as an older format wrote it: without the join settings that
// format lacked.
QByteArray olderMirrorRecord(unsigned int version)
{
    // Starts from a current node, lowers its version and strips what that version lacked, then
    // writes it. A parameter added to the mirror later has to be added to this list, or the record
    // would not match the older format.
    std::unique_ptr<Node> old(Node::makeKind(Mirror::IdType, true));
    old->setVersion(version);
    std::vector<unsigned int> missing {Mirror::JoinModeParameter, Mirror::WeldToleranceParameter};
    if (version <= 1)
        missing.push_back(Mirror::JoinMaskParameter);
    for (unsigned int id : missing) {
        // The parameter is detached before it is deleted, so the node never holds a pointer to
        // freed memory.
        Parameter* p = old->parameter(id);
        old->removeParameter(p);
        delete p;
    }
    // Format 2 already had the join mask. Giving it an explicit mode lets the reading test check
    // that the stored mode survives the upgrade.
    if (version == 2) {
        auto* join = static_cast<MaskParameter*>(old->parameter(Mirror::JoinMaskParameter));
        join->setMaskMode(MaskParameter::None);
    }
    // A marker value, checked after reading to show that parameters unrelated to joining come
    // through unchanged.
    old->setParameterValue(Mirror::AngleParameter, 33.0);
    return recordOf(old.get());
}

TEST(Mirror, OlderRecordsGainTheJoinSettingsAndWriteTheThirdFormat)
{
    ensureShapesKinds();
    for (unsigned int version : {1u, 2u}) {
        // The record is a temporary, but the stream keeps its own implicitly shared copy of the
        // bytes and can be read afterwards.
        QDataStream in(olderMirrorRecord(version));
        Node* read = nullptr;
        in >> read;
        // Ownership is taken before the first assertion, since a failing ASSERT returns from the
        // test and would otherwise leak the node.
        std::unique_ptr<Node> owned(read);
        ASSERT_NE(read, nullptr) << version;
        auto* mode = dynamic_cast<OptionParameter*>(read->parameter(Mirror::JoinModeParameter));
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->options(), QStringList({"Do Nothing", "Join with Curve", "Join with Line", "Weld", "Auto"}));
        // Index 0 is "Do Nothing", so a record written before joining existed keeps its two halves
        // apart.
        EXPECT_EQ(read->parameterValue(Mirror::JoinModeParameter).toInt(), 0);
        EXPECT_DOUBLE_EQ(read->parameterValue(Mirror::WeldToleranceParameter).toDouble(), 5.0);
        auto* join = dynamic_cast<MaskParameter*>(read->parameter(Mirror::JoinMaskParameter));
        ASSERT_NE(join, nullptr) << version;
        // Supplies the expected default for version 1, so the test does not have to spell out that
        // mode.
        const MaskParameter fresh(Mirror::JoinMaskParameter, 0, PointComponent, 0x82);
        EXPECT_EQ(join->maskMode(), version == 2 ? MaskParameter::None : fresh.maskMode())
            << "the second format keeps its own";
        EXPECT_DOUBLE_EQ(read->parameterValue(Mirror::AngleParameter).toDouble(), 33.0);
        EXPECT_EQ(read->version(), 3u);

        // The upgraded record has more parameters than the older one, so it can't be compared with
        // the bytes it came from. Reading and writing it once more must reproduce it exactly.
        const QByteArray rewritten = recordOf(read);
        QDataStream again(rewritten);
        Node* second = nullptr;
        again >> second;
        std::unique_ptr<Node> secondOwned(second);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(recordOf(second), rewritten);
    }
}

// ---- Merge ----

struct MergeGraph : ShapesGraph
{
    MergeGraph() { node = add(MergeVirudiNode::IdType); }
    // Links go into the same input port, and the order of the calls sets the age of the links and
    // with it the merge order.
    void feed(Node* from) { EXPECT_TRUE(connect(from, node, MergeVirudiNode::InputPort)); }
    const Graphic& result() { return resultOf(node); }
    Node* node = nullptr;
};

TEST(Merge, WithoutInputTheOutputIsAnEmptyGraphicOfTheNode)
{
    MergeGraph graph;
    const Graphic& g = graph.result();
    // An unconnected node still yields a graphic that carries its id, so readers need not handle a
    // missing output.
    EXPECT_TRUE(g.isEmpty());
    EXPECT_EQ(g.id.uuid, graph.node->uniqueId());
}

TEST(Merge, OneInputIsCopiedUnderTheNodesId)
{
    MergeGraph graph;
    const Graphic input = halfOutline(0.0);
    graph.feed(graph.addSource(input));
    const Graphic& g = graph.result();
    EXPECT_TRUE(samePoints(g.points, input.points));
    EXPECT_EQ(g.segments.size(), 1u);
    EXPECT_EQ(g.id.uuid, graph.node->uniqueId());
}

TEST(Merge, InputsMergeOldestFirstSkippingEmptyAndMissingGraphics)
{
    for (bool asChild : {false, true}) {
        MergeGraph graph;
        graph.node->setParameterValue(MergeVirudiNode::MergeAsChildParameter, asChild);
        const Graphic a = halfOutline(0.0);
        const Graphic b = openOutline({{-5, -5}, {-9, -9}});
        graph.feed(graph.addSource(a));
        // A linked node that delivers no graphic. It and the empty source sit between a and b, so
        // skipping them must not end the merge early.
        auto* silent = new SilentVirudi();
        silent->init();
        graph.graph.insertNode(silent);
        graph.feed(silent);
        graph.feed(graph.addSource(Graphic()));
        graph.feed(graph.addSource(b));
        const Graphic& g = graph.result();
        if (asChild) {
            ASSERT_EQ(g.children.size(), 2u) << "the empty input and the silent link add no child";
            EXPECT_TRUE(samePoints(g.children.front().points, a.points));
            EXPECT_TRUE(samePoints(g.children.back().points, b.points));
            EXPECT_TRUE(g.points.empty());
        } else {
            // 4 + 2 = 6 points. The first must have x = 0 from a and the last x = -9 from b;
            // merged the other way round they would be -5 and 0.
            ASSERT_EQ(g.points.size(), a.points.size() + b.points.size());
            EXPECT_EQ(g.points.front().x, a.points.front().x);
            EXPECT_EQ(g.points.back().x, b.points.back().x);
            EXPECT_EQ(g.segments.size(), 2u);
        }
        EXPECT_EQ(g.id.uuid, graph.node->uniqueId());
    }
}

// ---- Extract ----

struct ExtractChain : ShapesChain
{
    // Callers mostly need the id of the source graphic for their mask, so they pass an empty one
    // here and set the real one through the mask parameter.
    ExtractChain(const Graphic& input, const GraphicMask& mask, int kind, bool deleteOriginal) : ShapesChain(input)
    {
        node = appendMasked(ExtractComponentNode::IdType, mask,
                            {{ExtractComponentNode::KindParameter, kind},
                             {ExtractComponentNode::DeleteOriginalParameter, deleteOriginal}});
    }
    const Graphic* extracted() const
    {
        // Reads what the last evaluation left in the node's cache, so result() has to run first.
        // Gives null when there is no cache or the port holds nothing.
        NodeCache* c = cacheOf(node);
        return c ? static_cast<const Graphic*>(c->data(ExtractComponentNode::ExtractedPort, 0)) : nullptr;
    }
    Node* node = nullptr;
};

// Points 0 to 2 and spans 0 and 1 belong to the lower stroke, points 3 and 4 and span 2 to the
// upper one. The masks in the tests below depend on this numbering.
Graphic twoStrokes()
{
    Graphic g = openOutline({{0, 0}, {10, 0}, {20, 0}});
    g.mergeGraphic(openOutline({{0, 30}, {10, 30}}), trans_affine());
    return g;
}

GraphicMask pointsOf(const GraphicId& id, unsigned int first, unsigned int last)
{
    GraphicMask mask(PointComponent);
    mask.maskMode = GraphicMask::CustomMask;
    // Both ends are included: 3 and 4 select the two points of the upper stroke.
    mask.maskForGraphicId(id).setRange(first, last, true);
    return mask;
}

TEST(Extract, WithoutDeletingTheOutputIsTheInputAndTheExtractHoldsTheSelection)
{
    const Graphic input = twoStrokes();
    ExtractChain chain(input, GraphicMask(), ExtractComponentNode::PointKind, false);
    static_cast<MaskedVirudiModifierNode*>(chain.node)
        ->maskParameter()
        ->initializeParameter(pointsOf(chain.topId(), 3, 4));
    const Graphic& out = chain.result();
    EXPECT_TRUE(samePoints(out.points, input.points));
    EXPECT_EQ(out.segments.size(), 2u);
    const Graphic* e = chain.extracted();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->id.uuid, chain.node->uniqueId());
    EXPECT_TRUE(samePoints(e->points, {point_d(0, 30), point_d(10, 30)}));
    ASSERT_EQ(e->segments.size(), 1u);
}

TEST(Extract, ExtractingPointsTakesThemOutOfTheOutput)
{
    const Graphic input = twoStrokes();
    ExtractChain chain(input, GraphicMask(), ExtractComponentNode::PointKind, true);
    static_cast<MaskedVirudiModifierNode*>(chain.node)
        ->maskParameter()
        ->initializeParameter(pointsOf(chain.topId(), 3, 4));
    const Graphic& out = chain.result();
    EXPECT_TRUE(samePoints(out.points, {point_d(0, 0), point_d(10, 0), point_d(20, 0)}));
    // The upper stroke loses both of its points, so its segment disappears as well.
    EXPECT_EQ(out.segments.size(), 1u);
    EXPECT_FALSE(out.activeSelection().hasSelection());
    const Graphic* e = chain.extracted();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(samePoints(e->points, {point_d(0, 30), point_d(10, 30)}));
}

TEST(Extract, SpansOfTheSelectionLeaveWithTheirPoints)
{
    const Graphic input = twoStrokes();
    ExtractChain chain(input, GraphicMask(), ExtractComponentNode::SpanKind, true);
    GraphicMask spans(SpanComponent);
    spans.maskMode = GraphicMask::CustomMask;
    spans.maskForGraphicId(chain.topId()).setIndex(0, true);
    static_cast<MaskedVirudiModifierNode*>(chain.node)->maskParameter()->initializeParameter(spans);
    const Graphic& out = chain.result();
    // Three spans less the selected one. The rest of the lower stroke still starts at (10, 0), a
    // point the extract holds too.
    EXPECT_EQ(spanTotal(out), 2u);
    const Graphic* e = chain.extracted();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(spanTotal(*e), 1u);
    EXPECT_TRUE(samePoints(e->points, {point_d(0, 0), point_d(10, 0)}));
}

TEST(Extract, AnEmptySelectionPassesTheInputAndLeavesAnEmptyExtractOfTheNode)
{
    const Graphic input = twoStrokes();
    ExtractChain chain(input, GraphicMask(), ExtractComponentNode::PointKind, true);
    static_cast<MaskedVirudiModifierNode*>(chain.node)->maskParameter()->initializeParameter(GraphicMask());
    // The mode is set after the mask, so it has the last word. Deletion is switched on here, and
    // with nothing selected it must remove nothing.
    static_cast<MaskedVirudiModifierNode*>(chain.node)->maskParameter()->setMaskMode(MaskParameter::None);
    const Graphic& out = chain.result();
    EXPECT_TRUE(samePoints(out.points, input.points));
    const Graphic* e = chain.extracted();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isEmpty());
    EXPECT_EQ(e->id.uuid, chain.node->uniqueId());

    // A selection that empties again replaces what was extracted before.
    static_cast<MaskedVirudiModifierNode*>(chain.node)
        ->maskParameter()
        ->initializeParameter(pointsOf(chain.topId(), 0, 1));
    static_cast<MaskedVirudiModifierNode*>(chain.node)->maskParameter()->setMaskMode(MaskParameter::Custom);
    // Called for the evaluation alone, because extracted() just reads the cache. The pointer is
    // fetched anew afterwards instead of reusing the one from before.
    chain.result();
    ASSERT_NE(chain.extracted(), nullptr);
    EXPECT_FALSE(chain.extracted()->isEmpty());
    static_cast<MaskedVirudiModifierNode*>(chain.node)->maskParameter()->initializeParameter(GraphicMask());
    static_cast<MaskedVirudiModifierNode*>(chain.node)->maskParameter()->setMaskMode(MaskParameter::None);
    chain.result();
    ASSERT_NE(chain.extracted(), nullptr);
    EXPECT_TRUE(chain.extracted()->isEmpty());
}

// ---- Records ----

void configure(Node* node)
{
    // Gives a node of one of the three kinds settings for the record tests and the seeds; a node
    // of another kind is left untouched.
    const QByteArray kind = node->nodeType();
    if (kind == Mirror::IdType) {
        node->setParameterValue(Mirror::PointParameter, QVariant::fromValue(point_d(12.5, -3)));
        node->setParameterValue(Mirror::AngleParameter, 30.0);
        node->setParameterValue(Mirror::JoinModeParameter, 2);
        node->setParameterValue(Mirror::WeldToleranceParameter, 2.5);
        node->setParameterValue(Mirror::WeldParameter, false);
    } else if (kind == MergeVirudiNode::IdType) {
        node->setParameterValue(MergeVirudiNode::MergeAsChildParameter, true);
        node->setParameterValue(MergeVirudiNode::GlobalCoordinatesParameter, true);
        node->setParameterValue(MergeVirudiNode::ReverseOrderParameter, true);
    } else if (kind == ExtractComponentNode::IdType) {
        node->setParameterValue(ExtractComponentNode::KindParameter, 3);
        node->setParameterValue(ExtractComponentNode::DeleteOriginalParameter, false);
    }
}

class CombineKind : public ::testing::TestWithParam<QByteArray>
{
protected:
    void SetUp() override { ensureShapesKinds(); }
};

TEST_P(CombineKind, RoundTripsItsRecordToIdenticalBytesAndSurvivesEveryCut)
{
    expectRecordRoundTrip(GetParam(), configure, expectSameParameterValues);
    expectEveryCutSurvived(GetParam(), configure, 3);
}

TEST_P(CombineKind, NamesEveryParameterWithARealWord)
{
    expectOwnParametersLabelled(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Built, CombineKind,
                         ::testing::Values(Mirror::IdType, MergeVirudiNode::IdType, ExtractComponentNode::IdType),
                         [](const ::testing::TestParamInfo<QByteArray>& info) {
                             // The test name is the part after the last dot, because GoogleTest
                             // allows no dots in names. An id without a dot is used whole, as
                             // lastIndexOf then gives -1.
                             return info.param.mid(info.param.lastIndexOf('.') + 1).toStdString();
                         });

// Writes the fuzz seeds of these kinds: run it with
// --gtest_also_run_disabled_tests and KREL_SHAPES_SEED_DIR naming the
// fuzz/corpus folder.
TEST(CombineFuzzSeeds, DISABLED_WriteTheSeedsOfTheCombiningKinds)
{
    ensureShapesKinds();
    const QString root = qEnvironmentVariable("KREL_SHAPES_SEED_DIR");
    ASSERT_FALSE(root.isEmpty());
    QByteArray graphic;
    {
        QDataStream out(&graphic, QIODevice::WriteOnly);
        out << halfOutline(3.0, true);
    }
    // QFile creates no folders, so both target folders must already exist. A failing ASSERT leaves
    // just this lambda, after marking the test as failed.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Each record is written twice: alone, and directly followed by the serialised graphic.
    const auto seed = [&](const QString& name, const QByteArray& record) {
        write(root + QStringLiteral("/node_record/") + name, record);
        write(root + QStringLiteral("/shapes_evaluation/") + name, record + graphic);
    };
    for (const QByteArray& kind : {Mirror::IdType, MergeVirudiNode::IdType, ExtractComponentNode::IdType}) {
        const QString name = QStringLiteral("shapes_") + QString::fromLatin1(kind.mid(kind.lastIndexOf('.') + 1));
        // Three kinds, default and changed, make 6 records; with the two older mirror formats that
        // is 8, or 16 files.
        for (bool changed : {false, true}) {
            std::unique_ptr<Node> node(Node::makeKind(kind, true));
            if (changed)
                configure(node.get());
            seed(name + (changed ? QStringLiteral("_changed") : QString()), recordOf(node.get()));
        }
    }
    seed(QStringLiteral("shapes_mirror_v1"), olderMirrorRecord(1));
    seed(QStringLiteral("shapes_mirror_v2"), olderMirrorRecord(2));
}

} // namespace combine_nodes_test
} // namespace krel::test
