// The variable nodes evaluated in graphs: the create-variable node's
// constants, curves and gradients, the customize-stroke node's override
// words, widths and dash modes, and the fill-colour and fill-material
// nodes' per-path fills; their parameter sheets and records.

#include "shapes_fixture.h"

#include "plugins/shapes/variables/create_variable_node.h"
#include "plugins/shapes/variables/customize_stroke_node.h"
#include "plugins/shapes/variables/fill_color_node.h"
#include "plugins/shapes/variables/fill_material_node.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/falloff_curve.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/parameter.h"

#include "kernel/paint/material.h"
#include "kernel/raster/raster.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QUuid>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace krel::test {
using namespace krel::shapes;
namespace variable_nodes_test {

using Values = std::vector<std::pair<unsigned int, QVariant>>;

// The blocks hold a first and a last index, both included: {1, 2} selects elements 1 and 2. They
// apply to the one graphic with the given id, so a test passes the chain's topId() to reach the
// graphic it evaluates.
GraphicMask maskOf(Component component, const GraphicId& id, std::vector<ComponentMask::MaskBlock> blocks)
{
    GraphicMask mask(component);
    mask.maskMode = GraphicMask::CustomMask;
    mask.maskForGraphicId(id).blocks = std::move(blocks);
    return mask;
}

// `count` squares of side 10 in a row, 20 apart, one segment of four
// equal spans each. A closed square traces into two paths (2k the outline,
// 2k + 1 the filled face); an open one into one path (k).
Graphic squares(int count, bool closed = true)
{
    Graphic g;
    for (int s = 0; s < count; ++s) {
        const double x = s * 20.0;
        // The index of the square's first point, which turns corner numbers into point indices:
        // the second square starts at 4, so its corners are 4 to 7.
        const std::uint32_t first = std::uint32_t(g.points.size());
        for (const point_d& p : {point_d(x, 0), point_d(x + 10, 0), point_d(x + 10, 10), point_d(x, 10)})
            g.addPoint(p);
        std::vector<Span> spans;
        // An open square leaves out the side from the last corner to the first. With n = 4 that
        // side is i = 3, where (3 + 1) % 4 = 0 leads back to corner 0; without the modulo it would
        // point past the square's own corners.
        const std::uint32_t n = closed ? 4 : 3;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t a = first + i;
            const std::uint32_t b = first + (i + 1) % 4;
            spans.emplace_back(i, a, b, g.points[a], g.points[b]);
        }
        g.createSegment(spans);
    }
    g.recalculate();
    g.rebuildBounds(true);
    return g;
}

struct Chain : ShapesChain
{
    using ShapesChain::ShapesChain;

    // Every component of `kind` of the top graphic.
    GraphicMask everything(Component kind) const
    {
        // The filled flag goes with the range so that the mask counts as everything. The
        // fill-colour test relies on this: there a mask of points reaches the paths only when it
        // stands for all of them.
        GraphicMask all(kind);
        all.maskMode = GraphicMask::CustomMask;
        all.filled = true;
        all.maskForGraphicId(topId()).setRange(0, 0, true);
        return all;
    }
};

// ---- Create variable ----

// A create-variable node named "v" of the given type (0 decimal, 1 integer,
// 2 colour) on the given component option, masked by `blocks` of that kind.
Node* appendCreate(Chain& chain, int type, int componentOption, std::vector<ComponentMask::MaskBlock> blocks,
                   Values values = {})
{
    Node* node = chain.append(CreateVariableNode::IdType);
    if (!node)
        return nullptr;
    node->setParameterValue(VirudiVariableGeneratorNode::NameParameter, QStringLiteral("v"));
    node->setParameterValue(VirudiVariableGeneratorNode::ComponentParameter, componentOption);
    node->setParameterValue(VirudiVariableGeneratorNode::VariableTypeParameter, type);
    // The order has to match the component option: 0 points, 1 spans, 2 segments, 3 paths. The
    // option is used as the index, so callers pass 0 to 3.
    static const Component kinds[] = {PointComponent, SpanComponent, SegmentComponent, PathComponent};
    static_cast<MaskedVirudiModifierNode*>(node)->maskParameter()->initializeParameter(
        maskOf(kinds[componentOption], chain.topId(), std::move(blocks)));
    for (const auto& v : values)
        node->setParameterValue(v.first, v.second);
    return node;
}

QVariant line(double x0, double y0, double x1, double y1)
{
    // The curve runs straight between the two points: line(0, 0, 1, 1) gives back the position
    // itself, and line(0, 0.25, 1, 1) starts at 0.25.
    return QVariant::fromValue(FalloffCurve(point_d(x0, y0), point_d(x1, y1)));
}

TEST(CreateVariable, AConstantFillsEveryElementAlsoOutsideTheMask)
{
    Chain chain(squares(1));
    appendCreate(chain, 0, 1, {{1, 1}}, {{CreateVariableNode::ValueParameter, 2.5}});
    const Graphic& g = chain.result();
    const DoubleVariable* v = g.variableIfExists<double>("v", SpanComponent);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->items, (std::vector<double>{2.5, 2.5, 2.5, 2.5}));
}

struct TotalPointsCase
{
    int type;
    double bound1;
    double bound2;
};

class CreateVariableTotalPoints : public ::testing::TestWithParam<TotalPointsCase>
{
};

