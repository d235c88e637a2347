/*
 * Checks that a parameter node gives each parameter one port at most in the right direction, and
 * that the material node turns its 18 parameters into a Material. Values go in through
 * setParameterValue, are held in a NodeCache, and come out as the Material that evaluate writes to
 * parameter 16. The same option indices in parameters 5 and 9 also decide which controls the
 * layout lists. The fixture calls init() before each of its tests, while the record tests leave it
 * out on purpose, because they depend on a node that has no parameters yet.
 */
#include "studio/nodes/material_node.h"

#include "studio/plugins/plugin_factory.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/option_parameter.h"
#include "studio/graph/port.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace krel {
namespace material_node_test {
// Keeps the codes in the order they arrive, so a test can compare the whole sequence and notice a
// missing, extra or repeated event.
struct Listener : IEventListener
{
    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        Q_UNUSED(sender)
        Q_UNUSED(a)
        Q_UNUSED(b)
        codes.push_back(code);
    }
    std::vector<int> codes;
};

bool hasPort(const Node& node, unsigned int id, PortDirection direction)
{
    return node.parameterPort(id, direction) != nullptr;
}

TEST(ParameterNode, MarksItselfAndConcealsItsAddress)
{
    // The flags passed in are kept and 0x8000 is added to them, so 0x4 must come out with both
    // bits set.
    ParameterNode node(QByteArrayLiteral("krel.test.math"), 0x4);
    EXPECT_EQ(node.attributes() & 0x8000, 0x8000);
    EXPECT_EQ(node.attributes() & 0x4, 0x4);
    node.init();
    EXPECT_FALSE(node.parameterData(Node::SelfParameter, Parameter::ExposedRole).toBool());
    EXPECT_FALSE(hasPort(node, Node::SelfParameter, OutputDirection));
    EXPECT_TRUE(node.variable(QByteArrayLiteral("krel.diagram.node.showParams")).toBool());
    EXPECT_FALSE(node.parameterData(Node::SelfParameter, Parameter::ListedRole).toBool());
    // The counterpart to the check above: Enabled stays listed, so being unlisted belongs to the
    // node's own parameter and not to the built-in ones in general.
    EXPECT_TRUE(node.parameterData(Node::EnabledParameter, Parameter::ListedRole).toBool());

    auto* in = new DoubleParameter(2, QVariant(1.0), 2);
    node.addInputParameter(in);
    EXPECT_TRUE(node.parameterData(2, Parameter::ExposedRole).toBool());
    // The node hands back the very object it was given, not a copy.
    EXPECT_EQ(node.parameter(2), in);
    // Null is accepted and ignored by both calls; there is nothing to compare afterwards, the test
    // only has to get past them.
    node.addOutputParameter(nullptr);
    node.addInputParameter(nullptr);
}

struct OneWayCase
{
    unsigned int id;
    bool output;
};

class ParameterNodeOneWay : public ::testing::TestWithParam<OneWayCase>
{
};

// Results of a parameter node feed other nodes and inputs take values: each
// gets the port of its own direction only, whatever its id.
TEST_P(ParameterNodeOneWay, GetsThePortOfItsDirectionOnly)
{
    const OneWayCase c = GetParam();
    const PortDirection wanted = c.output ? OutputDirection : InputDirection;
    const PortDirection other = c.output ? InputDirection : OutputDirection;
    ParameterNode node(QByteArrayLiteral("krel.test.math"), 0);
    node.init();
    auto* p = new DoubleParameter(c.id, QVariant(1.0), 2);
    if (c.output)
        node.addOutputParameter(p);
    else
        node.addInputParameter(p);
    EXPECT_TRUE(hasPort(node, c.id, wanted));
    EXPECT_FALSE(hasPort(node, c.id, other));
    // The port mode goes with the direction: 2 for an output, 1 for an input.
    EXPECT_EQ(node.parameterData(c.id, Parameter::PortModeRole).toInt(), c.output ? 2 : 1);

    // Exposed again after being concealed, it keeps its one direction.
    node.concealParameter(p);
    node.exposeParameter(p);
    EXPECT_TRUE(hasPort(node, c.id, wanted));
    EXPECT_FALSE(hasPort(node, c.id, other));
}

