// The growth variable node evaluated in graphs: the walk from the starting
// points along the segments, its values and colours, its interfaces and its
// records, and the claiming order checked against a plain rendering of the
// passes over the segment list on random drawings.

#include "shapes_fixture.h"

#include "plugins/shapes/variables/growth_variable_node.h"
#include "plugins/shapes/variables/variable_from_distance.h"
#include "plugins/shapes/variables/variable_from_pixel.h"
#include "plugins/shapes/variables/variable_noise_node.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

#include "kernel/graphic/graphic.h"
#include "kernel/paint/gradient.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QVersionNumber>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace krel::test {
using namespace krel::shapes;
namespace growth_variable_test {

using G = GrowthVariableNode;

// A graphic of line segments, each given by the point indices it runs
// through.
Graphic lines(const std::vector<point_d>& points, const std::vector<std::vector<std::uint32_t>>& segments)
{
    // A run of n indices gives n - 1 spans: {0, 1, 2} becomes span 0 from point 0 to 1 and span 1
    // from 1 to 2. The indices are not checked, so each must lie inside points.
    Graphic g;
    g.points = points;
    for (const std::vector<std::uint32_t>& run : segments) {
        std::vector<Span> spans;
        for (std::size_t k = 1; k < run.size(); ++k)
            spans.emplace_back(std::uint32_t(k - 1), run[k - 1], run[k], points[run[k - 1]], points[run[k]]);
        g.createSegment(std::move(spans));
    }
    g.recalculate();
    return g;
}

// Selected points of the top graphic, filed under the empty id, as a mask
// made before the graphic's identity is known.
GraphicMask pointMask(const std::vector<std::uint32_t>& selected)
{
    GraphicMask mask(PointComponent);
    mask.maskMode = GraphicMask::CustomMask;
    ComponentMask& entry = mask.maskForGraphicId(GraphicId());
    for (std::uint32_t i : selected)
        entry.setIndex(i, true);
    return mask;
}

// A small graph of a source and a growth node, seeded at the given points. Callers change
// parameters on node first and then call doubles() or run(), which ask the graph for the result.
struct GrowthRun
{
    ShapesGraph graph;
    Node* node = nullptr;