// Positions i / n on four points: 0, 2.5, 5, 7.5; halves go up, 10 is never
// reached, and the order of the bounds does not matter.
TEST_P(CreateVariableTotalPoints, RoundsTheCurveAtEachPointsShareOfTheCount)
{
    const TotalPointsCase c = GetParam();
    Chain chain(squares(1));
    appendCreate(chain, c.type, 0, {{0, 0}},
                 {{CreateVariableNode::UseCurveParameter, true},
                  {CreateVariableNode::CurveParameterId, line(0, 0, 1, 1)},
                  {CreateVariableNode::Bound1Parameter, c.bound1},
                  {CreateVariableNode::Bound2Parameter, c.bound2},
                  {CreateVariableNode::InterpolationParameter, CreateVariableNode::TotalPoints}});
    const Graphic& g = chain.result();
    // The decimal type gives the same rounded numbers as the integer one in this interpolation,
    // 2.5 becoming 3 and 7.5 becoming 8 in both; only the type of the variable differs.
    if (c.type == 0) {
        const DoubleVariable* v = g.variableIfExists<double>("v", PointComponent);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->items, (std::vector<double>{0, 3, 5, 8}));
    } else {
        const IntVariable* v = g.variableIfExists<int>("v", PointComponent);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->items, (std::vector<int>{0, 3, 5, 8}));
    }
}

// Both types run with the bounds in both orders, and the four cases share one expected result, so
// a first bound above the second does not turn the curve round.
INSTANTIATE_TEST_SUITE_P(Table, CreateVariableTotalPoints,
                         ::testing::Values(TotalPointsCase{0, 0, 10}, TotalPointsCase{0, 10, 0},
                                           TotalPointsCase{1, 0, 10}, TotalPointsCase{1, 10, 0}));

TEST(CreateVariable, AlongAClosedSegmentTheFirstPointEndsWithTheValueAtOne)
{
    Chain chain(squares(1));
    appendCreate(chain, 0, 0, {{0, 0}},
                 {{CreateVariableNode::UseCurveParameter, true},
                  {CreateVariableNode::CurveParameterId, line(0, 0, 1, 1)},
                  {CreateVariableNode::InterpolationParameter, CreateVariableNode::SegmentLength}});
    const Graphic& g = chain.result();
    const DoubleVariable* v = g.variableIfExists<double>("v", PointComponent);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->items.size(), 4u);
    // The walk round the outline is 40 long and passes point 0 twice, at 0 and again at 40, and
    // the later value stays: 40 / 40 = 1. The other points are met once, at 10, 20 and 30, which
    // gives 0.25, 0.5 and 0.75.
    const double expected[] = {1.0, 0.25, 0.5, 0.75};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(v->items[std::size_t(i)], expected[i], 1e-9) << i;
}

TEST(CreateVariable, AlongAnOpenSegmentTheIntegerValuesAreRoundedAndTheMaskIsIgnored)
{
    Chain chain(squares(1, false));
    // The mask picks point 3 alone, yet all four points get values. The interpolation is left at
    // its default, the walk along the segment: three sides of 10 make a length of 30, so point 1
    // gets 10 / 30 * 6 = 2.
    appendCreate(chain, 1, 0, {{3, 3}},
                 {{CreateVariableNode::UseCurveParameter, true},
                  {CreateVariableNode::CurveParameterId, line(0, 0, 1, 1)},
                  {CreateVariableNode::Bound1Parameter, 0.0},
                  {CreateVariableNode::Bound2Parameter, 6.0}});
    const IntVariable* v = chain.result().variableIfExists<int>("v", PointComponent);
    ASSERT_NE(v, nullptr);
    // Positions 0, 1/3, 2/3, 1 of 6: 0, 2, 4, 6.
    EXPECT_EQ(v->items, (std::vector<int>{0, 2, 4, 6}));
}

// A segment whose spans have no length puts its points at 0; an
// interpolation outside the list writes nothing at all.
TEST(CreateVariable, ASegmentWithoutLengthGivesPositionZeroNeverNaN)
{
    Graphic g;
    // All three points coincide, so both spans and the whole segment have length 0, and a point's
    // share of the length would be 0 / 0.
    for (int i = 0; i < 3; ++i)
        g.addPoint(point_d(5, 5));
    g.createSegment(
        std::vector<Span>{Span(0, 0, 1, g.points[0], g.points[1]), Span(1, 1, 2, g.points[1], g.points[2])});
    g.recalculate();
    for (int interpolation : {0, 7}) {
        Chain chain(g);
        // The numbers keep three outcomes apart: 0.25 is the curve at position 0, 0.0 an element
        // that was not written, and -1.0 the constant, which the curve switch puts out of use.
        appendCreate(chain, 0, 0, {{0, 0}},
                     {{CreateVariableNode::ValueParameter, -1.0},
                      {CreateVariableNode::UseCurveParameter, true},
                      {CreateVariableNode::CurveParameterId, line(0, 0.25, 1, 1)},
                      {CreateVariableNode::InterpolationParameter, interpolation}});
        // The option clamps what a user picks; a connection can bring more.
        chain.setCacheValue(chain.last, CreateVariableNode::InterpolationParameter, interpolation);
        const DoubleVariable* v = chain.result().variableIfExists<double>("v", PointComponent);
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v->items.size(), 3u);
        for (double x : v->items)
            EXPECT_EQ(x, interpolation == 0 ? 0.25 : 0.0) << interpolation;
    }
}

