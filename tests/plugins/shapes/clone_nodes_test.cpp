// The clone kinds evaluated in graphs as a person checks their results:
// where each copy lands and how it is turned, the order of the copies,
// merged geometry against children, the point budget, the rows each kind
// shows, the pick commands their records make, and their records.

#include "shapes_fixture.h"

#include "plugins/shapes/clones/clone_support.h"
#include "plugins/shapes/clones/virudi_clone_along_path.h"
#include "plugins/shapes/clones/virudi_clone_linear.h"
#include "plugins/shapes/clones/virudi_clone_node.h"
#include "plugins/shapes/clones/virudi_clone_to_points.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/curve_parameter.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/variable_parameter.h"
#include "studio/viewport/pick_and_append_node_command.h"

#include "kernel/graphic/graphic_builder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <memory>
#include <vector>

namespace krel::test {
using namespace krel::shapes;
namespace clone_nodes_test {

using Rows = QVector<QVector<unsigned int>>;

constexpr double kPi = 3.14159265358979323846;

// An axis-aligned square with its lower corner at (x, y), so its centre is (x + size / 2, y + size
// / 2). The bounds are rebuilt at the end because tests and clone defaults read them.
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

// An open run of straight lines: n points give n - 1 spans. The list must not be empty, since its
// front is read without a check.
Graphic polyline(const std::vector<point_d>& points)
{
    Graphic g;
    GraphicBuilder builder(&g);
    builder.startGraphic();
    builder.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        builder.lineTo(points[i]);
    builder.endGraphic();
    g.recalculate();
    g.rebuildBounds(true);
    return g;
}

// Lone points, one per position, without spans.
Graphic pointSet(const std::vector<point_d>& points)
{
    Graphic g;
    g.points = points;
    g.recalculate();
    g.rebuildBounds(true);
    return g;
}

point_d centreOf(const Graphic& g)
{
    return point_d(g.bounds.x1 + g.bounds.width() / 2, g.bounds.y1 + g.bounds.height() / 2);
}

// The turn of a transform's linear part, in degrees within (-180, 180].
double turnOf(const trans_affine& m)
{
    // The linear part takes the x axis to (sx, shy), and the angle of that vector is the turn. A
    // quarter turn gives (0, 1), hence 90; a uniform positive scale does not change the result.
    return std::atan2(m.shy, m.sx) * 180.0 / kPi;
}

// The length of the transformed x axis. It is unaffected by a turn, but says nothing about the y
// axis, so it suits uniform scales.
double scaleOf(const trans_affine& m)
{
    return std::hypot(m.sx, m.shy);
}

// Gives the copies by index. The pointers lead into the graphic's own child list and are good only
// as long as that list is.
std::vector<const Graphic*> childrenOf(const Graphic& g)
{
    std::vector<const Graphic*> out;
    for (const Graphic& child : g.children)
        out.push_back(&child);
    return out;
}

// Where the point `p` of the clone source lands in each child copy.
std::vector<point_d> landings(const Graphic& g, const point_d& p)
{
    // Maps the point by the transform of each child, in child order. A merged result has no
    // children and gives an empty list, so merging has to be off for this to tell anything.
    std::vector<point_d> out;
    for (const Graphic& child : g.children)
        out.push_back(child.m_transform.map(p));
    return out;
}

// Lets the node lay out its parameters in a fresh layout and returns the ids group by group.
// Callers look at the last groups, so groups placed before them do not matter.
Rows rowsOf(Node* node, NodeCache* cache)
{
    ParameterLayout layout(QByteArrayLiteral("krel.test.clone.sheet"));
    node->layoutParameters(cache, &layout);
    Rows rows;
    for (ParameterViewGroup* group : layout.groups())
        rows.append(group->parameterIds());
    return rows;
}

// A graph with a clone node fed by a static source on port 0 and, for the
// kinds that take one, a second static graphic on port 1.
struct CloneGraph : ShapesGraph
{
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed
    // connection is recorded and the test goes on.
    CloneGraph(const QByteArray& kind, const Graphic& source)
    {
        input = addSource(source);
        node = add(kind);
        EXPECT_TRUE(connect(input, node, 0));
    }
    void feed(const Graphic& second)
    {
        other = addSource(second);
        EXPECT_TRUE(connect(other, node, 1));
    }
    // Goes through the parameter, so its limits apply: a circle count of 0 becomes 1. Tests that
    // need a value beyond the limits write it with setCacheValue instead.
    void set(unsigned int id, const QVariant& value) { node->setParameterValue(id, value); }
    // Sets the mask of the node's mask parameter as the user picks one.
    void mask(const GraphicMask& mask)
    {
        // Parameter 2 is a mask in the kinds with a second input. For a node where it is something
        // else the cast gives null and the assertion leaves the method before anything is set.
        auto* parameter = dynamic_cast<MaskParameter*>(node->parameter(2));
        ASSERT_NE(parameter, nullptr);
        parameter->initializeParameter(mask);
        node->setParameterValue(2, QVariant::fromValue(mask));
    }
    const Graphic& result() { return resultOf(node); }

    StaticVirudiNode* input = nullptr;
    // Null until feed is called. Masks on the second input name its graphic by this node's unique
    // id.
    StaticVirudiNode* other = nullptr;
    Node* node = nullptr;
};

// Collects the warnings logged while it lives.
struct LoggedWarnings
{
    // Clears the shared list and puts its own handler in place; messages other than warnings are
    // swallowed while it is there. Two of these alive at once would share one list, so they are
    // used one at a time.
    LoggedWarnings()
    {
        lines().clear();
        // Qt takes a plain function pointer here, so the lambda may capture nothing; that is why
        // the lines are kept in a static list.
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                lines().append(text);
        });
    }
    // Gives the message handling back to whichever handler was there before.
    ~LoggedWarnings() { qInstallMessageHandler(previous); }
    static QStringList& lines()
    {
        static QStringList collected;
        return collected;
    }
    bool mention(const QString& part) const
    {
        for (const QString& line : lines())
            if (line.contains(part))
                return true;
        return false;
    }
    QtMessageHandler previous = nullptr;
};

// ---- the clone node: grid and circle ----

TEST(CloneCircle, ACountOfZeroGivesAnEmptyOutputNamedByTheNodeAndOneGivesACopyAtTheStartAngle)
{
    CloneGraph g(VirudiCloneNode::IdType, square(-5, -5, 10));
    g.set(VirudiCloneNode::ModeParameter, 1);
    g.set(VirudiCloneNode::RadiusParameter, 50.0);
    g.set(VirudiCloneNode::StartAngleParameter, 30.0);
    g.set(VirudiCloneNode::CircleCountParameter, 0);
    EXPECT_EQ(g.node->parameterValue(VirudiCloneNode::CircleCountParameter).toInt(), 1) << "the minimum holds";
    // Writes 0 past the parameter's minimum, as a connected value can, to reach the case of no
    // copies at all.
    g.setCacheValue(g.node, VirudiCloneNode::CircleCountParameter, 0);
    const Graphic& none = g.result();
    // Even an output without copies carries the node's id.
    EXPECT_EQ(none.graphicId(), GraphicId(g.node->uniqueId()));
    EXPECT_TRUE(none.children.empty());
    EXPECT_TRUE(none.points.empty());

    g.setCacheValue(g.node, VirudiCloneNode::CircleCountParameter, 1);
    const Graphic& one = g.result();
    ASSERT_EQ(one.children.size(), 1u);
    // At 30 degrees on a radius of 50 the copy lies at about (43.3, 25).
    const point_d at = landings(one, point_d(0, 0)).front();
    EXPECT_NEAR(at.x, 50.0 * std::cos(kPi / 6), 1e-9);
    EXPECT_NEAR(at.y, 50.0 * std::sin(kPi / 6), 1e-9);
    EXPECT_NEAR(turnOf(one.children.front().m_transform), 0.0, 1e-9) << "the start angle does not turn";
}

