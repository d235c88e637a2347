// What every built kind of the plug-in shares: records that read back to
// identical bytes, labels that are real words, and the null vector node's
// pass-through under its own identity.

#include "shapes_fixture.h"

#include "plugins/shapes/generators/arc_generator_node.h"
#include "plugins/shapes/generators/ellipse_node.h"
#include "plugins/shapes/generators/line_node.h"
#include "plugins/shapes/generators/gear_generator_node.h"
#include "plugins/shapes/generators/grid_node.h"
#include "plugins/shapes/generators/n_sided_node.h"
#include "plugins/shapes/generators/point_disk_node.h"
#include "plugins/shapes/generators/point_grid_node.h"
#include "plugins/shapes/generators/star_node.h"
#include "plugins/shapes/generators/torus_node.h"
#include "plugins/shapes/generators/rectangle_node.h"
#include "plugins/shapes/generators/spiral_generator_node.h"
#include "plugins/shapes/modifiers/null_virudi.h"

#include "studio/parameters/parameter.h"

#include <gtest/gtest.h>

#include <memory>

namespace krel::test {
using namespace krel::shapes;
namespace kinds_test {

// A value other than the default for each parameter the kinds own.
void configure(Node* node)
{
    // One function serves the whole suite by branching on the node's own type. A kind without a
    // branch, NullVirudi among those listed below, keeps its defaults and still goes through the
    // same checks.
    const QByteArray kind = node->nodeType();
    if (kind == RectangleNode::IdType) {
        node->setParameterValue(RectangleNode::ModeParameter, 2);
        // point_d is not one of QVariant's built-in types, so it has to be wrapped with fromValue;
        // the plain numbers and booleans convert by themselves. The fractions here, such as 3.5
        // and 12.25, are exact in binary, so a mismatch in the record cannot be blamed on rounding
        // of the literal.
        node->setParameterValue(RectangleNode::OriginParameter, QVariant::fromValue(point_d(3.5, -4)));
        node->setParameterValue(RectangleNode::Point2Parameter, QVariant::fromValue(point_d(-50, 20)));
        node->setParameterValue(RectangleNode::WidthParameter, 12.25);
        node->setParameterValue(RectangleNode::RadiusParameter, 4.0);
        node->setParameterValue(RectangleNode::CountParameter, 3);
    } else if (kind == EllipseNode::IdType) {
        node->setParameterValue(EllipseNode::ModeParameter, 1);
        node->setParameterValue(EllipseNode::CentreParameter, QVariant::fromValue(point_d(1, 2)));
        node->setParameterValue(EllipseNode::WidthRadiusParameter, 31.0);
        node->setParameterValue(EllipseNode::RoundnessParameter, -0.5);
        node->setParameterValue(EllipseNode::CountParameter, 5);
    } else if (kind == ArcGeneratorNode::IdType) {
        node->setParameterValue(ArcGeneratorNode::PointAParameter, QVariant::fromValue(point_d(-3, 4.5)));
        node->setParameterValue(ArcGeneratorNode::BulgeParameter, -12.5);
        node->setParameterValue(ArcGeneratorNode::ModeParameter, 1);
        node->setParameterValue(ArcGeneratorNode::ClosedParameter, true);
        node->setParameterValue(ArcGeneratorNode::CountParameter, 7);
    } else if (kind == LineNode::IdType) {
        node->setParameterValue(LineNode::PointBParameter, QVariant::fromValue(point_d(40, 8)));
        node->setParameterValue(LineNode::ModeParameter, 1);
        node->setParameterValue(LineNode::CustomControlPointsParameter, true);
        node->setParameterValue(LineNode::ControlInParameter, QVariant::fromValue(point_d(1.5, 2)));
        node->setParameterValue(LineNode::CountParameter, 4);
    } else if (kind == SpiralGeneratorNode::IdType) {
        node->setParameterValue(SpiralGeneratorNode::CentreParameter, QVariant::fromValue(point_d(7, 8)));
        // Zero has to be stored like every other value: a writer that took it for "not set" would
        // bring the default back on reading.
        node->setParameterValue(SpiralGeneratorNode::Radius1Parameter, 0.0);
        node->setParameterValue(SpiralGeneratorNode::Angle2Parameter, -90.5);
        node->setParameterValue(SpiralGeneratorNode::ModeParameter, 1);
        node->setParameterValue(SpiralGeneratorNode::CountParameter, 9);
    } else if (kind == NSidedNode::IdType) {
        node->setParameterValue(NSidedNode::RotationParameter, 12.5);
        node->setParameterValue(NSidedNode::SidesParameter, 7);
    } else if (kind == StarNode::IdType) {
        node->setParameterValue(StarNode::Radius2Parameter, 33.25);
        node->setParameterValue(StarNode::RotationParameter, -4.0);
    } else if (kind == GearGeneratorNode::IdType) {
        node->setParameterValue(GearGeneratorNode::InsetParameter, 12.5);
        node->setParameterValue(GearGeneratorNode::TeethParameter, 11);
    } else if (kind == TorusNode::IdType) {
        node->setParameterValue(TorusNode::ModeParameter, 1);
        node->setParameterValue(TorusNode::DistanceParameter, 3.5);
        node->setParameterValue(TorusNode::EndParameter, 90.0);
    } else if (kind == GridNode::IdType) {
        node->setParameterValue(GridNode::ColumnsParameter, 2);
        node->setParameterValue(GridNode::HeightParameter, 9.5);
    } else if (kind == PointDiskNode::IdType) {
        node->setParameterValue(PointDiskNode::OffsetParameter, 4);
        node->setParameterValue(PointDiskNode::ReverseParameter, true);
    } else if (kind == PointGridNode::IdType) {
        node->setParameterValue(PointGridNode::ModeParameter, 1);
        node->setParameterValue(PointGridNode::RadiusParameter, 7.25);
    }
}

// The test parameter is a kind's id, so each TEST_P below runs once for each id in the
// instantiation list and takes it from GetParam().
class EveryKind : public ::testing::TestWithParam<QByteArray>
{
protected:
    // Runs before each test body, so an instance picked out by a filter does not depend on another
    // test having prepared the kinds.
    void SetUp() override { ensureShapesKinds(); }
};

TEST_P(EveryKind, RoundTripsItsRecordToIdenticalBytes)
{
    expectRecordRoundTrip(GetParam(), configure);
}

TEST_P(EveryKind, SurvivesEveryCutOfItsRecord)
{
    // configure is passed here as well as in the round trip, so both checks deal with the same set
    // of values rather than with a node's defaults.
    expectEveryCutSurvived(GetParam(), configure, 3);
}

TEST_P(EveryKind, NamesEveryParameterWithARealWord)
{
    // From the material on: the address and the switch are the node
    // model's own rows.
    expectOwnParametersLabelled(GetParam(), [](Node* node, Parameter* parameter) {
        // The escaped literal is three characters long: N, a backslash and A. The test name tells
        // only the kind, so the parameter's id is added to the failure message.
        EXPECT_NE(node->parameterData(parameter->id(), Parameter::NameRole).toString(), QStringLiteral("N\\A"))
            << parameter->id();
    });
    // A kind's id doubles as the translation key for its label, so the id itself must have an
    // entry in the strings.
    EXPECT_FALSE(translateString(GetParam()).isEmpty());
}

// The list is kept by hand: a new kind is tested only once its id is added here, and it also needs
// a branch in configure if its parameters are to leave their defaults.
INSTANTIATE_TEST_SUITE_P(Built, EveryKind,
                         ::testing::Values(NullVirudi::IdType, EllipseNode::IdType, RectangleNode::IdType,
                                           ArcGeneratorNode::IdType, LineNode::IdType, SpiralGeneratorNode::IdType,
                                           NSidedNode::IdType, StarNode::IdType, GearGeneratorNode::IdType,
                                           TorusNode::IdType, GridNode::IdType, PointDiskNode::IdType,
                                           PointGridNode::IdType),
                         [](const ::testing::TestParamInfo<QByteArray>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the dotted prefix is cut off:
                             // "krel.plugin.node.virudi_clone" would become "virudi_clone". An id
                             // with no dot gives -1 + 1 = 0 and is kept whole. The last parts must
                             // differ between kinds, since duplicate names are rejected.
                             return info.param.mid(info.param.lastIndexOf('.') + 1).toStdString();
                         });

TEST(Kinds, OptionListsComeInTheirOrder)
{
    // A plain TEST has no SetUp of the fixture above, so it makes this call itself before asking
    // for strings.
    ensureShapesKinds();
    // configure sets the rectangle's mode to 2, the last index of a list of three, and the
    // ellipse's, arc's, line's and spiral's to 1, the last of a list of two. Shortening a list
    // would leave those values out of range.
    EXPECT_EQ(translateStringList("krel.plugin.node.rectangle.modes").size(), 3);
    EXPECT_EQ(translateStringList("krel.plugin.node.ellipse.modes").size(), 2);
    for (const char* key : {"krel.plugin.node.arc.modes", "krel.plugin.node.line.modes", "krel.plugin.node.spiral.modes"})
        EXPECT_EQ(translateStringList(key).size(), 2) << key;
    // This entry is looked up by number, so a shift in the numbering would show up here as a
    // different word.
    EXPECT_EQ(translate(34), QStringLiteral("Distance"));
}

TEST(Kinds, GeneratorsOfferLengthUnitsForSizesAndPositions)
{
    ensureShapesKinds();
    RectangleNode rectangle;
    // The nodes are built directly on the stack and not through a graph, so init() is called by
    // hand before any parameter is read.
    rectangle.init();
    // The ids are written as numbers instead of enumerators, so renumbering the parameters fails
    // here rather than passing unnoticed. The expected mask, 255, has its eight lowest bits set
    // and no others.
    for (unsigned int id : {6u, 7u, 8u, 10u, 11u})
        EXPECT_EQ(rectangle.parameterData(id, Parameter::UnitMaskRole).toInt(), 255) << id;
    EllipseNode ellipse;
    ellipse.init();
    for (unsigned int id : {5u, 6u, 7u, 8u})
        EXPECT_EQ(ellipse.parameterData(id, Parameter::UnitMaskRole).toInt(), 255) << id;
    // The mode's flags are the radius's 0x82 plus one more bit, 0x40000; the rectangle's mode must
    // carry the same combination as the ellipse's.
    EXPECT_EQ(ellipse.parameter(EllipseNode::ModeParameter)->dirty(), 0x40082u);
    EXPECT_EQ(ellipse.parameter(EllipseNode::RadiusParameter)->dirty(), 0x82u);
    EXPECT_EQ(rectangle.parameter(RectangleNode::ModeParameter)->dirty(), 0x40082u);
}

TEST(NullVector, UnconnectedGivesAnEmptyGraphicUnderItsId)
{
    ShapesGraph g;
    Node* node = g.add(NullVirudi::IdType);
    ASSERT_NE(node, nullptr);
    // Masked before comparing, so the node may carry further attribute bits without failing this
    // test.
    EXPECT_EQ(node->attributes() & 0x20, 0x20);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    // Having no input is not a failure: the run succeeds and the output exists, but holds nothing.
    // A null output would stop the test here, before it is dereferenced.
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->isEmpty());
    EXPECT_EQ(out->id.uuid, node->uniqueId());
    EXPECT_TRUE(out->id.path.empty());
}

TEST(NullVector, TwoBehindOneRectangleGiveEqualGeometryUnderTheirOwnIds)
{
    ShapesGraph g;
    Node* rectangle = g.add(RectangleNode::IdType);
    rectangle->setParameterValue(RectangleNode::RadiusParameter, 8.0);
    Node* a = g.add(NullVirudi::IdType);
    Node* b = g.add(NullVirudi::IdType);
    ASSERT_TRUE(g.connect(rectangle, a));
    ASSERT_TRUE(g.connect(rectangle, b));
    ASSERT_TRUE(g.run());
    const Graphic* source = g.output(rectangle);
    const Graphic* outA = g.output(a);
    const Graphic* outB = g.output(b);
    ASSERT_TRUE(source && outA && outB);
    // Without this check the comparisons below would also pass if all three graphics were empty.
    ASSERT_FALSE(outA->isEmpty());
    EXPECT_TRUE(samePoints(outA->points, source->points));
    EXPECT_TRUE(samePoints(outB->points, source->points));
    EXPECT_EQ(outA->segments.size(), source->segments.size());
    EXPECT_EQ(outA->id.uuid, a->uniqueId());
    EXPECT_EQ(outB->id.uuid, b->uniqueId());
    // The two lines above tie each output to its own node; this one also rules out the two nodes
    // sharing an id.
    EXPECT_NE(outA->id.uuid, outB->id.uuid);
}

TEST(NullVector, PassesAStaticGraphicOn)
{
    ShapesGraph g;
    Graphic held;
    held.addPoint(point_d(1, 2));
    held.addPoint(point_d(3, 4));
    // held stays in scope to the end of the test because its points are the reference for the
    // comparison after the run.
    Node* source = g.addSource(held);
    Node* node = g.add(NullVirudi::IdType);
    ASSERT_TRUE(g.connect(source, node));
    ASSERT_TRUE(g.run());
    ASSERT_NE(g.output(node), nullptr);
    EXPECT_TRUE(samePoints(g.output(node)->points, held.points));
}

} // namespace kinds_test
} // namespace krel::test
