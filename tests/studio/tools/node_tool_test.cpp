// The node tool: drawings in one and two steps, the plain click that
// discards a fresh node or copies the last one, Escape, following the node
// selection, and a type the registry does not know. Drawings go through
// the canvas into a scene opened for editing.

#include "tool_test_support.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/gui/application.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/layer.h"
#include "studio/graph/scene_node.h"
#include "studio/graph/undo.h"
#include "studio/graph/undo_stack.h"
#include "studio/nodes/node_library_item.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/tools/node_tool.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace node_tool_test {

// Drives a small NodeTool subclass through the canvas and checks the scene nodes, the undo stack
// and the tool's own state. A press at step 0 starts the tool and creates a node, a move writes
// the drag distance into it, and each release ends a step until the last one finishes the drawing.
// The fixture registers the node kind and the tool, opens a scene and activates the tool by id.
// Step count and node kind are static values that the tool reads when it is constructed, so a test
// has to set them before activating it.
const QByteArray DrawnKind = QByteArrayLiteral("krel.test.node_tool.drawn");
constexpr unsigned int PositionId = 1001;
constexpr unsigned int SizeId = 1002;

// Position and size are separate parameters so that a test can tell a value copied from the last
// node from one set by the press.
class DrawnNode : public SceneNode
{
public:
    DrawnNode() : SceneNode(DrawnKind, 0)
    {
        addParameter(new DoubleParameter(PositionId, 0.0, 130, 1, DataDecimal, QByteArray()));
        addParameter(new DoubleParameter(SizeId, 1.0, 130, 1, DataDecimal, QByteArray()));
    }
};

// Registers once per process. When there is no registry yet the flag stays unset, so a later call
// can still do the work.
void registerDrawnKind()
{
    PluginFactory* registry = PluginFactory::current();
    static bool done = false;
    if (done || !registry)
        return;
    done = true;
    NodeInformation info([] { return new DrawnNode; });
    info.id = DrawnKind;
    info.title = QStringLiteral("Drawn");
    registry->registerPluginNode(info);
}

// Draws one node per press: position from the press, size from the drag.
class DrawTool : public NodeTool
{
public:
    static unsigned int steps;
    static QByteArray kind;
    DrawTool() : NodeTool(QByteArrayLiteral("krel.plugin.tool.test_draw"), kind, steps)
    {
        // When a plain click copies the last node's values, this parameter is left out, and the
        // new node keeps the position of its own press.
        setCarryoverParameters(PositionId);
    }
    int mouseDown(const ToolContext& c) override
    {
        // Only the first press of a drawing creates a node. Presses for later steps go straight to
        // the base class, so a drawing of several steps still works on one node.
        if (currentStep() == 0) {
            startTool();
            created = createNode({{PositionId, c.scenePosition.x}});
        }
        NodeTool::mouseDown(c);
        return 1;
    }
    int mouseMove(const ToolContext& c) override
    {
        // Without nodes, as after a failed creation, the loop does nothing.
        for (Node* node : nodes())
            node->setParameterValue(SizeId, c.sceneDeltaFromPress.x);
        return 1;
    }
    int mouseUp(const ToolContext& c) override { return NodeTool::mouseUp(c); }
    // The result of the last createNode(), null when the type is unknown. It is not cleared when
    // the tool discards the node, so read it only while that node is known to exist.
    Node* created = nullptr;
};

unsigned int DrawTool::steps = 1;
// DrawnKind is defined further up in the same file and is therefore initialised first; moved above
// it, this would copy an empty value.
QByteArray DrawTool::kind = DrawnKind;