TEST(CloneCircle, AlignedCopiesTurnWithTheirPlaceButNotWithTheStartAngle)
{
    CloneGraph g(VirudiCloneNode::IdType, square(-5, -5, 10));
    g.set(VirudiCloneNode::ModeParameter, 1);
    g.set(VirudiCloneNode::RadiusParameter, 40.0);
    g.set(VirudiCloneNode::CircleCountParameter, 6);
    g.set(VirudiCloneNode::StartAngleParameter, 90.0);
    g.set(VirudiCloneNode::PositionParameter, QVariant::fromValue(point_d(100, 200)));
    const Graphic& out = g.result();
    ASSERT_EQ(out.children.size(), 6u);
    // Six copies stand 60 degrees apart, beginning at 90. Copy 0 is at the centre plus (0, 40),
    // copy 1 at 150 degrees, at the centre plus about (-34.6, 20).
    const std::vector<point_d> at = landings(out, point_d(0, 0));
    EXPECT_NEAR(at[0].x - 100, 0.0, 1e-9);
    EXPECT_NEAR(at[0].y - 200, 40.0, 1e-9);
    const std::vector<const Graphic*> copies = childrenOf(out);
    EXPECT_NEAR(turnOf(copies[0]->m_transform), 0.0, 1e-9);
    // Its place is at 150 degrees, less the start angle of 90, which leaves a turn of 60.
    EXPECT_NEAR(turnOf(copies[1]->m_transform), 60.0, 1e-9);
    EXPECT_NEAR(at[1].x - 100, 40.0 * std::cos(kPi / 2 + kPi / 3), 1e-9);
    EXPECT_NEAR(at[1].y - 200, 40.0 * std::sin(kPi / 2 + kPi / 3), 1e-9);

    // Without alignment the copies keep their places on the circle but none is turned.
    g.set(VirudiCloneNode::AlignParameter, false);
    const Graphic& plain = g.result();
    for (const Graphic& copy : plain.children)
        EXPECT_NEAR(turnOf(copy.m_transform), 0.0, 1e-9);
}

TEST(CloneGrid, OneByOnePutsTheSourcesCentreOnThePositionPlusTheTurnedPreTranslation)
{
    // A source away from the origin: its centre is what lands.
    Graphic source = square(10, 20, 30); // centre (25, 35)
    CloneGraph g(VirudiCloneNode::IdType, source);
    g.set(VirudiCloneNode::WidthCountParameter, 1);
    g.set(VirudiCloneNode::HeightCountParameter, 1);
    g.set(VirudiCloneNode::PositionParameter, QVariant::fromValue(point_d(100, 50)));
    g.set(VirudiCloneNode::PreTranslateParameter, QVariant::fromValue(point_d(10, 0)));
    g.set(VirudiCloneNode::PreRotateParameter, 90.0);
    const Graphic& out = g.result();
    ASSERT_EQ(out.children.size(), 1u);
    // The centre goes to the origin, is moved by (10, 0), turned to (0, 10) and then moved by
    // (100, 50), which ends at (100, 60).
    const point_d centre = landings(out, point_d(25, 35)).front();
    EXPECT_NEAR(centre.x, 100.0, 1e-9);
    EXPECT_NEAR(centre.y, 60.0, 1e-9) << "R(90) turns (10, 0) to (0, 10)";
    EXPECT_NEAR(turnOf(out.children.front().m_transform), 90.0, 1e-9);
}

TEST(CloneGrid, TheSourcesOwnTransformAppliesFirstOfAll)
{
    Graphic source = square(10, 20, 30); // centre (25, 35) before its own transform
    // Set on the graphic after its points and bounds were made, so both still describe the
    // untransformed square.
    source.m_transform = trans_affine::translation(5, 0);
    CloneGraph g(VirudiCloneNode::IdType, source);
    g.set(VirudiCloneNode::WidthCountParameter, 1);
    g.set(VirudiCloneNode::HeightCountParameter, 1);
    g.set(VirudiCloneNode::PositionParameter, QVariant::fromValue(point_d(100, 50)));
    g.set(VirudiCloneNode::PreTranslateParameter, QVariant::fromValue(point_d(10, 0)));
    g.set(VirudiCloneNode::PreRotateParameter, 90.0);
    const Graphic& out = g.result();
    ASSERT_EQ(out.children.size(), 1u);
    ASSERT_TRUE(g.output(g.input)->m_transform.is_equal(source.m_transform)) << "the source keeps its transform";
    // M moves (25, 35) to (30, 35); less the centre and plus q that is
    // (15, 0), turned to (0, 15) and moved by p.
    const point_d at = out.children.front().m_transform.map(point_d(25, 35));
    // Ignoring the source's transform would give (100, 60), and applying it last would give (105,
    // 60); only applying it first gives (100, 65).
    EXPECT_NEAR(at.x, 100.0, 1e-9);
    EXPECT_NEAR(at.y, 65.0, 1e-9);
}