    GrowthRun(const Graphic& input, const std::vector<std::uint32_t>& seeds)
    {
        Node* source = graph.addSource(input);
        node = graph.add(G::IdType);
        graph.connect(source, node);
        node->setParameterValue(G::StartingPointsParameter, QVariant::fromValue(pointMask(seeds)));
    }
    const Graphic& run() { return graph.resultOf(node); }
    std::vector<double> doubles(const char* name = "growth")
    {
        const Graphic& out = run();
        const auto* v = out.variableIfExists<double, VariableDouble>(name, PointComponent);
        // ASSERT_NE cannot be used in a function that returns a value, so a missing variable is
        // recorded here and an empty vector goes back; a caller that compares sizes then fails
        // instead of reading past the end.
        EXPECT_NE(v, nullptr);
        return v ? v->items : std::vector<double>();
    }
};

// Three segments of length 10 in a row.
Graphic chain(bool reversedList = false)
{
    // Only the order of the list changes, not the direction of the segments, so both forms
    // describe the same drawing.
    const std::vector<point_d> points {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    if (reversedList)
        return lines(points, {{2, 3}, {1, 2}, {0, 1}});
    return lines(points, {{0, 1}, {1, 2}, {2, 3}});
}

void expectValues(const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << "point " << i;
}

TEST(GrowthVariable, AChainRunsFromMaxAtTheSeedToMinAtTheFarEnd)
{
    // With the list reversed the seeded segment comes last, so a single pass down the list cannot
    // reach the others; the values must not depend on that.
    for (bool reversedList : {false, true}) {
        GrowthRun run(chain(reversedList), {0});
        run.node->setParameterValue(G::NormalizeParameter, false);
        run.node->setParameterValue(G::MinParameter, 2.0);
        run.node->setParameterValue(G::MaxParameter, 5.0);
        // Positions 1, 2/3, 1/3, 0 mapped onto 2..5.
        expectValues(run.doubles(), {5.0, 4.0, 3.0, 2.0});
    }
}

TEST(GrowthVariable, NormalizeBringsTheTipOfEveryBranchToMin)
{
    // A stem from point 0 to the fork at 1, a short branch to 2 and a long
    // one to 3.
    const Graphic y = lines({{0, -20}, {0, 0}, {-10, 0}, {40, 0}}, {{0, 1}, {1, 2}, {1, 3}});
    // The stem is 20 long and the branches 10 and 40, so the walks to the tips measure 30 and 60.
    GrowthRun normalized(y, {0});
    const std::vector<double> on = normalized.doubles();
    ASSERT_EQ(on.size(), 4u);
    EXPECT_NEAR(on[0], 1.0, 1e-9);
    EXPECT_NEAR(on[2], 0.0, 1e-9);
    EXPECT_NEAR(on[3], 0.0, 1e-9);
    // The fork is an end of three segments. The short branch is scaled by its own 30 and gives
    // 0.333; the stem and the long branch are scaled by 60 and give 0.667. The largest one is
    // kept.
    EXPECT_NEAR(on[1], std::max(1.0 - 20.0 / 30.0, 1.0 - 20.0 / 60.0), 1e-9);

    GrowthRun plain(y, {0});
    // Without normalising, the longest walk of 60 scales everything, so the short tip stops at 1 -
    // 30 / 60 = 0.5 rather than 0.
    plain.node->setParameterValue(G::NormalizeParameter, false);
    const std::vector<double> off = plain.doubles();
    ASSERT_EQ(off.size(), 4u);
    EXPECT_NEAR(off[3], 0.0, 1e-9);
    EXPECT_NEAR(off[2], 1.0 - 30.0 / 60.0, 1e-9);
}

TEST(GrowthVariable, AClosedLoopOfSegmentsEnds)
{
    const Graphic square = lines({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    // Point 3 is reached twice: after 30 by the long way, giving 0, and after 10 by the closing
    // segment, giving 2/3, which wins.
    GrowthRun run(square, {0});
    run.node->setParameterValue(G::NormalizeParameter, false);
    // Seeded both ways round: 0 -> 1 claims 1 -> 2 and that 2 -> 3, and the
    // closing segment 3 -> 0 is walked backwards from 0; the walk meets
    // itself at 3 and stops there.
    expectValues(run.doubles(), {1.0, 2.0 / 3.0, 1.0 / 3.0, 2.0 / 3.0});
}

TEST(GrowthVariable, ASeedThatEndsNoSegmentLeavesEveryEntryAtItsDefault)
{
    // Point 1 lies between the two spans of one segment, so it is neither its first nor its last
    // point and nothing is claimed. The points then keep the minimum, set to 0.25 so that a plain
    // zero fill would fail.
    const Graphic bent = lines({{0, 0}, {10, 0}, {10, 10}}, {{0, 1, 2}});
    GrowthRun run(bent, {1});
    run.node->setParameterValue(G::MinParameter, 0.25);
    expectValues(run.doubles(), {0.25, 0.25, 0.25});
}

TEST(GrowthVariable, TheIntegerTypeWritesDoublesAndTheColourTypeTheGradient)
{
    {
        GrowthRun run(chain(), {0});
        // Type 1 is the integer choice, yet the result is stored as a double variable; looking up
        // an int variable under the same name must find nothing.
        run.node->setParameterValue(G::TypeParameter, 1);
        const Graphic& out = run.run();
        EXPECT_NE((out.variableIfExists<double, VariableDouble>("growth", PointComponent)), nullptr);
        EXPECT_EQ((out.variableIfExists<int, VariableInt>("growth", PointComponent)), nullptr);
    }
    for (bool invert : {false, true}) {
        GrowthRun run(chain(), {0});
        run.node->setParameterValue(G::NormalizeParameter, false);
        run.node->setParameterValue(G::TypeParameter, 2);
        run.node->setParameterValue(G::InvertParameter, invert);
        Gradient gradient(Color(1, 0, 0, 0, 1), Color(0, 0, 1, 0, 1));
        // fromValue copies the gradient, so flipping the local one below leaves the node's
        // parameter alone and serves only to compute the expected colours.
        run.node->setParameterValue(G::GradientParameterId, QVariant::fromValue(gradient));
        const Graphic& out = run.run();
        const auto* colors = out.variableIfExists<Color, VariableColor>("growth", PointComponent);
        ASSERT_NE(colors, nullptr);
        ASSERT_EQ(colors->items.size(), 4u);
        if (invert)
            gradient.flip();
        // The positions stay as they are under invert; it is the gradient that turns round. At the
        // seed, position 1 reads blue from the plain gradient and red from the flipped one.
        const double positions[] = {1.0, 2.0 / 3.0, 1.0 / 3.0, 0.0};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(colors->items[std::size_t(i)], gradient.colorAtPosition(positions[i])) << i;
        // The seed takes the gradient's end: blue, or red when inverted.
        EXPECT_NEAR(colors->items[0].blue(), invert ? 0.0 : 1.0, 1e-9);
    }
}

TEST(GrowthVariable, InvertGivesMaxMinusTheLargestPlainValueOfAPoint)
{
    // The fork at 1 is written three times, with different plain values
    // under "Normalize"; every point ends at max minus its plain value.
    const Graphic y = lines({{0, -10}, {0, 0}, {-10, 0}, {30, 0}}, {{0, 1}, {1, 2}, {1, 3}});
    GrowthRun plain(y, {0});
    plain.node->setParameterValue(G::NormalizeParameter, true);
    plain.node->setParameterValue(G::MaxParameter, 4.0);
    const std::vector<double> values = plain.doubles();
    GrowthRun inverted(y, {0});
    inverted.node->setParameterValue(G::NormalizeParameter, true);
    inverted.node->setParameterValue(G::MaxParameter, 4.0);
    // The stem and the long branch give the fork 1 - 10 / 40 = 0.75, the short branch 1 - 10 / 20
    // = 0.5. The kept 0.75 becomes 3 of 4, so the inverted value is 1. Keeping the largest of
    // already inverted values would give 2 instead.
    inverted.node->setParameterValue(G::InvertParameter, true);
    const std::vector<double> flipped = inverted.doubles();
    ASSERT_EQ(values.size(), flipped.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(flipped[i], 4.0 - values[i], 1e-9) << i;
}

TEST(GrowthVariable, AWalkOfZeroLengthGivesEveryReachedPointPositionOne)
{
    // All points coincide, so the total length is 0 and dividing by it would give NaN. Position 1
    // is used instead, which lands on the maximum of 3.
    const Graphic collapsed = lines({{5, 5}, {5, 5}, {5, 5}}, {{0, 1}, {1, 2}});
    for (bool normalize : {false, true}) {
        GrowthRun run(collapsed, {0});
        run.node->setParameterValue(G::NormalizeParameter, normalize);
        run.node->setParameterValue(G::MaxParameter, 3.0);
        const std::vector<double> values = run.doubles();
        ASSERT_EQ(values.size(), 3u);
        for (double v : values) {
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_EQ(v, 3.0);
        }
    }
}

TEST(GrowthVariable, NothingSelectedPassesACopyWithoutTheVariable)
{
    GrowthRun run(chain(), {});
    const Graphic& out = run.run();
    EXPECT_EQ(out.points.size(), 4u);
    EXPECT_EQ((out.variableIfExists<double, VariableDouble>("growth", PointComponent)), nullptr);
}

TEST(GrowthVariable, ValuesThatCameWithTheGraphicAreNeverLowered)
{
    Graphic input = chain();
    // Stored under the name the node writes to by default. The walk alone gives 1, 2/3, 1/3 and 0,
    // and the larger value stays at each point: 0.9 beats 2/3 at point 1 and 0 at point 3.
    input.variable<double, VariableDouble>("growth", PointComponent, 0.0)->items = {0.0, 0.9, 0.0, 0.9};
    GrowthRun run(input, {0});
    run.node->setParameterValue(G::NormalizeParameter, false);
    expectValues(run.doubles(), {1.0, 0.9, 1.0 / 3.0, 0.9});
}

// ---- The claiming order against the passes as written ----

struct ReferenceRecord
{
    // first and last are the segment's end points as stored; exit is the end where the walk leaves
    // it, last when walked forwards and first when reversed.
    std::uint32_t first = 0, last = 0, exit = 0;
    // Index of the claiming record, or -1 for a segment that starts at a seed or was never
    // claimed.
    int parent = -1;
    // Number of segments claimed from this one's exit; 0 marks a tip, which is what normalising
    // looks at.
    int children = 0;
    double length = 0.0;
    // active means seeded or claimed and is never cleared, so a segment gets at most one parent.
    // processed means its exit has already been offered to the list.
    bool active = false, reversed = false, processed = false;
};

// The passes over the list exactly as stated, scanning the whole list for
// every processed record; the plain values of the double variable.
std::vector<double> referenceValues(const Graphic& g, const std::vector<bool>& seeds, bool normalize)
{
    std::vector<ReferenceRecord> r(g.segments.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
        r[i].first = g.segments[i].firstPointIndex();
        r[i].last = g.segments[i].lastPointIndex();
        r[i].length = g.segments[i].length;
        // The first point is tested before the last, so a segment with seeds at both ends is
        // walked forwards.
        if (seeds[r[i].first]) {
            r[i].active = true;
            r[i].exit = r[i].last;
        } else if (seeds[r[i].last]) {
            r[i].active = r[i].reversed = true;
            r[i].exit = r[i].first;
        }
    }
    bool activated = true;
    // A segment claimed further down the list is processed in the same pass, one further up only
    // in the next, so passes repeat until one claims nothing. That ends, since a segment turns
    // active only once.
    while (activated) {
        activated = false;
        for (std::size_t i = 0; i < r.size(); ++i) {
            if (!r[i].active || r[i].processed)
                continue;
            r[i].processed = true;
            for (std::size_t j = 0; j < r.size(); ++j) {
                // Active segments are passed over, which makes the earliest claim win and also
                // stops the walk where it meets itself in a loop.
                if (j == i || r[j].active || (r[j].first != r[i].exit && r[j].last != r[i].exit))
                    continue;
                r[j].active = true;
                r[j].parent = int(i);
                ++r[i].children;
                // Entered at its first point the segment runs forwards, otherwise backwards. One
                // that both starts and ends at the exit counts as forwards.
                r[j].reversed = r[i].exit != r[j].first;
                r[j].exit = r[j].reversed ? r[j].first : r[j].last;
                activated = true;
            }
        }
    }
    std::vector<double> start(r.size(), 0.0);
    double longest = 0.0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        // Sums the lengths of all ancestors. The chain cannot loop, because a parent was active
        // before it claimed its child.
        for (int p = r[i].parent; p >= 0; p = r[std::size_t(p)].parent)
            start[i] += r[std::size_t(p)].length;
        if (r[i].active)
            longest = std::max(longest, start[i] + r[i].length);
    }
    std::vector<double> values(g.points.size(), 0.0);
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (!r[i].active)
            continue;
        // When normalising, a tip is scaled by its own walk so that its far end comes to 0: 1 - 30
        // / 30 instead of 1 - 30 / 60. A segment with children keeps the overall longest.
        const double total = normalize && r[i].children == 0 ? start[i] + r[i].length : longest;
        const Segment& s = g.segments[i];
        auto write = [&](std::uint32_t point, double d) {
            // A walk without length puts its points at position 1 instead of dividing by zero.
            // Where segments share a point, the largest position stays.
            const double position = total > 0 ? 1.0 - (start[i] + d) / total : 1.0;
            values[point] = std::max(values[point], position);
        };
        double d = 0.0;
        if (!r[i].reversed) {
            write(s.spans.front().startPoint, 0.0);
            for (const Span& span : s.spans)
                write(span.endPoint, d += span.length);
        } else {
            // A reversed segment is entered at the end of its last span, so the spans are taken
            // backwards and each writes its start point; d still grows from the entry.
            write(s.spans.back().endPoint, 0.0);
            for (auto it = s.spans.rbegin(); it != s.spans.rend(); ++it)
                write(it->startPoint, d += it->length);
        }
    }
    return values;
}

TEST(GrowthVariable, ClaimsAsThePassesOverTheListDoOnRandomDrawings)
{
    QRandomGenerator random(79);
    for (int round = 0; round < 40; ++round) {
        const int pointCount = 4 + int(random.bounded(10));
        std::vector<point_d> points;
        for (int i = 0; i < pointCount; ++i)
            points.emplace_back(random.bounded(100.0), random.bounded(100.0));
        std::vector<std::vector<std::uint32_t>> runs;
        const int segmentCount = 2 + int(random.bounded(12));
        for (int s = 0; s < segmentCount; ++s) {
            std::vector<std::uint32_t> run {std::uint32_t(random.bounded(pointCount))};
            const int spans = 1 + int(random.bounded(3));
            // Two equal indices in a row are drawn again, which rules out spans from a point to
            // itself; returning to an earlier point is allowed, so closed and self-touching
            // segments can occur.
            while (int(run.size()) <= spans) {
                const auto next = std::uint32_t(random.bounded(pointCount));
                if (next != run.back())
                    run.push_back(next);
            }
            runs.push_back(run);
        }
        const Graphic g = lines(points, runs);
        std::vector<bool> seeds(std::size_t(pointCount), false);
        std::vector<std::uint32_t> selected;
        for (int i = 0; i < pointCount; ++i)
            if (random.bounded(4) == 0) {
                seeds[std::size_t(i)] = true;
                selected.push_back(std::uint32_t(i));
            }
        // With no seed the node writes no variable, and doubles() would report that as a failure.
        if (selected.empty())
            continue;
        for (bool normalize : {false, true}) {
            GrowthRun run(g, selected);
            run.node->setParameterValue(G::NormalizeParameter, normalize);
            const std::vector<double> actual = run.doubles();
            const std::vector<double> expected = referenceValues(g, seeds, normalize);
            ASSERT_EQ(actual.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_NEAR(actual[i], expected[i], 1e-9) << "round " << round << " point " << i;
        }
    }
}

TEST(GrowthVariable, SegmentRecordsLinkAndPassTheirLengthsDown)
{
    const Graphic g = chain();
    // Records are linked by address, as the check on parents.front() shows, so this vector must
    // not grow or move its elements once setParent has been called.
    std::vector<SegmentData> records(g.segments.begin(), g.segments.end());
    EXPECT_EQ(records[1].firstPoint, 1u);
    EXPECT_EQ(records[1].lastPoint, 2u);
    records[1].setParent(&records[0], 1);
    // The second argument is the point where the segment is entered. Point 3 is the last point of
    // this segment, so the record is reversed and leaves at 2; the record above is entered at its
    // first point and stays forwards.
    records[2].setParent(&records[1], 3);
    EXPECT_FALSE(records[1].reversed);
    EXPECT_EQ(records[1].exitPoint, 2u);
    EXPECT_TRUE(records[2].reversed);
    EXPECT_EQ(records[2].exitPoint, 2u);
    ASSERT_EQ(records[0].children.size(), 1u);
    EXPECT_EQ(records[2].parents.front(), &records[1]);
    // Setting the start of the root passes down the links, adding 10 for each segment: 5 to 15,
    // then 15 to 25, then 25 to 35.
    records[0].setStartLength(5.0);
    EXPECT_NEAR(records[0].endLength, 15.0, 1e-9);
    EXPECT_NEAR(records[2].startLength, 25.0, 1e-9);
    EXPECT_NEAR(records[2].endLength, 35.0, 1e-9);
}

// ---- Interfaces ----

TEST(GrowthVariableInterfaces, TheDefaultConnectionSeedsTheFirstPointOfTheFirstSegment)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(G::IdType, true));
    ASSERT_NE(node, nullptr);
    // The first segment in the list begins at point 2, so the expected seed differs from what
    // merely taking point 0 would give.
    const Graphic g = lines({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{2, 3}, {0, 1}});
    node->initDefaultConnection(const_cast<Graphic*>(&g), nullptr);
    const auto mask = node->parameterValue(G::StartingPointsParameter).value<GraphicMask>();
    EXPECT_EQ(mask.component, PointComponent);
    EXPECT_EQ(mask.maskMode, 0);
    const ComponentMask& entry = mask.maskForGraphic(g);
    EXPECT_EQ(entry.toVector(4), (std::vector<unsigned int> {2}));

    std::unique_ptr<Node> other(Node::makeKind(G::IdType, true));
    const QVariant before = other->parameterValue(G::StartingPointsParameter);
    Graphic pointsOnly;
    pointsOnly.points = {{1, 1}, {2, 2}};
    // A graphic without segments offers no first point, and null offers nothing at all; both must
    // leave the mask as it was.
    other->initDefaultConnection(&pointsOnly, nullptr);
    other->initDefaultConnection(nullptr, nullptr);
    EXPECT_EQ(other->parameterValue(G::StartingPointsParameter).value<GraphicMask>(), before.value<GraphicMask>());
}

TEST(GrowthVariableInterfaces, CreateVariableSetsOnlyTheNameAndTheType)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(G::IdType, true));
    auto* generator = dynamic_cast<IVirudiVariableGeneratorNode*>(node.get());
    ASSERT_NE(generator, nullptr);
    const QHash<unsigned int, QVariant> before = node->parameterValues();
    const std::pair<VariableType, int> cases[] = {{VariableColor, 2}, {VariableInt, 1}, {VariableDouble, 0}};
    for (const auto& [type, option] : cases) {
        // The mask and the path component passed along are meant to have no effect, which the
        // comparison with the snapshot below checks.
        generator->createVariable(pointMask({1, 2}), QStringLiteral("width"), PathComponent, type);
        EXPECT_EQ(node->parameterValue(G::TypeParameter).toInt(), option);
    }
    EXPECT_EQ(node->parameterValue(G::NameParameter).toString(), QStringLiteral("width"));
    const QHash<unsigned int, QVariant> after = node->parameterValues();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // Name and type are the two allowed changes. Values of custom types are left out of the
        // QVariant comparison; the mask and the gradient are compared as their own types after the
        // loop.
        if (it.key() == G::NameParameter || it.key() == G::TypeParameter || it.value().userType() >= QMetaType::User)
            continue;
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key();
    }
    EXPECT_EQ(after.value(G::StartingPointsParameter).value<GraphicMask>(),
              before.value(G::StartingPointsParameter).value<GraphicMask>());
    EXPECT_EQ(after.value(G::GradientParameterId).value<Gradient>(),
              before.value(G::GradientParameterId).value<Gradient>());
}