// Opens a 1000 x 500 scene for editing in a fresh project for every test.
class NodeToolCanvas : public ToolCanvasTest
{
protected:
    void SetUp() override
    {
        ToolCanvasTest::SetUp();
        registerDrawnKind();
        registerValueTypes();
        auto* project = new Project(false);
        core().openProject(project);
        scene = new ViewportScene(1000, 500);
        scene->setName(QStringLiteral("Scene"));
        auto* item = new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QString());
        project->library()->addItem(item, project->library()->rootFolder());
        item->edit();
        // The tool manager can still know the tool from an earlier test, so it is registered only
        // when absent.
        if (!tools()->hasTool("krel.plugin.tool.test_draw"))
            tools()->registerPluginTool(
                "krel.plugin.tool.test_draw", [] { return new DrawTool; }, ToolManager::AlwaysEnabled, {});
    }
    // The tool is dropped before anything else, while the scene it may hold nodes of still exists.
    // The static settings then go back to their defaults, or a test that changed them would affect
    // the next one.
    void TearDown() override
    {
        tools()->setTool(nullptr);
        DrawTool::steps = 1;
        DrawTool::kind = DrawnKind;
        ToolCanvasTest::TearDown();
    }
    // Null when the current tool is not a DrawTool, which the tests assert right after the call.
    DrawTool* activate()
    {
        tools()->activateTool("krel.plugin.tool.test_draw");
        return dynamic_cast<DrawTool*>(tools()->currentTool());
    }
    // The scene's node list holds layers as well, so the kind has to be checked to count drawings
    // alone.
    QList<Node*> drawn() const
    {
        QList<Node*> out;
        for (Node* node : scene->nodes())
            if (node->nodeType() == DrawnKind)
                out.append(node);
        return out;
    }
    int layers() const { return Layer::layersInList(scene->nodes()).size(); }
    // The stack index is the number of applied steps, so the last one sits at index - 1: with
    // index 3 it is entry 2. Without a stack or any applied step the result is an empty string.
    QString lastUndoName()
    {
        UndoStack* stack = UndoManager::current()->currentStack();
        Undo* top = stack && stack->index() > 0 ? stack->undoAtIndex(stack->index() - 1) : nullptr;
        return top ? top->name() : QString();
    }
    // For calling the handlers directly, without mouse events. The horizontal distance from the
    // press is given in view units; 0 stands for no movement.
    ToolContext context(DrawTool* tool, double dx)
    {
        ToolContext c;
        c.tool = tool;
        c.viewport = controller();
        c.viewDeltaFromPress = point_d(dx, 0);
        return c;
    }

    ViewportScene* scene = nullptr;
};

// Nothing has been drawn yet, so there are no values to copy and the release takes back both the
// node and the layer made for it. The check in between proves that they did exist after the press.
TEST_F(NodeToolCanvas, APlainClickOnAFreshToolLeavesNothing)
{
    DrawTool* tool = activate();
    ASSERT_TRUE(tool);
    const int layersBefore = layers();
    press(200, 150);
    ASSERT_TRUE(tool->created);
    EXPECT_EQ(drawn().size(), 1);
    EXPECT_EQ(layers(), layersBefore + 1) << "the node is drawn into a layer of its own";
    release(200, 150);
    settle();
    EXPECT_TRUE(drawn().isEmpty());
    EXPECT_EQ(layers(), layersBefore);
    EXPECT_TRUE(tool->nodes().isEmpty());
}

TEST_F(NodeToolCanvas, AClickAfterADrawingCopiesTheLastNodeButItsCarriedOverPosition)
{
    DrawTool* tool = activate();
    ASSERT_TRUE(tool);
    press(100, 150);
    moveTo(160, 150, Qt::LeftButton);
    release(160, 150);
    ASSERT_EQ(drawn().size(), 1);
    Node* first = drawn().first();
    const double firstPosition = first->parameterValue(PositionId).toDouble();
    const double size = first->parameterValue(SizeId).toDouble();
    EXPECT_GT(size, 0.0);
    EXPECT_EQ(lastUndoName(), QStringLiteral("Edit"));

    press(300, 150);
    Node* second = tool->created;
    ASSERT_TRUE(second);
    // Read between press and release, because the release is where the copying happens. The size
    // must then match the first node, while the position must still be this value.
    const double secondPosition = second->parameterValue(PositionId).toDouble();
    EXPECT_NE(secondPosition, firstPosition);
    release(300, 150);
    ASSERT_EQ(drawn().size(), 2);
    EXPECT_EQ(second->parameterValue(SizeId).toDouble(), size);
    EXPECT_EQ(second->parameterValue(PositionId).toDouble(), secondPosition);
    EXPECT_EQ(lastUndoName(), QStringLiteral("Edit"));
}