// The ids are mixed so that neither parity nor size can explain the direction: 2 and 999 are both
// outputs, and input 3 lies below output 999 while input 1201 lies above it.
INSTANTIATE_TEST_SUITE_P(Directions, ParameterNodeOneWay,
                         ::testing::Values(OneWayCase{2, true}, OneWayCase{3, false}, OneWayCase{999, true},
                                           OneWayCase{1200, true}, OneWayCase{1201, false}),
                         [](const ::testing::TestParamInfo<OneWayCase>& info) {
                             // GoogleTest wants unique names of letters, digits and underscores;
                             // OneWayCase{2, true} becomes output_2.
                             return (info.param.output ? "output_" : "input_") + std::to_string(info.param.id);
                         });

// GoogleTest builds a new fixture for each test, so values set on the node in one test do not
// reach the next.
class MaterialNodeTest : public ::testing::Test
{
protected:
    void SetUp() override { node.init(); }
    MaterialNode node;
};

TEST_F(MaterialNodeTest, InitMakesEighteenParametersWithThreePorts)
{
    // Together with the loop below, the count pins the ids to 0 through 17, with no gap and no
    // extra parameter.
    EXPECT_EQ(node.parameters().size(), 18);
    for (unsigned int id = 0; id <= 17; ++id)
        EXPECT_NE(node.parameter(id), nullptr) << id;
    EXPECT_EQ(MaterialNode::IdType, QByteArray("krel.core.node.material"));
    EXPECT_EQ(node.version(), 2u);
    EXPECT_EQ(node.attributes() & 0x8000, 0x8000);
    EXPECT_TRUE(node.variable(QByteArrayLiteral("krel.diagram.node.showParams")).toBool());
    EXPECT_FALSE(node.parameterData(0, Parameter::ExposedRole).toBool());

    // Collected in rising id order, an id once even if it had ports both ways, so the list can be
    // compared as a whole.
    std::vector<unsigned int> withPorts;
    for (unsigned int id = 0; id <= 17; ++id)
        if (hasPort(node, id, InputDirection) || hasPort(node, id, OutputDirection))
            withPorts.push_back(id);
    EXPECT_EQ(withPorts, (std::vector<unsigned int>{2, 10, 16}));
    EXPECT_TRUE(hasPort(node, 2, InputDirection));
    EXPECT_TRUE(hasPort(node, 10, InputDirection));
    EXPECT_TRUE(hasPort(node, 16, OutputDirection));
    EXPECT_FALSE(hasPort(node, 16, InputDirection));
}

TEST_F(MaterialNodeTest, ParametersStartFromTheDefaultMaterial)
{
    // Expected values are taken from a default Material rather than written out, so this test
    // follows when those defaults change.
    const Material m;
    const Stroke s = m.stroke();
    EXPECT_EQ(node.parameterValue(5).toInt(), int(m.fill()));
    EXPECT_EQ(node.parameterValue(9).toInt(), int(m.strokeFill()));
    EXPECT_EQ(node.parameterValue(10).toDouble(), s.thickness());
    // Parameter 13 holds the offset as a percentage, a hundred times the stroke's own value;
    // evaluation divides it again, 50 giving 0.5.
    EXPECT_EQ(node.parameterValue(13).toDouble(), s.offset() * 100.0);
    EXPECT_EQ(node.parameterValue(15).toDouble(), s.miterLimit());
    EXPECT_EQ(node.parameterValue(17).toBool(), m.autoClose());
    // The two fill choices carry 0x40000 on top of the 0x82 that parameter 2 has.
    EXPECT_EQ(node.parameter(5)->dirty(), 0x40082u);
    EXPECT_EQ(node.parameter(9)->dirty(), 0x40082u);
    EXPECT_EQ(node.parameter(2)->dirty(), 0x82u);
    EXPECT_EQ(node.parameter(16)->parameterType(), DataMaterial);
    EXPECT_EQ(node.parameter(17)->parameterType(), DataBool);
    EXPECT_EQ(node.parameter(3)->parameterType(), DataGradient);
    EXPECT_EQ(node.parameter(8)->parameterType(), DataPattern);
    auto* fill = dynamic_cast<OptionParameter*>(node.parameter(5));
    ASSERT_NE(fill, nullptr);
    // The order matters as much as the names, since the value is the index: 0 evaluates to
    // ColorFill and 3 to NoFill.
    EXPECT_EQ(fill->options(), (QStringList{"Color", "Gradient", "Pattern", "None"}));
    auto* cap = dynamic_cast<OptionParameter*>(node.parameter(14));
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->options(), (QStringList{"Butt", "Square", "Round"}));
}

