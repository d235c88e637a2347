// The framework's node commands: appending a node kind behind the
// selection, opening panels, attaching bolts, and combining vector layers
// through a new node after a pick. Every recorded edit is undone and redone
// with the scene's record compared byte for byte.

#include "command_fixture.h"

#include "studio/commands/append_node_command.h"
#include "studio/commands/attach_bolt_command.h"
#include "studio/commands/create_panel_command.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/gui/main_window.h"
#include "studio/graph/undo_group.h"
#include "studio/graph/undo_stack.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/nodes/transform_points_node.h"
#include "studio/viewport/pick_and_append_node_command.h"

#include <QCursor>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSizeF>

namespace krel::test {
namespace node_commands_test {

// Runs the node commands on a real scene and checks the nodes, connections, layers and selection
// they leave behind, and that each edit is a single undo step. Most tests follow one order: build
// the scene, sort it, select, take the record, execute, check, and finally undo and redo twice
// against the records. beforeRecord() has to run before the edit because it also keeps the text
// that the round trip compares with. The panel tests work on the GUI instead, through hooks that
// are shared by all commands and therefore saved and restored. The pick tests may finish after
// execute() returns, so they call settle() before looking at the result.
class NodeCommands : public CommandTest
{
protected:
    // The newest undo step's name.
    QString lastStepName()
    {
        UndoManager* undo = UndoManager::current();
        // The index counts the steps that are done, so the newest one sits just below it: at index
        // 3 it is step 2. At 0 there is none, and the name is empty.
        if (undo->index() < 1)
            return QString();
        Undo* step = undo->undoAtIndex(undo->index() - 1);
        return step ? step->name() : QString();
    }
    QList<Node*> selected() { return core::selection()->currentNodeSelection(); }
    // Compares the exact kind id and keeps the scene's own node order.
    QList<Node*> nodesOfKind(const QByteArray& kind)
    {
        QList<Node*> found;
        for (Node* node : m_scene->nodes())
            if (node->nodeType() == kind)
                found.append(node);
        return found;
    }
};

TEST_F(NodeCommands, AVectorModifierGoesBehindEachSelectedLayerInOneStep)
{
    openScene();
    Layer* a = addLayer(true, QStringLiteral("A"));
    Layer* b = addLayer(true, QStringLiteral("B"));
    Node* aContent = Layer::getRenderNode(a, 0);
    Node* bContent = Layer::getRenderNode(b, 0);
    // Sorted before the record is taken, so that the sort is not part of what undo has to restore.
    m_scene->sortForDependencies();
    select({a, b});
    const QByteArray before = beforeRecord();
    const int steps = undoSize();

    // The command's own id and the kind of node to create are separate arguments that happen to be
    // equal here.
    AppendNodeCommand command(nullptr, TransformPointsNode::IdType, TransformPointsNode::IdType,
                              Command::VirudiSelection, 0);
    EXPECT_EQ(command.execute(CommandContext()), Command::Acted);
    const QList<Node*> added = nodesOfKind(TransformPointsNode::IdType);
    ASSERT_EQ(added.size(), 2);
    // Two nodes, but one step: a single undo must remove both.
    EXPECT_EQ(undoSize(), steps + 1);
    EXPECT_EQ(lastStepName(), QStringLiteral("Add nodes"));
    QList<Node*> expectedSelection = added;
    QList<Node*> got = selected();
    // Neither list promises an order, so both are sorted by pointer before they are compared.
    std::sort(expectedSelection.begin(), expectedSelection.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expectedSelection);
    QSet<Layer*> layers;
    for (Node* node : added) {
        // value(0) gives null for an empty list, so a node left unconnected fails the check below
        // instead of crashing the test.
        Node* source = node->defaultInputPort()->connections().value(0)
                           ? node->defaultInputPort()->connections().first()->node()
                           : nullptr;
        EXPECT_TRUE(source == aContent || source == bContent);
        layers.insert(node->layer());
    }
    // Two nodes in two different layers: each selected layer got its own.
    EXPECT_EQ(layers, (QSet<Layer*> {a, b}));
    expectRoundTrip(before, record());
}

// A masked modifier appended behind a component selection takes that
// selection as its mask; undone and redone, it comes back with the same
// mask, whatever the selection is by the time of the redo.
TEST_F(NodeCommands, AMaskedModifierIsRedoneWithTheMaskItTook)
{
    openScene();
    Layer* layer = addLayer(true, QStringLiteral("A"));
    Node* content = Layer::getRenderNode(layer, 0);
    m_scene->sortForDependencies();
    SelectionManager* selection = core::selection();
    selection->setSelectionMode(PointComponent);
    select({layer});
    GraphicMask picked(PointComponent);
    picked.maskMode = GraphicMask::CustomMask;
    // Points 0 and 2 are picked, leaving out 1, so the mask is a real subset and not a plain
    // range.
    picked.appendMask(ComponentMask(std::vector<unsigned int> {0, 2}));
    selection->storeComponentSelection(content, picked);
    const QByteArray before = beforeRecord();

    AppendNodeCommand command(nullptr, TransformPointsNode::IdType, TransformPointsNode::IdType,
                              Command::VirudiSelection, 0);
    EXPECT_EQ(command.execute(CommandContext()), Command::Acted);
    const QList<Node*> added = nodesOfKind(TransformPointsNode::IdType);
    ASSERT_EQ(added.size(), 1);
    // The id is kept rather than the pointer, since the node is looked up afresh after it has been
    // undone and redone.
    const QUuid id = added.first()->uniqueId();
    const QVariant mask = added.first()->parameterValue(MaskedVirudiModifierNode::MaskParameterId);
    ASSERT_TRUE(mask.value<GraphicMask>().hasSelection()) << "the append took the selection";
    // Taken before the stored selection is emptied, so it describes the state right after the
    // append.
    const QByteArray after = record();
    // The selection the append read is gone by the time of the redo.
    selection->storeComponentSelection(content, GraphicMask(PointComponent));
    expectRoundTrip(before, after);
    Node* back = m_scene->findNodeByUniqueId(id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->parameterValue(MaskedVirudiModifierNode::MaskParameterId).value<GraphicMask>(),
              mask.value<GraphicMask>());
    // Point mode would otherwise carry over into later tests through the shared selection manager.
    selection->setSelectionMode(LayerComponent);
}

// With no layer to go behind, the command makes a root layer and sets the new node as its render
// node, so the node shows at once. Undo has to remove the layer together with the node.
TEST_F(NodeCommands, WithNothingSelectedOneNodeGoesIntoANewLayer)
{
    openScene();
    m_scene->sortForDependencies();
    select({});
    const QByteArray before = beforeRecord();
    const int layersBefore = m_scene->rootLayers().size();
    AppendNodeCommand command(nullptr, StaticVirudiNode::IdType, StaticVirudiNode::IdType, Command::GraphActive, 0);
    command.execute(CommandContext());
    const QList<Node*> added = nodesOfKind(StaticVirudiNode::IdType);
    ASSERT_EQ(added.size(), 1);
    ASSERT_NE(added[0]->layer(), nullptr);
    EXPECT_EQ(m_scene->rootLayers().size(), layersBefore + 1);
    EXPECT_EQ(added[0]->layer()->renderNode(0), added[0]);
    expectRoundTrip(before, record());
}

TEST_F(NodeCommands, AnUnknownKindAddsAndRecordsNothing)
{
    openScene();
    const int steps = undoSize();
    AppendNodeCommand command(nullptr, "krel.test.never", "krel.test.never", Command::GraphActive, 0);
    // The result is still Acted although nothing was created, so a caller cannot tell an unknown
    // kind from the result; the unchanged undo size shows it.
    EXPECT_EQ(command.execute(CommandContext()), Command::Acted);
    EXPECT_EQ(undoSize(), steps);
}

class PanelCommands : public NodeCommands
{
protected:
    void SetUp() override
    {
        NodeCommands::SetUp();
        // The hooks are static in Command, so a test that replaces them would change every later
        // one; TearDown puts this copy back.
        saved = Command::guiHooks();
    }
    void TearDown() override
    {
        Command::installGuiHooks(saved);
        NodeCommands::TearDown();
    }
    // Only the arguments are filled in; the services keep the values of a new context.
    CommandContext withArguments(const QHash<QString, QVariant>& arguments)
    {
        CommandContext context;
        context.arguments = arguments;
        return context;
    }
    Command::GuiHooks saved;
};

TEST_F(PanelCommands, WithoutPanelIdNothingOpens)
{
    int calls = 0;
    // Starting from the saved hooks keeps the others working, while the two that could open
    // something only count their calls.
    Command::GuiHooks hooks = saved;
    hooks.insertPanel = [&calls](const QByteArray&, unsigned int) { ++calls; };
    hooks.createWindow = [&calls](const QByteArray&, double, double) { ++calls; };
    Command::installGuiHooks(hooks);
    CreatePanelCommand command(nullptr, "krel.test.command.create_panel");
    EXPECT_EQ(command.enableMode(), Command::Always);
    // An "insert" argument alone is not enough: without a panelId the command stops before it
    // reaches either hook.
    EXPECT_EQ(command.execute(withArguments({{QStringLiteral("insert"), true}})), Command::Stopped);
    EXPECT_EQ(calls, 0);
    // The IdType constant is separate from the id given to the instance above.
    EXPECT_EQ(CreatePanelCommand::IdType, QByteArray("krel.plugin.command.create_panel"));
}

TEST_F(PanelCommands, InsertDocksAtTheRightWhateverItsValue)
{
    QMainWindow* main = core().gui()->mainWindow();
    ASSERT_NE(main, nullptr);
    const QByteArray id("krel.test.panel.inserted");
    CreatePanelCommand command(nullptr, "krel.test.command.create_panel");
    // It is the presence of "insert" that selects docking. Its value is false here, and the panel
    // is docked all the same.
    EXPECT_EQ(command.execute(withArguments({{QStringLiteral("panelId"), id}, {QStringLiteral("insert"), false}})),
              Command::Acted);
    QList<QDockWidget*> docks;
    // The dock is recognised by its object name, which is the panel's id. Finding exactly one also
    // shows that no second dock was made.
    for (QDockWidget* dock : main->findChildren<QDockWidget*>())
        if (dock->objectName() == QString::fromLatin1(id))
            docks.append(dock);
    ASSERT_EQ(docks.size(), 1);
    EXPECT_EQ(main->dockWidgetArea(docks[0]), Qt::RightDockWidgetArea);
    auto* panel = docks[0]->findChild<Panel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->id(), id);
    // The main window outlives the test, so the dock and the panel inside it are removed here.
    delete docks[0];
}

TEST_F(PanelCommands, DimensionsGoToTheNewWindow)
{
    QList<std::tuple<QByteArray, double, double>> windows;
    Command::GuiHooks hooks = saved;
    // Records the request instead of opening a window, so only the values passed on are tested.
    hooks.createWindow = [&windows](const QByteArray& id, double w, double h) { windows.append({id, w, h}); };
    Command::installGuiHooks(hooks);
    CreatePanelCommand command(nullptr, "krel.test.command.create_panel");
    command.execute(withArguments({{QStringLiteral("panelId"), QByteArray("p")},
                                   {QStringLiteral("dimensions"), QSizeF(0.5, 0.5)}}));
    command.execute(withArguments({{QStringLiteral("panelId"), QByteArray("q")}}));
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0], std::make_tuple(QByteArray("p"), 0.5, 0.5));
    // Without dimensions the hook receives 0.0 for both, not some default size.
    EXPECT_EQ(windows[1], std::make_tuple(QByteArray("q"), 0.0, 0.0));
}

