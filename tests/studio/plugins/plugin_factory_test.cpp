// The registry on its own: tables, fallbacks, searches, menus and the file
// dispatch by extension. (With no application object, texts are the ids
// themselves; translated titles are checked in plugin_scenarios.cpp.)

#include "support/log_capture.h"

#include "studio/plugins/io_plugin.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/process_raster_plugin.h"
#include "studio/document/library_item.h"
#include "studio/plugins/system_plugin.h"
#include "studio/commands/append_node_command.h"
#include "studio/commands/attach_bolt_command.h"
#include "studio/commands/default_command.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/graph/node.h"
#include "studio/nodes/builtin_nodes.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/material_node.h"
#include "studio/nodes/node_kinds.h"
#include "studio/nodes/set_material_node.h"
#include "studio/nodes/source_nodes.h"
#include "studio/nodes/transform_points_node.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/gui/create_node_menu.h"
#include "studio/gui/default_panel.h"
#include "studio/viewport/viewport_layer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QPainter>

#include <memory>

namespace krel {
namespace plugin_factory_test {
using Ids = NodeInformation::NodeCategoryIds;

// A node that counts its initialisations, so a test can tell whether the registry ran init. Its
// type is set by the test, which lets one class stand behind many registered ids.
class TestNode : public Node
{
public:
    explicit TestNode(const QByteArray& type) : Node(type, 1) {}
    void init() override
    {
        // The base still has to run, as for a real node; the count is added on top.
        Node::init();
        ++inits;
    }
    int inits = 0;
};

// Makes a record whose factory builds a TestNode. The default attributes of 1 are those of a
// default-made record.
NodeInformation nodeKind(const QByteArray& id, const QVector<QByteArray>& categories = {},
                         qint32 attributes = 1)
{
    NodeInformation info;
    info.id = id;
    // Captures the id by value, because the factory is stored in the registry and runs long after
    // this function has returned.
    info.factory = [id] { return new TestNode(id); };
    info.categories = categories;
    info.attributes = attributes;
    return info;
}

// Flattens a menu depth first into the ids stored in its actions. An action that opens a sub-menu
// adds the ids below it and none of its own, so the result does not show the levels.
QStringList actionIds(const QMenu* menu)
{
    QStringList ids;
    for (QAction* action : menu->actions()) {
        if (action->menu())
            ids += actionIds(action->menu());
        else
            ids += action->data().toString();
    }
    return ids;
}

TEST(PluginFactoryNodes, CreateNamesInitialisesOnRequestAndWarnsForUnknownIds)
{
    PluginFactory registry;
    registry.registerPluginNode(nodeKind("krel.test.star"));

    std::unique_ptr<Node> made(registry.createNode("krel.test.star", false));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name(), QStringLiteral("krel.test.star"));
    // The cast relies on the factory above having made a TestNode. With false the node is named
    // but not initialised, and with true below init runs exactly once.
    EXPECT_EQ(static_cast<TestNode*>(made.get())->inits, 0);
    made.reset(registry.createNode("krel.test.star", true));
    ASSERT_TRUE(made);
    EXPECT_EQ(static_cast<TestNode*>(made.get())->inits, 1);

    // Starts after the successful calls, so the message it finds comes from the unknown id.
    test::LogCapture log;
    EXPECT_EQ(registry.createNode("x", true), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("Could not find node: x")));

    // A kind without a factory, or whose factory fails, yields nothing.
    NodeInformation empty;
    empty.id = "krel.test.empty";
    registry.registerPluginNode(empty);
    // Initialisation is requested here and for the failing kind, so the null result has to be
    // noticed before init would be called on it.
    EXPECT_EQ(registry.createNode("krel.test.empty", true), nullptr);
    NodeInformation failing = empty;
    failing.id = "krel.test.failing";
    // The record is registered and found, but its factory yields null, which differs from the
    // empty factory copied from the record above.
    failing.factory = [] { return nullptr; };
    registry.registerPluginNode(failing);
    EXPECT_EQ(registry.createNode("krel.test.failing", true), nullptr);
}

TEST(PluginFactoryNodes, RetiredPointConstantBecomesAnInitialisedSuccessor)
{
    PluginFactory registry;
    test::LogCapture log;
    // While the successor is not registered, the request fails like any unknown id, and the
    // message names the id asked for, not the successor's.
    EXPECT_EQ(registry.createNode("krel.plugin.node.point_constant", false), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("Could not find node: krel.plugin.node.point_constant")));

    registry.registerPluginNode(nodeKind("krel.plugin.node.numbers_to_point"));
    // The caller passes false, yet the node arrives initialised: inits is 1. This is the exception
    // to the rule that the flag decides.
    std::unique_ptr<Node> made(registry.createNode("krel.plugin.node.point_constant", false));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->nodeType(), QByteArray("krel.plugin.node.numbers_to_point"));
    EXPECT_EQ(static_cast<TestNode*>(made.get())->inits, 1);
}

