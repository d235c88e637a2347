// The rectangle and ellipse generators evaluated in a graph on the
// evaluation pool: their shapes in every mode, the subdivision counts, the
// roundness of the ellipse's curves, and the point budget that keeps a
// huge count from a file or a connection from exhausting memory.

#include "shapes_fixture.h"

#include "plugins/shapes/generators/ellipse_node.h"
#include "plugins/shapes/generators/generator_budget.h"
#include "plugins/shapes/generators/rectangle_node.h"

#include "studio/parameters/parameter.h"

#include <gtest/gtest.h>

#include <QMutex>

#include <cmath>
#include <limits>

namespace krel::test {
using namespace krel::shapes;
namespace generators_test {

// Handle length, as a fraction of the radius, that makes one cubic span follow a quarter circle
// closely; a radius of 10 gives handles of about 5.519.
constexpr double kHandle = 0.55191502449;

// The log lines written while in scope.
class LogCapture
{
public:
    // The buffer is static, so the lines of an earlier capture are cleared before the handler goes
    // in. Captures must not overlap: a second one would empty the lines of the first.
    LogCapture()
    {
        s_lines.clear();
        // qInstallMessageHandler takes a plain function pointer, so the lambda can capture nothing
        // and has to reach the buffer through static members.
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            // Messages can arrive from the evaluation pool's threads while the test thread reads,
            // so the handler and lines() both take the mutex.
            QMutexLocker lock(&s_mutex);
            s_lines << text;
        });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

private:
    QtMessageHandler m_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
};

double length(const vector_d& v)
{
    return std::hypot(v.x, v.y);
}

// The default width of 250 and height of 75 give the corners and the area, 250 * 75 = 18750.
TEST(Rectangle, TheDefaultIsOneClosedSegmentOfFourCorners)
{
    ShapesGraph g;
    Node* node = g.add(RectangleNode::IdType);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->segments.size(), 1u);
    EXPECT_TRUE(out->segments[0].closed());
    ASSERT_EQ(out->points.size(), 4u);
    const point_d corners[] = {{0, 0}, {250, 0}, {250, 75}, {0, 75}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(out->points[i].x, corners[i].x) << i;
        EXPECT_DOUBLE_EQ(out->points[i].y, corners[i].y) << i;
    }
    EXPECT_NEAR(enclosedArea(*out), 18750.0, 1e-9);
    EXPECT_EQ(out->id.uuid, node->uniqueId());
}

// The outline is closed, so it has as many points as spans: three spans on each of four sides make
// 12. With a radius, each side has its own two end points, 8 in all, and two inner points, 8 more.
TEST(Rectangle, ACountSplitsTheSidesAndNotTheRoundedCorners)
{
    ShapesGraph g;
    Node* node = g.add(RectangleNode::IdType);
    node->setParameterValue(RectangleNode::CountParameter, 3);
    ASSERT_TRUE(g.run());
    EXPECT_EQ(g.output(node)->points.size(), 12u);

    node->setParameterValue(RectangleNode::RadiusParameter, 10.0);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    // Four corner arcs of one span each, four sides of three spans.
    EXPECT_EQ(out->points.size(), 8u + 4u * 2u);
    int curves = 0;
    for (const Segment& s : out->segments)
        for (const Span& span : s.spans)
            curves += span.type == Span::Curve;
    EXPECT_EQ(curves, 4);
}

TEST(Rectangle, RoundedCornersAreQuarterArcs)
{
    ShapesGraph g;
    Node* node = g.add(RectangleNode::IdType);
    node->setParameterValue(RectangleNode::RadiusParameter, 10.0);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    ASSERT_FALSE(out->points.empty());
    EXPECT_DOUBLE_EQ(out->points[0].x, 10.0);
    EXPECT_DOUBLE_EQ(out->points[0].y, 0.0);
    int curves = 0;
    for (const Span& span : out->segments.at(0).spans) {
        if (span.type != Span::Curve)
            continue;
        ++curves;
        EXPECT_NEAR(length(span.controlOut), kHandle * 10.0, 1e-9);
        EXPECT_NEAR(length(span.controlIn), kHandle * 10.0, 1e-9);
    }
    EXPECT_EQ(curves, 4);
    // Rounding replaces four corner squares, 4 * r * r in all, with one circle of pi * r * r:
    // 18750 - 85.84 = 18664.16. The tolerance of 0.1 percent is there because a cubic only
    // approximates a quarter circle.
    const double expected = 18750.0 - (4.0 - M_PI) * 100.0;
    EXPECT_NEAR(enclosedArea(*out), expected, expected * 0.001);
}