TEST(CloneGrid, RowsOuterColumnsInnerCentredOnThePosition)
{
    CloneGraph g(VirudiCloneNode::IdType, square(-1, -1, 2));
    g.set(VirudiCloneNode::WidthCountParameter, 3);
    g.set(VirudiCloneNode::HeightCountParameter, 2);
    g.set(VirudiCloneNode::GridWidthParameter, 100.0);
    g.set(VirudiCloneNode::GridHeightParameter, 40.0);
    g.set(VirudiCloneNode::PositionParameter, QVariant::fromValue(point_d(7, 9)));
    const std::vector<point_d> at = landings(g.result(), point_d(0, 0));
    // Three columns over a width of 100 are 50 apart, from 7 - 50 = -43 to 57. Two rows over a
    // height of 40 are 40 apart, from 9 - 20 = -11 to 29. The x values run through first, then the
    // row changes.
    const std::vector<point_d> expected {{-43, -11}, {7, -11}, {57, -11}, {-43, 29}, {7, 29}, {57, 29}};
    ASSERT_EQ(at.size(), expected.size());
    for (std::size_t i = 0; i < at.size(); ++i) {
        EXPECT_NEAR(at[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(at[i].y, expected[i].y, 1e-9) << i;
    }
}

// Evaluates the same 5 by 3 grid both ways and checks that merging changes how the 15 copies are
// stored but not where they lie or in which order.
TEST(CloneGrid, MergeOnGivesTheSourcesPointsOncePerCopyAndNoChildrenOffOneChildPerCopy)
{
    const Graphic source = square(0, 0, 10);
    CloneGraph g(VirudiCloneNode::IdType, source);
    g.set(VirudiCloneNode::WidthCountParameter, 5);
    g.set(VirudiCloneNode::HeightCountParameter, 3);
    const Graphic& children = g.result();
    EXPECT_EQ(children.children.size(), 15u);
    EXPECT_TRUE(children.points.empty());
    for (const Graphic& copy : children.children)
        EXPECT_TRUE(samePoints(copy.points, source.points)) << "a child keeps the source's own geometry";
    // The landings are copied out here, before merging is turned on and the node is evaluated
    // anew.
    const std::vector<point_d> placed = landings(children, point_d(5, 5));

    g.set(VirudiCloneNode::MergeParameter, true);
    const Graphic& merged = g.result();
    EXPECT_TRUE(merged.children.empty());
    ASSERT_EQ(merged.points.size(), 15 * source.points.size());
    EXPECT_EQ(merged.segments.size(), 15 * source.segments.size());
    EXPECT_EQ(merged.graphicId(), GraphicId(g.node->uniqueId()));
    // The merged copies lie where the children were, in the same order.
    for (std::size_t k = 0; k < 15; ++k) {
        // The mean of the four corners is the centre, and an affine transform keeps means. The
        // mean of each block of merged points must therefore be where (5, 5) landed for the child
        // of the same number.
        point_d sum(0, 0);
        for (std::size_t i = 0; i < source.points.size(); ++i) {
            sum.x += merged.points[k * source.points.size() + i].x;
            sum.y += merged.points[k * source.points.size() + i].y;
        }
        EXPECT_NEAR(sum.x / source.points.size(), placed[k].x, 1e-9) << k;
        EXPECT_NEAR(sum.y / source.points.size(), placed[k].y, 1e-9) << k;
    }
    // The grid width was not set, so its default of 200 lies between the outer centres; half a
    // square of 10 sticks out on either side.
    EXPECT_NEAR(merged.bounds.width(), 200.0 + 10.0, 1e-9);
}

// Compares the composer with the plain way, one mergeGraphic call per copy with the same
// transform, for points, segments, spans, paths, children and bounds.
TEST(CloneMerge, MergingInPairsGivesWhatMergingOneCopyAtATimeGives)
{
    // A source with a curve, a closed outline and a child of its own.
    Graphic source = square(0, 0, 10);
    {
        GraphicBuilder builder(&source);
        builder.startGraphic();
        builder.moveTo(point_d(-3, 4));
        builder.curveTo(point_d(0, 9), point_d(5, 12), point_d(9, 2));
        builder.endGraphic();
        source.recalculate();
        Graphic child = polyline({{1, 1}, {4, 6}});
        // The child gets an id of its own before it is added to the source.
        child.id = GraphicId(QUuid::createUuid());
        source.addChild(child, trans_affine::translation(2, 3));
        source.rebuildBounds(true);
    }
    // The counts include powers of two and others that leave uneven groups when merged in pairs,
    // such as 21 = 16 + 4 + 1.
    for (int copies : {1, 2, 3, 7, 16, 21}) {
        Graphic composed(GraphicId(QUuid::createUuid()));
        Graphic reference(composed.id);
        CloneComposer composer(source, composed, true);
        for (int k = 0; k < copies; ++k) {
            // Each copy has a different turn and place, so two copies in the wrong order would
            // show up in the point comparison.
            const trans_affine t = trans_affine::rotation(0.3 * k) * trans_affine::translation(17.0 * k, -4.0 * k);
            composer.add(t);
            reference.mergeGraphic(source, t);
        }
        // The composed graphic is read only after finish, once all copies have been handed over.
        composer.finish();
        reference.rebuildBounds(true);
        EXPECT_TRUE(samePoints(composed.points, reference.points)) << copies;
        ASSERT_EQ(composed.segments.size(), reference.segments.size()) << copies;
        EXPECT_EQ(composed.spanCount, reference.spanCount) << copies;
        EXPECT_EQ(composed.paths.size(), reference.paths.size()) << copies;
        ASSERT_EQ(composed.children.size(), reference.children.size()) << copies;
        EXPECT_TRUE(samePoints(composed.children.front().points, reference.children.front().points)) << copies;
        EXPECT_TRUE(composed.children.front().m_transform.is_equal(reference.children.front().m_transform));
        EXPECT_NEAR(composed.bounds.x1, reference.bounds.x1, 1e-9) << copies;
        EXPECT_NEAR(composed.bounds.x2, reference.bounds.x2, 1e-9) << copies;
        EXPECT_NEAR(composed.bounds.y1, reference.bounds.y1, 1e-9) << copies;
        EXPECT_NEAR(composed.bounds.y2, reference.bounds.y2, 1e-9) << copies;
        // One entry per copy is kept, which is what allows a value belonging to a copy to be
        // spread over that copy's paths.
        EXPECT_EQ(composer.pathsPerCopy().size(), std::size_t(copies));
    }
}

// Every measured and traced value of a graphic, bit for bit.
QByteArray exactState(const Graphic& g)
{
    // The graphic's own record comes first, then lengths, bounds, indices, paths and flags are
    // written besides, so that a difference in a derived value is seen whether or not the record
    // holds it.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << g;
    // Copies the raw bytes of the number. Comparing with == would take -0.0 and 0.0 as equal; here
    // they differ, as do two values that are apart in the last bit. The bytes are in the machine's
    // own order and are meant for comparison within one run.
    const auto put = [&](double v) { out.writeRawData(reinterpret_cast<const char*>(&v), sizeof v); };
    const auto putBounds = [&](const bounds_d& b) {
        put(b.x1);
        put(b.y1);
        put(b.x2);
        put(b.y2);
    };
    for (const point_d& p : g.points) {
        put(p.x);
        put(p.y);
    }
    for (const Segment& s : g.segments) {
        out << s.index << s.startIndex() << s.lowestPoint << s.highestPoint;
        put(s.length);
        putBounds(s.bounds);
        for (const Span& sp : s.spans) {
            out << sp.startPoint << sp.endPoint << sp.index << sp.globalIndex << int(sp.type);
            for (const point_d& p : {sp.startPosition, sp.p1(), sp.p2(), sp.endPosition}) {
                put(p.x);
                put(p.y);
            }
            put(sp.length);
            putBounds(sp.bounds);
        }
    }
    // Both path lists are written with their sizes in front, so an entry moving from one list to
    // the other changes the bytes.
    for (const std::vector<Path>* list : {&g.paths, &g.compoundPaths}) {
        out << quint64(list->size());
        for (const Path& p : *list) {
            out << p.index << p.orientation << p.merged << quint64(p.segments.size());
            for (const PathSegment& e : p.segments)
                out << e.segment << e.reversed;
        }
    }
    out << quint64(g.exterior.segments.size()) << g.flags << quint64(g.spanCount);
    putBounds(g.selfBounds);
    putBounds(g.bounds);
    return bytes;
}

TEST(CloneMerge, AppendingCopiesGivesBitForBitWhatMergingInPairsGives)
{
    // A source of curves whose control vectors round under the identity,
    // signed zeros, an open and a closed outline and two overlapping copies
    // (so that holes are found across copies).
    Graphic source = square(-0.0, 0, 10);
    {
        GraphicBuilder builder(&source);
        builder.startGraphic();
        builder.moveTo(point_d(-3.1, 4.7));
        builder.curveTo(point_d(0.1, 9.3), point_d(5.3, 12.9), point_d(9.7, 2.1));
        // Values as far apart as 1e-17 and 1e9 + 0.3 in one curve make sums and differences round,
        // so a different order of arithmetic would change the result.
        builder.curveTo(point_d(1e-17, -0.0), point_d(1e9 + 0.3, 7.1e-3), point_d(-3.1, 4.7));
        builder.endGraphic();
        source.recalculate();
        source.rebuildBounds(true);
    }
    for (int copies : {1, 2, 3, 5, 8, 13, 16, 21, 64, 100}) {
        std::vector<trans_affine> places;
        // Copies 3, 7, 11 and so on are shrunk to a quarter and moved by (1, 1). The square from 0
        // to 10 then covers 1 to 3.5 and lies inside the square of copy 0, which is not moved.
        for (int k = 0; k < copies; ++k)
            places.push_back(k % 4 == 3 ? trans_affine::scaling(0.25) * trans_affine::translation(1, 1)
                                        : trans_affine::rotation(0.3 * k) * trans_affine::translation(17.1 * k, -4.3 * k));
        // The pairwise merge, as a binary counter's carries.
        std::vector<std::pair<Graphic, int>> stack;
        // Each entry holds a graphic and the number of copies in it. The counts fall from bottom
        // to top: after five copies they are 4 and 1, after seven 4, 2 and 1.
        for (const trans_affine& t : places) {
            stack.emplace_back(Graphic(), 1);
            stack.back().first.mergeGraphic(source, t);
            // Two groups of the same size become one of twice the size, and that may match the
            // group below in turn. The fourth copy takes 2, 1, 1 to 2, 2 and then to 4.
            while (stack.size() >= 2 && stack[stack.size() - 2].second == stack.back().second) {
                // The earlier group takes in the later one, never the other way round; this keeps
                // the copies in the order they were added.
                stack[stack.size() - 2].first.mergeMeasuredGraphic(stack.back().first);
                stack[stack.size() - 2].second += stack.back().second;
                stack.pop_back();
            }
        }
        // Joins what is left from the top down. For 13 copies the groups are 8, 4 and 1: the 1
        // goes into the 4, and the 5 into the 8.
        while (stack.size() >= 2) {
            stack[stack.size() - 2].first.mergeMeasuredGraphic(stack.back().first);
            stack.pop_back();
        }
        Graphic reference(GraphicId(QUuid::createUuid()));
        // The move below replaces the whole graphic, its id included, so the id is kept aside and
        // put back. The composed graphic is given the same id, since the id must not make the two
        // states differ.
        const GraphicId id = reference.id;
        reference = std::move(stack.front().first);
        reference.id = id;
        reference.rebuildBounds(true);

        Graphic composed(id);
        CloneComposer composer(source, composed, true);
        for (const trans_affine& t : places)
            composer.add(t);
        composer.finish();
        // Compares bytes, with no tolerance: the composer may work in another way but has to
        // arrive at the same bits.
        EXPECT_EQ(exactState(composed), exactState(reference)) << copies;
        EXPECT_EQ(composer.pathsPerCopy().size(), std::size_t(copies));
    }
}

TEST(CloneNode, TheDefaultConnectionCentresOnTheSourceAndSizesByIt)
{
    // The kinds have to be registered before makeKind can make one by its id.
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(VirudiCloneNode::IdType, true));
    Graphic source = square(10, 20, 30);
    source.rebuildBounds(true);
    // 30 wide, 30 high: make it a rectangle.
    source.bounds = bounds_d(10, 20, 50, 30);
    // The bounds set by hand are 40 wide and 10 high, with their centre at (30, 25). The grid
    // sizes expected below are 2.2 times these, 88 and 22, and the radius of 48 is 1.2 times the
    // width.
    node->initDefaultConnection(&source, nullptr);
    const point_d p = node->parameterValue(VirudiCloneNode::PositionParameter).value<point_d>();
    EXPECT_DOUBLE_EQ(p.x, 30.0);
    EXPECT_DOUBLE_EQ(p.y, 25.0);
    EXPECT_DOUBLE_EQ(node->parameterValue(VirudiCloneNode::GridWidthParameter).toDouble(), 88.0);
    EXPECT_DOUBLE_EQ(node->parameterValue(VirudiCloneNode::GridHeightParameter).toDouble(), 22.0);
    EXPECT_DOUBLE_EQ(node->parameterValue(VirudiCloneNode::RadiusParameter).toDouble(), 48.0);
}

TEST(CloneNode, TheModeSwitchesTheRowsBetweenGridAndCircle)
{
    CloneGraph g(VirudiCloneNode::IdType, square(0, 0, 10));
    ASSERT_TRUE(g.run());
    NodeCache* cache = g.cacheOf(g.node);
    // The first five ids are the same in both modes; after them come 6 to 9 for the grid or 10 to
    // 13 for the circle.
    EXPECT_EQ(rowsOf(g.node, cache).last(), (QVector<unsigned int> {2, 14, 3, 5, 4, 6, 7, 8, 9}));
    g.set(VirudiCloneNode::ModeParameter, 1);
    ASSERT_TRUE(g.run());
    EXPECT_EQ(rowsOf(g.node, cache).last(), (QVector<unsigned int> {2, 14, 3, 5, 4, 10, 11, 12, 13}));
}

// ---- the point budget ----

TEST(CloneBudget, OutputsThatWouldPassThePointBudgetAreEmptyNamedAndLogged)
{
    // Each case would make far more than 16,777,216 points; none may
    // allocate them first.
    struct Case
    {
        const char* name;
        std::function<void(CloneGraph&)> setUp;
        QByteArray kind;
    };
    // A zigzag of 100 points, so each copy weighs 100 against the budget and fewer than 167,773
    // copies fit.
    const Graphic hundred = polyline([] {
        std::vector<point_d> points;
        for (int i = 0; i < 100; ++i)
            points.emplace_back(i, (i % 2) * 3.0);
        return points;
    }());
    const std::vector<Case> cases {
        {"grid 10000 x 10000",
         [](CloneGraph& g) {
             // 100,000,000 copies of 100 points each, merged, would come to 10,000,000,000 points.
             g.set(VirudiCloneNode::WidthCountParameter, 10000);
             g.set(VirudiCloneNode::HeightCountParameter, 10000);
             g.set(VirudiCloneNode::MergeParameter, true);
         },
         VirudiCloneNode::IdType},
        {"circle count by a connection",
         [](CloneGraph& g) {
             g.set(VirudiCloneNode::ModeParameter, 1);
             // The count goes straight into the cache, past the parameter's own limits, so the
             // budget check alone stands between this number and the loop that makes the copies.
             g.setCacheValue(g.node, VirudiCloneNode::CircleCountParameter, 2000000000);
         },
         VirudiCloneNode::IdType},
        {"linear count by a connection",
         [](CloneGraph& g) { g.setCacheValue(g.node, VirudiCloneLinear::CountParameter, 2000000000); },
         VirudiCloneLinear::IdType},
        {"a long path at spacing 1",
         [](CloneGraph& g) {
             // Here the number of copies follows from the length of the path: about 1e12 of them
             // at one per unit.
             g.feed(polyline({{0, 0}, {1e12, 0}}));
             g.set(VirudiCloneAlongPath::SpacingParameter, 1.0);
         },
         VirudiCloneAlongPath::IdType},
        {"a million points",
         [](CloneGraph& g) {
             // A million copies alone would fit the budget; times the 100 points of the source
             // they make 100,000,000 and do not.
             std::vector<point_d> points(1000000, point_d(1, 2));
             g.feed(pointSet(points));
         },
         VirudiCloneToPoints::IdType},
    };
    for (const Case& c : cases) {
        CloneGraph g(c.kind, hundred);
        c.setUp(g);
        // Made after the set-up and before the evaluation, and anew for each case, so a warning
        // found belongs to this case's result.
        LoggedWarnings logged;
        const Graphic& out = g.result();
        EXPECT_EQ(out.graphicId(), GraphicId(g.node->uniqueId())) << c.name;
        EXPECT_TRUE(out.points.empty()) << c.name;
        EXPECT_TRUE(out.children.empty()) << c.name;
        EXPECT_TRUE(logged.mention(QStringLiteral("point budget"))) << c.name;
    }
}

TEST(CloneBudget, CopiesOfAnEmptySourceCountToo)
{
    // An empty graphic weighs 1 and not 0. With 0 the product would be 0 for whatever count, and
    // the number of empty copies would have no limit.
    EXPECT_EQ(clonePointWeight(Graphic()), 1u);
    // The limit itself is still allowed; one more is refused.
    EXPECT_TRUE(withinCloneBudget(16777216, 1, "k"));
    LoggedWarnings logged;
    EXPECT_FALSE(withinCloneBudget(16777217, 1, "k"));
    EXPECT_FALSE(withinCloneBudget(~std::uint64_t(0), 3, "k")) << "no product wraps";
    // 167,772 times 100 is 16,777,200, which is 16 below the limit; one copy more makes
    // 16,777,300.
    EXPECT_TRUE(withinCloneBudget(167772, 100, "k"));
    EXPECT_FALSE(withinCloneBudget(167773, 100, "k"));
}

// ---- the linear clone ----

struct LinearCase
{
    Graphic source = square(10, 10, 20); // centre (20, 20), 20 wide
    std::unique_ptr<CloneGraph> graph;

    // The default connection derives the line from the source, so tests built on this case start
    // with a line fitted to the square and not with the plain defaults.
    LinearCase()
    {
        graph = std::make_unique<CloneGraph>(VirudiCloneLinear::IdType, source);
        graph->node->initDefaultConnection(&source, nullptr);
    }
};

TEST(CloneLinear, WithTheDefaultConnectionTheCentresLieAtEvenStepsOfTheLine)
{
    LinearCase c;
    const Graphic& out = c.graph->result();
    // The node makes four copies by default, at i / 3 of the line: x = 20, 46.67, 73.33 and 100.
    const std::vector<point_d> at = landings(out, point_d(20, 20));
    ASSERT_EQ(at.size(), 4u);
    // The line runs from the centre (20, 20) to (20 + 4 * 20, 20).
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(at[std::size_t(i)].x, 20.0 + 80.0 * i / 3.0, 1e-9) << i;
        EXPECT_NEAR(at[std::size_t(i)].y, 20.0, 1e-9) << i;
        EXPECT_NEAR(turnOf(childrenOf(out)[std::size_t(i)]->m_transform), 0.0, 1e-9);
    }
}