TEST(GrowthVariableInterfaces, LabelsLayoutAndTheColourGradientRow)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(G::IdType, true));
    EXPECT_EQ(node->version(), 2u);
    EXPECT_EQ(node->attributes() & Node::VectorInput, int(Node::VectorInput));
    EXPECT_EQ(node->parameterData(G::StartingPointsParameter, Parameter::NameRole).toString(),
              QStringLiteral("Starting Points"));
    EXPECT_EQ(node->parameterData(G::InvertParameter, Parameter::NameRole).toString(), QStringLiteral("Invert"));
    EXPECT_EQ(node->parameterData(G::TypeParameter, Parameter::ViewFlagsRole).toInt(), 4);
    EXPECT_EQ(node->parameterValue(G::NameParameter).toString(), QStringLiteral("growth"));
    // Builds a fresh cache and layout on each call, so the second call reflects the changed type.
    // The empty check guards last(), which needs at least one group.
    auto rows = [&node] {
        NodeCache cache(node.get(), nullptr);
        ParameterLayout layout(QByteArrayLiteral("test"));
        node->layoutParameters(&cache, &layout);
        return layout.groups().isEmpty() ? QVector<unsigned int>() : layout.groups().last()->parameterIds();
    };
    EXPECT_EQ(rows(), (QVector<unsigned int> {2, 5, 6, 3, 4, 9, 7}));
    node->setParameterValue(G::TypeParameter, 2);
    EXPECT_EQ(rows(), (QVector<unsigned int> {2, 5, 6, 8, 9, 7}));
}

