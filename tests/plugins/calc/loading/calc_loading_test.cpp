// The built parameter-node module, loaded by the real plug-in loader from
// an extensions folder into a registry of its own: its identity and the
// records it registers, in the order it registers them.

#include "studio/commands/append_node_command.h"
#include "studio/commands/command_kinds.h"
#include "studio/core/program_version.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/plugins/iplugin.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/value_types.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace krel {
namespace calc_loading_test {


// `menuBits` is compared with the record's attributes. One `dataType` serves for input and output,
// since each kind has the same type on both sides.
struct Row
{
    const char* id;
    QVector<QByteArray> categories;
    qint32 menuBits;
    qint32 dataType;
};

// Every kind the plug-in registers, in its order.
QVector<Row> table()
{
    using C = NodeInformation::NodeCategoryIds;
    // Bit 1 puts a kind in the diagram's menus, bit 2 in the node library and bit 0x20 in the mask
    // menu, so 3 means the first two and 0x21 the diagram and mask menus. The order of the rows is
    // itself tested.
    return {
        {"krel.plugin.node.spacing_calculator", {C::Parameter, C::Brush, C::Utility}, 2, 0},
        {"krel.plugin.node.gradient", {C::Parameter, C::Color}, 3, 0},
        {"krel.plugin.node.color_variant", {C::Parameter, C::Color}, 3, 0},
        {"krel.plugin.node.color_from_hsv", {C::Parameter, C::Color}, 3, 0},
        {"krel.plugin.node.color_to_hsv", {C::Parameter, C::Color}, 3, 0},
        {"krel.plugin.node.blend_color", {C::Parameter, C::Color}, 3, 0},
        {"krel.plugin.node.compare", {C::Parameter, C::Math}, 3, 0},
        {"krel.plugin.node.invert_bool", {C::Parameter, C::Math}, 3, 0},
        {"krel.plugin.param.node.mask_pattern", {C::Virudi, C::Mask}, 0x21, 0},
        {"krel.plugin.node.numbers_to_point", {C::Parameter, C::Conversion}, 3, 0},
        {"krel.plugin.node.numbers_to_transform", {C::Parameter, C::Conversion}, 3, 0},
        {"krel.plugin.node.math_constants", {C::Parameter, C::Math}, 3, 0},
        {"krel.plugin.node.arithmetic", {C::Parameter, C::Math}, 3, 0},
        {"krel.plugin.node.absolute", {C::Parameter, C::Math}, 3, 0},
        {"krel.plugin.node.negate", {C::Parameter, C::Math}, 3, 0},
        {"krel.plugin.node.point_arithmetic", {C::Parameter, C::Math}, 3, 0},
        {"krel.plugin.node.random_number", {C::Parameter, C::Math}, 3, 0},
        {"krel.plugin.node.clamp_number", {C::Parameter, C::Math}, 3, 0},
        {"krel.plugin.node.blend_number", {C::Parameter, C::Math}, 3, 0},
        {"krel.plugin.node.distance", {C::Parameter, C::Math}, 3, 0},
        {"krel.plugin.node.look_at", {C::Parameter, C::Math}, 3, 0},
        {"krel.plugin.node.remap_number", {C::Parameter, C::Math}, 3, 0},
        {"krel.plugin.node.round_number", {C::Parameter, C::Math}, 3, 0},
        {"krel.plugin.node.trigonometry", {C::Parameter, C::Math}, 3, 0},
        {"krel.plugin.node.point_to_numbers", {C::Parameter, C::Conversion}, 3, 0},
        {"krel.plugin.node.number_to_text", {C::Parameter, C::Conversion}, 3, 0},
        {"krel.plugin.node.point_on_path", {C::Parameter, C::Virudi}, 1, 2},
        {"krel.plugin.node.offset_point", {C::Parameter, C::Math}, 3, 0},
        {"krel.plugin.node.query_point", {C::Parameter, C::Query}, 1, 2},
        {"krel.plugin.node.query_segment", {C::Parameter, C::Query}, 1, 2},
    };
}

// Only the address matters: it is handed out as the menu pointer, and the hooks in SetUp ignore
// the pointer they receive.
int menuTag = 0;

// GoogleTest builds a new fixture for each test, so each one loads the module into an empty
// registry. The running version and the installed registry are shared by the whole process, so
// SetUp saves them and TearDown puts them back.
class LoadedModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerValueTypes();
        // The loader compares the plug-in's minimum with the running
        // program's version, which the application object sets. The
        // application's own registry comes back after the test.
        previousVersion = runningVersion();
        // Both old values are saved before the first ASSERT. A failing ASSERT leaves SetUp early,
        // but TearDown still runs and would otherwise install a null registry and an empty
        // version.
        previousRegistry = PluginFactory::installed();
        setRunningVersion(programVersion());
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.path() + QStringLiteral("/libkrel-calc");
        // QFile::copy does not create folders, so this one must exist first. The module sits in a
        // subfolder named like its library, while the loader is given the parent.
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KREL_CALC_PLUGIN_DIR "/libkrel-calc.so"),
                                folder + QStringLiteral("/libkrel-calc.so")));
        // The menu hook sees the records in the order they arrive.
        PluginFactory::NodeMenus menus;
        menus.make = [](const QByteArray&) { return reinterpret_cast<CreateNodeMenu*>(&menuTag); };
        // Runs while the plug-ins load and only notes the id. It captures the fixture, so it may
        // be called only while `order` exists.
        menus.addEntry = [this](CreateNodeMenu*, const QByteArray& id, const QVector<QByteArray>&) {
            order.append(id);
        };
        menus.addNode = [](CreateNodeMenu*, const NodeInformation&) {};
        // Must not delete: the pointer is the address of a global int, not of a menu on the heap.
        menus.destroy = [](CreateNodeMenu*) {};
        // Has to come before the load, as the hook notes ids only while records arrive; set later,
        // `order` would stay empty.
        registry.setNodeMenus(menus);
        // The commands the registry derives for the kinds, as the
        // application installs their maker.
        registerCommandKinds(registry, KindStage::BeforePlugins);
        // Installs the address of a member, so TearDown has to replace it before the fixture is
        // destroyed.
        PluginFactory::install(&registry);
        registry.loadPluginsFromFolder(QDir(dir.path()));
    }
    // Runs while `registry` still exists; left installed, it would be a dangling pointer for the
    // next test in the process.
    void TearDown() override
    {
        PluginFactory::install(previousRegistry);
        setRunningVersion(previousVersion);
    }

    QVersionNumber previousVersion;
    PluginFactory* previousRegistry = nullptr;

    // Declared before `registry` and therefore destroyed after it: the folder with the module is
    // removed only once the registry is gone.
    QTemporaryDir dir;
    PluginFactory registry;
    QVector<QByteArray> order;
};