// Whole numbers past the integer range saturate instead of wrapping.
TEST(CreateVariable, IntegerCurveValuesBeyondTheRangeSaturate)
{
    Chain chain(squares(1));
    // The positions 0, 0.25, 0.5 and 0.75 map to -1e12, -5e11, 0 and 5e11. The first two lie below
    // the integer range and the last above it, so only the 0 fits.
    appendCreate(chain, 1, 0, {{0, 0}},
                 {{CreateVariableNode::UseCurveParameter, true},
                  {CreateVariableNode::CurveParameterId, line(0, 0, 1, 1)},
                  {CreateVariableNode::Bound1Parameter, -1e12},
                  {CreateVariableNode::Bound2Parameter, 1e12},
                  {CreateVariableNode::InterpolationParameter, CreateVariableNode::TotalPoints}});
    const IntVariable* v = chain.result().variableIfExists<int>("v", PointComponent);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->items, (std::vector<int>{std::numeric_limits<int>::min(), std::numeric_limits<int>::min(), 0,
                                          std::numeric_limits<int>::max()}));
}

TEST(CreateVariable, ColoursOverTheTotalPointsTakeTheGradientFromStartToEnd)
{
    Gradient gradient;
    for (int count : {3, 1}) {
        Graphic g;
        for (int i = 0; i < count; ++i)
            g.addPoint(point_d(i, 0));
        g.recalculate();
        Chain chain(g);
        appendCreate(chain, 2, 0, {{0, 0}},
                     {{CreateVariableNode::GradientParameterId, QVariant::fromValue(gradient)},
                      {CreateVariableNode::InterpolationParameter, CreateVariableNode::TotalPoints}});
        const ColorVariable* v = chain.result().variableIfExists<Color>("v", PointComponent);
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v->items.size(), std::size_t(count));
        for (int i = 0; i < count; ++i) {
            // Colours divide by count - 1, so three points sit at 0, 0.5 and 1 and the gradient's
            // end is reached; the curve values above divide by the count and stop short of it.
            // With a single point the divisor would be 0, so its position is set to 0.
            const double at = count > 1 ? i / double(count - 1) : 0.0;
            const Color expected = gradient.colorAtPosition(at);
            EXPECT_EQ(v->items[std::size_t(i)], expected) << count << " " << i;
            for (double channel : v->items[std::size_t(i)].channels)
                EXPECT_FALSE(std::isnan(channel));
        }
    }
    // The ends differ, so the three colours are not one colour three times.
    EXPECT_NE(gradient.colorAtPosition(0.0), gradient.colorAtPosition(1.0));
}

TEST(CreateVariable, ColoursAlongASegmentFollowTheWalk)
{
    Gradient gradient;
    Chain chain(squares(1, false));
    appendCreate(chain, 2, 0, {{0, 0}}, {{CreateVariableNode::GradientParameterId, QVariant::fromValue(gradient)}});
    const ColorVariable* v = chain.result().variableIfExists<Color>("v", PointComponent);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->items.size(), 4u);
    // The open segment has three equal sides, so point i is at i / 3 of the length: the first
    // point takes the gradient's start and the last one its end.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v->items[std::size_t(i)], gradient.colorAtPosition(i / 3.0)) << i;
}

using Rows = QVector<QVector<unsigned int>>;

// Lays the node out with a new cache and layout on each call, so the rows show its current
// parameter values. There is one inner list for each group, in the layout's order, holding that
// group's parameter ids.
Rows rowsOf(Node* node)
{
    Rows rows;
    NodeCache cache(node, nullptr);
    ParameterLayout layout(QByteArrayLiteral("test"));
    node->layoutParameters(&cache, &layout);
    for (const ParameterViewGroup* group : layout.groups())
        rows.append(group->parameterIds());
    return rows;
}

TEST(CreateVariable, TheRowsFollowTheTypeAndTheCurveSwitch)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(CreateVariableNode::IdType, true));
    ASSERT_NE(node, nullptr);
    Rows rows = rowsOf(node.get());
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows.first(), (QVector<unsigned int>{2}));
    EXPECT_EQ(rows.last(), (QVector<unsigned int>{11, 8}));
    // The switch takes away row 8 and brings 13, 14, 12 and 17. Row 11 stays in front, as it is
    // the switch itself.
    node->setParameterValue(CreateVariableNode::UseCurveParameter, true);
    EXPECT_EQ(rowsOf(node.get()).last(), (QVector<unsigned int>{11, 13, 14, 12, 17}));
    // The curve switch is still on here, but the colour type shows neither it nor the curve rows.
    // Back at the integer type the rows return as they were, so the hidden switch kept its value.
    node->setParameterValue(VirudiVariableGeneratorNode::VariableTypeParameter, 2);
    EXPECT_EQ(rowsOf(node.get()).last(), (QVector<unsigned int>{15, 17}));
    node->setParameterValue(VirudiVariableGeneratorNode::VariableTypeParameter, 1);
    EXPECT_EQ(rowsOf(node.get()).last(), (QVector<unsigned int>{11, 13, 14, 12, 17}));
    // Only the curve switch rebuilds the sheet of the node's own rows.
    for (unsigned int id : {8u, 11u, 12u, 13u, 14u, 15u, 17u})
        EXPECT_EQ(node->parameter(id)->dirty(), id == 11 ? 0x40082u : 0x82u) << id;
    EXPECT_EQ(node->version(), 2u);
}

