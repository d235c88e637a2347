// The pen node: runs split at pauses, simplification, curves or straight
// spans, closing, the per-point variables of the matched samples, the
// merge with an input graphic, the sample records and the snapshot an
// evaluation reads while samples are appended.

#include "shapes_fixture.h"

#include "plugins/shapes/pen/virudi_pen_node.h"

#include "kernel/fitting/curve_fitter.h"
#include "kernel/fitting/line_simplifier.h"
#include "kernel/graphic/graphic_builder.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace krel::test {
using namespace krel::shapes;
namespace pen_node_test {

// Synthetic strokes with known positions, times and pen values are drawn, and the resulting
// graphic is compared with points and counts worked out by hand. The early tests call the static
// line drawing directly. The middle ones set parameters on a node and evaluate it in a graph, so
// they also cover how parameters reach that drawing. The record tests write nodes or bare sample
// lists to bytes, sometimes alter the bytes, and read them back. The last test appends samples
// while a job runs and checks the output against the full sample list. Most of them build their
// input with one wave generator, whose values differ from sample to sample so that a mismatch
// shows.
constexpr qint32 Step = 10000000; // 10 ms between samples

// `count` samples along a gentle wave to the right, spaced 5 units, 10 ms
// apart starting at `startTime` (taken modulo 2^32); `pauseAt` (when not
// negative) gets a 60 ms pause before it.
QVector<StrokeData> wave(int count, int pauseAt = -1, quint32 startTime = 0, double spacing = 5.0)
{
    // The clock is kept unsigned because adding past 2^32 is then well defined; a signed sum that
    // overflowed would be undefined behaviour. The conversion to the stored signed field happens
    // per sample, after the addition.
    QVector<StrokeData> samples;
    quint32 time = startTime;
    for (int i = 0; i < count; ++i) {
        StrokeData s;
        s.x = i * spacing;
        s.y = 20.0 * std::sin(i * spacing / 30.0);
        if (i > 0)
            time += (i == pauseAt) ? 60000000u : quint32(Step);
        s.time = qint32(time);
        // Pressure, rotation and tilt grow with the index, so a value found on a point identifies
        // the sample it came from. With i = 3, pressure is 0.13, rotation 6 and tilt (0.003,
        // -0.006).
        s.pressure = 0.1 + 0.01 * i;
        s.rotation = 2.0 * i;
        s.tiltX = 0.001 * i;
        s.tiltY = -0.002 * i;
        samples.append(s);
    }
    return samples;
}

// Draws into a fresh graphic by calling the node's static drawing directly, so tolerance is given
// in plain units here and not in the tenths the node parameter uses. The default thickness mode
// leaves the graphic without a thickness variable.
Graphic drawn(const QVector<StrokeData>& samples, double tolerance, int lineMode, bool closePath = false,
              int thickness = VirudiPenNode::NoThickness)
{
    Graphic g;
    VirudiPenNode::drawLine(samples, &g, tolerance, lineMode, closePath, thickness);
    return g;
}

// The comparison is exact on purpose: a sample that the drawing keeps is copied unchanged into the
// points, while a fitted joint that merely passes close to it must not count as a match.
bool hasPointAt(const Graphic& g, const StrokeData& s)
{
    for (const point_d& p : g.points)
        if (p.x == s.x && p.y == s.y)
            return true;
    return false;
}

// Straight spans at tolerance 0 keep every sample but each run's first and
// last (the stroke's first and last excepted): the point count tells the
// runs apart, and a run boundary's sample is the one left out.
struct RunCase
{
    // Becomes the suffix of the generated test name, so it has to be unique within the suite and
    // made of letters, digits or underscores.
    const char* name;
    int pauseAt;
    quint32 startTime;
    double spacing;
    // Whether the pause is expected to start a new run; the point counts and the presence of the
    // pause sample are both derived from it.
    bool splits;
};

class PenRuns : public ::testing::TestWithParam<RunCase>
{
};

// The same samples are drawn twice because the two line modes show a split in opposite ways: the
// sample at the pause disappears from the straight drawing and appears in the fitted one. Checking
// both keeps a mere loss of a point from passing as a split.
TEST_P(PenRuns, APauseAwayFromTheStartSplitsTheStroke)
{
    const RunCase c = GetParam();
    const QVector<StrokeData> samples = wave(40, c.pauseAt, c.startTime, c.spacing);
    const Graphic straight = drawn(samples, 0.0, VirudiPenNode::StraightLines);
    // 40 samples give 40 points in a single run; with two runs the one sample at their boundary is
    // left out, which gives 39.
    EXPECT_EQ(straight.points.size(), std::size_t(c.splits ? 39 : 40));
    EXPECT_EQ(hasPointAt(straight, samples[c.pauseAt]), !c.splits);
    // Fitted, the sample after the pause ends the first run's last curve
    // and starts the second run; a single run passes it by.
    const Graphic curves = drawn(samples, 0.0, VirudiPenNode::FittedCurves);
    EXPECT_EQ(hasPointAt(curves, samples[c.pauseAt]), c.splits);
    // Runs are joined inside one segment, so a split changes the joints and not the number of
    // segments.
    EXPECT_EQ(curves.segments.size(), 1u);
}

// In the case near the start, sample 2 lies at x = 8 and y = 20 sin(8/30), about 5.3, so roughly
// 9.6 units from the first sample and just inside the ten. In the wrap cases sample 19 is stamped
// 1000 units before the wrap, and the 60 ms step to sample 20 crosses it.
INSTANTIATE_TEST_SUITE_P(
    Pauses, PenRuns,
    ::testing::Values(RunCase {"FarFromTheStart", 20, 0u, 5.0, true},
                      RunCase {"WithinTenUnitsOfTheStart", 2, 0u, 4.0, false},
                      // The stored time wraps from 2^31 - 1 to -2^31 inside
                      // the pause: measured modulo 2^32 it is still 60 ms.
                      RunCase {"AcrossTheSignedWrap", 20, 0x80000000u - 19u * Step - 1000u, 5.0, true},
                      RunCase {"AcrossTheUnsignedWrap", 20, 0u - 19u * Step - 1000u, 5.0, true}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// Each start lies five steps before a wrap, so sample 5 lands exactly on it: stored as -2^31 in
// the first case and as 0 in the second. A time difference taken in a wider signed type would see
// a huge jump in the first case and split the stroke.
TEST(PenDrawLine, ARunWithoutAPauseNeverSplitsAcrossTheWrap)
{
    // Steady 10 ms steps through both wraps of the stored time.
    for (quint32 start : {0x80000000u - 5u * Step, 0u - 5u * Step}) {
        const Graphic g = drawn(wave(40, -1, start), 0.0, VirudiPenNode::StraightLines);
        EXPECT_EQ(g.points.size(), 40u) << start;
    }
}

// The samples lie on y = 0 except for two at y = 3, so with a tolerance of 10 only (0, 0) and
// (100, 0) survive. Two points are too few for a fitted curve, so even the curve mode has to
// produce a line.
TEST(PenDrawLine, AShortFitBecomesOneStraightSpanToTheRunsEnd)
{
    // A shallow bump within the tolerance simplifies to its two ends.
    QVector<StrokeData> samples;
    for (int i = 0; i < 6; ++i) {
        StrokeData s;
        s.x = 20.0 * i;
        s.y = (i == 2 || i == 3) ? 3.0 : 0.0;
        s.time = i * Step;
        samples.append(s);
    }
    const Graphic g = drawn(samples, 10.0, VirudiPenNode::FittedCurves);
    ASSERT_EQ(g.segments.size(), 1u);
    // Asserted rather than expected, since the first span is read right after and would not exist
    // in an empty list.
    ASSERT_EQ(g.segments[0].spans.size(), 1u);
    const Span& span = g.segments[0].spans[0];
    EXPECT_EQ(span.type, Span::Line);
    EXPECT_EQ(span.p3().x, 100.0);
    EXPECT_EQ(span.p3().y, 0.0);
}

// Closing works differently in the two line modes: fitted, the final curve is redirected to the
// first point; straight, the final sample is dropped and an extra span added. The third block
// draws the open stroke as the contrast.
TEST(PenDrawLine, ClosePathEndsOnTheFirstPoint)
{
    const QVector<StrokeData> samples = wave(30);
    // Curves: the last curve ends on the first point, no span after it.
    {
        std::vector<point_d> run;
        for (const StrokeData& s : samples)
            run.push_back(point_d(s.x, s.y));
        // Repeats the simplify and fit steps on the same points to learn how many curves to
        // expect. The result is counted as one start point plus three points per curve, so 7
        // points would mean (7 - 1) / 3 = 2 curves.
        const std::vector<point_d> fit = CurveFitter().fit(LineSimplifier().douglasPeuker(run, 1.0));
        // Rules out a fit too small to produce several curves, where the last-curve checks below
        // would say little.
        ASSERT_GE(fit.size(), 5u);
        const Graphic g = drawn(samples, 1.0, VirudiPenNode::FittedCurves, true);
        ASSERT_EQ(g.segments.size(), 1u);
        const Segment& segment = g.segments[0];
        EXPECT_EQ(segment.spans.size(), (fit.size() - 1) / 3);
        EXPECT_TRUE(segment.closed());
        EXPECT_EQ(segment.spans.back().type, Span::Curve);
        // End points are indices into the graphic's points, so 0 proves that the curve shares the
        // first point and does not merely end on a copy of it at the same place.
        EXPECT_EQ(segment.spans.back().endPoint, 0u);
        // A closed outline has as many joints as spans; one point more would mean that the end had
        // been stored separately.
        EXPECT_EQ(g.points.size(), segment.spans.size());
    }
    // Straight: a last span runs back to the first point.
    {
        const Graphic g = drawn(samples, 0.0, VirudiPenNode::StraightLines, true);
        ASSERT_EQ(g.segments.size(), 1u);
        const Segment& segment = g.segments[0];
        // Every sample but the last, then the span home.
        EXPECT_EQ(g.points.size(), 29u);
        // 29 points are joined by 28 spans, and the closing span makes 29.
        EXPECT_EQ(segment.spans.size(), 29u);
        EXPECT_TRUE(segment.closed());
        EXPECT_EQ(segment.spans.back().type, Span::Line);
        EXPECT_EQ(segment.spans.back().p3().x, samples[0].x);
        // The closing span leaves from sample 28, which confirms that sample 29, the last of the
        // 30, is the one dropped.
        EXPECT_EQ(segment.spans.back().p0().x, samples[28].x);
    }
    // Open, the stroke ends on its last sample.
    {
        const Graphic g = drawn(samples, 1.0, VirudiPenNode::FittedCurves, false);
        ASSERT_EQ(g.segments.size(), 1u);
        EXPECT_FALSE(g.segments[0].closed());
        EXPECT_EQ(g.segments[0].spans.back().p3().x, samples.last().x);
    }
}

// Closing must act on the end of the whole stroke and not on the end of its first run. Had it
// closed at the pause, nothing beyond sample 20 at x = 100 would be drawn.
TEST(PenDrawLine, ClosingAStrokeOfTwoRunsKeepsTheSecondRun)
{
    const QVector<StrokeData> samples = wave(40, 20);
    const Graphic g = drawn(samples, 0.0, VirudiPenNode::FittedCurves, true);
    ASSERT_EQ(g.segments.size(), 1u);
    EXPECT_TRUE(g.segments[0].closed());
    EXPECT_TRUE(hasPointAt(g, samples[20]));
    // The second run reaches out to the last sample before closing.
    double furthest = 0.0;
    for (const point_d& p : g.points)
        furthest = std::max(furthest, p.x);
    // The limit is sample 35 at x = 175 and not the last sample at x = 195, because closing moves
    // the final joint to the start; the joint before it is then the furthest one left.
    EXPECT_GT(furthest, samples[35].x);
}

// At tolerance 0 with straight spans point i is sample i, so the per-point variables can be
// compared by index without repeating the matching. Only the thickness depends on the mode; the
// other four variables are written in all three.
TEST(PenDrawLine, PointsTakeTheValuesOfTheirMatchedSamples)
{
    const QVector<StrokeData> samples = wave(12);
    for (int mode : {VirudiPenNode::PressureThickness, VirudiPenNode::TiltThickness,
                     VirudiPenNode::RotationThickness}) {
        const Graphic g = drawn(samples, 0.0, VirudiPenNode::StraightLines, false, mode);
        ASSERT_EQ(g.points.size(), 12u);
        auto* pressure = g.variableIfExists<double>("pressure", PointComponent);
        auto* rotation = g.variableIfExists<double>("rotation", PointComponent);
        auto* tilt = g.variableIfExists<point_d>("tilt", PointComponent);
        auto* time = g.variableIfExists<int>("time", PointComponent);
        auto* thickness = g.variableIfExists<double>("thickness", PointComponent);
        // Stops the test if a variable is missing or has another item type than the one asked for,
        // since the loop below dereferences all five pointers.
        ASSERT_TRUE(pressure && rotation && tilt && time && thickness);
        for (int i = 0; i < 12; ++i) {
            const StrokeData& s = samples[i];
            EXPECT_EQ(pressure->items[i], s.pressure);
            EXPECT_EQ(rotation->items[i], s.rotation);
            EXPECT_EQ(tilt->items[i].x, s.tiltX);
            EXPECT_EQ(tilt->items[i].y, s.tiltY);
            EXPECT_EQ(time->items[i], s.time);
            // Tilt thickness is one minus the length of the tilt vector, so an upright pen gives
            // 1. The comparison further down allows for rounding because this value is computed,
            // whereas the others are plain copies.
            const double expected = mode == VirudiPenNode::PressureThickness ? s.pressure
                                    : mode == VirudiPenNode::TiltThickness
                                        ? 1.0 - std::sqrt(s.tiltX * s.tiltX + s.tiltY * s.tiltY)
                                        : s.rotation;
            EXPECT_DOUBLE_EQ(thickness->items[i], expected) << mode << " " << i;
        }
    }
    QVector<StrokeData> tilted = wave(12);
    for (StrokeData& s : tilted) {
        // A tilt of (0.6, 0.8) has length sqrt(0.36 + 0.64) = 1, which brings the thickness down
        // to zero. As every sample has this tilt, it does not matter which one a fitted joint is
        // matched with.
        s.tiltX = 0.6;
        s.tiltY = 0.8;
    }
    const Graphic fromTilt = drawn(tilted, 1.0, VirudiPenNode::FittedCurves, false, VirudiPenNode::TiltThickness);
    auto* thickness = fromTilt.variableIfExists<double>("thickness", PointComponent);
    ASSERT_NE(thickness, nullptr);
    // Without this check an empty list would let the loop below pass without comparing anything.
    ASSERT_FALSE(thickness->items.empty());
    for (double t : thickness->items)
        EXPECT_NEAR(t, 0.0, 1e-15);
    // Without a thickness mode the variable must be absent and not just filled with a default,
    // while pressure is still recorded.
    const Graphic none = drawn(tilted, 1.0, VirudiPenNode::FittedCurves, false, VirudiPenNode::NoThickness);
    EXPECT_EQ(none.baseVariable("thickness", PointComponent), nullptr);
    EXPECT_NE(none.baseVariable("pressure", PointComponent), nullptr);
}

// Works out the expected match independently of the node and compares pressures, which differ for
// each sample. The search is greedy: it moves on from the cursor while the distance does not grow
// and stops at the first rise, so it finds a local minimum and does not scan the whole stroke.
TEST(PenDrawLine, AFittedPointTakesTheNearestSampleFromTheCursorOn)
{
    // Fitted joints lie between samples: each takes the first sample, from
    // the cursor on, after which the distance grows.
    const QVector<StrokeData> samples = wave(30);
    const Graphic g = drawn(samples, 1.0, VirudiPenNode::FittedCurves, false, VirudiPenNode::PressureThickness);
    auto* pressure = g.variableIfExists<double>("pressure", PointComponent);
    ASSERT_NE(pressure, nullptr);
    int cursor = 0;
    for (std::size_t i = 0; i < g.points.size(); ++i) {
        const point_d p = g.points[i];
        // Squared distances suffice, since only their order matters.
        const auto d2 = [&](int k) {
            return (samples[k].x - p.x) * (samples[k].x - p.x) + (samples[k].y - p.y) * (samples[k].y - p.y);
        };
        int candidate = cursor;
        // Equal distances move on to the later sample. For the first point, which lies on sample
        // 0, the distance grows at once, so sample 0 is taken and the next search begins at sample
        // 1.
        while (candidate + 1 < samples.size() && d2(candidate + 1) <= d2(candidate))
            ++candidate;
        EXPECT_EQ(pressure->items[i], samples[candidate].pressure) << i;
        // A matched sample is not offered to the next point, which keeps the matches in stroke
        // order. The clamp lets points left over at the end share the last sample and keeps the
        // index in range.
        cursor = std::min(candidate + 1, int(samples.size()) - 1);
    }
}

// ---- In a graph ----

struct PenGraph : ShapesChain
{
    explicit PenGraph(const Graphic& input = Graphic()) : ShapesChain(input) {}

    // A connected pen is appended to the chain behind the input graphic; otherwise it is only
    // added to the graph and draws its stroke alone. The cast relies on the requested kind being
    // the pen node.
    VirudiPenNode* addPen(const QVector<StrokeData>& samples, bool connected = false)
    {
        auto* pen = static_cast<VirudiPenNode*>(connected ? append(VirudiPenNode::IdType) : add(VirudiPenNode::IdType));
        pen->addData(samples);
        return pen;
    }
};

// Compares the node's output with a direct drawing at a tenth of the parameter: 50 must match a
// tolerance of 5 and 100 a tolerance of 10. The line mode is left at its default, so this also
// shows that the default draws fitted curves.
TEST(PenNode, RefinementIsTheToleranceInTenths)
{
    QVector<StrokeData> samples = wave(80, -1, 0, 3.0);
    // Jitter, so that the tolerance decides what is kept.
    for (int i = 0; i < samples.size(); ++i)
        samples[i].y += (i % 3 == 0 ? 2.0 : -1.5) * (i % 5 == 0 ? 3.0 : 1.0);
    for (double refinement : {50.0, 100.0}) {
        PenGraph graph;
        VirudiPenNode* pen = graph.addPen(samples);
        pen->setParameterValue(VirudiPenNode::RefinementParameter, refinement);
        const Graphic& out = graph.resultOf(pen);
        const Graphic expected = drawn(samples, refinement / 10.0, VirudiPenNode::FittedCurves);
        EXPECT_TRUE(samePoints(out.points, expected.points)) << refinement;
        const Graphic finer = drawn(samples, refinement / 20.0, VirudiPenNode::FittedCurves);
        // Half the tolerance must give another result; otherwise the stroke would be insensitive
        // to it and the match above would prove nothing about the scale.
        EXPECT_FALSE(samePoints(out.points, finer.points)) << refinement;
        // The graphic carries the id of the node that produced it.
        EXPECT_EQ(out.id, GraphicId(pen->uniqueId()));
    }
}

// Pins the values a new node starts with, on which other tests rely when they leave a parameter
// unset. The default refinement of 10 means a tolerance of 1 unit.
TEST(PenNode, DefaultsAndLabels)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(VirudiPenNode::IdType, true));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->version(), 2u);
    EXPECT_TRUE(node->attributes() & 0x1000);
    EXPECT_EQ(node->parameterValue(VirudiPenNode::LineModeParameter).toInt(), 1);
    EXPECT_EQ(node->parameterValue(VirudiPenNode::RefinementParameter).toDouble(), 10.0);
    EXPECT_FALSE(node->parameterValue(VirudiPenNode::ClosePathParameter).toBool());
    EXPECT_EQ(node->parameterValue(VirudiPenNode::ConnectRadiusParameter).toDouble(), 20.0);
    EXPECT_EQ(node->parameterValue(VirudiPenNode::ThicknessParameter).toInt(), 0);
    EXPECT_TRUE(node->parameterValue(VirudiPenNode::RemoveStumpsParameter).toBool());
    EXPECT_EQ(node->parameterData(VirudiPenNode::RefinementParameter, Parameter::NameRole).toString(),
              QStringLiteral("Refinement"));
    EXPECT_EQ(node->parameterData(VirudiPenNode::RefinementParameter, Parameter::UnitMaskRole).toInt(), 3072);
    EXPECT_EQ(node->parameterData(VirudiPenNode::ConnectRadiusParameter, Parameter::UnitMaskRole).toInt(), 1);
    EXPECT_EQ(node->parameterData(VirudiPenNode::RemoveStumpsParameter, Parameter::NameRole).toString(),
              QStringLiteral("Remove Stumps"));
    ASSERT_NE(node->dataPort(VirudiPenNode::InputPort), nullptr);
    EXPECT_TRUE(node->dataPort(VirudiPenNode::InputPort)->isOptional());
    ASSERT_NE(node->dataPort(VirudiPenNode::OutputPort), nullptr);
}