TEST(PluginFactoryNodes, RegisteringAgainReplacesAndRecordsAreCopies)
{
    PluginFactory registry;
    NodeInformation first = nodeKind("krel.test.kind");
    first.title = QStringLiteral("First");
    registry.registerPluginNode(first);
    NodeInformation second = nodeKind("krel.test.kind");
    second.title = QStringLiteral("Second");
    registry.registerPluginNode(second);
    // Both lookups give the second record. The id is the key, so registering again overwrites
    // instead of adding a second entry.
    EXPECT_EQ(registry.getNodeInfo("krel.test.kind").title, QStringLiteral("Second"));
    EXPECT_EQ(registry.infoForNode("krel.test.kind").title, QStringLiteral("Second"));
    // An empty title is filled from the id's text.
    registry.registerPluginNode(nodeKind("krel.test.untitled"));
    EXPECT_EQ(registry.getNodeInfo("krel.test.untitled").title, QStringLiteral("krel.test.untitled"));
    // Unknown: a fresh default record.
    const NodeInformation unknown = registry.getNodeInfo("krel.test.none");
    // Callers have to test the id to learn that a kind is unknown, since the attributes of the
    // default record are 1, like those of a normal kind.
    EXPECT_TRUE(unknown.id.isEmpty());
    EXPECT_EQ(unknown.attributes, 1);
    EXPECT_FALSE(unknown.factory);
}