TEST(Rectangle, ARadiusBeyondHalfTheShortSideLeavesNoStraightSpanThere)
{
    ShapesGraph g;
    Node* node = g.add(RectangleNode::IdType);
    node->setParameterValue(RectangleNode::RadiusParameter, 60.0);
    ASSERT_TRUE(g.run());
    for (const Span& span : g.output(node)->segments.at(0).spans) {
        // A line collapsed to one point also counts as vertical here, so a leftover straight span
        // of zero length fails the test as well.
        const bool vertical = std::abs(span.p0().x - span.p3().x) < 1e-9;
        EXPECT_FALSE(span.type == Span::Line && vertical) << "a straight span on a short side";
    }
}

// One row of the placement table; point2 matters in mode 2 only.
struct ModeCase
{
    int mode;
    point_d origin;
    point_d point2;
    bounds_d expected; // x1, y1, x2, y2
};

class RectangleModes : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(RectangleModes, PlaceTheRectangle)
{
    const ModeCase c = GetParam();
    ShapesGraph g;
    Node* node = g.add(RectangleNode::IdType);
    node->setParameterValue(RectangleNode::ModeParameter, c.mode);
    node->setParameterValue(RectangleNode::OriginParameter, QVariant::fromValue(c.origin));
    node->setParameterValue(RectangleNode::Point2Parameter, QVariant::fromValue(c.point2));
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    ASSERT_EQ(out->points.size(), 4u);
    EXPECT_NEAR(out->bounds.x1, c.expected.x1, 1e-9);
    EXPECT_NEAR(out->bounds.y1, c.expected.y1, 1e-9);
    EXPECT_NEAR(out->bounds.x2, c.expected.x2, 1e-9);
    EXPECT_NEAR(out->bounds.y2, c.expected.y2, 1e-9);
}

// Mode 0 puts the origin at the corner with the smallest x and y: 10 + 250 = 260 and 20 + 75 = 95.
// Mode 1 centres on it: 10 - 125 = -115 and 20 - 37.5 = -17.5. Mode 2 spans the two points, and
// its bounds are ordered even where point2 lies left of the origin.
INSTANTIATE_TEST_SUITE_P(Table, RectangleModes,
                         ::testing::Values(ModeCase {0, {10, 20}, {0, 0}, {10, 20, 260, 95}},
                                           ModeCase {1, {10, 20}, {0, 0}, {-115, -17.5, 135, 57.5}},
                                           ModeCase {2, {0, 0}, {-50, 20}, {-50, 0, 0, 20}},
                                           ModeCase {2, {5, 5}, {105, 55}, {5, 5, 105, 55}}));

// The ordered bounds in the table above hide the direction of drawing, so this looks at the first
// two points themselves.
TEST(Rectangle, TheSecondPointModeDrawsANegativeWidthFromTheOrigin)
{
    ShapesGraph g;
    Node* node = g.add(RectangleNode::IdType);
    node->setParameterValue(RectangleNode::ModeParameter, RectangleNode::TwoPointMode);
    node->setParameterValue(RectangleNode::Point2Parameter, QVariant::fromValue(point_d(-50, 20)));
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    ASSERT_EQ(out->points.size(), 4u);
    // The second corner lies at origin + width: the width is -50.
    EXPECT_DOUBLE_EQ(out->points[1].x - out->points[0].x, -50.0);
}