// One sample has no extent to draw. The evaluation must still succeed, and both a missing output
// and an empty graphic are accepted as no output.
TEST(PenNode, FewerThanTwoSamplesGiveNoOutput)
{
    for (int count : {0, 1}) {
        PenGraph graph;
        VirudiPenNode* pen = graph.addPen(wave(count));
        ASSERT_TRUE(graph.run());
        const Graphic* out = graph.output(pen);
        EXPECT_TRUE(!out || out->isEmpty()) << count;
    }
}

// A horizontal line at y = 50 from x = -50 to 150 crosses the left and right sides of a 100 by 100
// square. Span counts tell whether the crossings were cut and whether the loose ends were dropped.
TEST(PenNode, AnInputGraphicIsMergedAtTheCrossings)
{
    Graphic square;
    {
        GraphicBuilder builder(&square);
        builder.startGraphic();
        builder.drawRect(0, 0, 100, 100);
        builder.endGraphic();
    }
    QVector<StrokeData> across;
    for (double x : {-50.0, 150.0}) {
        StrokeData s;
        s.x = x;
        s.y = 50.0;
        across.append(s);
    }
    const auto spanCount = [](const Graphic& g) {
        std::size_t n = 0;
        for (const Segment& segment : g.segments)
            n += segment.spans.size();
        return n;
    };
    for (bool removeStumps : {false, true}) {
        PenGraph graph(square);
        VirudiPenNode* pen = graph.addPen(across, true);
        pen->setParameterValue(VirudiPenNode::LineModeParameter, 0);
        pen->setParameterValue(VirudiPenNode::RemoveStumpsParameter, removeStumps);
        const Graphic& out = graph.resultOf(pen);
        bool hasCorner = false;
        // The corner is not touched by the line, so finding it unchanged shows that the input
        // graphic is part of the output.
        for (const point_d& p : out.points)
            hasCorner = hasCorner || (p.x == 100.0 && p.y == 100.0);
        EXPECT_TRUE(hasCorner) << removeStumps;
        // Four sides and the line, each cut where they cross: six pieces
        // of the square and three of the line; without stumps the line's
        // two loose ends are gone.
        EXPECT_EQ(spanCount(out), removeStumps ? 7u : 9u) << removeStumps;
    }
    // Unconnected, the stroke is alone.
    PenGraph alone(square);
    VirudiPenNode* pen = alone.addPen(across);
    pen->setParameterValue(VirudiPenNode::LineModeParameter, 0);
    // The square is in the graph but not connected, so the only span is the one between the two
    // samples.
    EXPECT_EQ(spanCount(alone.resultOf(pen)), 1u);
}