TEST(CloneLinear, TheStartAndEndTransformsBlendTheTurnAboutEachCopysCentre)
{
    LinearCase c;
    // Starts from the value the node holds and changes the turn and scale alone, so the rest of
    // the transform stays as the default connection left it.
    LayerTransform end = c.graph->node->parameterValue(VirudiCloneLinear::EndTransformParameter).value<LayerTransform>();
    end.rot = 90.0;
    end.sx = end.sy = 2.0;
    c.graph->set(VirudiCloneLinear::EndTransformParameter, QVariant::fromValue(end));
    const Graphic& out = c.graph->result();
    const std::vector<const Graphic*> copies = childrenOf(out);
    ASSERT_EQ(copies.size(), 4u);
    const std::vector<point_d> at = landings(out, point_d(20, 20));
    for (int i = 0; i < 4; ++i) {
        // Copy i takes i / 3 of the way from start to end: turns of 0, 30, 60 and 90 degrees,
        // scales of 1, 1.33, 1.67 and 2.
        EXPECT_NEAR(turnOf(copies[std::size_t(i)]->m_transform), 30.0 * i, 1e-9) << i;
        EXPECT_NEAR(scaleOf(copies[std::size_t(i)]->m_transform), 1.0 + i / 3.0, 1e-9) << i;
        // The centre stays on the line whatever the turn and scale; a turn about the origin would
        // carry it away.
        EXPECT_NEAR(at[std::size_t(i)].x, 20.0 + 80.0 * i / 3.0, 1e-9) << "turned about its own centre";
        EXPECT_NEAR(at[std::size_t(i)].y, 20.0, 1e-9);
    }
}

TEST(CloneLinear, ReverseOrderKeepsPlacesAndTransformsAndReversesTheCopies)
{
    LinearCase c;
    LayerTransform end = c.graph->node->parameterValue(VirudiCloneLinear::EndTransformParameter).value<LayerTransform>();
    end.rot = 45.0;
    c.graph->set(VirudiCloneLinear::EndTransformParameter, QVariant::fromValue(end));
    // The transforms are copied by value before the node is changed and evaluated again.
    std::vector<trans_affine> forward;
    for (const Graphic& copy : c.graph->result().children)
        forward.push_back(copy.m_transform);
    c.graph->set(VirudiCloneLinear::ReverseParameter, true);
    std::vector<trans_affine> backward;
    for (const Graphic& copy : c.graph->result().children)
        backward.push_back(copy.m_transform);
    ASSERT_EQ(forward.size(), 4u);
    ASSERT_EQ(backward.size(), 4u);
    // Copy 0 of the reversed run must be copy 3 of the first run, with its place and its turn;
    // only the order in the list differs.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(backward[i].is_equal(forward[3 - i], 1e-12)) << i;

    c.graph->set(VirudiCloneLinear::MergeParameter, true);
    const Graphic& merged = c.graph->result();
    ASSERT_EQ(merged.points.size(), 4 * c.source.points.size());
    // Merged points follow the order of the copies, so the first point is the source's first point
    // under the transform of the end copy.
    EXPECT_NEAR(merged.points.front().x, forward[3].map(c.source.points.front()).x, 1e-9)
        << "the merged geometry starts with the end copy";
}

