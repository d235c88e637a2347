// The parameter-node module in the running program: what it reports, the
// texts it brings, its kinds created through their registered commands
// (each step undone to the scene's record byte for byte), and a node's
// parameter group showing the value the node computed.

#include "studio/command_manager/command_fixture.h"
#include "studio/widgets/screenshot_compare.h"

#include "studio/commands/command.h"
#include "studio/core/core.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/plugins/iplugin.h"
#include "studio/plugins/plugin_factory.h"

#include <memory>
#include <string>

namespace krel::test {
namespace calc_program_test {

// Looks up nodes and commands by id in the installed PluginFactory and checks what they leave in a
// scene. CommandTest supplies the scene, the selection and the record helpers. The parameterised
// tests take a snapshot with beforeRecord(), run the command, look for the new node, and give the
// old and new records to expectRoundTrip(). The last test needs no scene: it evaluates a free node
// into a cache of its own and compares the parameter group built on that cache with a stored
// picture.
class CalcInTheProgram : public CommandTest
{
};

TEST_F(CalcInTheProgram, ReportsItselfAndBringsItsTexts)
{
    // The lookup goes through the installed factory, so a plugin that did not load stops the test
    // at the assertion below instead of at a null dereference.
    IPlugin* plugin = PluginFactory::installed()->pluginWithId("krel.core.parameter-nodes");
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->name(), QStringLiteral("Parameter Nodes"));
    EXPECT_EQ(plugin->description(), QStringLiteral("Adds various parameter nodes."));
    EXPECT_EQ(plugin->version(), QVersionNumber(1, 0, 0));
    EXPECT_EQ(plugin->minimumHostVersion(), QVersionNumber(1, 0, 0));
    EXPECT_EQ(translateStringList("krel.plugin.node.arithmetic.modes").size(), 5);
    EXPECT_EQ(translateStringList("krel.plugin.node.trigonometry.modes").size(), 3);
    EXPECT_FALSE(translateString("krel.plugin.node.arithmetic").isEmpty());
    // A lookup that hands back its own key for a missing text would pass the check for emptiness,
    // so the text is compared with the key as well.
    EXPECT_NE(translateString("krel.plugin.node.arithmetic"), QStringLiteral("krel.plugin.node.arithmetic"));
    const NodeInformation info = PluginFactory::installed()->getNodeInfo("krel.plugin.node.arithmetic");
    EXPECT_EQ(info.pluginId, QByteArray("krel.core.parameter-nodes"));
}

class CalcCommands : public CalcInTheProgram, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(CalcCommands, AppendTheKindToTheActiveGraphAndUndoRestoresTheScene)
{
    // One id serves twice: it names the registered command and it is the node type the command has
    // to leave in the scene.
    const QByteArray id = GetParam();
    openScene();
    // Sorting comes before the snapshot, so any reordering belongs to the "before" record and is
    // not charged to the command.
    m_scene->sortForDependencies();
    // Nothing is selected because these commands ask only for an active graph, as the enable mode
    // below confirms.
    select({});
    const QByteArray before = beforeRecord();
    std::unique_ptr<Command> command(PluginFactory::installed()->createCommand(nullptr, id));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->enableMode(), Command::GraphActive);
    command->execute(CommandContext());
    // The nodes are counted, not just searched for, so a command that inserts its node twice fails
    // too.
    int added = 0;
    for (Node* node : m_scene->nodes())
        added += node->nodeType() == id;
    EXPECT_EQ(added, 1);
    expectRoundTrip(before, record());
}

INSTANTIATE_TEST_SUITE_P(Kinds, CalcCommands,
                         ::testing::Values("krel.plugin.node.spacing_calculator", "krel.plugin.node.compare",
                                           "krel.plugin.node.invert_bool", "krel.plugin.node.math_constants",
                                           "krel.plugin.node.arithmetic", "krel.plugin.node.absolute",
                                           "krel.plugin.node.negate", "krel.plugin.node.random_number",
                                           "krel.plugin.node.clamp_number", "krel.plugin.node.blend_number",
                                           "krel.plugin.node.remap_number", "krel.plugin.node.round_number",
                                           "krel.plugin.node.trigonometry", "krel.plugin.node.number_to_text",
                                           "krel.plugin.node.gradient", "krel.plugin.node.color_variant",
                                           "krel.plugin.node.color_from_hsv", "krel.plugin.node.color_to_hsv",
                                           "krel.plugin.node.blend_color", "krel.plugin.param.node.mask_pattern",
                                           "krel.plugin.node.numbers_to_point", "krel.plugin.node.numbers_to_transform",
                                           "krel.plugin.node.point_arithmetic", "krel.plugin.node.distance",
                                           "krel.plugin.node.look_at", "krel.plugin.node.point_to_numbers",
                                           "krel.plugin.node.offset_point"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may hold letters, digits and underscores but no dots, so
                             // only the part after the last dot is kept:
                             // "krel.plugin.node.clamp_number" becomes "clamp_number". These last
                             // parts must therefore differ within the list.
                             std::string name = info.param;
                             return name.substr(name.rfind('.') + 1);
                         });