TEST(Rectangle, AnUnknownModeDrawsNothing)
{
    ShapesGraph g;
    Node* node = g.add(RectangleNode::IdType);
    // The value goes in through the cache, as one from a connection would, and not through
    // setParameterValue. The run still succeeds and yields an empty graphic, not a null one.
    g.setCacheValue(node, RectangleNode::ModeParameter, 7);
    ASSERT_TRUE(g.run());
    ASSERT_NE(g.output(node), nullptr);
    EXPECT_TRUE(g.output(node)->isEmpty());
}

TEST(Rectangle, ACountPast16BitsIsClampedNotWrapped)
{
    // Wrapping would turn 70000 into 4464; the clamp holds it at 65535, and a negative count ends
    // at 0.
    EXPECT_EQ(generatorCount16(70000), 65535);
    EXPECT_EQ(generatorCount16(65536), 65535);
    EXPECT_EQ(generatorCount16(-3), 0);
    EXPECT_EQ(generatorCount16(12), 12);
    ShapesGraph g;
    Node* node = g.add(RectangleNode::IdType);
    // 65536 wrapped to 16 bits would be 0: one span per side.
    g.setCacheValue(node, RectangleNode::CountParameter, 65536);
    ASSERT_TRUE(g.run());
    EXPECT_EQ(g.output(node)->points.size(), 4u * 65535u);
}

TEST(Ellipse, IsOfTheThirdRecordVersion)
{
    EllipseNode node;
    EXPECT_EQ(node.version(), 3u);
}

// The circle takes 50 on both axes, so x runs from 10 - 50 = -40 to 60. The unequal radii 80 and
// 30 are set from the start so that a mix-up would show.
TEST(Ellipse, TheCircleModeUsesTheRadiusForBothAxes)
{
    ShapesGraph g;
    Node* node = g.add(EllipseNode::IdType);
    node->setParameterValue(EllipseNode::CentreParameter, QVariant::fromValue(point_d(10, 20)));
    node->setParameterValue(EllipseNode::RadiusParameter, 50.0);
    node->setParameterValue(EllipseNode::WidthRadiusParameter, 80.0);
    node->setParameterValue(EllipseNode::HeightRadiusParameter, 30.0);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    EXPECT_NEAR(out->bounds.x1, -40.0, 1e-6);
    EXPECT_NEAR(out->bounds.x2, 60.0, 1e-6);
    EXPECT_NEAR(out->bounds.y1, -30.0, 1e-6);
    EXPECT_NEAR(out->bounds.y2, 70.0, 1e-6);

    // Now the radius of 50 is ignored: x starts at 10 - 80 = -70 and y at 20 - 30 = -10.
    node->setParameterValue(EllipseNode::ModeParameter, EllipseNode::EllipseMode);
    ASSERT_TRUE(g.run());
    out = g.output(node);
    EXPECT_NEAR(out->bounds.x1, -70.0, 1e-6);
    EXPECT_NEAR(out->bounds.x2, 90.0, 1e-6);
    EXPECT_NEAR(out->bounds.y1, -10.0, 1e-6);
    EXPECT_NEAR(out->bounds.y2, 50.0, 1e-6);
}

// Four quarters of two spans make 8. The first starts straight above the centre at the default
// radius of 200, so y is 7 - 200 = -193.
TEST(Ellipse, ACountSplitsEachQuarterFromTheTopPoint)
{
    ShapesGraph g;
    Node* node = g.add(EllipseNode::IdType);
    node->setParameterValue(EllipseNode::CentreParameter, QVariant::fromValue(point_d(5, 7)));
    node->setParameterValue(EllipseNode::CountParameter, 2);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    ASSERT_EQ(out->segments.size(), 1u);
    EXPECT_TRUE(out->segments[0].closed());
    EXPECT_EQ(out->segments[0].spans.size(), 8u);
    EXPECT_DOUBLE_EQ(out->segments[0].spans.front().p0().x, 5.0);
    EXPECT_DOUBLE_EQ(out->segments[0].spans.front().p0().y, 7.0 - 200.0);
}