// A record as the first version wrote it: no "Invert" parameter.
QByteArray versionOneRecord()
{
    std::unique_ptr<Node> node(Node::makeKind(G::IdType, true));
    node->setParameterValue(G::MaxParameter, 7.0);
    // Owns the parameter while the node still holds it, so the next line must take it out before
    // either is destroyed.
    std::unique_ptr<Parameter> invert(node->parameter(G::InvertParameter));
    node->removeParameter(invert.get());
    node->setVersion(1);
    return recordOf(node.get());
}

TEST(GrowthVariableInterfaces, AVersionOneRecordGainsInvertAndWritesBackAsVersionTwo)
{
    ensureShapesKinds();
    const QByteArray old = versionOneRecord();
    QDataStream in(old);
    Node* read = nullptr;
    in >> read;
    std::unique_ptr<Node> owned(read);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->parameter(G::InvertParameter), nullptr);
    EXPECT_EQ(read->parameterValue(G::InvertParameter).toBool(), false);
    EXPECT_EQ(read->parameterValue(G::MaxParameter).toDouble(), 7.0);
    EXPECT_EQ(read->version(), 2u);
    // Writing back includes the added parameter and the new version, so the bytes differ from the
    // old record; reading those and writing again must change nothing more.
    const QByteArray rewritten = recordOf(read);
    EXPECT_NE(rewritten, old);
    QDataStream again(rewritten);
    Node* second = nullptr;
    again >> second;
    std::unique_ptr<Node> secondOwned(second);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(recordOf(second), rewritten);
}