TEST(CreateVariable, AFirstFormatRecordGainsTheInterpolationAndWritesBackInTheSecond)
{
    ensureShapesKinds();
    CreateVariableNode old;
    old.init();
    // Makes the node look like one of the first format: version 1 and no interpolation parameter.
    // Both steps have to come before recordOf, which writes the record that the test then reads.
    old.setVersion(1);
    old.setParameterValue(CreateVariableNode::ValueParameter, 3.25);
    old.setParameterValue(CreateVariableNode::UseCurveParameter, true);
    Parameter* dropped = old.parameter(CreateVariableNode::InterpolationParameter);
    // The test deletes the parameter itself after taking it off the node. It has to be off first,
    // or the node would be left with a pointer to deleted memory.
    old.removeParameter(dropped);
    delete dropped;
    const QByteArray first = recordOf(&old);
    QDataStream in(first);
    // The stream operator hands back a new node through this pointer. `owned` takes it over right
    // after the read, so that it is deleted also when an ASSERT returns early.
    Node* read = nullptr;
    in >> read;
    std::unique_ptr<Node> owned(read);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->parameter(CreateVariableNode::InterpolationParameter), nullptr);
    EXPECT_EQ(read->parameterValue(CreateVariableNode::InterpolationParameter).toInt(), 0);
    EXPECT_EQ(read->parameter(CreateVariableNode::InterpolationParameter)->dirty(), 0x82u);
    EXPECT_EQ(read->parameterValue(CreateVariableNode::ValueParameter).toDouble(), 3.25);
    EXPECT_EQ(read->version(), 2u);
    // Written again, the record is today's: it reads back to itself.
    const QByteArray second = recordOf(read);
    // The rewritten record holds the added parameter and version 2, so it must differ from the
    // first one. Reading it once more and getting the same bytes shows that the upgrade is
    // complete after one pass and changes nothing afterwards.
    EXPECT_NE(second, first);
    QDataStream again(second);
    Node* reread = nullptr;
    again >> reread;
    std::unique_ptr<Node> ownedAgain(reread);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(recordOf(reread), second);
    EXPECT_EQ(rowsOf(reread).last(), (QVector<unsigned int>{11, 13, 14, 12, 17}));
}

// ---- Customize stroke ----

TEST(CustomizeStroke, TheDefaultsOnTwoPointsWriteTheInheritWordAndTheWidthThere)
{
    Chain chain(squares(1, false));
    // Points 1 and 2 are selected. The word the defaults write, 0x333, is also the one that fills
    // the unselected points, so the two sorts of point differ in thickness only: 4.0 against 1.0.
    chain.appendMasked(CustomizeStrokeNode::IdType, maskOf(PointComponent, chain.topId(), {{1, 2}}));
    const Graphic& g = chain.result();
    const IntVariable* decoration = g.variableIfExists<int>("decoration", PointComponent);
    const DoubleVariable* thickness = g.variableIfExists<double>("thickness", PointComponent);
    ASSERT_NE(decoration, nullptr);
    ASSERT_NE(thickness, nullptr);
    EXPECT_EQ(decoration->items, (std::vector<int>{0x333, 0x333, 0x333, 0x333}));
    EXPECT_EQ(thickness->items, (std::vector<double>{1.0, 4.0, 4.0, 1.0}));
    EXPECT_EQ(g.variableIfExists<int>("dash", SegmentComponent), nullptr);
}

struct WordCase
{
    int cap;
    int inner;
    int outer;
    int word;
};

class CustomizeStrokeWords : public ::testing::TestWithParam<WordCase>
{
};

// Cap in bits 0-3, outer join in 4-7, inner join in 8-11.
TEST_P(CustomizeStrokeWords, PackCapAndJoinsIntoTheOverrideWord)
{
    // With cap 0, inner join 1 and outer join 2 the word is 0 + (2 << 4) + (1 << 8) = 0x120. The
    // two joins differ in two of the three cases, so swapping their places would show.
    const WordCase c = GetParam();
    Chain chain(squares(1, false));
    chain.appendMasked(CustomizeStrokeNode::IdType, maskOf(PointComponent, chain.topId(), {{0, 0}}),
                       {{CustomizeStrokeNode::CapParameter, c.cap},
                        {CustomizeStrokeNode::InnerJoinParameter, c.inner},
                        {CustomizeStrokeNode::OuterJoinParameter, c.outer}});
    const IntVariable* decoration = chain.result().variableIfExists<int>("decoration", PointComponent);
    ASSERT_NE(decoration, nullptr);
    EXPECT_EQ(decoration->items[0], c.word);
    EXPECT_EQ(decoration->items[1], 0x333);
}

INSTANTIATE_TEST_SUITE_P(Table, CustomizeStrokeWords,
                         ::testing::Values(WordCase{2, 3, 3, 0x332}, WordCase{0, 1, 2, 0x120},
                                           WordCase{3, 0, 1, 0x013}));