// Uses the real hooks, so a window does open. Dimensions are fractions of the available screen
// area: with 1920 by 1040 pixels available, 0.5 and 0.5 ask for 960 by 520, placed in the middle.
TEST_F(PanelCommands, HalfDimensionsOpenACentredHalfScreenWindow)
{
    GuiManager* gui = core().gui();
    ASSERT_NE(gui, nullptr);
    const unsigned int before = gui->windowCount();
    CreatePanelCommand command(nullptr, "krel.test.command.create_panel");
    EXPECT_EQ(command.execute(withArguments({{QStringLiteral("panelId"), QByteArray("krel.test.panel.floating")},
                                             {QStringLiteral("dimensions"), QSizeF(0.5, 0.5)}})),
              Command::Acted);
    ASSERT_EQ(gui->windowCount(), before + 1);
    // The number of windows before the command is also the index of the one it adds: with one
    // window before, the new one is at index 1.
    Window* window = gui->windowAtIndex(before);
    ASSERT_NE(window, nullptr);
    // The expected screen is the one under the cursor, or the primary screen when the cursor is on
    // none.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    const QRect placed = window->geometry();
    // One pixel of tolerance allows for halving an odd size and for the integer centre of a QRect.
    EXPECT_NEAR(placed.width(), area.width() / 2.0, 1.0);
    EXPECT_NEAR(placed.height(), area.height() / 2.0, 1.0);
    EXPECT_NEAR(placed.center().x(), area.center().x(), 1.0);
    EXPECT_NEAR(placed.center().y(), area.center().y(), 1.0);
    // Deleted so that the window does not stay open in the application the other tests run in.
    delete window;
}