// ---- Records ----

void expectSameSamples(const QVector<StrokeData>& a, const QVector<StrokeData>& b)
{
    // An assertion in a helper leaves only the helper, which is enough to keep the loop from
    // reading past the shorter list; the calling test goes on with the failure recorded.
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
        EXPECT_EQ(a[i].auxX, b[i].auxX);
        EXPECT_EQ(a[i].auxY, b[i].auxY);
        EXPECT_EQ(a[i].strokeEnd, b[i].strokeEnd);
        EXPECT_EQ(a[i].pressure, b[i].pressure);
        EXPECT_EQ(a[i].rotation, b[i].rotation);
        EXPECT_EQ(a[i].tiltX, b[i].tiltX);
        EXPECT_EQ(a[i].tiltY, b[i].tiltY);
        EXPECT_EQ(a[i].time, b[i].time);
    }
}

// Hands the node that was read to the caller, who owns it. The pointer starts as null so that the
// callers' null checks have a defined value to test.
std::unique_ptr<Node> readRecord(const QByteArray& record)
{
    QDataStream in(record);
    Node* read = nullptr;
    in >> read;
    return std::unique_ptr<Node>(read);
}

// Compares a node's record with that of an empty node, so the difference in length is the sample
// data alone: seven samples appended as a list and one singly make eight records. The start time
// lies 256 below 2^31, so the samples after the first are stored with negative times.
TEST(PenRecord, SamplesReadBackExactlyAfterTheBaseBody)
{
    ensureShapesKinds();
    std::unique_ptr<Node> empty(Node::makeKind(VirudiPenNode::IdType, true));
    const QByteArray bare = recordOf(empty.get());
    std::unique_ptr<Node> node(Node::makeKind(VirudiPenNode::IdType, true));
    auto* pen = static_cast<VirudiPenNode*>(node.get());
    QVector<StrokeData> samples = wave(7, 3, 0x7fffff00u);
    samples[2].auxX = 1.5;
    samples[2].auxY = -2.5;
    pen->addData(samples);
    pen->addData(wave(1).first());
    pen->markStrokeComplete();
    // Node ids differ between the two; the record's length does not.
    const QByteArray record = recordOf(node.get());
    EXPECT_EQ(record.size() - bare.size(), 8 * VirudiPenNode::SampleRecordSize);
    std::unique_ptr<Node> read = readRecord(record);
    ASSERT_NE(read, nullptr);
    // Writing the node again must give the same bytes, which covers the parameters and ids as well
    // as the samples.
    EXPECT_EQ(recordOf(read.get()), record);
    const QVector<StrokeData> back = static_cast<VirudiPenNode*>(read.get())->samples();
    expectSameSamples(back, pen->samples());
    ASSERT_EQ(back.size(), 8);
    EXPECT_TRUE(back.last().strokeEnd);
    // Marking the stroke complete flags the last sample only; the one before it stays unmarked.
    EXPECT_FALSE(back[6].strokeEnd);

    // One sample's record, field by field: eight big-endian doubles, the
    // flag, the time.
    QByteArray one;
    {
        QDataStream out(&one, QIODevice::WriteOnly);
        StrokeData s;
        s.x = 1.0;
        s.strokeEnd = true;
        s.time = -2;
        VirudiPenNode::writeSamples(out, {s});
    }
    // Four bytes of count, then 8 * 8 + 1 + 4 = 69 bytes for the sample. The literal is used so
    // that a change of the stored layout fails here even if the node's own size constant is
    // changed along with it.
    ASSERT_EQ(one.size(), 4 + 69);
    EXPECT_EQ(one.left(4), QByteArray::fromHex("00000001"));
    EXPECT_EQ(one.mid(4, 8), QByteArray::fromHex("3ff0000000000000"));
    // Pressure is the fifth double, hence 32 bytes into the sample. The test does not set it, so
    // 1.0 is the default of a new sample.
    EXPECT_EQ(one.mid(4 + 32, 8), QByteArray::fromHex("3ff0000000000000")); // pressure 1.0
    EXPECT_EQ(one.mid(4 + 64, 1), QByteArray::fromHex("01"));
    EXPECT_EQ(one.mid(4 + 65, 4), QByteArray::fromHex("fffffffe"));
}