TEST(CloneLinear, TheCountStaysAtLeastTwoAndOneByAConnectionMakesOneCopyAtTheStart)
{
    LinearCase c;
    c.graph->set(VirudiCloneLinear::CountParameter, 1);
    EXPECT_EQ(c.graph->node->parameterValue(VirudiCloneLinear::CountParameter).toInt(), 2);
    // With a single copy there is no step between copies to divide the line by; the copy is
    // expected at the start of the line.
    c.graph->setCacheValue(c.graph->node, VirudiCloneLinear::CountParameter, 1);
    const std::vector<point_d> at = landings(c.graph->result(), point_d(20, 20));
    ASSERT_EQ(at.size(), 1u);
    EXPECT_NEAR(at[0].x, 20.0, 1e-9);
    EXPECT_NEAR(at[0].y, 20.0, 1e-9);
    // A negative count, also reachable past the limits, gives no copies.
    c.graph->setCacheValue(c.graph->node, VirudiCloneLinear::CountParameter, -5);
    EXPECT_TRUE(c.graph->result().children.empty());
}

TEST(CloneLinear, AValueOfAnotherTypeReadsAsTheIdentity)
{
    CloneGraph g(VirudiCloneLinear::IdType, square(-1, -1, 2));
    g.set(VirudiCloneLinear::EndPositionParameter, QVariant::fromValue(point_d(30, 0)));
    // The cache holds a string where a transform is expected. With the identity in its place, the
    // source's centre at the origin lands exactly on the end position, x = 30, for the last of the
    // four copies.
    g.setCacheValue(g.node, VirudiCloneLinear::PreTransformParameter, QStringLiteral("not a transform"));
    const std::vector<point_d> at = landings(g.result(), point_d(0, 0));
    ASSERT_EQ(at.size(), 4u);
    EXPECT_NEAR(at[3].x, 30.0, 1e-9);
}

// ---- clones along a path ----

// A 2 x 2 square centred on the origin, cloned along the given path.
struct AlongPath : CloneGraph
{
    explicit AlongPath(const Graphic& path) : CloneGraph(VirudiCloneAlongPath::IdType, square(-1, -1, 2))
    {
        // Merging is turned off so that there are children whose transforms can be read, and
        // alignment so that a turn seen in a test comes from the parameter that test sets.
        feed(path);
        set(VirudiCloneAlongPath::MergeParameter, false);
        set(VirudiCloneAlongPath::AlignParameter, false);
    }
    // The source is centred on the origin, so where (0, 0) lands is the place of the copy itself.
    // Each call asks for the result anew and sees parameters set in between.
    std::vector<point_d> places() { return landings(result(), point_d(0, 0)); }
};

std::vector<double> xs(const std::vector<point_d>& points)
{
    // Rounds to nine decimals, so whole lists can be compared with == in spite of small errors
    // from walking the path.
    std::vector<double> out;
    for (const point_d& p : points)
        out.push_back(std::round(p.x * 1e9) / 1e9);
    return out;
}

TEST(CloneAlongPath, SpacingTwentyOnAHundredLongLinePlacesCopiesUpToButNotAtTheEnd)
{
    AlongPath g(polyline({{0, 0}, {100, 0}}));
    // The spacing is the default of 20. A copy at 100 would stand on the end of the line and is
    // left out.
    EXPECT_EQ(xs(g.places()), (std::vector<double> {0, 20, 40, 60, 80}));
    // Across span ends: the carry moves on into the next span.
    AlongPath bent(polyline({{0, 0}, {30, 0}, {30, 50}}));
    // The path is 30 + 50 = 80 long, with places at 0, 20, 40 and 60. The third has used 30 on the
    // first span, which leaves 10 on the second: (30, 10). The distance 80 is the end and gets
    // none.
    const std::vector<point_d> at = bent.places();
    ASSERT_EQ(at.size(), 4u);
    EXPECT_NEAR(at[2].x, 30.0, 1e-9);
    EXPECT_NEAR(at[2].y, 10.0, 1e-9);
    EXPECT_NEAR(at[3].y, 30.0, 1e-9);
}