TEST(GrowthVariableInterfaces, RecordsReadBackByteForByte)
{
    ensureShapesKinds();
    expectRecordRoundTrip(G::IdType, [](Node* node) {
        node->setParameterValue(G::MinParameter, 0.5);
        node->setParameterValue(G::NormalizeParameter, false);
        node->setParameterValue(G::TypeParameter, 2);
        node->setParameterValue(G::NameParameter, QStringLiteral("fade"));
        node->setParameterValue(G::InvertParameter, true);
        node->setParameterValue(G::GradientParameterId,
                                QVariant::fromValue(Gradient(Color(1, 0, 0, 0, 1), Color(0, 1, 0, 0, 0.5))));
    });
}


// ---- Fuzz seeds ----

// Writes the seeds of the four variable kinds for the fuzz corpora: run it
// with --gtest_also_run_disabled_tests and KREL_SHAPES_SEED_DIR naming the
// fuzz/corpus folder. Each kind gets its default and a changed record, the
// growth node a first-version record and the noise node one of a file
// written before the scale became a percentage; the evaluation seeds put
// each record before a graphic of a forked drawing with a moved child.
TEST(VariableNodeSeeds, DISABLED_WriteTheSeedsOfTheVariableKinds)
{
    ensureShapesKinds();
    const QString root = qEnvironmentVariable("KREL_SHAPES_SEED_DIR");
    ASSERT_FALSE(root.isEmpty());
    QDir().mkpath(root + QStringLiteral("/node_record"));
    QDir().mkpath(root + QStringLiteral("/shapes_evaluation"));
    Graphic input = lines({{0, -20}, {0, 0}, {-10, 0}, {40, 0}, {40, 30}}, {{0, 1}, {1, 2}, {1, 3, 4}});
    input.addChild(lines({{0, 0}, {5, 5}, {10, 0}}, {{0, 1, 2, 0}}), trans_affine::translation(30, 10));
    input.recalculate();
    QByteArray graphic;
    {
        QDataStream out(&graphic, QIODevice::WriteOnly);
        out << input;
    }
    auto write = [&root, &graphic](const QString& name, const QByteArray& record) {
        for (const auto& [folder, bytes] : {std::make_pair(QStringLiteral("/node_record/"), record),
                                            std::make_pair(QStringLiteral("/shapes_evaluation/"), record + graphic)}) {
            QFile file(root + folder + name);
            // A fatal failure here returns only from the lambda: the rest of this record's files
            // are skipped, and the test goes on with the next record.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
    };
    const std::pair<QByteArray, std::function<void(Node*)>> kinds[] = {
        {G::IdType,
         [](Node* node) {
             node->setParameterValue(G::StartingPointsParameter, QVariant::fromValue(pointMask({0, 4})));
             node->setParameterValue(G::TypeParameter, 2);
             node->setParameterValue(G::InvertParameter, true);
         }},
        {VariableFromDistance::IdType,
         [](Node* node) {
             node->setParameterValue(VariableFromDistance::ComponentParameter, 1);
             node->setParameterValue(VariableFromDistance::NameParameter, QStringLiteral("d"));
             node->setParameterValue(VariableFromDistance::MinDistanceParameter, 20.0);
             node->setParameterValue(VariableFromDistance::MaxDistanceParameter, 20.0);
         }},
        {VariableFromPixel::IdType,
         [](Node* node) {
             node->setParameterValue(VariableFromPixel::TypeParameter, 0);
             node->setParameterValue(VariableFromPixel::ConversionParameter, 9);
             node->setParameterValue(VariableFromPixel::NameParameter, QStringLiteral("p"));
         }},
        {VariableNoiseNode::IdType,
         [](Node* node) {
             node->setParameterValue(VariableNoiseNode::NameParameter, QStringLiteral("n"));
             node->setParameterValue(VariableNoiseNode::VariableTypeParameter, 1);
             node->setParameterValue(VariableNoiseNode::NoiseBase + 14, 1e300);
         }},
    };
    for (const auto& [kind, change] : kinds) {
        // Takes the part after the last dot; an id such as krel.plugin.node.ellipse would give
        // shapes_ellipse. Without a dot lastIndexOf returns -1 and the whole id is used.
        const QString name = QStringLiteral("shapes_") + QString::fromLatin1(kind.mid(kind.lastIndexOf('.') + 1));
        std::unique_ptr<Node> node(Node::makeKind(kind, true));
        ASSERT_NE(node, nullptr);
        // The default record has to be written before change() alters the same node.
        write(name, recordOf(node.get()));
        change(node.get());
        write(name + QStringLiteral("_changed"), recordOf(node.get()));
        if (kind == VariableNoiseNode::IdType) {
            const QByteArray current = recordOf(node.get());
            QDataStream in(current);
            // Reading the version moves the stream past that header, so pos() below gives the
            // offset where the rest of the record begins. The older seed is a header of 1.2.14
            // followed by those same bytes.
            QVersionNumber version;
            in >> version;
            QByteArray older;
            QDataStream out(&older, QIODevice::WriteOnly);
            out << QVersionNumber(1, 2, 14);
            write(name + QStringLiteral("_1_2_14"), older + current.mid(int(in.device()->pos())));
        }
    }
    write(QStringLiteral("shapes_growth_variable_v1"), versionOneRecord());
}

} // namespace growth_variable_test
} // namespace krel::test