TEST(CustomizeStroke, UnselectedPointsKeepWhatTheirVariablesHeld)
{
    Graphic input = squares(1, false);
    // The input brings its own thickness, so the node writes into existing values: points 0 to 2
    // keep 7 instead of getting the default of 1.0. The block {9, 12} of the mask lies past the
    // four points and has no effect.
    input.variable<double>("thickness", PointComponent, 1.0)->items = {7, 7, 7, 7};
    Chain chain(input);
    chain.appendMasked(CustomizeStrokeNode::IdType, maskOf(PointComponent, chain.topId(), {{3, 3}, {9, 12}}),
                       {{CustomizeStrokeNode::ThicknessParameter, 2.0}});
    const DoubleVariable* thickness = chain.result().variableIfExists<double>("thickness", PointComponent);
    ASSERT_NE(thickness, nullptr);
    EXPECT_EQ(thickness->items, (std::vector<double>{7, 7, 7, 2}));
}

TEST(CustomizeStroke, ADashModeIsWrittenOnlyForASegmentsMask)
{
    Graphic input = squares(3);
    Material material;
    // The stroke is held as a copy here, so once changed it has to be set on the material, and the
    // material on the graphic, before the chain takes the input. This dash mode is what the
    // unselected segment is expected to hold.
    Stroke stroke = material.stroke();
    stroke.setDashMode(Stroke::Relative);
    material.setStroke(stroke);
    input.setMaterial(material);
    for (Component kind : {SegmentComponent, PointComponent}) {
        Chain chain(input);
        // For segments the blocks select 0 and 2, since 3 to 5 do not exist. The same blocks on
        // points do select something, and still no dash variable may appear.
        chain.appendMasked(CustomizeStrokeNode::IdType, maskOf(kind, chain.topId(), {{0, 0}, {2, 5}}),
                           {{CustomizeStrokeNode::DashModeParameter, int(Stroke::Absolute)}});
        const Graphic& g = chain.result();
        const IntVariable* dash = g.variableIfExists<int>("dash", SegmentComponent);
        if (kind == PointComponent) {
            EXPECT_EQ(dash, nullptr);
            continue;
        }
        ASSERT_NE(dash, nullptr);
        EXPECT_EQ(dash->items, (std::vector<int>{1, int(Stroke::Relative), 1}));
        // The points of the selected segments got the width as well.
        const DoubleVariable* thickness = g.variableIfExists<double>("thickness", PointComponent);
        ASSERT_NE(thickness, nullptr);
        // Each square has four points, so items 0, 4 and 8 are the first points of segments 0, 1
        // and 2. The middle segment is not selected and holds 1.0.
        EXPECT_EQ(thickness->items[0], 4.0);
        EXPECT_EQ(thickness->items[4], 1.0);
        EXPECT_EQ(thickness->items[8], 4.0);
    }
}

TEST(CustomizeStroke, TheThicknessNeverGoesBelowZero)
{
    Chain chain(squares(1, false));
    Node* node = chain.appendMasked(CustomizeStrokeNode::IdType, chain.everything(PointComponent));
    // The limit holds in two places. Setting the parameter turns -3 into 0, while setCacheValue
    // puts -5 past that step, so the evaluation has to clamp it again.
    node->setParameterValue(CustomizeStrokeNode::ThicknessParameter, -3.0);
    EXPECT_EQ(node->parameterValue(CustomizeStrokeNode::ThicknessParameter).toDouble(), 0.0);
    chain.setCacheValue(node, CustomizeStrokeNode::ThicknessParameter, -5.0);
    const DoubleVariable* thickness = chain.result().variableIfExists<double>("thickness", PointComponent);
    ASSERT_NE(thickness, nullptr);
    EXPECT_EQ(thickness->items, (std::vector<double>{0, 0, 0, 0}));
}

// ---- Fill colour ----

Color rgb(double r, double g, double b)
{
    // The last two arguments are fixed, so colours made here differ only in red, green and blue
    // and can be compared with ==.
    return Color(r, g, b, 0.0, 1.0);
}

TEST(FillColor, SelectedPathsGetTheColourAndTheOthersTheFlaggedDefault)
{
    Chain chain(squares(3, false));
    chain.appendMasked(FillColorNode::IdType, maskOf(PathComponent, chain.topId(), {{0, 0}, {2, 2}}),
                       {{FillColorNode::ColorParameterId, QVariant::fromValue(rgb(0, 1, 0))}});
    const ColorVariable* colors = chain.result().variableIfExists<Color>("color", PathComponent);
    ASSERT_NE(colors, nullptr);
    ASSERT_EQ(colors->items.size(), 3u);
    EXPECT_EQ(colors->items[0], rgb(0, 1, 0));
    EXPECT_FALSE(colors->items[0].inherit);
    EXPECT_EQ(colors->items[2], rgb(0, 1, 0));
    // The inherit flag is what marks an unselected path, with its channels all at 0; a path that
    // was given a colour has the flag cleared.
    EXPECT_TRUE(colors->items[1].inherit);
    EXPECT_EQ(colors->items[1], Color(0, 0, 0, 0, 0));
}