TEST(PluginFactoryNodes, SearchMenusAndFilters)
{
    PluginFactory registry;
    // The attributes are bits: star has 1 and 2, blur only 2, static none and pin 8. The counts
    // and menus below follow from these four values.
    NodeInformation star = nodeKind("krel.test.star", {Ids::Virudi, Ids::Generator}, 1 | 2);
    star.title = QStringLiteral("star shape");
    registry.registerPluginNode(star);
    NodeInformation blur = nodeKind("krel.test.blur", {Ids::Raster, Ids::Filter}, 2);
    blur.title = QStringLiteral("Blur");
    registry.registerPluginNode(blur);
    registry.registerPluginNode(nodeKind("krel.test.static", {}, 0));
    registry.registerPluginNode(nodeKind("krel.test.pin", {Ids::Bolt}, 8));
    // Stored under an id with an empty id field, like the built-in scene kinds.
    registry.registerPluginNode(NodeInformation([] { return new TestNode("krel.test.hidden"); }));

    // One letter is too short for a search, even though the title of star contains it. Longer
    // texts match any part of the title, ignoring case.
    EXPECT_TRUE(registry.searchNodes(QStringLiteral("S")).isEmpty());
    const auto found = registry.searchNodes(QStringLiteral("STAR SH"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().id, QByteArray("krel.test.star"));

    // The mask is tested bit by bit: star with 3 and blur with 2 both contain 2. Testing for
    // equality would find blur alone.
    EXPECT_EQ(registry.nodesWithAttributes(2).size(), 2);
    EXPECT_EQ(registry.nodesWithAttributes(8).size(), 1);
    EXPECT_EQ(registry.nodesWithCategory(Ids::Filter).size(), 1);
    // A category that no registered kind lists gives an empty result, not an error.
    EXPECT_EQ(registry.nodesWithCategory("krel.core.node_category").size(), 0);

    // The shared menu: one sub-menu per category; bolts stay out.
    const QStringList shared = actionIds(registry.nodeMenu());
    EXPECT_TRUE(shared.contains(QStringLiteral("krel.test.star")));
    EXPECT_TRUE(shared.contains(QStringLiteral("krel.test.blur")));
    EXPECT_FALSE(shared.contains(QStringLiteral("krel.test.pin")));
    EXPECT_FALSE(shared.contains(QStringLiteral("krel.test.static")));

    // A menu by mask leaves out kinds with attributes 0 and empty ids.
    std::unique_ptr<CreateNodeMenu> menu(registry.createNodeMenu(1, Ids::Virudi));
    EXPECT_EQ(menu->title(), QStringLiteral("Nodes"));
    EXPECT_EQ(actionIds(menu.get()), QStringList{QStringLiteral("krel.test.star")});
    // The menu's own category is not a level: the star sits one level down.
    ASSERT_EQ(menu->actions().size(), 1);
    // Star lists two categories, Virudi and Generator. The first is the menu's own and is skipped,
    // so a single sub-menu for the second remains.
    ASSERT_TRUE(menu->actions().first()->menu());
    EXPECT_EQ(menu->actions().first()->menu()->title(), QString::fromLatin1(Ids::Generator));
}

// The framework's own kinds, registered after the plug-ins: each under its
// id, in its menu categories, with the data it takes and makes, offered in
// its menus, and made by its record's factory.
TEST(PluginFactoryNodes, TheFrameworksOwnKindsRecords)
{
    PluginFactory registry;
    // Registers the later stage directly, without running the registry's init, so the records are
    // seen on their own.
    registerNodeKinds(registry, KindStage::AfterPlugins);
    using C = NodeInformation::NodeCategoryIds;
    // One expected record. Input and output are the data type numbers that the record declares,
    // compared as they are.
    struct Case
    {
        QByteArray id;
        QVector<QByteArray> categories;
        qint32 input;
        qint32 output;
        qint32 attributes;
    };
    // The static kinds have no category and attributes 0, which keeps them out of the menus. Graph
    // inputs and outputs mirror each other: one takes 26 and makes 0, the other takes 0 and makes
    // 26.
    const Case cases[] = {
        {VirudiToRasterNode::IdType, {C::Virudi, C::Modifier}, 2, 1, 1},
        {TransformPointsNode::IdType, {C::Virudi, C::Deformer}, 2, 2, 1},
        {StaticRasterNode::IdType, {}, 0, 1, 0},
        {StaticVirudiNode::IdType, {}, 0, 2, 0},
        {EmptyRasterNode::IdType, {C::Raster, C::Generator}, 0, 1, 1},
        {EmptyVirudiNode::IdType, {C::Virudi, C::Generator}, 0, 2, 1},
        {SetMaterialNode::IdType, {C::Virudi, C::Variable}, 2, 2, 1},
        {InstanceNode::IdType, {C::General}, 26, 26, 1},
        {GraphInputsNode::IdType, {C::General}, 26, 0, 1},
        {GraphOutputsNode::IdType, {C::General}, 0, 26, 1},
        {MaterialNode::IdType, {C::Parameter}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // Names the kind in a failure message, since the checks in the loop look the same for each
        // row.
        SCOPED_TRACE(c.id.constData());
        const NodeInformation info = registry.getNodeInfo(c.id);
        EXPECT_EQ(info.id, c.id);
        EXPECT_EQ(info.categories, c.categories);
        EXPECT_EQ(info.inputType, c.input);
        EXPECT_EQ(info.outputType, c.output);
        EXPECT_EQ(info.attributes, c.attributes);
        ASSERT_TRUE(info.factory);
        // Calls the record's own factory, bypassing createNode and the naming and initialising
        // done there. The test owns the node.
        std::unique_ptr<Node> node(info.factory());
        ASSERT_NE(node, nullptr);
        // The type a node reports has to equal the id it is registered under, or a lookup by its
        // type would find another record or none.
        EXPECT_EQ(node->nodeType(), c.id);
    }
}

TEST(CreateNodeMenu, ActionsSortByTextWithinTheirSubMenu)
{
    CreateNodeMenu menu(QStringLiteral("Add"), QByteArray());
    // Added as b, c, a and read back as a, b, c. An empty category list puts the action into the
    // menu itself, and the text it is sorted by is the id.
    menu.addNode("krel.b", {});
    menu.addNode("krel.c", {});
    menu.addNode("krel.a", {});
    EXPECT_EQ(menu.title(), QStringLiteral("Add"));
    EXPECT_EQ(actionIds(&menu),
              (QStringList{QStringLiteral("krel.a"), QStringLiteral("krel.b"), QStringLiteral("krel.c")}));
}

TEST(PluginFactoryCommands, KindsGetTheCommandTheirInputCalls)
{
    PluginFactory registry;
    NodeInformation raster = nodeKind("krel.test.raster");
    raster.inputType = 1;
    NodeInformation vector = nodeKind("krel.test.vector");
    vector.inputType = 2;
    NodeInformation points = nodeKind("krel.test.points");
    points.inputType = 2;
    // Has the same input type as the vector kind; the component number alone leads to a different
    // enable mode below.
    points.components = 1;
    NodeInformation bolt = nodeKind("krel.test.bolt", {Ids::Bolt}, 8);
    bolt.inputType = 24;
    NodeInformation other = nodeKind("krel.test.other");
    // Own and named share one command factory. Its command has an id that differs from both kinds,
    // so finding that id later proves the factory was used.
    NodeInformation own = nodeKind("krel.test.own");
    own.commandFactory = [](CommandContainer* container) -> Command* {
        return new Command(container, "krel.test.own_made", Command::LayerSelection);
    };
    NodeInformation named = own;
    // With a command id set, the kind is reached under that id instead of its node id.
    named.id = "krel.test.named";
    named.commandId = "krel.test.named_command";
    for (const NodeInformation& info : {raster, vector, points, bolt, other, own, named})
        registry.registerPluginNode(info);

    // createCommand returns the base type, and the cast gives null for another kind of command, so
    // ASSERT_TRUE on the result checks the class as well.
    auto append = [&](const QByteArray& id) {
        return std::unique_ptr<AppendNodeCommand>(
            dynamic_cast<AppendNodeCommand*>(registry.createCommand(nullptr, id)));
    };
    auto made = append("krel.test.raster");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->enableMode(), Command::RasterOrVirudiSelection);
    EXPECT_EQ(made->nodeType(), QByteArray("krel.test.raster"));
    made = append("krel.test.vector");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->enableMode(), Command::VirudiSelection);
    made = append("krel.test.points");
    ASSERT_TRUE(made);
    // Components come before the input type: with input 2 alone the mode would be VirudiSelection,
    // as for the vector kind above.
    EXPECT_EQ(made->enableMode(), Command::ComponentSelection);
    EXPECT_EQ(made->component(), 1);
    made = append("krel.test.other");
    ASSERT_TRUE(made);
    // Neither input type nor components are set, so an active graph is enough for the command.
    EXPECT_EQ(made->enableMode(), Command::GraphActive);
    EXPECT_EQ(made->id(), QByteArray("krel.test.other"));

    // A bolt kind: no menu entry, an attach command under its id.
    std::unique_ptr<Command> attach(registry.createCommand(nullptr, "krel.test.bolt"));
    // The cast separates this from the append command that the other kinds without a factory get.
    auto* attachBolt = dynamic_cast<AttachBoltCommand*>(attach.get());
    ASSERT_TRUE(attachBolt);
    EXPECT_EQ(attachBolt->boltType(), QByteArray("krel.test.bolt"));

    // Own command factories: under the node id, or the command id.
    std::unique_ptr<Command> ownMade(registry.createCommand(nullptr, "krel.test.own"));
    ASSERT_TRUE(ownMade);
    EXPECT_EQ(ownMade->id(), QByteArray("krel.test.own_made"));
    std::unique_ptr<Command> namedMade(registry.createCommand(nullptr, "krel.test.named_command"));
    ASSERT_TRUE(namedMade);
    EXPECT_EQ(namedMade->id(), QByteArray("krel.test.own_made"));
    // The node id of a kind with its own command id is not a command, so the request ends at the
    // placeholder for unknown ids.
    std::unique_ptr<Command> fallback(registry.createCommand(nullptr, "krel.test.named"));
    EXPECT_TRUE(dynamic_cast<DefaultCommand*>(fallback.get()));

    // Searching commands by their text.
    EXPECT_TRUE(registry.searchCommands(QStringLiteral("t")).isEmpty());
    EXPECT_TRUE(registry.searchCommands(QStringLiteral("TEST.RASTER")).contains("krel.test.raster"));
}