// Builds an old record by taking the parameter out and setting version 1 before writing. Reading
// it must bring the parameter back switched on, and must still find the three samples behind the
// parameters.
TEST(PenRecord, AFirstFormatRecordGainsStumpRemoval)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(VirudiPenNode::IdType, true));
    Parameter* stumps = node->parameter(VirudiPenNode::RemoveStumpsParameter);
    node->removeParameter(stumps);
    // After removal the node no longer holds the parameter, so the test deletes it itself.
    delete stumps;
    node->setVersion(1);
    static_cast<VirudiPenNode*>(node.get())->addData(wave(3));
    std::unique_ptr<Node> read = readRecord(recordOf(node.get()));
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->parameter(VirudiPenNode::RemoveStumpsParameter), nullptr);
    EXPECT_TRUE(read->parameterValue(VirudiPenNode::RemoveStumpsParameter).toBool());
    EXPECT_EQ(static_cast<VirudiPenNode*>(read.get())->samples().size(), 3);
}

// Sample lists as stored: a count and the records present.
QByteArray sampleBytes(quint32 count, int present, int cutBytes = 0)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        VirudiPenNode::writeSamples(out, wave(present));
    }
    // Opened for reading and writing, the buffer keeps its contents and starts at position 0, so
    // the four bytes of the count are replaced in place.
    QDataStream patch(&bytes, QIODevice::ReadWrite);
    patch << count;
    // Cut only after the count is patched: with no samples and two bytes cut, half a count
    // remains. In the reverse order the patch would write the count whole again.
    bytes.chop(cutBytes);
    return bytes;
}