TEST(FillColor, TheLaterOfTwoNodesWinsWhereBothSelect)
{
    Chain chain(squares(3, false));
    chain.appendMasked(FillColorNode::IdType, maskOf(PathComponent, chain.topId(), {{0, 1}}),
                       {{FillColorNode::ColorParameterId, QVariant::fromValue(rgb(0, 1, 0))}});
    // Paths 0 and 1 are green after the first node. The second one selects path 1 alone and must
    // leave path 0 as it found it, not put it back to the flagged default.
    chain.appendMasked(FillColorNode::IdType, maskOf(PathComponent, chain.topId(), {{1, 1}}),
                       {{FillColorNode::ColorParameterId, QVariant::fromValue(rgb(0, 0, 1))}});
    const ColorVariable* colors = chain.result().variableIfExists<Color>("color", PathComponent);
    ASSERT_NE(colors, nullptr);
    ASSERT_EQ(colors->items.size(), 3u);
    EXPECT_EQ(colors->items[0], rgb(0, 1, 0));
    EXPECT_EQ(colors->items[1], rgb(0, 0, 1));
    EXPECT_TRUE(colors->items[2].inherit);
}

// Masks of points turn into paths only when they stand for everything.
TEST(FillColor, APointsMaskColoursEveryPathOnlyWhenItSelectsEverything)
{
    for (bool all : {false, true}) {
        Chain chain(squares(3, false));
        // Points 4 to 7 are all the corners of the second square, and still they do not select its
        // path. The full mask colours all three paths with the node's default, red.
        chain.appendMasked(FillColorNode::IdType,
                           all ? chain.everything(PointComponent) : maskOf(PointComponent, chain.topId(), {{4, 7}}));
        const ColorVariable* colors = chain.result().variableIfExists<Color>("color", PathComponent);
        if (!all) {
            EXPECT_EQ(colors, nullptr);
            continue;
        }
        ASSERT_NE(colors, nullptr);
        EXPECT_EQ(colors->items, (std::vector<Color>(3, rgb(1, 0, 0))));
    }
}

// ---- Fill material ----

struct FillCase
{
    const char* name;
    Values values;
    FillType type;
    bool inherit;
    Color color;
};

TEST(FillMaterial, EachModeAndTheInheritSwitchWriteTheirFill)
{
    const Color blue = rgb(0, 0, 1);
    const Color red = rgb(1, 0, 0);
    // The case "none" sets blue and still expects red: with mode 3 the colour is not copied, and
    // the fill keeps its default one. The case "inherit" adds the switch to the same values, and
    // the switch wins over the mode, since the type is ColorFill and not NoFill.
    const std::vector<FillCase> cases{
        {"colour", {{FillMaterialNode::ColorParameterId, QVariant::fromValue(blue)}}, ColorFill, false, blue},
        {"gradient", {{FillMaterialNode::ModeParameter, 1}}, GradientFill, false, red},
        {"none",
         {{FillMaterialNode::ModeParameter, 3}, {FillMaterialNode::ColorParameterId, QVariant::fromValue(blue)}},
         NoFill, false, red},
        {"inherit",
         {{FillMaterialNode::ModeParameter, 3},
          {FillMaterialNode::ColorParameterId, QVariant::fromValue(blue)},
          {FillMaterialNode::InheritParameter, true}},
         ColorFill, true, red},
    };
    for (const FillCase& c : cases) {
        Chain chain(squares(2, false));
        chain.appendMasked(FillMaterialNode::IdType, maskOf(PathComponent, chain.topId(), {{1, 1}}), c.values);
        const Graphic& g = chain.result();
        const MaterialFillVariable* fills = g.variableIfExists<MaterialFill>("fill", PathComponent);
        ASSERT_NE(fills, nullptr) << c.name;
        ASSERT_EQ(fills->items.size(), 2u) << c.name;
        const MaterialFill& written = fills->items[1];
        EXPECT_EQ(written.type, c.type) << c.name;
        EXPECT_EQ(written.inherit, c.inherit) << c.name;
        EXPECT_EQ(written.color, c.color) << c.name;
        // The unselected path keeps the default: inherit, a red colour fill.
        EXPECT_TRUE(fills->items[0].inherit) << c.name;
        EXPECT_EQ(fills->items[0].type, ColorFill) << c.name;
        EXPECT_EQ(fills->items[0].color, red) << c.name;
        // The transform variable is created along with the fill. No placement is set in these
        // cases, and the matrices are zero in all six coefficients, for the selected and the
        // unselected path alike; that is not the identity.
        const TransformVariable* transforms = g.variableIfExists<trans_affine>("transform", PathComponent);
        ASSERT_NE(transforms, nullptr) << c.name;
        for (const trans_affine& t : transforms->items)
            EXPECT_TRUE(t == trans_affine(0, 0, 0, 0, 0, 0)) << c.name;
    }
}

TEST(FillMaterial, AMaskSelectingNothingCreatesNoVariable)
{
    Chain chain(squares(2));
    Node* node = chain.append(FillMaterialNode::IdType);
    // The mode itself selects nothing, and neither variable appears. That differs from a mask
    // whose indices lie past the end, tested next, which creates both.
    static_cast<MaskedVirudiModifierNode*>(node)->maskParameter()->setMaskMode(MaskParameter::None);
    const Graphic& g = chain.result();
    EXPECT_EQ(g.variableIfExists<MaterialFill>("fill", PathComponent), nullptr);
    EXPECT_EQ(g.variableIfExists<trans_affine>("transform", PathComponent), nullptr);
}