TEST(PluginFactoryCommands, UnknownCommandOnlySaysSo)
{
    PluginFactory registry;
    std::unique_ptr<Command> command(registry.createCommand(nullptr, "krel.test.gone"));
    ASSERT_TRUE(dynamic_cast<DefaultCommand*>(command.get()));
    // The placeholder can run under any selection, so a user who triggers it gets to see the
    // message.
    EXPECT_EQ(command->enableMode(), Command::Always);
    test::LogCapture log;
    // Counts as acted although it does nothing beyond writing the message, and it needs no content
    // in the context.
    EXPECT_EQ(command->execute(CommandContext()), Command::Acted);
    EXPECT_TRUE(log.contains(QStringLiteral("Command: krel.test.gone could not be loaded.")));
}

TEST(PluginFactoryPanels, UnknownPanelPaintsGreyWithItsId)
{
    PluginFactory registry;
    std::unique_ptr<Panel> panel(registry.createPanel("krel.panel.gone"));
    // An unknown id gives a placeholder instead of null, so a caller can place the panel and show
    // what is missing.
    auto* placeholder = dynamic_cast<DefaultPanel*>(panel.get());
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(panel->id(), QByteArray("krel.panel.gone"));
    EXPECT_EQ(placeholder->message(), QStringLiteral("Plugin not loaded: krel.panel.gone"));
    panel->resize(300, 60);
    QImage image(300, 60, QImage::Format_ARGB32);
    // Filled with white first, so the grey found afterwards must have been painted by the panel.
    image.fill(Qt::white);
    panel->render(&image);
    // The bottom right pixel of the 300 by 60 image lies at 299, 59. A corner is read to stay
    // clear of the text and see the background.
    EXPECT_EQ(QColor(image.pixel(299, 59)), QColor(150, 150, 150));

    int made = 0;
    registry.registerPluginPanel("krel.panel.mine", [&] {
        ++made;
        return new Panel("krel.panel.mine");
    });
    std::unique_ptr<Panel> mine(registry.createPanel("krel.panel.mine"));
    // One creation runs the factory once, and the registered panel takes precedence over the
    // placeholder.
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(dynamic_cast<DefaultPanel*>(mine.get()));
}

TEST(PluginFactoryTables, FallbacksOfTheOtherKinds)
{
    PluginFactory registry;
    std::unique_ptr<ViewportLayer> layer(registry.createViewportLayer("krel.overlay.gone"));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->layerId(), QByteArray("krel.overlay.gone"));
    EXPECT_EQ(layer->parent(), nullptr);
    registry.registerPluginOverlay("krel.overlay.a", [] { return new ViewportLayer("krel.overlay.a"); });
    // Only the registered layer is listed; asking for an unknown one above did not add its id to
    // the table.
    EXPECT_EQ(registry.layerIds(), QList<QByteArray>{"krel.overlay.a"});

    EXPECT_EQ(registry.createLibraryItem("krel.core.library.gone"), nullptr);
    test::LogCapture log;
    EXPECT_EQ(registry.createProjectPlugin("krel.test.gone"), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("Could not find project plugin: krel.test.gone")));
    EXPECT_EQ(registry.createProcessRasterPlugin("krel.test.gone"), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("Could not find process plugin: krel.test.gone")));
    EXPECT_TRUE(registry.processRasterPluginIds().isEmpty());
    EXPECT_EQ(registry.systemPlugin("krel.test.gone"), nullptr);

    // Tools registered by id and factory keep no record.
    registry.registerPluginTool("krel.test.tool", [] { return nullptr; });
    const ToolInformation tool = registry.getToolInfo("krel.test.tool");
    EXPECT_TRUE(tool.id.isEmpty());
    EXPECT_TRUE(tool.pluginId.isEmpty());
    // Registered as a record, the tool is stored under its own id field and can be looked up with
    // the plug-in it belongs to.
    ToolInformation record;
    record.id = "krel.test.recorded";
    record.pluginId = "krel.test.plugin";
    registry.registerPluginTool(record);
    EXPECT_EQ(registry.getToolInfo("krel.test.recorded").pluginId, QByteArray("krel.test.plugin"));
}

TEST(PluginFactoryTables, DiagramsFallBackToTheFirstRegistered)
{
    PluginFactory registry;
    // With nothing registered there is no first diagram to fall back to, so the result is null.
    EXPECT_EQ(registry.createDiagram(""), nullptr);
    QList<QByteArray> calls;
    // Returns null on purpose: the test looks at which factory was called, not at what it made.
    registry.registerPluginDiagram("krel.test.diagram", [&] {
        calls.append("krel.test.diagram");
        return nullptr;
    });
    // An unknown id, the empty id and the right id all reach the one registered factory, which
    // makes three entries in the list.
    registry.createDiagram("krel.test.other");
    registry.createDiagram("");
    registry.createDiagram("krel.test.diagram");
    EXPECT_EQ(calls, (QList<QByteArray>{"krel.test.diagram", "krel.test.diagram", "krel.test.diagram"}));
}