struct DamageCase
{
    const char* name;
    quint32 count;
    int present;
    // Bytes taken off the end of the list; 10 leaves the third sample incomplete, and 2 with no
    // samples present cuts into the count.
    int cutBytes;
    bool accepted;
};

class PenSampleDamage : public ::testing::TestWithParam<DamageCase>
{
};

// The target list starts with two samples, so a refused read must empty it and an accepted one
// must replace it: the whole list leaves 3 samples, not 5.
TEST_P(PenSampleDamage, OnlyWholeListsAreRead)
{
    const DamageCase c = GetParam();
    QDataStream in(sampleBytes(c.count, c.present, c.cutBytes));
    QVector<StrokeData> samples = wave(2);
    EXPECT_EQ(VirudiPenNode::readSamples(in, samples), c.accepted);
    EXPECT_EQ(samples.size(), c.accepted ? int(c.count) : 0);
}

// The huge counts must be refused against the bytes present, before any space is reserved: a
// billion samples of 69 bytes would be about 69 GB. All bits set would read as -1 if the count
// were taken as signed, which a plain upper limit would let through.
INSTANTIATE_TEST_SUITE_P(
    Lists, PenSampleDamage,
    ::testing::Values(DamageCase {"Whole", 3, 3, 0, true}, DamageCase {"Empty", 0, 0, 0, true},
                      DamageCase {"ABillionClaimed", 1000000000u, 3, 0, false},
                      DamageCase {"AllBitsClaimed", 0xffffffffu, 3, 0, false},
                      DamageCase {"OneShort", 4, 3, 0, false}, DamageCase {"CutInASample", 3, 3, 10, false},
                      DamageCase {"CutInTheCount", 3, 0, 2, false}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// The same refusal seen through a whole node record: the node is still created with its
// parameters, since these are stored before the samples, and only the stroke is lost.
TEST(PenRecord, AForgedCountInANodeRecordLeavesNoSamples)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(VirudiPenNode::IdType, true));
    static_cast<VirudiPenNode*>(node.get())->addData(wave(3));
    QByteArray record = recordOf(node.get());
    // The count sits before the three sample records at the body's end.
    QDataStream patch(&record, QIODevice::ReadWrite);
    // Counted back from the end, because the length of what precedes the samples is not fixed
    // here: three sample records, then the four bytes of the count.
    patch.device()->seek(record.size() - 3 * VirudiPenNode::SampleRecordSize - 4);
    patch << quint32(1000000000u);
    std::unique_ptr<Node> read = readRecord(record);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(static_cast<VirudiPenNode*>(read.get())->samples().isEmpty());
    EXPECT_TRUE(read->parameterValue(VirudiPenNode::RemoveStumpsParameter).toBool());
}