// The first number is the roundness, the second the expected handle length as a fraction of the
// radius.
class EllipseRoundness : public ::testing::TestWithParam<std::pair<double, double>>
{
};

TEST_P(EllipseRoundness, SetsTheHandleFactor)
{
    ShapesGraph g;
    Node* node = g.add(EllipseNode::IdType);
    node->setParameterValue(EllipseNode::RadiusParameter, 100.0);
    node->setParameterValue(EllipseNode::RoundnessParameter, GetParam().first);
    ASSERT_TRUE(g.run());
    for (const Span& span : g.output(node)->segments.at(0).spans) {
        EXPECT_NEAR(length(span.controlOut), GetParam().second * 100.0, 1e-7);
        EXPECT_NEAR(length(span.controlIn), GetParam().second * 100.0, 1e-7);
    }
}

// The factor moves by half the roundness: 0.5519 - 0.5 = 0.0519 at -1 and 0.5519 + 0.5 = 1.0519 at
// 1.
INSTANTIATE_TEST_SUITE_P(Table, EllipseRoundness,
                         ::testing::Values(std::make_pair(-1.0, 0.05191502449), std::make_pair(0.0, kHandle),
                                           std::make_pair(1.0, 1.05191502449),
                                           // Beyond the bounds: clamped by the parameter.
                                           std::make_pair(3.0, 1.05191502449)));

TEST(Ellipse, ACircleEnclosesItsArea)
{
    ShapesGraph g;
    Node* node = g.add(EllipseNode::IdType);
    ASSERT_TRUE(g.run());
    const double expected = M_PI * 200.0 * 200.0;
    EXPECT_NEAR(enclosedArea(*g.output(node)), expected, expected * 0.001);
}

TEST(Ellipse, AHugeCountByAConnectionGivesAnEmptyGraphicAndALogLine)
{
    ShapesGraph g;
    Node* node = g.add(EllipseNode::IdType);
    LogCapture log;
    // Two to the power 31 is one past the largest 32-bit int, so the shift needs the 64-bit type.
    g.setCacheValue(node, EllipseNode::CountParameter, qlonglong(1) << 31);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->isEmpty());
    EXPECT_EQ(out->id.uuid, node->uniqueId());
    EXPECT_TRUE(log.lines().join('\n').contains(QStringLiteral("krel.plugin.node.ellipse"))) << log.lines().join('\n').toStdString();

    // A negative count read as unsigned is as huge.
    g.setCacheValue(node, EllipseNode::CountParameter, -1);
    ASSERT_TRUE(g.run());
    EXPECT_TRUE(g.output(node)->isEmpty());
    // Within the budget the shape comes back.
    g.setCacheValue(node, EllipseNode::CountParameter, 4);
    ASSERT_TRUE(g.run());
    EXPECT_EQ(g.output(node)->points.size(), 16u);
}

TEST(Ellipse, AnOldRecordGetsTheParametersItLacks)
{
    ensureShapesKinds();
    EllipseNode old;
    old.init();
    // Makes the node look like an old one: the version goes back to 1 and the roundness is taken
    // out before the record is written.
    old.setVersion(1);
    Parameter* dropped = old.parameter(EllipseNode::RoundnessParameter);
    old.removeParameter(dropped);
    // Once removed, the parameter no longer belongs to the node, so the test deletes it.
    delete dropped;
    old.setParameterValue(EllipseNode::RadiusParameter, 42.0);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        Node* n = &old;
        out << n;
    }
    QDataStream in(bytes);
    Node* read = nullptr;
    in >> read;
    // Takes ownership before the assertions, since a fatal one returns at once and would leak the
    // node.
    std::unique_ptr<Node> owned(read);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->parameter(EllipseNode::RoundnessParameter), nullptr);
    EXPECT_EQ(read->parameterValue(EllipseNode::RoundnessParameter).toDouble(), 0.0);
    EXPECT_EQ(read->parameterValue(EllipseNode::RadiusParameter).toDouble(), 42.0);
}

} // namespace generators_test
} // namespace krel::test