TEST_F(LoadedModule, ReportsItsIdentity)
{
    // An ASSERT, because first() on an empty list is undefined; a module that failed to load stops
    // the test here.
    ASSERT_EQ(registry.plugins().size(), 1);
    IPlugin* plugin = registry.plugins().first();
    EXPECT_EQ(plugin->id(), QStringLiteral("krel.core.parameter-nodes"));
    EXPECT_EQ(plugin->name(), QStringLiteral("Parameter Nodes"));
    EXPECT_EQ(plugin->description(), QStringLiteral("Adds various parameter nodes."));
    EXPECT_EQ(plugin->version(), QVersionNumber(1, 0, 0));
    EXPECT_EQ(plugin->minimumHostVersion(), QVersionNumber(1, 0, 0));
    EXPECT_TRUE(plugin->licenses().isEmpty());
    EXPECT_FALSE(plugin->credits().isValid());
    EXPECT_EQ(registry.pluginWithId("krel.core.parameter-nodes"), plugin);
}

TEST_F(LoadedModule, RegistersItsTableInOrder)
{
    // Built from the table while its rows are checked, then compared with the ids the menu hook
    // noted during loading.
    QVector<QByteArray> expectedOrder;
    for (const Row& row : table()) {
        const NodeInformation info = registry.getNodeInfo(row.id);
        expectedOrder.append(row.id);
        // Adds the kind's id to failure messages until the end of this pass of the loop; without
        // it they would not tell which row failed.
        SCOPED_TRACE(row.id);
        EXPECT_EQ(info.id, QByteArray(row.id));
        EXPECT_EQ(info.pluginId, QByteArray("krel.core.parameter-nodes"));
        EXPECT_EQ(info.categories, row.categories);
        EXPECT_EQ(info.attributes, row.menuBits);
        EXPECT_EQ(info.inputType, row.dataType);
        EXPECT_EQ(info.outputType, row.dataType);
        EXPECT_EQ(info.components, 0);
        // The record brings no command of its own. The create command tested further down is the
        // one the registry derives for the kind.
        EXPECT_TRUE(info.commandId.isEmpty());
        EXPECT_FALSE(bool(info.commandFactory));
        ASSERT_TRUE(bool(info.factory));

        // A node made through the record is a parameter node without a
        // port on its address, showing its parameters on the diagram.
        // (The vector kinds are scene nodes instead.)
        std::unique_ptr<Node> node(registry.createNode(row.id, true));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->nodeType(), QByteArray(row.id));
        const QByteArray id(row.id);
        // query_segment is not listed: its data type is 2 like that of the other two query kinds,
        // yet its node is checked as a parameter node. The mask pattern is the reverse, a scene
        // node with data type 0.
        const bool sceneKind = id == "krel.plugin.param.node.mask_pattern" || id == "krel.plugin.node.point_on_path"
                               || id == "krel.plugin.node.query_point";
        if (!sceneKind) {
            EXPECT_EQ(node->attributes() & 0x8000, 0x8000);
            EXPECT_EQ(node->parameterPort(Node::SelfParameter, OutputDirection), nullptr);
            EXPECT_EQ(node->parameterPort(Node::SelfParameter, InputDirection), nullptr);
            EXPECT_TRUE(node->variable("krel.diagram.node.showParams").toBool());
        } else {
            EXPECT_EQ(node->attributes() & 0x8000, 0);
        }

        // Its create command appends to the active graph, or behind the
        // selected vector node for the kinds that work on a graphic.
        std::unique_ptr<Command> command(registry.createCommand(nullptr, row.id));
        ASSERT_NE(command, nullptr);
        EXPECT_NE(dynamic_cast<AppendNodeCommand*>(command.get()), nullptr);
        // The data type decides, not `sceneKind`: query_segment needs a vector selection, while
        // the mask pattern only needs an active graph.
        EXPECT_EQ(command->enableMode(), row.dataType == 2 ? Command::VirudiSelection : Command::GraphActive);
    }
    EXPECT_EQ(order, expectedOrder);
    // Pins the table's size as well, so a row taken out here and in the plug-in together is still
    // noticed.
    EXPECT_EQ(expectedOrder.size(), 30);
}