// Samples are not parameters, so cloning has to carry them over as well; each field is compared
// with the original.
TEST(PenNode, ACopyKeepsTheStroke)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(VirudiPenNode::IdType, true));
    static_cast<VirudiPenNode*>(node.get())->addData(wave(5));
    std::unique_ptr<Node> copy(node->clone());
    ASSERT_NE(copy, nullptr);
    expectSameSamples(static_cast<VirudiPenNode*>(copy.get())->samples(),
                      static_cast<VirudiPenNode*>(node.get())->samples());
}

// ---- Threads ----

// Samples are appended on this (the GUI) thread while the pool evaluates:
// each output must be the stroke of a whole prefix of the samples, never
// of a list caught in the middle of an append.
TEST(PenNode, EvaluationSeesWholeAppendsOnly)
{
    PenGraph graph;
    const QVector<StrokeData> all = wave(4000, -1, 0, 0.5);
    VirudiPenNode* pen = graph.addPen(all.mid(0, 2));
    pen->setParameterValue(VirudiPenNode::LineModeParameter, 0);
    pen->setParameterValue(VirudiPenNode::RefinementParameter, 0.0);
    int appended = 2;
    int passes = 0;
    // Each pass runs one job over whatever has been appended so far. The limit on passes ends the
    // test even if the samples are not used up.
    while (appended < all.size() && passes < 200) {
        ++passes;
        GraphCache* cache = graph.graphCache();
        // The cache is marked and set to evaluating before its job is created and started; the
        // matching calls after the wait end the pass before its output is read.
        cache->markWashing();
        cache->setIsEvaluating(true);
        graph.pool.createJob(cache);
        graph.pool.beginJobs();
        QElapsedTimer timer;
        timer.start();
        // At least one append follows the job's start, while it prepares.
        do {
            // Single appends and batches, as the tool and a paste do.
            if (appended < all.size())
                pen->addData(all[appended++]);
            // A batch is appended only if all seven samples remain. From 2 samples, full turns of
            // 1 + 7 lead to 3994, and single appends cover the last six.
            if (appended + 7 <= all.size()) {
                pen->addData(all.mid(appended, 7));
                appended += 7;
            }
            // Events are handled between appends so that work queued for this thread can go ahead
            // while the job runs. The wait below only polls, and the time limit keeps a job that
            // does not finish from holding the test forever.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        } while (!graph.pool.waitForIdle(0) && timer.elapsed() < 20000);
        QCoreApplication::processEvents();
        cache->setIsEvaluating(false);
        cache->finishPass();
        NodeCache* penCache = graph.cacheOf(pen);
        ASSERT_NE(penCache, nullptr);
        // The job's result has to be taken over into the cache before the output is read.
        penCache->acquireFromJob();
        const auto* out = static_cast<const Graphic*>(penCache->defaultOutputData());
        if (!out || out->points.empty())
            continue;
        // The output may be shorter than what has been appended by now, because samples added
        // after the job took its snapshot are not in it; it can't be longer.
        ASSERT_LE(out->points.size(), std::size_t(appended));
        for (std::size_t i = 0; i < out->points.size(); ++i) {
            ASSERT_EQ(out->points[i].x, all[int(i)].x) << i;
            ASSERT_EQ(out->points[i].y, all[int(i)].y) << i;
        }
    }
    // More than one pass means that appending went on across evaluations; if a single job had
    // outlasted all the appends, little would have been checked.
    EXPECT_GT(passes, 1);
}

} // namespace pen_node_test
} // namespace krel::test