TEST_F(NodeCommands, AttachingABoltGivesEachSelectedLayerOneInOneGroup)
{
    openScene();
    Layer* a = addLayer(true, QStringLiteral("A"));
    // A raster layer on purpose: bolts are attached whatever the layer's content is.
    Layer* b = addLayer(false, QStringLiteral("B"));
    m_scene->sortForDependencies();
    select({a, b});
    const QByteArray before = beforeRecord();
    const int steps = undoSize();
    AttachBoltCommand command(nullptr, "krel.test.command.bolt", BoltKind);
    EXPECT_EQ(command.enableMode(), Command::SceneNodeSelection);
    EXPECT_EQ(AttachBoltCommand::IdType, QByteArray("krel.plugin.command.attach_bolt"));
    EXPECT_EQ(command.execute(CommandContext()), Command::Acted);
    EXPECT_EQ(a->bolts().size(), 1);
    EXPECT_EQ(b->bolts().size(), 1);
    // One bolt per layer, grouped into one step, so a single undo detaches both.
    EXPECT_EQ(undoSize(), steps + 1);
    EXPECT_EQ(lastStepName(), QStringLiteral("Attach Bolt"));
    EXPECT_EQ(selected().size(), 2);
    expectRoundTrip(before, record());
}

// The boolean command of the vector plug-in, in its framework form: one
// pick of a second vector object into port 1.
class PickAndAppend : public NodeCommands
{
protected:
    // Builds the command with one pick step, whose object goes to port 2, the second input that
    // CombineNode adds.
    PickAndAppendNodeCommand* makeCommand(int flags = 0)
    {
        PickingSession::SelectionStep step;
        step.dataType = DataType(2);
        step.text = QStringLiteral("Pick second Vector object.");
        step.portIndex = 2;
        step.flags = flags;
        // The fixture keeps the command because a pick can come after execute() has returned, and
        // the command has to be alive then. Calling this again destroys the previous one.
        command = std::make_unique<PickAndAppendNodeCommand>(QVector<PickingSession::SelectionStep> {step},
                                                             nullptr, "krel.test.command.boolean", CombineKind,
                                                             Command::VirudiSelection,
                                                             0);
        return command.get();
    }
    CommandContext context()
    {
        CommandContext c;
        // Services first, then the selection, so that the selection set here is the one that
        // stays.
        c.takeServices();
        c.selection = core::selection();
        return c;
    }
    Node* sourceOf(Port* port)
    {
        // Null for a missing port as well as for one without a connection, so a comparison fails
        // cleanly in both cases.
        return port && !port->connections().isEmpty() ? port->connections().first()->node() : nullptr;
    }
    std::unique_ptr<PickAndAppendNodeCommand> command;
};