TEST(PluginFactoryTables, SystemPluginsAreOwnedAndInitialised)
{
    // Static because a local class cannot use the automatic variables of the function around it.
    static int alive = 0;
    static int initialised = 0;
    struct Service : SystemPlugin {
        Service() { ++alive; }
        ~Service() override { --alive; }
        void init() override { ++initialised; }
    };
    // The counts outlive a run of the test.
    alive = 0;
    initialised = 0;
    {
        PluginFactory registry;
        registry.registerPluginSystem("krel.test.a", new Service);
        registry.registerPluginSystem("krel.test.b", new Service);
        // Replaces the service registered under the same id and destroys it: three are made, two
        // stay alive.
        registry.registerPluginSystem("krel.test.b", new Service);
        EXPECT_EQ(alive, 2);
        // Initialises the two services left in the table, once for each of them.
        registry.init();
        EXPECT_EQ(initialised, 2);
        EXPECT_NE(registry.systemPlugin("krel.test.a"), nullptr);
    }
    // The registry went out of scope with the block above and deleted the plug-ins it owned. The
    // test must not delete them itself.
    EXPECT_EQ(alive, 0);
}

TEST(PluginFactoryTables, ListsKeepRegistrationOrder)
{
    PluginFactory registry;
    // These entries have no id, so a second registration adds to the list where the tables by id
    // would replace.
    registry.registerPluginParameterMenu([](void*, void*) -> MenuPlugin* { return nullptr; });
    registry.registerPluginParameterMenu([](void*, void*) -> MenuPlugin* { return nullptr; });
    EXPECT_EQ(registry.parameterMenuPlugins().size(), 2);
    QList<int> order;
    // The two answers differ, but the loop below calls the handlers itself and ignores what they
    // return. The test is about order, 1 before 2.
    registry.registerLibraryEditHandler([&](LibraryItem*) { order.append(1); return false; });
    registry.registerLibraryEditHandler([&](LibraryItem*) { order.append(2); return true; });
    for (const auto& handler : registry.libraryEditHandlers())
        handler(nullptr);
    EXPECT_EQ(order, (QList<int>{1, 2}));
}

// ---- file dispatch ------------------------------------------------------------

struct Calls {
    // The ids of the plug-ins asked, in the order of the calls. The test plug-ins share it through
    // a pointer, so it has to outlive them.
    QStringList log;
};

// A reader that notes its id and gives a fixed answer. With it a test sees which plug-in the
// registry asked and what the registry did with the result.
class TestRasterIO : public RasterIOPlugin
{
public:
    TestRasterIO(const QByteArray& id, const QStringList& extensions, int features, Calls* calls, bool ok)
        : RasterIOPlugin(id, extensions, features), m_calls(calls), m_ok(ok)
    {
    }
    // Touches neither the file nor the output pointer, so tests can pass a path that does not
    // exist and a null raster.
    IOResult loadRasterFromFile(QFile*, Raster**) const override
    {
        m_calls->log.append(QString::fromLatin1(id()));
        return {m_ok, m_ok ? QString() : QStringLiteral("failed")};
    }

private:
    Calls* m_calls;
    bool m_ok;
};

// The library counterpart, tied to one extension. Its success carries the text read, which lets a
// test recognise that the answer came from the plug-in.
class TestLibraryIO : public LibraryIOPlugin
{
public:
    TestLibraryIO(const QByteArray& id, Calls* calls, bool ok)
        : LibraryIOPlugin(id, {QStringLiteral("brvlib")}, Input), m_calls(calls), m_ok(ok)
    {
    }
    IOResult loadItemFromFile(QFile*, LibraryItem**) const override
    {
        m_calls->log.append(QString::fromLatin1(id()));
        return {m_ok, m_ok ? QStringLiteral("read") : QStringLiteral("failed")};
    }

private:
    Calls* m_calls;
    bool m_ok;
};

TEST(PluginFactoryIO, WithoutPluginsNothingHandlesAnyExtension)
{
    PluginFactory registry;
    for (const QStringList& list :
         {registry.rasterInputExtensions(), registry.rasterOutputExtensions(), registry.graphicInputExtensions(),
          registry.graphicOutputExtensions(), registry.libraryInputExtensions(),
          registry.libraryOutputExtensions()})
        EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(registry.rasterOutputPlugins().isEmpty());
    EXPECT_TRUE(registry.graphicOutputPlugins().isEmpty());

    // The file is never opened. Only the suffix of its name counts, and it is turned to lower
    // case: PNG is reported as png.
    QFile file(QStringLiteral("/nowhere/a.PNG"));
    const IOResult loaded = registry.loadRasterFromFile(&file, nullptr);
    EXPECT_FALSE(loaded.first);
    EXPECT_EQ(loaded.second, QStringLiteral("No plugin to handle loading with extension: png"));
    const IOResult saved = registry.saveGraphicToFile(&file, nullptr);
    EXPECT_EQ(saved, IOResult(false, QStringLiteral("No plugin to handle saving with extension: png")));
    // A name without a dot has an empty suffix, so nothing follows the colon in the message.
    QFile plain(QStringLiteral("/nowhere/README"));
    EXPECT_EQ(registry.loadItemFromFile(&plain, nullptr),
              IOResult(false, QStringLiteral("No plugin to handle loading with extension: ")));
    EXPECT_EQ(registry.saveItemToFile(&plain, nullptr).second,
              QStringLiteral("No plugin to handle saving with extension: "));
}