TEST(FillMaterial, IndicesBeyondThePathsStillCreateBothVariables)
{
    Chain chain(squares(2, false));
    // Indices 5 to 9 name no existing path, but the mask is not empty, so both variables are made,
    // with one default item for each of the 2 paths.
    chain.appendMasked(FillMaterialNode::IdType, maskOf(PathComponent, chain.topId(), {{5, 9}}),
                       {{FillMaterialNode::ModeParameter, 3}});
    const Graphic& g = chain.result();
    const MaterialFillVariable* fills = g.variableIfExists<MaterialFill>("fill", PathComponent);
    const TransformVariable* transforms = g.variableIfExists<trans_affine>("transform", PathComponent);
    ASSERT_NE(fills, nullptr);
    ASSERT_NE(transforms, nullptr);
    ASSERT_EQ(fills->items.size(), 2u);
    EXPECT_EQ(transforms->items.size(), 2u);
    for (const MaterialFill& f : fills->items)
        EXPECT_TRUE(f.inherit);
}

TEST(FillMaterial, APlacementIsWrittenAsItsMatrixUnlessTransformsAreReset)
{
    LayerTransform placement;
    placement.tx = 5;
    placement.sx = 2;
    placement.sy = 3;
    placement.rot = 30;
    for (bool reset : {false, true}) {
        Chain chain(squares(1, false));
        chain.appendMasked(FillMaterialNode::IdType, chain.everything(PathComponent),
                           {{FillMaterialNode::TransformParameterId, QVariant::fromValue(placement)},
                            {FillMaterialNode::ResetTransformsParameter, reset}});
        const TransformVariable* transforms =
            chain.result().variableIfExists<trans_affine>("transform", PathComponent);
        ASSERT_NE(transforms, nullptr);
        ASSERT_EQ(transforms->items.size(), 1u);
        const trans_affine expected = reset ? trans_affine(0, 0, 0, 0, 0, 0) : placement.matrix();
        EXPECT_TRUE(transforms->items[0] == expected) << reset;
        // Fails if the placement's own matrix were all zeros, for then the comparison above could
        // not tell a written placement from a reset one.
        EXPECT_FALSE(transforms->items[0] == trans_affine(0, 0, 0, 0, 0, 0) && !reset);
    }
}

TEST(FillMaterial, TheRowsFollowTheInheritSwitchAndTheMode)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(FillMaterialNode::IdType, true));
    ASSERT_NE(node, nullptr);
    // Rows 10, 7 and 9 are there in each mode. Between them stands the one row that changes with
    // the mode, 4, 5 or 6, and mode 3 has none.
    const std::vector<std::pair<int, QVector<unsigned int>>> modes{
        {0, {10, 7, 4, 9}}, {1, {10, 7, 5, 9}}, {2, {10, 7, 6, 9}}, {3, {10, 7, 9}}};
    for (const auto& m : modes) {
        node->setParameterValue(FillMaterialNode::ModeParameter, m.first);
        const Rows rows = rowsOf(node.get());
        ASSERT_GE(rows.size(), 2);
        EXPECT_EQ(rows.first(), (QVector<unsigned int>{2}));
        EXPECT_EQ(rows.at(1), m.second) << m.first;
    }
    node->setParameterValue(FillMaterialNode::InheritParameter, true);
    EXPECT_EQ(rowsOf(node.get()).at(1), (QVector<unsigned int>{10, 9}));
    for (unsigned int id : {4u, 5u, 6u, 7u, 8u, 9u, 10u})
        EXPECT_EQ(node->parameter(id)->dirty(), (id == 7 || id == 10) ? 0x40082u : 0x82u) << id;
}

Pattern patternOf(Node* node)
{
    return node->parameterValue(FillMaterialNode::PatternParameterId).value<Pattern>();
}

TEST(FillMaterial, SwitchingToPatternGivesAnEmptyPatternTheDefaultPicture)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(FillMaterialNode::IdType, true));
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(patternOf(node.get()).raster().isNull());
    node->setParameterValue(FillMaterialNode::ModeParameter, 1);
    EXPECT_TRUE(patternOf(node.get()).raster().isNull());
    node->setParameterValue(FillMaterialNode::ModeParameter, 2);
    const QImage shipped(QStringLiteral(":/resources/default-pattern.png"));
    // The picture is a Qt resource, and the image is null when it cannot be loaded. Its size would
    // then say nothing, so the test stops here.
    ASSERT_FALSE(shipped.isNull());
    const Pattern filled = patternOf(node.get());
    EXPECT_EQ(filled.raster().width(), unsigned(shipped.width()));
    EXPECT_EQ(filled.raster().height(), unsigned(shipped.height()));

    // The user's own pattern stays through a switch away and back.
    QImage own(3, 2, QImage::Format_ARGB32);
    own.fill(Qt::blue);
    Pattern mine;
    mine.setRaster(Raster(own, true));
    node->setParameterValue(FillMaterialNode::PatternParameterId, QVariant::fromValue(mine));
    // The mode is left and entered again, because the default picture is given on the change to 2.
    // It goes in only while the pattern is empty, so the 3 by 2 raster must still be there.
    node->setParameterValue(FillMaterialNode::ModeParameter, 0);
    node->setParameterValue(FillMaterialNode::ModeParameter, 2);
    EXPECT_EQ(patternOf(node.get()).raster().width(), 3u);
    EXPECT_EQ(patternOf(node.get()).raster().height(), 2u);
}

// ---- Records and labels of the four kinds ----