// Two selected layers already supply both inputs, so no pick is awaited. The first layer's content
// goes to the default port and the second's to port 2, and the result stays in the first layer.
TEST_F(PickAndAppend, TwoVectorLayersMergeIntoTheFirstInOneBooleanStep)
{
    openScene();
    Layer* a = addLayer(true, QStringLiteral("A"));
    Layer* b = addLayer(true, QStringLiteral("B"));
    Node* aContent = Layer::getRenderNode(a, 0);
    Node* bContent = Layer::getRenderNode(b, 0);
    m_scene->sortForDependencies();
    select({a, b});
    settle();
    const QByteArray before = beforeRecord();
    const int steps = undoSize();
    // Layer b is deleted by the command, so its id is read now and the pointer is not used
    // afterwards.
    const QUuid secondId = b->uniqueId();

    EXPECT_EQ(makeCommand()->execute(context()), Command::Acted);
    settle();
    const QList<Node*> made = nodesOfKind(CombineKind);
    ASSERT_EQ(made.size(), 1);
    Node* node = made[0];
    EXPECT_EQ(sourceOf(node->defaultInputPort()), aContent);
    EXPECT_EQ(sourceOf(node->dataPort(2)), bContent);
    EXPECT_EQ(m_scene->findNodeByUniqueId(secondId), nullptr) << "the second layer is deleted";
    // Only the layer goes; its content moves into the first layer and keeps feeding the new node.
    EXPECT_EQ(bContent->layer(), a);
    EXPECT_EQ(node->layer(), a);
    EXPECT_EQ(selected(), QList<Node*> {node});
    // New node, connections, moved content and deleted layer all make one step.
    EXPECT_EQ(undoSize(), steps + 1);
    EXPECT_EQ(lastStepName(), QStringLiteral("Boolean Vector"));
    // Undo has to bring the deleted layer back and return the content to it, which the byte
    // comparison covers.
    expectRoundTrip(before, record());
}