TEST(PluginFactoryIO, RasterSuffixesMatchInLowerCaseAndOnlyTheFirstIsAsked)
{
    PluginFactory registry;
    Calls calls;
    // The plug-ins are locals registered by address. The registry does not own them, unlike system
    // plug-ins, and must not delete them.
    TestRasterIO first("krel.test.png", {QStringLiteral("png")}, IOPlugin::Input | IOPlugin::Output, &calls, false);
    // Would succeed if asked, but the suffix is turned to lower case and compared with PNG as it
    // stands, so this one does not match.
    TestRasterIO capital("krel.test.capital", {QStringLiteral("PNG")}, IOPlugin::Input, &calls, true);
    registry.registerPluginIO(&first);
    registry.registerPluginIO(&capital);
    // The constructor adds the raster bit to the features given, so a plug-in needs to state only
    // its directions.
    EXPECT_EQ(first.features(), IOPlugin::Input | IOPlugin::Output | IOPlugin::RasterFeature);

    QFile upper(QStringLiteral("/nowhere/a.PNG"));
    const IOResult result = registry.loadRasterFromFile(&upper, nullptr);
    // The failure of the first match is the final answer. For rasters the search does not go on
    // after a matching plug-in was asked.
    EXPECT_EQ(result, IOResult(false, QStringLiteral("failed")));
    EXPECT_EQ(calls.log, QStringList{QStringLiteral("krel.test.png")});

    // The capital plug-in declares input alone, so it appears neither here nor among the output
    // extensions.
    EXPECT_EQ(registry.rasterOutputPlugins(), QVector<IOPlugin*>{&first});
    EXPECT_EQ(registry.rasterOutputExtensions(), QStringList{QStringLiteral("png")});
    EXPECT_TRUE(registry.graphicInputExtensions().isEmpty());
    // Saving reaches the default, which does not support it.
    EXPECT_EQ(registry.saveRasterToFile(&upper, nullptr),
              IOResult(false, QStringLiteral("Plugin does not support saving.")));
}

TEST(PluginFactoryIO, LibraryPluginsAreTriedUntilOneSucceeds)
{
    PluginFactory registry;
    Calls calls;
    TestLibraryIO failing("krel.test.a", &calls, false);
    TestLibraryIO working("krel.test.b", &calls, true);
    registry.registerPluginIO(&failing);
    registry.registerPluginIO(&working);
    QFile file(QStringLiteral("/nowhere/item.BrvLib"));
    // The mixed-case suffix becomes brvlib and matches both readers. A failure of one leads on to
    // the other, which differs from the raster dispatch.
    const IOResult result = registry.loadItemFromFile(&file, nullptr);
    EXPECT_EQ(result, IOResult(true, QStringLiteral("read")));
    // Table order is the hash's: the failing reader may come first or not
    // at all, the working one ends the walk.
    EXPECT_EQ(calls.log.last(), QStringLiteral("krel.test.b"));
    // Both plug-ins name the same extension and the list keeps both, so a caller must expect
    // duplicates.
    EXPECT_EQ(registry.libraryInputExtensions(), (QStringList{QStringLiteral("brvlib"), QStringLiteral("brvlib")}));

    calls.log.clear();
    // Has the id of the working reader and takes its place, which leaves two readers that both
    // fail.
    TestLibraryIO alone("krel.test.b", &calls, false);
    registry.registerPluginIO(&alone);
    const IOResult none = registry.loadItemFromFile(&file, nullptr);
    // When no reader succeeds, their own texts are dropped and the general message is given. The
    // two logged calls show that both were tried.
    EXPECT_EQ(none, IOResult(false, QStringLiteral("No plugin to handle loading with extension: brvlib")));
    EXPECT_EQ(calls.log.size(), 2);
}

TEST(PluginFactoryIO, DefaultReadersAndWritersSayWhatTheyLack)
{
    GraphicIOPlugin graphic("krel.test.g", {QStringLiteral("svg")}, IOPlugin::Input);
    EXPECT_EQ(graphic.features(), IOPlugin::Input | IOPlugin::GraphicFeature);
    // The Input feature is only a declaration. Loading still fails until a subclass overrides the
    // function, and the default does not look at its null arguments.
    EXPECT_EQ(graphic.loadGraphicFromFile(nullptr, nullptr),
              IOResult(false, QStringLiteral("Plugin does not support loading.")));
    EXPECT_EQ(graphic.saveGraphicToFile(nullptr, nullptr),
              IOResult(false, QStringLiteral("Plugin does not support saving.")));
    LibraryIOPlugin library("krel.test.l", {}, IOPlugin::Output);
    EXPECT_EQ(library.features(), IOPlugin::Output | IOPlugin::LibraryFeature);
    EXPECT_EQ(library.loadItemFromFile(nullptr, nullptr).second, QStringLiteral("Plugin does not support loading."));
    RasterIOPlugin raster("krel.test.r", {}, 0);
    // Without an override the option values count as valid, so a plug-in has to add a check only
    // where it needs one.
    EXPECT_TRUE(raster.valuesAreValid(nullptr, nullptr));
    EXPECT_EQ(raster.loadRasterFromFile(nullptr, nullptr).second, QStringLiteral("Plugin does not support loading."));
}