TEST(CloneAlongPath, SpacingZeroGivesASecondCopyOnTheStartAndThenOneEveryUnit)
{
    AlongPath g(polyline({{0, 0}, {10, 0}}));
    g.set(VirudiCloneAlongPath::SpacingParameter, 0.0);
    // The start copy comes first, then one after the spacing of 0, on the same spot, and from
    // there on the step is 1, up to but not including the end at 10.
    EXPECT_EQ(xs(g.places()), (std::vector<double> {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    g.set(VirudiCloneAlongPath::SpacingParameter, 0.25);
    // The first gap is the spacing as given; the gaps after it are raised to 1. The next place
    // after 9.25 would be 10.25, past the end.
    EXPECT_EQ(xs(g.places()), (std::vector<double> {0, 0.25, 1.25, 2.25, 3.25, 4.25, 5.25, 6.25, 7.25, 8.25, 9.25}));
}

TEST(CloneAlongPath, SegmentsSharingAStartGetOneStartCopyButEachChildGraphicGetsItsOwn)
{
    // Two segments from point 0 of one graphic.
    Graphic fork = polyline({{0, 0}, {10, 0}});
    {
        GraphicBuilder builder(&fork);
        builder.startGraphic();
        // Starts from the existing point 0 and not from a new point at the same position, so both
        // segments really share a point index.
        builder.moveToIndex(0);
        builder.lineTo(point_d(0, 10));
        builder.endGraphic();
        fork.recalculate();
        fork.rebuildBounds(true);
    }
    // Makes sure the fork is what the count below assumes: two segments, the second beginning at
    // point 0.
    ASSERT_EQ(fork.segments.size(), 2u);
    ASSERT_EQ(fork.segments[1].firstPointIndex(), 0u);
    AlongPath g(fork);
    g.set(VirudiCloneAlongPath::SpacingParameter, 4.0);
    // Start, 4, 8 on the first; 4, 8 on the second.
    EXPECT_EQ(g.places().size(), 5u);

    // Two child graphics whose segments both start at their point 0.
    Graphic parent;
    Graphic a = polyline({{0, 0}, {10, 0}});
    Graphic b = polyline({{0, 5}, {10, 5}});
    a.id = GraphicId(QUuid::createUuid());
    b.id = GraphicId(QUuid::createUuid());
    parent.addChild(a, trans_affine());
    parent.addChild(b, trans_affine());
    parent.rebuildBounds(true);
    AlongPath two(parent);
    two.set(VirudiCloneAlongPath::SpacingParameter, 4.0);
    // Each child is walked with its own start copy, at 0, 4 and 8, which makes 6. The shared index
    // 0 counts as the same start within one graphic only.
    const std::vector<point_d> at = two.places();
    ASSERT_EQ(at.size(), 6u);
    int starts = 0;
    // Adds one for each place at x = 0; neither of the other places, at 4 and 8, can match.
    for (const point_d& p : at)
        starts += p.x == 0.0;
    EXPECT_EQ(starts, 2);
}

TEST(CloneAlongPath, TheDefaultRotationCurveTurnsNothingAndAlignTurnsToTheLeftNormal)
{
    AlongPath g(polyline({{0, 0}, {100, 0}}));
    for (const Graphic& copy : g.result().children) {
        EXPECT_NEAR(copy.m_transform.sx, 1.0, 1e-9);
        EXPECT_NEAR(copy.m_transform.shy, 0.0, 1e-9);
    }
    g.set(VirudiCloneAlongPath::AlignParameter, true);
    // The line runs along +x, and its left normal points along +y, at 90 degrees.
    for (const Graphic& copy : g.result().children)
        EXPECT_NEAR(turnOf(copy.m_transform), 90.0, 1e-9);
}

TEST(CloneAlongPath, TheCurvesScaleAndTurnOverTheSegmentsLength)
{
    AlongPath g(polyline({{0, 0}, {100, 0}}));
    // Confirms that the parameter is a curve before a curve is set as its value.
    CurveParameter* scale = dynamic_cast<CurveParameter*>(g.node->parameter(VirudiCloneAlongPath::ScaleCurveParameter));
    ASSERT_NE(scale, nullptr);
    FalloffCurve ramp(point_d(0, 1), point_d(1, 3));
    ramp.setValueBounds(bounds_d(0, 0, 1, 1));
    g.set(VirudiCloneAlongPath::ScaleCurveParameter, QVariant::fromValue(ramp));
    FalloffCurve turn(point_d(0, 0), point_d(1, 1));
    // The value bounds stretch the curve's 0 to 1 onto 0 to 100 degrees. The scale curve above has
    // bounds of 0 to 1, so its heights of 1 and 3 are taken as they are.
    turn.setValueBounds(bounds_d(0, 0, 1, 100));
    g.set(VirudiCloneAlongPath::RotateCurveParameter, QVariant::fromValue(turn));
    const std::vector<const Graphic*> copies = childrenOf(g.result());
    ASSERT_EQ(copies.size(), 5u);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        // The copies stand at 0, 20, 40, 60 and 80 of 100, so copy i reads the curves at 0.2 * i.
        // Copy 2 reads them at 0.4: a scale of 1.8 and a turn of 40 degrees.
        const double x = 0.2 * double(i);
        EXPECT_NEAR(scaleOf(copies[i]->m_transform), 1.0 + 2.0 * x, 1e-9) << i;
        EXPECT_NEAR(turnOf(copies[i]->m_transform), 100.0 * x, 1e-9) << i;
    }
}

TEST(CloneAlongPath, ScaleSpacingWithADoublingScaleVariableDoublesTheGaps)
{
    Graphic path = polyline({{0, 0}, {200, 0}});
    auto* scale = path.createVariable<double, VariableDouble>("s", PointComponent, 2.0);
    // One value for each point, all of them 2, so the scale is 2 wherever along the path it is
    // read.
    scale->items.assign(path.points.size(), 2.0);
    AlongPath g(path);
    g.set(VirudiCloneAlongPath::SpacingParameter, 10.0);
    g.set(VirudiCloneAlongPath::ScaleVariableParameter, QStringLiteral("s"));
    const std::vector<double> plain = xs(g.places());
    ASSERT_GE(plain.size(), 3u);
    // The variable by itself scales the copies and leaves the gaps at 10.
    EXPECT_DOUBLE_EQ(plain[2] - plain[1], 10.0);
    g.set(VirudiCloneAlongPath::ScaleSpacingParameter, true);
    const std::vector<double> doubled = xs(g.places());
    // With scaled spacing each gap is 10 * 2 = 20, so the 200 long path takes ten copies, the last
    // at 180.
    EXPECT_EQ(doubled, (std::vector<double> {0, 20, 40, 60, 80, 100, 120, 140, 160, 180}));
    for (const Graphic& copy : g.result().children)
        EXPECT_NEAR(scaleOf(copy.m_transform), 2.0, 1e-9) << "the variable replaces the scale curve";
}

TEST(CloneAlongPath, AnUnconnectedSegmentInputGivesAnEmptyOutput)
{
    // Port 0 has its source, but nothing is fed to port 1; the result still carries the node's id.
    CloneGraph g(VirudiCloneAlongPath::IdType, square(0, 0, 10));
    const Graphic& out = g.result();
    EXPECT_EQ(out.graphicId(), GraphicId(g.node->uniqueId()));
    EXPECT_TRUE(out.points.empty());
    EXPECT_TRUE(out.children.empty());
}

TEST(CloneAlongPath, AMaskEntryNamingAMissingGraphicStopsTheWalkThere)
{
    Graphic path = polyline({{0, 0}, {50, 0}});
    Graphic child = polyline({{0, 10}, {50, 10}});
    child.id = GraphicId(QUuid::createUuid());
    path.addChild(child, trans_affine());
    path.rebuildBounds(true);
    const GraphicId childId = path.children.front().graphicId();
    AlongPath g(path);
    // The spacing is longer than either segment, so each segment walked leaves just its start copy
    // and the number of places tells how many were walked.
    g.set(VirudiCloneAlongPath::SpacingParameter, 100.0);

    GraphicMask both(SegmentComponent);
    both.maskMode = GraphicMask::CustomMask;
    // The top graphic of the second input goes by the id of the node that puts it out, while the
    // child keeps the id it was given.
    both.maskForGraphicId(GraphicId(g.other->uniqueId())).setRange(0, 0, true);
    both.maskForGraphicId(childId).setRange(0, 0, true);
    g.mask(both);
    EXPECT_EQ(g.places().size(), 2u) << "the top segment and the child's";

    GraphicMask broken(SegmentComponent);
    broken.maskMode = GraphicMask::CustomMask;
    broken.maskForGraphicId(GraphicId(g.other->uniqueId())).setRange(0, 0, true);
    broken.maskForGraphicId(GraphicId(QUuid::createUuid())).setRange(0, 0, true);
    // This entry names a graphic that exists, but it comes after the unknown one, so the walk does
    // not get to it.
    broken.maskForGraphicId(childId).setRange(0, 0, true);
    g.mask(broken);
    const std::vector<point_d> at = g.places();
    ASSERT_EQ(at.size(), 1u);
    // The one place is on the top line at y = 0 and not on the child's at y = 10.
    EXPECT_NEAR(at[0].y, 0.0, 1e-9);
}

TEST(CloneAlongPath, MergeOnAppendsEveryCopyAndThePreTranslationIsTakenOff)
{
    AlongPath g(polyline({{0, 0}, {100, 0}}));
    g.set(VirudiCloneAlongPath::PreTranslateParameter, QVariant::fromValue(point_d(1, 1)));
    g.set(VirudiCloneAlongPath::MergeParameter, true);
    const Graphic& out = g.result();
    EXPECT_TRUE(out.children.empty());
    // Five places along the line, four corners each.
    ASSERT_EQ(out.points.size(), 5 * 4u);
    // The square's corner (1, 1) lands on each place.
    EXPECT_NEAR(out.bounds.x1, -2.0, 1e-9);
    // Taking off (1, 1) makes the square reach from -2 to 0 on both axes. The leftmost copy is at
    // x = 0, so the bounds begin at -2, and their upper edge is at 0.
    EXPECT_NEAR(out.bounds.y2, 0.0, 1e-9);
}

TEST(CloneAlongPath, AFirstFormatRecordGainsTheNewerParametersAndWritesTheSecond)
{
    ensureShapesKinds();
    std::unique_ptr<Node> old(Node::makeKind(VirudiCloneAlongPath::IdType, true));
    EXPECT_EQ(old->version(), 2u);
    // Turns a new node into one of the first format: the version is set back and parameters 10, 11
    // and 12 are taken out before the record is written.
    old->setVersion(1);
    for (unsigned int id : {10u, 11u, 12u}) {
        Parameter* p = old->parameter(id);
        ASSERT_NE(p, nullptr);
        // Once removed, the parameter no longer belongs to the node and is deleted here.
        old->removeParameter(p);
        delete p;
    }
    old->setParameterValue(VirudiCloneAlongPath::SpacingParameter, 35.0);
    QDataStream in(recordOf(old.get()));
    Node* read = nullptr;
    in >> read;
    // Ownership is taken before the assertion, so the node is freed even when a later check ends
    // the test.
    std::unique_ptr<Node> owned(read);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->version(), 2u);
    EXPECT_DOUBLE_EQ(read->parameterValue(VirudiCloneAlongPath::SpacingParameter).toDouble(), 35.0);
    ASSERT_NE(read->parameter(10), nullptr);
    // A parameter missing from the record comes back with its default: spacing is not scaled, and
    // below both variable names are empty.
    EXPECT_FALSE(read->parameterValue(10).toBool());
    for (unsigned int id : {11u, 12u}) {
        auto* variable = dynamic_cast<VariableParameter*>(read->parameter(id));
        ASSERT_NE(variable, nullptr) << id;
        // The variables are chosen from the graphic on port 1, the path, and not from the clone
        // source.
        EXPECT_EQ(variable->portId(), 1u);
        EXPECT_TRUE(read->parameterValue(id).toString().isEmpty());
    }
    const QByteArray rewritten = recordOf(read);
    QDataStream again(rewritten);
    Node* second = nullptr;
    again >> second;
    std::unique_ptr<Node> secondOwned(second);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->version(), 2u);
    // After the upgrade the record is stable: reading and writing it once more gives the same
    // bytes.
    EXPECT_EQ(recordOf(second), rewritten);
}

TEST(CloneAlongPath, TheRowsComeInThreeGroups)
{
    AlongPath g(polyline({{0, 0}, {100, 0}}));
    ASSERT_TRUE(g.run());
    const Rows rows = rowsOf(g.node, g.cacheOf(g.node));
    ASSERT_GE(rows.size(), 3);
    // Counted from the end, so groups ahead of these three do not matter: the main settings with
    // the scaled spacing, the two curves, and the two variables.
    EXPECT_EQ(rows[rows.size() - 3], (QVector<unsigned int> {2, 3, 4, 5, 6, 7, 10}));
    EXPECT_EQ(rows[rows.size() - 2], (QVector<unsigned int> {8, 9}));
    EXPECT_EQ(rows[rows.size() - 1], (QVector<unsigned int> {11, 12}));
}

// ---- clones to points ----

struct ToPoints : CloneGraph
{
    // Unlike the path fixture this one leaves merging and alignment at their defaults, so tests
    // that read child transforms turn merging off themselves.
    explicit ToPoints(const Graphic& points) : CloneGraph(VirudiCloneToPoints::IdType, square(-1, -1, 2))
    {
        feed(points);
    }
};