void configure(Node* node)
{
    // Sets parameters according to the node's kind, so that one function serves both record tests
    // below. A kind not listed gets the mask alone, if it has one, so a kind added to the test
    // list needs a branch here.
    const QByteArray kind = node->nodeType();
    if (kind == CreateVariableNode::IdType) {
        node->setParameterValue(VirudiVariableGeneratorNode::NameParameter, QStringLiteral("width"));
        node->setParameterValue(VirudiVariableGeneratorNode::VariableTypeParameter, 1);
        node->setParameterValue(CreateVariableNode::ValueParameter, -2.75);
        node->setParameterValue(CreateVariableNode::UseCurveParameter, true);
        node->setParameterValue(CreateVariableNode::Bound2Parameter, 9.5);
        node->setParameterValue(CreateVariableNode::CurveParameterId, line(0, 1, 1, 0));
        node->setParameterValue(CreateVariableNode::InterpolationParameter, 1);
    } else if (kind == CustomizeStrokeNode::IdType) {
        node->setParameterValue(CustomizeStrokeNode::CapParameter, 2);
        node->setParameterValue(CustomizeStrokeNode::OuterJoinParameter, 1);
        node->setParameterValue(CustomizeStrokeNode::ThicknessParameter, 12.5);
        node->setParameterValue(CustomizeStrokeNode::OffsetParameter, -1.5);
        node->setParameterValue(CustomizeStrokeNode::DashModeParameter, 1);
    } else if (kind == FillColorNode::IdType) {
        node->setParameterValue(FillColorNode::ColorParameterId, QVariant::fromValue(rgb(0.25, 0.5, 1)));
    } else if (kind == FillMaterialNode::IdType) {
        node->setParameterValue(FillMaterialNode::ModeParameter, 2);
        LayerTransform placement;
        placement.tx = 4;
        placement.rot = 12;
        node->setParameterValue(FillMaterialNode::TransformParameterId, QVariant::fromValue(placement));
        node->setParameterValue(FillMaterialNode::ResetTransformsParameter, true);
    }
    // The graphic id is random, so two nodes configured here differ in their records. Only records
    // that stem from the same configured node can be compared byte for byte.
    if (auto* masked = dynamic_cast<MaskedVirudiModifierNode*>(node))
        masked->maskParameter()->initializeParameter(
            maskOf(PathComponent, GraphicId(QUuid::createUuid(), {1}), {{0, 2}}));
}

// Runs each of its tests once for each kind id in the list below. SetUp calls ensureShapesKinds()
// first, because a test gets only the id and a node has to be made from it.
class VariableKinds : public ::testing::TestWithParam<QByteArray>
{
protected:
    void SetUp() override { ensureShapesKinds(); }
};

TEST_P(VariableKinds, RoundTripTheirRecordsToIdenticalBytes)
{
    expectRecordRoundTrip(GetParam(), configure);
}

TEST_P(VariableKinds, SurviveEveryCutOfTheirRecords)
{
    expectEveryCutSurvived(GetParam(), configure, 2);
}

TEST_P(VariableKinds, LabelEveryOwnParameter)
{
    expectOwnParametersLabelled(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Built, VariableKinds,
                         ::testing::Values(CreateVariableNode::IdType, CustomizeStrokeNode::IdType,
                                           FillColorNode::IdType, FillMaterialNode::IdType),
                         [](const ::testing::TestParamInfo<QByteArray>& info) {
                             // Test names in googletest may hold only letters, digits and
                             // underscores, so the part after the last dot of the id is used. For
                             // an id without a dot lastIndexOf gives -1, and mid(0) is the whole
                             // id.
                             return info.param.mid(info.param.lastIndexOf('.') + 1).toStdString();
                         });

TEST(VariableKinds, TheFixedLabelsAndOptionLists)
{
    // A plain TEST does not derive from the VariableKinds class, so its SetUp does not run and the
    // call is made here.
    ensureShapesKinds();
    std::unique_ptr<Node> stroke(Node::makeKind(CustomizeStrokeNode::IdType, true));
    EXPECT_EQ(stroke->parameterData(4, Parameter::NameRole).toString(), QStringLiteral("Cap"));
    EXPECT_EQ(stroke->parameterData(9, Parameter::NameRole).toString(), QStringLiteral("Dash Mode"));
    EXPECT_EQ(stroke->parameterValue(CustomizeStrokeNode::ThicknessParameter).toDouble(), 4.0);
    std::unique_ptr<Node> material(Node::makeKind(FillMaterialNode::IdType, true));
    EXPECT_EQ(material->parameterData(10, Parameter::NameRole).toString(), QStringLiteral("Inherit from Vector"));
    // The colour row of this kind takes its text from the fill-colour node's string, so a new
    // wording there shows up here too.
    EXPECT_EQ(material->parameterData(4, Parameter::NameRole).toString(),
              translateString("krel.plugin.node.fill_color.color"));
    std::unique_ptr<Node> variable(Node::makeKind(CreateVariableNode::IdType, true));
    EXPECT_EQ(variable->parameterData(17, Parameter::NameRole).toString(), QStringLiteral("Interpolation"));
    EXPECT_EQ(variable->parameterData(8, Parameter::NameRole).toString(), translate(9));
    EXPECT_EQ(variable->parameterData(11, Parameter::NameRole).toString(),
              translateString("krel.plugin.node.create_variable.use_curve"));
}

} // namespace variable_nodes_test
} // namespace krel::test