// Adding the comparison's bool counts the matching records. Comparing the plug-in id keeps kinds
// from elsewhere out of the totals.
TEST_F(LoadedModule, MenusOfferTheKindsByTheirBits)
{
    int library = 0;
    int diagram = 0;
    QVector<QByteArray> masks;
    for (const NodeInformation& info : registry.nodesWithAttributes(NodeInformation::NodeLibraryMenu))
        library += info.pluginId == "krel.core.parameter-nodes";
    for (const NodeInformation& info : registry.nodesWithAttributes(NodeInformation::CreateNodeMenus))
        diagram += info.pluginId == "krel.core.parameter-nodes";
    for (const NodeInformation& info : registry.nodesWithAttributes(NodeInformation::MaskMenu))
        if (info.pluginId == "krel.core.parameter-nodes")
            masks.append(info.id);
    // The node library lacks the three query kinds and the mask pattern;
    // the diagram's menus lack the spacing calculator only.
    EXPECT_EQ(library, 26);
    // 25 rows carry both bits (value 3). The spacing calculator's 2 brings the library to 26; the
    // three query kinds and the mask pattern bring the diagram to 29.
    EXPECT_EQ(diagram, 29);
    EXPECT_EQ(masks, QVector<QByteArray>{QByteArrayLiteral("krel.plugin.param.node.mask_pattern")});
}

// The old id has no row in table(), yet the registry still makes a node for it. That node reports
// the new kind as its type, so code comparing types sees only numbers_to_point.
TEST_F(LoadedModule, ARetiredPointConstantLoadsAsNumbersToPoint)
{
    std::unique_ptr<Node> node(registry.createNode("krel.plugin.node.point_constant", true));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->nodeType(), QByteArray("krel.plugin.node.numbers_to_point"));
    EXPECT_NE(node->parameter(4), nullptr);
}

} // namespace calc_loading_test
} // namespace krel