TEST_F(PickAndAppend, AnOffsetLayerGetsATransformNodeBetween)
{
    openScene();
    Layer* a = addLayer(true, QStringLiteral("A"));
    Layer* b = addLayer(true, QStringLiteral("B"));
    // Merging removes this layer and its position with it. The offset of 10 therefore has to move
    // into a node, or the content would jump to the first layer's place.
    b->setPosition(point_d(10, 0));
    Node* bContent = Layer::getRenderNode(b, 0);
    m_scene->sortForDependencies();
    // The placements come from the caches of the shown scene.
    auto placement = [&] {
        auto* cache = dynamic_cast<SceneNodeCache*>(
            core::cacheManager()->cacheForSceneNode(static_cast<SceneNode*>(bContent)));
        // Without a cache yet, the identity transform is returned; its tx is 0, so the wait below
        // simply goes on.
        return cache ? cache->globalTransform() : trans_affine();
    };
    // The command must not run before this holds, because the offset it carries over is read from
    // the cached placement.
    ASSERT_TRUE(spinUntil([&] { return placement().tx == 10; }, 5000)) << "the offset reaches the cache";
    select({a, b});
    const QByteArray before = beforeRecord();

    makeCommand()->execute(context());
    settle();
    const QList<Node*> transforms = nodesOfKind(TransformPointsNode::IdType);
    // One transform only: the first layer has no offset and is connected directly.
    ASSERT_EQ(transforms.size(), 1) << "a transform node";
    Node* between = transforms[0];
    EXPECT_EQ(sourceOf(between->defaultInputPort()), bContent);
    const QList<Node*> made = nodesOfKind(CombineKind);
    ASSERT_EQ(made.size(), 1);
    Node* added = made[0];
    EXPECT_EQ(sourceOf(added->dataPort(2)), between);
    // The layers differ by a move of 10 in x alone, so the translation takes it all, while the
    // scale stays at 100 and the rotation at 0.
    EXPECT_EQ(between->parameterValue(TransformPointsNode::TranslateParameter).value<point_d>(), point_d(10, 0));
    EXPECT_EQ(between->parameterValue(TransformPointsNode::ScaleParameter).value<point_d>(), point_d(100, 100));
    EXPECT_EQ(between->parameterValue(TransformPointsNode::RotateParameter).toDouble(), 0.0);
    expectRoundTrip(before, record());
}