TEST(CloneToPoints, APointGraphicWithoutNormalsStillAlignsItsCopies)
{
    const Graphic outline = square(0, 0, 10);
    // The case is worth testing only while the outline has no normal variable; otherwise the node
    // could simply read it.
    ASSERT_EQ((outline.variableIfExists<vector_d, VariableVector>("normal", PointComponent)), nullptr);
    ToPoints g(outline);
    g.set(VirudiCloneToPoints::MergeParameter, false);
    const Graphic& out = g.result();
    ASSERT_EQ(out.children.size(), outline.points.size());
    Graphic withNormals(outline);
    // The expected normals are built on a copy, so the graphic fed to the node stays without them.
    withNormals.rebuildNormals();
    const auto* normals = withNormals.variableIfExists<vector_d, VariableVector>("normal", PointComponent);
    ASSERT_NE(normals, nullptr);
    std::size_t i = 0;
    for (const Graphic& copy : out.children) {
        const vector_d n = normals->value(i);
        // An aligned copy is turned to the direction of the normal at its point, and its origin
        // lies on the point.
        EXPECT_NEAR(turnOf(copy.m_transform), std::atan2(n.y, n.x) * 180.0 / kPi, 1e-9) << i;
        EXPECT_NEAR(copy.m_transform.map(point_d(0, 0)).x, outline.points[i].x, 1e-9);
        EXPECT_NEAR(copy.m_transform.map(point_d(0, 0)).y, outline.points[i].y, 1e-9);
        EXPECT_NEAR(scaleOf(copy.m_transform), 1.0, 1e-12) << "no scale variable chosen";
        ++i;
    }
}

TEST(CloneToPoints, ARotationVariableTurnsOnlyThePointsThatHoldOne)
{
    Graphic points = pointSet({{0, 0}, {10, 0}, {20, 0}});
    auto* rotation = points.createVariable<double, VariableDouble>("rotation", PointComponent, 0.0);
    rotation->items = {0.0, 45.0, 0.0};
    ToPoints g(points);
    g.set(VirudiCloneToPoints::MergeParameter, false);
    // Alignment would add a turn of its own, so it is off and the variable is the one source of
    // rotation.
    g.set(VirudiCloneToPoints::AlignParameter, false);
    g.set(VirudiCloneToPoints::RotateVariableParameter, QStringLiteral("rotation"));
    const std::vector<const Graphic*> copies = childrenOf(g.result());
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_NEAR(turnOf(copies[0]->m_transform), 0.0, 1e-9);
    EXPECT_NEAR(turnOf(copies[1]->m_transform), 45.0, 1e-9);
    EXPECT_NEAR(turnOf(copies[2]->m_transform), 0.0, 1e-9);
}

TEST(CloneToPoints, AnIndexBeyondTheScaleVariableUsesItsDefault)
{
    Graphic points = pointSet({{0, 0}, {10, 0}, {20, 0}});
    auto* scale = points.createVariable<double, VariableDouble>("scale", PointComponent, 4.0);
    // One value for three points: point 0 reads 2, while points 1 and 2 lie beyond the list and
    // take the variable's default of 4.
    scale->items = {2.0};
    ToPoints g(points);
    g.set(VirudiCloneToPoints::MergeParameter, false);
    g.set(VirudiCloneToPoints::AlignParameter, false);
    g.set(VirudiCloneToPoints::ScaleVariableParameter, QStringLiteral("scale"));
    g.set(VirudiCloneToPoints::PreRotateParameter, 30.0);
    const std::vector<const Graphic*> copies = childrenOf(g.result());
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_NEAR(scaleOf(copies[0]->m_transform), 2.0, 1e-12);
    EXPECT_NEAR(scaleOf(copies[1]->m_transform), 4.0, 1e-12);
    EXPECT_NEAR(scaleOf(copies[2]->m_transform), 4.0, 1e-12);
    // The turn applies to a copy whose scale came from the default, and the scales above are
    // unaffected by it.
    EXPECT_NEAR(turnOf(copies[2]->m_transform), 30.0, 1e-9);
}

TEST(CloneToPoints, EachCopyTakesItsPointsColourAsChildOrMerged)
{
    Graphic points = pointSet({{0, 0}, {10, 0}, {20, 0}});
    auto* colors = points.createVariable<Color, VariableColor>("color", PointComponent, Color(false));
    // Three different colours, so a copy that took the colour of another point would be noticed.
    const std::vector<Color> given {Color(1.0, 0.0, 0.0, 0.0, 1.0), Color(0.0, 1.0, 0.0, 0.0, 1.0),
                                    Color(0.0, 0.0, 1.0, 0.0, 1.0)};
    colors->items = given;
    const Graphic source = square(-1, -1, 2);
    // The merged check divides by the number of paths of the source, so it must have at least one.
    ASSERT_FALSE(source.paths.empty());
    ToPoints g(points);
    g.set(VirudiCloneToPoints::MergeParameter, false);
    std::size_t k = 0;
    for (const Graphic& copy : g.result().children) {
        // The colour belongs to a point on the input but to a path on the copy, with one entry for
        // each of the copy's paths.
        const auto* own = copy.variableIfExists<Color, VariableColor>("color", PathComponent);
        ASSERT_NE(own, nullptr) << k;
        ASSERT_EQ(own->items.size(), copy.paths.size());
        for (const Color& c : own->items)
            EXPECT_TRUE(c == given[k]) << k;
        ++k;
    }
    // Confirms that the loop saw all three copies and did not pass by having nothing to check.
    EXPECT_EQ(k, 3u);

    g.set(VirudiCloneToPoints::MergeParameter, true);
    const Graphic& merged = g.result();
    const auto* pathColors = merged.variableIfExists<Color, VariableColor>("color", PathComponent);
    ASSERT_NE(pathColors, nullptr);
    ASSERT_EQ(merged.paths.size(), 3 * source.paths.size());
    ASSERT_EQ(pathColors->items.size(), merged.paths.size());
    // The merged paths lie copy by copy, so the path number divided by the paths per copy is the
    // number of the point whose colour it has.
    for (std::size_t path = 0; path < merged.paths.size(); ++path)
        EXPECT_TRUE(pathColors->items[path] == given[path / source.paths.size()]) << path;
}

TEST(CloneToPoints, AnUnconnectedPointInputGivesAnEmptyOutput)
{
    CloneGraph g(VirudiCloneToPoints::IdType, square(0, 0, 10));
    const Graphic& out = g.result();
    EXPECT_EQ(out.graphicId(), GraphicId(g.node->uniqueId()));
    EXPECT_TRUE(out.points.empty());
    EXPECT_TRUE(out.children.empty());
}