class CalcQueryCommands : public CalcInTheProgram, public ::testing::WithParamInterface<const char*>
{
};

// The query kinds work on a graphic: their commands append them behind the
// selected vector layer's content.
TEST_P(CalcQueryCommands, AppendBehindTheSelectedVectorLayerAndUndoRestoresTheScene)
{
    const QByteArray id = GetParam();
    openScene();
    Layer* layer = addLayer(true, QStringLiteral("Shapes"));
    // The layer's content node is remembered here so the new node's input can be traced back to it
    // after the command.
    Node* content = Layer::getRenderNode(layer, 0);
    m_scene->sortForDependencies();
    select({layer});
    // Work left over from the selection is finished before the snapshot, so the two records differ
    // by the command alone.
    settle();
    const QByteArray before = beforeRecord();
    std::unique_ptr<Command> command(PluginFactory::installed()->createCommand(nullptr, id));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->enableMode(), Command::VirudiSelection);
    CommandContext context;
    // The selection is assigned after takeServices(), so it stands whatever that call fills in.
    context.takeServices();
    context.selection = core::selection();
    EXPECT_EQ(command->execute(context), Command::Acted);
    settle();
    Node* added = nullptr;
    for (Node* node : m_scene->nodes())
        if (node->nodeType() == id)
            added = node;
    ASSERT_NE(added, nullptr);
    // Finding the node is not enough: its first input must be connected to the layer's content,
    // which is what being appended behind it means.
    Port* input = added->dataPort(0);
    ASSERT_NE(input, nullptr);
    ASSERT_FALSE(input->connections().isEmpty());
    EXPECT_EQ(input->connections().first()->node(), content);
    expectRoundTrip(before, record());
}

INSTANTIATE_TEST_SUITE_P(Kinds, CalcQueryCommands,
                         ::testing::Values("krel.plugin.node.point_on_path", "krel.plugin.node.query_point",
                                           "krel.plugin.node.query_segment"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(name.rfind('.') + 1);
                         });

TEST_F(CalcInTheProgram, TheArithmeticGroupShowsTheComputedResult)
{
    // The font object comes first and lives to the end of the test, so it is in place while the
    // group is laid out and drawn.
    ReferenceFont font;
    std::unique_ptr<Node> node(PluginFactory::installed()->createNode("krel.plugin.node.arithmetic", true));
    ASSERT_NE(node, nullptr);
    node->setParameterValue(2, 2); // multiplication
    // With the multiplying mode the operands give 2.0 · 3.0 = 6.0, expected under index 5 of the
    // cache; a sum would give 5.0 and be noticed.
    node->setParameterValue(3, 2.0);
    node->setParameterValue(4, 3.0);
    // The cache is built on the raw node pointer. Being declared after the node, it is also
    // destroyed before it.
    auto cache = std::make_unique<NodeCache>(node.get(), nullptr);
    cache->init();
    node->evaluate(cache.get(), EvaluationContext());
    // A wrong number stops the test here, so a later picture mismatch points to the display and
    // not to the calculation.
    ASSERT_EQ(cache->doubleValue(5), 6.0);

    // The group shows the cache: both go before the cache does.
    auto* layout = new ParameterLayout("krel.test.calc.layout");
    node->layoutParameters(cache.get(), layout);
    const QList<ParameterViewGroup*> groups = layout->findChildren<ParameterViewGroup*>();
    ASSERT_FALSE(groups.isEmpty());
    ParameterViewGroup* group = groups.first();
    // Without a parent the group is a window of its own and no longer belongs to the layout, which
    // is why both are deleted by hand below.
    group->setParent(nullptr);
    group->expandGroup(false);
    settle();
    // The width is fixed and the height is read only after the group has expanded and settled, so
    // the picture has the size of the open group.
    show(group, QSize(320, group->sizeHint().height()));
    settle();
    EXPECT_TRUE(matchesReference(group, QStringLiteral("arithmetic_group")));
    delete group;
    delete layout;
    // Events still waiting after the deletions are handled while the cache exists; only then is it
    // destroyed.
    settle();
    cache->destroy();
}

} // namespace calc_program_test
} // namespace krel::test