// Calls the handlers directly to see their return values. The hint follows the step: 1 of 2, then
// 2 of 2 after the first release, and 1 again once the drawing is done. The gizmo layer is hidden
// from the first press until that end.
TEST_F(NodeToolCanvas, ATwoStepToolShowsItsHintsAndTheGizmoLayerAgainAtTheEnd)
{
    DrawTool::steps = 2;
    DrawTool* tool = activate();
    ASSERT_TRUE(tool);
    HelpHint one;
    one.options.append(HintOption());
    HelpHint two = one;
    HelpHint three = one;
    tool->setHints({one, two});
    ASSERT_EQ(tool->hints().size(), 2);
    EXPECT_EQ(tool->hints()[1].value, 2);
    EXPECT_EQ(tool->hints()[1].total, 2);
    EXPECT_EQ(tool->hint().value, 1);

    tool->mouseDown(context(tool, 0));
    EXPECT_FALSE(controller()->gizmoLayerIsVisible());
    // The distance of 20 makes this the end of a drag and not a plain click, which would discard
    // the node or copy the last one.
    EXPECT_EQ(tool->mouseUp(context(tool, 20)), 1);
    EXPECT_EQ(tool->hint().value, 2);
    EXPECT_EQ(tool->hint().total, 2);
    tool->mouseDown(context(tool, 0));
    EXPECT_EQ(tool->mouseUp(context(tool, 20)), 2);
    EXPECT_EQ(tool->hint().value, 1);
    EXPECT_EQ(lastUndoName(), QStringLiteral("Edit"));
    EXPECT_TRUE(controller()->gizmoLayerIsVisible());
    EXPECT_EQ(tool->currentStep(), 0);
    EXPECT_TRUE(tool->selectionLayerFeatures() & Tool::ShowGizmoLayerFeature);

    tool->setHints({one});
    // Only lists of several hints are numbered, each with its place and the total; -1 is what the
    // hint had before.
    EXPECT_EQ(tool->hints()[0].value, -1) << "a single hint keeps its step fields";
    tool->setHints({one, two, three});
    EXPECT_EQ(tool->hints()[2].value, 3);
    EXPECT_EQ(tool->hints()[2].total, 3);
}

// With three steps, one drag leaves the tool at step 1 with an unfinished drawing. Escape must go
// back to step 0, keep the node and record one undo step.
TEST_F(NodeToolCanvas, EscapeMidDrawingFinishesWithTheNodesSoFar)
{
    DrawTool::steps = 3;
    DrawTool* tool = activate();
    ASSERT_TRUE(tool);
    press(100, 150);
    moveTo(150, 150, Qt::LeftButton);
    release(150, 150);
    EXPECT_EQ(tool->currentStep(), 1);
    keyPress(Qt::Key_Escape);
    EXPECT_EQ(tool->currentStep(), 0);
    EXPECT_EQ(drawn().size(), 1);
    EXPECT_EQ(lastUndoName(), QStringLiteral("Edit"));

    // Escape is taken (1) whatever the step; finishing again while idle
    // records nothing a second time.
    const int records = UndoManager::current()->size();
    ToolContext key = context(tool, 0);
    key.key = Qt::Key_Escape;
    EXPECT_TRUE(tool->keyDown(key));
    EXPECT_EQ(UndoManager::current()->size(), records);
}

// The layer is selected, not the node: the tool looks up what the layer renders and takes it when
// the type matches its own. An empty selection clears the list again.
TEST_F(NodeToolCanvas, SelectingALayerWhoseRenderNodeHasTheToolsTypeAdoptsIt)
{
    DrawTool* tool = activate();
    ASSERT_TRUE(tool);
    press(100, 150);
    moveTo(150, 150, Qt::LeftButton);
    release(150, 150);
    ASSERT_EQ(drawn().size(), 1);
    Node* node = drawn().first();
    ASSERT_TRUE(node->layer());
    Node* layer = node->layer();
    core::selection()->setSelection(QList<Node*> {layer}, SelectionReplace);
    EXPECT_EQ(tool->nodes(), QList<Node*> {node});
    core::selection()->setSelection(QList<Node*> {}, SelectionReplace);
    EXPECT_TRUE(tool->nodes().isEmpty());
    core::selection()->setSelection(QList<Node*> {layer}, SelectionReplace);
    ASSERT_EQ(tool->nodes(), QList<Node*> {node});

    // The tool is holding the node at this point, so without the removal its list would keep a
    // pointer to a destroyed node.
    node->destroy();
    EXPECT_TRUE(tool->nodes().isEmpty()) << "a node about to be destroyed leaves the list";
}

// The node count includes layers, so comparing it also proves that no empty layer was left behind.
TEST_F(NodeToolCanvas, ATypeTheRegistryDoesNotKnowEndsTheDrawingAndTouchesNothing)
{
    // Set before activate(), since the constructor reads it.
    DrawTool::kind = QByteArrayLiteral("krel.test.node_tool.unknown");
    DrawTool* tool = activate();
    ASSERT_TRUE(tool);
    const int before = scene->nodes().size();
    LogCapture capture;
    press(100, 150);
    EXPECT_EQ(tool->created, nullptr);
    EXPECT_TRUE(tool->nodes().isEmpty());
    EXPECT_EQ(scene->nodes().size(), before);
    EXPECT_TRUE(capture.containsPart(QStringLiteral("could be made")));
    release(100, 150);
    EXPECT_EQ(scene->nodes().size(), before);
    EXPECT_EQ(tool->currentStep(), 0);
}

} // namespace node_tool_test
} // namespace krel::test