// ---- plug-in options ------------------------------------------------------------

struct EventLog : IEventListener {
    // Only the codes are kept, since the order and number of announcements are what the tests
    // compare.
    QList<int> codes;
    void receiveEvent(int code, void*, void*, void*) override { codes.append(code); }
};

// The smallest process plug-in: it hands the source back unchanged and lays out option 3 alone, so
// the interface test can expect exactly that id.
class TestProcess : public ProcessRasterPlugin
{
public:
    TestProcess() : ProcessRasterPlugin("krel.test.process") {}
    Raster process(const Raster& source, const QHash<unsigned int, QVariant>&) override { return source; }
    void layoutParameters(ParameterViewGroup* group) override { group->addParameter(3u); }
};

// I/O and process plug-ins answer their options alike: both are checked
// through the same table of expectations.
template <class Plugin>
void checkOptions(Plugin& plugin)
{
    EventLog events;
    // Attached before the options are added. The list is still empty after the failed set below,
    // so adding and replacing are not announced either.
    plugin.addEventListener(&events, "test");
    plugin.addParameter(new DoubleParameter(3, 1.5, 0));
    plugin.addParameter(new DoubleParameter(4, 2.0, 0));
    plugin.addParameter(new DoubleParameter(3, 7.0, 0)); // replaces the first
    EXPECT_EQ(plugin.parameterValue(3).toDouble(), 7.0);
    EXPECT_FALSE(plugin.parameterValue(9).isValid());
    EXPECT_EQ(plugin.parameter(9), nullptr);
    // An unknown id is refused with false and does not create an option.
    EXPECT_FALSE(plugin.setParameterValue(9, 1.0));
    EXPECT_TRUE(events.codes.isEmpty());

    EXPECT_TRUE(plugin.setParameterValue(4, 5.0));
    EXPECT_EQ(plugin.parameterValue(4).toDouble(), 5.0);
    // One change gives one event; a second entry in the list would fail the comparison.
    EXPECT_EQ(events.codes, QList<int>{ParameterValueChanged});

    EXPECT_EQ(plugin.parameterData(4, Parameter::ValueRole).toDouble(), 5.0);
    EXPECT_FALSE(plugin.parameterData(9, Parameter::ValueRole).isValid());
    // The options here were given no such settings, so these are the defaults of the plug-in: not
    // animatable, and view flags 2.
    EXPECT_EQ(plugin.parameterData(4, Parameter::AnimatableRole), QVariant(false));
    EXPECT_EQ(plugin.parameterData(4, Parameter::ViewFlagsRole), QVariant(2));

    events.codes.clear();
    // Setting the value role takes the same way as setParameterValue: it is announced as a value
    // change, with no additional data change.
    plugin.setParameterData(4, Parameter::ValueRole, 6.0);
    EXPECT_EQ(plugin.parameterValue(4).toDouble(), 6.0);
    EXPECT_EQ(events.codes, QList<int>{ParameterValueChanged});
    // Any other role is announced, also when it changes nothing.
    events.codes.clear();
    plugin.setParameterData(4, Parameter::TooltipRole, QStringLiteral("x"));
    EXPECT_EQ(events.codes, QList<int>{ParameterDataChanged});
    // The listener is a local while the plug-in lives on in the caller, which would otherwise keep
    // a dangling pointer.
    plugin.removeEventListener(&events);
}

TEST(PluginOptions, IOAndProcessPluginsHoldAndAnnounceTheirOptions)
{
    RasterIOPlugin io("krel.test.r", {QStringLiteral("png")}, IOPlugin::Output);
    checkOptions(io);
    TestProcess process;
    EXPECT_TRUE(process.isEnabled());
    checkOptions(process);
    const QHash<unsigned int, QVariant> values = process.parameterValues();
    // Three options were added, but the two with id 3 count once. The values are the last ones
    // set: 7.0 from the replacement and 6.0 from the value role.
    EXPECT_EQ(values.size(), 2);
    EXPECT_EQ(values.value(3).toDouble(), 7.0);
    EXPECT_EQ(values.value(4).toDouble(), 6.0);
}

TEST(PluginOptions, InterfacesHoldOneSheet)
{
    TestProcess process;
    process.addParameter(new DoubleParameter(3, 1.0, 0));
    QWidget widget;
    // The plug-in is passed a second time as the model, which the group is later checked to hold.
    process.buildInterface(&widget, &process);
    auto* sheet = widget.findChild<ParameterLayout*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->groups().size(), 1);
    const ParameterViewGroup* group = sheet->groups().first();
    EXPECT_EQ(group->title(), QStringLiteral("krel.test.process")); // no translations loaded
    EXPECT_EQ(group->model(), &process);
    // The ids come from the layoutParameters of TestProcess. Having an option is not enough to
    // show it; the layout must add it.
    EXPECT_EQ(group->parameterIds(), QVector<unsigned int>{3});
    ASSERT_NE(widget.layout(), nullptr);
    EXPECT_EQ(widget.layout()->spacing(), 0);
    EXPECT_EQ(widget.layout()->contentsMargins(), QMargins(6, 6, 6, 6));

    RasterIOPlugin io("krel.test.r", {QStringLiteral("png")}, IOPlugin::Output);
    QWidget options;
    io.buildInterface(&options, &io);
    auto* empty = options.findChild<ParameterLayout*>();
    ASSERT_NE(empty, nullptr);
    // This plug-in lays out nothing, so the sheet is there but holds no group.
    EXPECT_TRUE(empty->groups().isEmpty());
}