TEST_F(MaterialNodeTest, LimitsNamesAndRoles)
{
    // A value out of range is clamped, not refused: the call still returns true and 5000 is kept
    // as 999.
    EXPECT_TRUE(node.setParameterValue(13, 5000.0));
    EXPECT_EQ(node.parameterValue(13).toDouble(), 999.0);
    node.setParameterValue(13, -5000.0);
    EXPECT_EQ(node.parameterValue(13).toDouble(), -999.0);
    node.setParameterValue(10, -3.0);
    EXPECT_EQ(node.parameterValue(10).toDouble(), 0.0);
    node.setParameterValue(15, 1e6);
    EXPECT_EQ(node.parameterValue(15).toDouble(), 999.0);

    EXPECT_EQ(node.parameterData(13, Parameter::UnitMaskRole).toInt(), 1024);
    EXPECT_EQ(node.parameterData(10, Parameter::UnitMaskRole).toInt(), 0);
    EXPECT_TRUE(node.parameterData(16, Parameter::ReadOnlyRole).toBool());
    EXPECT_FALSE(node.parameterData(2, Parameter::ReadOnlyRole).toBool());
    EXPECT_EQ(node.parameterData(17, Parameter::NameRole).toString(), QStringLiteral("Close Fill"));
    EXPECT_EQ(node.parameterData(14, Parameter::NameRole).toString(), QStringLiteral("End Cap"));
    EXPECT_EQ(node.parameterData(3, Parameter::NameRole).toString(), QStringLiteral("Fill Gradient"));
    // Without language files the translated names show their ids.
    EXPECT_EQ(node.parameterData(2, Parameter::NameRole).toString(),
              QStringLiteral("krel.core.node.material.fill_color"));
    EXPECT_EQ(node.parameterData(1, Parameter::NameRole).toString(), QStringLiteral("Enabled"));
}

TEST_F(MaterialNodeTest, StoredMaterialIsAnnounced)
{
    Listener listener;
    node.addEventListener(&listener, QByteArrayLiteral("test"));
    Material m;
    m.setAutoClose(true);
    m.setFill(GradientFill);
    node.setMaterial(m);
    EXPECT_EQ(node.material().fill(), GradientFill);
    EXPECT_TRUE(node.material().autoClose());
    // Exactly one event for the whole material, although two of its fields were set.
    EXPECT_EQ(listener.codes, std::vector<int>{MaterialChanged});
    // The listener is a local and is destroyed before the fixture's node, so it has to be
    // unregistered here.
    node.removeEventListener(&listener);
}

TEST_F(MaterialNodeTest, EvaluationBuildsTheMaterialFromTheCachedValues)
{
    Pattern strokePattern;
    strokePattern.setRotation(1.25);
    node.setParameterValue(8, QVariant::fromValue(strokePattern));
    node.setParameterValue(5, 3);
    node.setParameterValue(9, 2);
    node.setParameterValue(13, 50.0);
    node.setParameterValue(10, 4.0);
    node.setParameterValue(14, 2);
    node.setParameterValue(11, 1);
    node.setParameterValue(12, 2);
    node.setParameterValue(15, 7.0);
    node.setParameterValue(17, true);
    // Made after the values above are set, so that evaluation finds them in the cache.
    NodeCache cache(&node, nullptr);
    node.evaluate(&cache, EvaluationContext());
    const QVariant out = cache.value(16);
    // Checked before unpacking, because value() on a variant of an unrelated type gives a default
    // Material and the checks below would then fail without showing why.
    ASSERT_EQ(out.userType(), qMetaTypeId<Material>());
    const Material m = out.value<Material>();
    EXPECT_EQ(m.fill(), NoFill);
    EXPECT_EQ(m.strokeFill(), PatternFill);
    EXPECT_EQ(m.strokePattern().rotation(), 1.25);
    EXPECT_TRUE(m.autoClose());
    const Stroke s = m.stroke();
    // Compared with a tolerance because the offset is scaled from 50; the other numbers pass
    // through unchanged and must match exactly.
    EXPECT_DOUBLE_EQ(s.offset(), 0.5);
    EXPECT_EQ(s.thickness(), 4.0);
    EXPECT_EQ(s.cap(), Stroke::RoundCap);
    EXPECT_EQ(s.innerJoin(), Stroke::InnerJoinBevel);
    EXPECT_EQ(s.outerJoin(), Stroke::OuterJoinRound);
    EXPECT_EQ(s.miterLimit(), 7.0);

    // A colour fill takes the colour of parameter 2.
    const Color teal(0.0, 0.5, 0.5, 0.0, 1.0);
    // Only the cache changes here. The node's own parameter 5 still says 3 (None), so a ColorFill
    // result proves that evaluate reads the cache.
    cache.setValue(5, 0);
    cache.setValue(2, QVariant::fromValue(teal));
    node.evaluate(&cache, EvaluationContext());
    EXPECT_EQ(cache.value(16).value<Material>().fill(), ColorFill);
    EXPECT_EQ(cache.value(16).value<Material>().fillColor(), teal);
}