TEST(CloneToPoints, ThePointMaskChoosesThePointsAndTheDefaultConnectionCentresTheSource)
{
    ensureShapesKinds();
    Graphic points = pointSet({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    ToPoints g(points);
    g.set(VirudiCloneToPoints::MergeParameter, false);
    GraphicMask chosen(PointComponent);
    chosen.maskMode = GraphicMask::CustomMask;
    // The range includes both ends: it selects points 1 and 2 of the four.
    chosen.maskForGraphicId(GraphicId(g.other->uniqueId())).setRange(1, 2, true);
    g.mask(chosen);
    Graphic source = square(4, 6, 2);
    // This square is not the one connected to the node. It serves to show that the pre-translation
    // is set to the centre of the graphic handed in, (5, 7).
    g.node->initDefaultConnection(&source, nullptr);
    const point_d q = g.node->parameterValue(VirudiCloneToPoints::PreTranslateParameter).value<point_d>();
    EXPECT_DOUBLE_EQ(q.x, 5.0);
    EXPECT_DOUBLE_EQ(q.y, 7.0);
    // The pre-translation is taken off, so (4, 6) becomes (-1, -1) and each landing is one unit
    // left of its point: 9 and 19 for the points at 10 and 20.
    const std::vector<point_d> at = landings(g.result(), point_d(-1 + 5, -1 + 7));
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(at[0].x - (-1), 10.0, 1e-9);
    EXPECT_NEAR(at[1].x - (-1), 20.0, 1e-9);
}

// ---- records, labels and the pick commands ----

// Spelled out: the kinds' own ids are statics of another file, not yet
// made when the test table is.
std::vector<QByteArray> cloneKinds()
{
    return {"krel.plugin.node.virudi_clone", "krel.plugin.node.virudi_clone_linear",
            "krel.plugin.node.virudi_clone_along_path", "krel.plugin.node.virudi_clone_to_points"};
}

// Moves several parameters of each kind off their defaults, with numbers, flags, points,
// transforms, curves and names among them, so a record test covers different value types. The last
// branch takes whatever is not one of the first three kinds, which leaves the clone to points.
void configure(Node* node)
{
    const QByteArray kind = node->nodeType();
    if (kind == VirudiCloneNode::IdType) {
        node->setParameterValue(VirudiCloneNode::ModeParameter, 1);
        node->setParameterValue(VirudiCloneNode::CircleCountParameter, 12);
        node->setParameterValue(VirudiCloneNode::PositionParameter, QVariant::fromValue(point_d(3, -4)));
        node->setParameterValue(VirudiCloneNode::MergeParameter, true);
    } else if (kind == VirudiCloneLinear::IdType) {
        LayerTransform t;
        t.rot = 33;
        t.px = -2;
        node->setParameterValue(VirudiCloneLinear::EndTransformParameter, QVariant::fromValue(t));
        node->setParameterValue(VirudiCloneLinear::CountParameter, 7);
        node->setParameterValue(VirudiCloneLinear::ReverseParameter, true);
    } else if (kind == VirudiCloneAlongPath::IdType) {
        node->setParameterValue(VirudiCloneAlongPath::SpacingParameter, 7.5);
        node->setParameterValue(VirudiCloneAlongPath::ScaleSpacingParameter, true);
        node->setParameterValue(VirudiCloneAlongPath::ScaleVariableParameter, QStringLiteral("width"));
        FalloffCurve curve(point_d(0, 0.5), point_d(1, 2));
        node->setParameterValue(VirudiCloneAlongPath::ScaleCurveParameter, QVariant::fromValue(curve));
    } else {
        node->setParameterValue(VirudiCloneToPoints::AlignParameter, false);
        node->setParameterValue(VirudiCloneToPoints::PreRotateParameter, 15.0);
        node->setParameterValue(VirudiCloneToPoints::RotateVariableParameter, QStringLiteral("rotation"));
    }
}

class CloneRecords : public ::testing::TestWithParam<QByteArray>
{
protected:
    // Registers the kinds before each case, since the helpers are handed nothing but an id to make
    // the node from.
    void SetUp() override { ensureShapesKinds(); }
};

TEST_P(CloneRecords, RoundTripToIdenticalBytesSurviveEveryCutAndNameEveryParameter)
{
    // This helper and the next are given configure, so the records they work on hold changed
    // values as well and not defaults alone.
    expectRecordRoundTrip(GetParam(), &configure, expectSameParameterValues);
    expectEveryCutSurvived(GetParam(), &configure);
    expectOwnParametersLabelled(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Kinds, CloneRecords, ::testing::ValuesIn(cloneKinds()),
                         [](const ::testing::TestParamInfo<QByteArray>& info) {
                             // Test names may hold letters, digits and underscores but no dots, so
                             // the part after the last dot is used, such as virudi_clone_linear.
                             return info.param.mid(info.param.lastIndexOf('.') + 1).toStdString();
                         });

TEST(ClonePickCommands, EachRecordMakesAOneStepPickOfAVectorIntoPortOne)
{
    ensureShapesKinds();
    struct Expected
    {
        NodeInformation info;
        QByteArray command;
        QString prompt;
    };
    const std::vector<Expected> rows {
        {VirudiCloneAlongPath::info(), "krel.plugin.command.virudi_clone_along_path", QStringLiteral("Pick the path")},
        {VirudiCloneToPoints::info(), "krel.plugin.command.virudi_clone_to_points", QStringLiteral("Pick the points")},
    };
    for (const Expected& row : rows) {
        EXPECT_EQ(row.info.commandId, row.command);
        ASSERT_TRUE(bool(row.info.commandFactory));
        // The factory returns a new command, which is owned here; it is called with null because
        // the test looks only at how the command is set up.
        std::unique_ptr<Command> made(row.info.commandFactory(nullptr));
        auto* pick = dynamic_cast<PickAndAppendNodeCommand*>(made.get());
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(pick->id(), row.command);
        EXPECT_EQ(pick->nodeType(), row.info.id);
        EXPECT_EQ(pick->enableMode(), Command::VirudiSelection);
        ASSERT_EQ(pick->steps().size(), 1);
        const PickingSession::SelectionStep step = pick->steps().front();
        EXPECT_EQ(step.dataType, DataGraphic);
        EXPECT_EQ(step.text, row.prompt);
        // Port 0 is the clone source, so the graphic picked goes to port 1, the path or the
        // points.
        EXPECT_EQ(step.portIndex, 1u);
        EXPECT_EQ(step.flags, 0);
    }
    using C = NodeInformation::NodeCategoryIds;
    // The grid and the linear clone have a single input and nothing further to pick, so their
    // records offer no command factory.
    EXPECT_FALSE(bool(graphicKindInfo<VirudiCloneNode, C::Modifier>().commandFactory));
    EXPECT_FALSE(bool(graphicKindInfo<VirudiCloneLinear, C::Modifier>().commandFactory));
}

TEST(ClonePorts, TheKindsNameTheirPortsAsTheUserSeesThem)
{
    ensureShapesKinds();
    const auto names = [](const QByteArray& kind) {
        std::unique_ptr<Node> node(Node::makeKind(kind, true));
        QStringList out;
        // Each port becomes one string of id, name and direction, with 0 for an input and 1 for an
        // output. In the kinds with two inputs the output has id 2 and not 1.
        for (Port* port : node->dataPorts())
            out << QStringLiteral("%1 %2 %3").arg(port->id()).arg(port->name()).arg(int(port->direction()));
        // Masks out the one attribute in question, so other attributes a kind may have do not
        // disturb the check.
        EXPECT_EQ(node->attributes() & Node::VectorInput, int(Node::VectorInput));
        return out;
    };
    EXPECT_EQ(names(VirudiCloneNode::IdType), (QStringList {"0 Input 0", "1 Output 1"}));
    EXPECT_EQ(names(VirudiCloneLinear::IdType), (QStringList {"0 Input 0", "1 Output 1"}));
    EXPECT_EQ(names(VirudiCloneAlongPath::IdType),
              (QStringList {"0 Clone Source Input 0", "1 Segment Input 0", "2 Output 1"}));
    EXPECT_EQ(names(VirudiCloneToPoints::IdType),
              (QStringList {"0 Clone Source Input 0", "1 Point Input 0", "2 Output 1"}));
}

// Writes the fuzz seeds of the clone kinds: run it with
// --gtest_also_run_disabled_tests and KREL_SHAPES_SEED_DIR naming the
// fuzz/corpus folder. Each kind gets node-record seeds with default and
// changed values and evaluation seeds (the record followed by a graphic
// record); the clone-along-path node also gets a first-format record.
void writeCloneSeed(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Opening creates the file but not its folder, which has to exist. A failure leaves this
    // function only; the caller goes on to the next seed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(CloneFuzzSeeds, DISABLED_WriteTheSeedsOfTheCloneKinds)
{
    ensureShapesKinds();
    const QString root = qEnvironmentVariable("KREL_SHAPES_SEED_DIR");
    // Without the variable the paths would begin at the root of the file system, so the test stops
    // before it writes anything.
    ASSERT_FALSE(root.isEmpty());
    Graphic input = square(0, 0, 40);
    Graphic child = polyline({{1, 1}, {5, 9}});
    // The id is made anew on each run, so the evaluation seeds differ from run to run even when
    // nothing else has changed.
    child.id = GraphicId(QUuid::createUuid());
    input.addChild(child, trans_affine::translation(3, 4));
    input.rebuildBounds(true);
    QByteArray graphic;
    {
        QDataStream out(&graphic, QIODevice::WriteOnly);
        out << input;
    }
    // Writes one name to two folders: the bare record, and the same record with the bytes of the
    // graphic directly after it.
    const auto seed = [&](const QString& name, const QByteArray& record) {
        writeCloneSeed(root + QStringLiteral("/node_record/") + name, record);
        writeCloneSeed(root + QStringLiteral("/shapes_evaluation/") + name, record + graphic);
    };
    for (const QByteArray& kind : cloneKinds()) {
        const QString name = QStringLiteral("shapes_") + QString::fromLatin1(kind.mid(kind.lastIndexOf('.') + 1));
        for (bool changed : {false, true}) {
            std::unique_ptr<Node> node(Node::makeKind(kind, true));
            if (changed)
                configure(node.get());
            // Each kind gives two names, for example shapes_virudi_clone and
            // shapes_virudi_clone_changed.
            seed(name + (changed ? QStringLiteral("_changed") : QString()), recordOf(node.get()));
        }
    }
    std::unique_ptr<Node> old(Node::makeKind(VirudiCloneAlongPath::IdType, true));
    // Takes the node back to the first format in the same way as the record test above, so there
    // is also a seed that goes through the upgrade on reading.
    old->setVersion(1);
    for (unsigned int id : {10u, 11u, 12u}) {
        Parameter* p = old->parameter(id);
        old->removeParameter(p);
        delete p;
    }
    seed(QStringLiteral("shapes_virudi_clone_along_path_v1"), recordOf(old.get()));
}

} // namespace clone_nodes_test
} // namespace krel::test