// ---- built-in kinds -------------------------------------------------------------

TEST(PluginFactoryBuiltIns, ScenesLayersAndItemsExistBeforePluginsAndNodeKindsAfterInit)
{
    PluginFactory registry;
    struct Made {
        QByteArray id;
        int attributes;
    };
    // Made without init; attributes include the typed and renderable bits
    // every node carries unless its kind clears them.
    const Made early[] = {
        {"krel.core.raster_scene", 0x40 | 0x80 | 0x2 | 0x400},
        {"krel.core.graphic_scene", 0x40 | 0x80 | 0x2 | 0x400},
        {"krel.core.layer", 0x200 | 0x200000},
        {"krel.core.node.mask_generator", 0x800 | 0x100 | 0x400 | 0x2},
    };
    // Neither init nor registerNodeKinds has been called, so these kinds must come from the
    // registry's constructor.
    for (const Made& m : early) {
        std::unique_ptr<Node> node(registry.createNode(m.id, false));
        ASSERT_NE(node, nullptr) << m.id.constData();
        EXPECT_EQ(node->nodeType(), m.id);
        // Requires the listed bits and allows others, so further attributes on a node do not break
        // the check.
        EXPECT_EQ(node->attributes() & m.attributes, m.attributes) << m.id.constData();
        // No title, menu entry or command for these.
        EXPECT_TRUE(registry.infoForNode(m.id).title.isEmpty());
    }
    const QByteArray items[] = {"krel.core.library.folder",          "krel.core.library.external_raster",
                                "krel.core.library.internal_raster", "krel.core.library.internal_graphic",
                                "krel.core.library.palette",         "krel.core.library.node",
                                "krel.core.library.material",        "krel.core.library.color",
                                "krel.core.library.gradient",        "krel.core.library.pattern"};
    for (const QByteArray& id : items) {
        // Library items are made from the start too, and each reports the id it was asked for as
        // its type.
        std::unique_ptr<LibraryItem> item(registry.createLibraryItem(id));
        ASSERT_NE(item, nullptr) << id.constData();
        EXPECT_EQ(item->type(), id);
    }

    const QByteArray later[] = {"krel.core.node.virudi_to_raster", "krel.plugin.node.transform_points",
                                "krel.core.node.static_raster",    "krel.core.node.static_virudi",
                                "krel.core.node.empty_raster_node", "krel.core.node.empty_graphic",
                                "krel.core.node.set_material",     "krel.core.node.instance",
                                "krel.core.node.graph_inputs",     "krel.core.node.graph_outputs",
                                "krel.core.node.material"};
    {
        // The capture ends with this block, so it covers the failed requests and not what init may
        // write afterwards.
        test::LogCapture log;
        for (const QByteArray& id : later)
            EXPECT_EQ(registry.createNode(id, false), nullptr) << id.constData();
    }
    // A plug-in kind under a built-in id is replaced when the registry
    // initialises.
    registry.registerPluginNode(nodeKind("krel.core.node.instance"));
    // Adds the remaining kinds. It has to run after the plug-ins have registered for the built-in
    // record to win.
    registry.init();
    for (const QByteArray& id : later) {
        std::unique_ptr<Node> node(registry.createNode(id, false));
        ASSERT_NE(node, nullptr) << id.constData();
        EXPECT_EQ(node->nodeType(), id);
        // Named by the (untranslated) id, cut to the node name's length.
        EXPECT_TRUE(node->name().startsWith(QString::fromLatin1(id).left(20)));
    }
    std::unique_ptr<Node> instance(registry.createNode("krel.core.node.instance", false));
    // The plug-in's factory would have made a TestNode, so a null cast shows that the built-in
    // kind took its place.
    EXPECT_EQ(dynamic_cast<TestNode*>(instance.get()), nullptr);
    EXPECT_TRUE(instance->attributes() & Node::Container);
    std::unique_ptr<Node> inputs(registry.createNode("krel.core.node.graph_inputs", false));
    // Renderable is a bit that nodes carry by default; graph inputs are a kind that clears it.
    EXPECT_FALSE(inputs->attributes() & Node::Renderable);
    std::unique_ptr<Node> material(registry.createNode("krel.core.node.set_material", false));
    // The mask covers the three bits 0x1000, 0x2000 and 0x4000, and all of them have to be set.
    EXPECT_EQ(material->attributes() & 0x7000, 0x7000);

    const NodeInformation toRaster = registry.infoForNode("krel.core.node.virudi_to_raster");
    EXPECT_EQ(toRaster.categories, (QVector<QByteArray>{Ids::Virudi, Ids::Modifier}));
    EXPECT_EQ(toRaster.inputType, 2);
    EXPECT_EQ(toRaster.outputType, 1);
    // These are the attributes of the record, which decide about menus. They are separate from the
    // attributes of a node that is made, checked above.
    EXPECT_EQ(registry.infoForNode("krel.core.node.static_raster").attributes, 0);
}

} // namespace plugin_factory_test

} // namespace krel