// With one layer selected the second input is missing, and the command waits. Each later selection
// change counts as a pick; a raster layer is turned down without ending the wait, and the next
// vector layer completes the node.
TEST_F(PickAndAppend, OneLayerWaitsForAPickAndRefusesARasterOne)
{
    openScene();
    Layer* a = addLayer(true, QStringLiteral("A"));
    Layer* raster = addLayer(false, QStringLiteral("R"));
    Layer* b = addLayer(true, QStringLiteral("B"));
    Node* bContent = Layer::getRenderNode(b, 0);
    m_scene->sortForDependencies();
    select({a});
    makeCommand()->execute(context());
    EXPECT_TRUE(nodesOfKind(CombineKind).isEmpty()) << "waits for the pick";
    select({raster});
    // The pick is handled after the selection change, so the events have to run before the absence
    // of a node means anything.
    settle();
    EXPECT_TRUE(nodesOfKind(CombineKind).isEmpty()) << "a raster pick is refused";
    select({b});
    settle();
    const QList<Node*> made = nodesOfKind(CombineKind);
    // Exactly one node: the refused pick left nothing behind.
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(sourceOf(made[0]->dataPort(2)), bContent);
}

TEST_F(PickAndAppend, TheDownstreamNodeOfOneLayerBecomesTheFirstInput)
{
    openScene();
    Layer* a = addLayer(true, QStringLiteral("A"));
    Node* upstream = Layer::getRenderNode(a, 0);
    auto* downstream = static_cast<SceneNode*>(PluginFactory::current()->createNode(TransformPointsNode::IdType, true));
    // Inserted into the scene before it gets a layer and a connection, the same order addLayer()
    // uses.
    m_scene->insertNode(downstream);
    downstream->setLayer(a);
    ASSERT_TRUE(m_scene->connectPorts(upstream->defaultOutputPort(), downstream->defaultInputPort()));
    m_scene->sortForDependencies();
    // Upstream is listed first on purpose. The order of the selection does not decide the inputs
    // here; the node further down the chain becomes the first.
    select({upstream, downstream});
    const QByteArray before = beforeRecord();
    makeCommand()->execute(context());
    settle();
    const QList<Node*> combined = nodesOfKind(CombineKind);
    ASSERT_EQ(combined.size(), 1);
    Node* made = combined[0];
    EXPECT_EQ(sourceOf(made->defaultInputPort()), downstream);
    // The upstream node now feeds two places, the transform node and port 2, so its existing
    // connection must survive.
    EXPECT_EQ(sourceOf(made->dataPort(2)), upstream);
    EXPECT_EQ(made->layer(), a) << "same layer: no layer deleted";
    // No layer is deleted in this case, so undo only has to take out the new node and restore the
    // layer's rendering.
    expectRoundTrip(before, record());
}

} // namespace node_commands_test
} // namespace krel::test