TEST_F(MaterialNodeTest, LayoutShowsTheControlsOfTheChosenFills)
{
    NodeCache cache(&node, nullptr);
    // Fill is set to Gradient and stroke to None. The fill group then lists the gradient,
    // parameter 3, but neither colour nor pattern, and the stroke group has no fill control
    // besides the choice itself.
    cache.setValue(5, 1);
    cache.setValue(9, 3);
    ParameterLayout layout(QByteArrayLiteral("test"));
    node.layoutParameters(&cache, &layout);
    ASSERT_EQ(layout.groups().size(), 2);
    EXPECT_EQ(layout.groups().at(0)->title(), QStringLiteral("Fill"));
    EXPECT_EQ(layout.groups().at(0)->parameterIds(), (QVector<unsigned int>{5, 3, 17}));
    EXPECT_EQ(layout.groups().at(1)->title(), QStringLiteral("Stroke"));
    // Ids are compared in the order the layout lists them, which is not numeric: 15 and 14 come
    // before 11 and 12.
    EXPECT_EQ(layout.groups().at(1)->parameterIds(), (QVector<unsigned int>{9, 10, 13, 15, 14, 11, 12}));
}

TEST(MaterialNodeRecord, VersionOneRecordsGainCloseFillFromTheStoredMaterial)
{
    // A node made for reading starts without parameters, as records of
    // version 1 left the switch out.
    MaterialNode writer;
    Material stored;
    // True differs from what a new node's material has, so finding it later shows that it came
    // from the record.
    stored.setAutoClose(true);
    writer.setMaterial(stored);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        writer.writeToStream(out, Node::WriteInfo());
    }

    MaterialNode old;
    {
        QDataStream in(bytes);
        Node::ReadInfo info;
        // The version is handed in by the reader, which lets the same bytes be read once as
        // version 1 and once as version 2.
        info.nodeVersion = 1;
        old.readFromStream(in, info);
        ASSERT_EQ(in.status(), QDataStream::Ok);
    }
    ASSERT_NE(old.parameter(17), nullptr);
    EXPECT_TRUE(old.parameterValue(17).toBool());
    EXPECT_EQ(old.parameter(17)->dirty(), 0x82u);
    EXPECT_TRUE(old.material().autoClose());

    MaterialNode current;
    {
        QDataStream in(bytes);
        Node::ReadInfo info;
        info.nodeVersion = 2;
        current.readFromStream(in, info);
        ASSERT_EQ(in.status(), QDataStream::Ok);
    }
    // Version 2 adds nothing on reading: the writer had no parameters, so there is still no 17,
    // though the material itself arrives.
    EXPECT_EQ(current.parameter(17), nullptr);
    EXPECT_TRUE(current.material().autoClose());

    // A damaged record keeps the stored material and adds nothing.
    MaterialNode damaged;
    {
        // Cutting three bytes off the end makes the read fail. Version 1 is kept, so only the
        // failed read can be what prevents parameter 17 from being added.
        QDataStream in(bytes.left(bytes.size() - 3));
        Node::ReadInfo info;
        info.nodeVersion = 1;
        damaged.readFromStream(in, info);
        EXPECT_NE(in.status(), QDataStream::Ok);
    }
    EXPECT_EQ(damaged.parameter(17), nullptr);
    // The record says true, so false means the node still has the material it was constructed
    // with.
    EXPECT_FALSE(damaged.material().autoClose());
}

TEST(MaterialNodeRegistry, TheFrameworkRegistersTheMaterialNode)
{
    PluginFactory registry;
    registry.init();
    // The node arrives with its 18 parameters though init() is not called on it here; the caller
    // owns it, and the cast pointer below only borrows it.
    std::unique_ptr<Node> made(registry.createNode(MaterialNode::IdType, true));
    auto* node = dynamic_cast<MaterialNode*>(made.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parameters().size(), 18);
}

} // namespace material_node_test

} // namespace krel
