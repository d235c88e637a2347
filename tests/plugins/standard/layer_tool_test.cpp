// The layer tool as a user meets it: set-up, dragging, Alt-drag copies,
// presses it leaves alone, nudges, deletion, double-clicks, and applying
// handle deltas to the layers' parameters.

#include "tests/plugins/standard/layer_tool_fixture.h"

#include "studio/core/core.h"
#include "studio/core/help_manager.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/selection_manager.h"
#include "studio/nodes/instance_cache.h"
#include "studio/nodes/instance_node.h"
#include "studio/tools/tool_context.h"
#include "studio/tools/tool_manager.h"

#include <QPixmap>

#include <cmath>

namespace krel::test {
using namespace krel::standard;
namespace layer_tool_test {

// Both layers start with position (0, 0), because their rectangles are placed by geometry. A
// position read after a gesture is therefore the distance travelled so far. The tests pair such
// positions with the undo index: one gesture that changes something adds one step, anything else
// adds none.
class LayerToolTest : public LayerToolCanvas
{
protected:
    // Two rectangles side by side, evaluated and on the canvas.
    void twoLayers()
    {
        // The centres (40, 40) and (120, 40) serve as press points below, and the gap from 60 to
        // 100 keeps the two apart.
        a = rectLayer(bounds_d(20, 20, 60, 60), QStringLiteral("A"));
        b = rectLayer(bounds_d(100, 20, 140, 60), QStringLiteral("B"));
        ASSERT_TRUE(showCanvas());
        ASSERT_TRUE(evaluated());
        tool = activateLayerTool();
        ASSERT_NE(tool, nullptr);
    }

    // Counts layers by their attribute bit, since the scene's node list also holds nodes that are
    // not layers. Comparing counts shows whether a copy was made without knowing its pointer.
    int layerCount() const
    {
        int n = 0;
        for (Node* node : m_scene->nodes())
            if (node->attributes() & Node::LayerAttribute)
                ++n;
        return n;
    }

    Layer* a = nullptr;
    Layer* b = nullptr;
    LayerTool* tool = nullptr;
};

TEST_F(LayerToolTest, SetsUpTheSelectionLayerHintCursorAndOptions)
{
    twoLayers();
    // The whole feature mask is compared at once, so one feature gained or lost fails the test.
    // The gizmo tool sets a different mask, checked in the next test.
    EXPECT_EQ(controller()->selectionLayer()->features(), 15745090u);
    EXPECT_EQ(core::selection()->selectionMode(), LayerComponent);
    EXPECT_FALSE(tool->snapOnMove());
    EXPECT_NE(overlay(), nullptr) << "the tool's handles are in the viewport";

    // The hint is read after hoverEnter, which is called directly with an empty context, so no
    // pointer has to move over the canvas.
    tool->hoverEnter(ToolContext());
    using Codes = QList<HintOption::ActionCode>;
    const HelpHint hint = core::help()->hint();
    // The order of the entries matters as well: lists are compared element by element, and the
    // check below expects the clone entry at index 5.
    const QList<HintOption> expected {
        HintOption(QStringLiteral("Clear Selection"), Codes {HintOption::LeftClick}),
        HintOption(QStringLiteral("Draw Selection"), Codes {HintOption::Drag}),
        HintOption(QStringLiteral("Add to Selection"), Codes {HintOption::Shift}),
        HintOption(QStringLiteral("Toggle Selection"), Codes {HintOption::Ctrl}),
        HintOption(QStringLiteral("Remove from Selection"), Codes {HintOption::Ctrl, HintOption::Shift}),
        HintOption(QStringLiteral("Clone"), Codes {HintOption::Drag, HintOption::Alt}),
    };
    EXPECT_EQ(hint.options, expected);
    EXPECT_EQ(hint.value, -1);
    EXPECT_EQ(hint.total, 0);
    // Compares the codes as plain numbers. If the enumeration were renumbered, both sides of the
    // list comparison above would change alike and only this line would notice.
    EXPECT_EQ(QList<int>({7, 1}), QList<int>({int(hint.options[5].codes()[0]), int(hint.options[5].codes()[1])}));

    // Both styles need a cursor of the same size with its hot spot in the top left corner, so
    // changing the style does not shift the point clicked.
    for (CursorStyle style : {LightCursorStyle, DarkCursorStyle}) {
        const QCursor cursor = tool->cursor(style);
        EXPECT_EQ(cursor.pixmap().size(), QSize(16, 16));
        EXPECT_EQ(cursor.hotSpot(), QPoint(0, 0));
    }
    EXPECT_EQ(tool->parameterData(LayerTool::CoordinateParameter, Parameter::NameRole).toString(), "Pivot");
    EXPECT_EQ(tool->parameterData(LayerTool::CoordinateParameter, Parameter::TooltipRole).toString(),
              "Pivot Location");
    EXPECT_EQ(tool->parameterData(LayerTool::ResetParameter, Parameter::TooltipRole).toString(), "Reset Gizmo");
    EXPECT_EQ(tool->parameterData(LayerTool::ResetParameter, Parameter::IconRole).toByteArray(),
              QByteArray("krel.core.reset"));
    EXPECT_EQ(tool->parameterData(LayerTool::PixelParameter, Parameter::ViewFlagsRole).toInt(), 1);
    // The defaults: pixel picking is on, and the handles sit on the layer's pivot, index 0.
    EXPECT_TRUE(tool->parameterValue(LayerTool::PixelParameter).toBool());
    EXPECT_EQ(tool->parameterValue(LayerTool::CoordinateParameter).toInt(), 0);
}

TEST_F(LayerToolTest, TheGizmoToolSetsUpButTakesNoKey)
{
    twoLayers();
    select({a});
    core::tools()->activateTool(GizmoTool::TypeName);
    settle();
    Tool* gizmo = core::tools()->currentTool();
    ASSERT_NE(dynamic_cast<GizmoTool*>(gizmo), nullptr);
    EXPECT_EQ(controller()->selectionLayer()->features(), 3162114u);
    EXPECT_EQ(core::selection()->selectionMode(), LayerComponent);
    // The handles belong to the layer tool, so there is no overlay while this tool is active.
    EXPECT_EQ(overlay(), nullptr);
    const int steps = undo()->index();
    // With the layer tool active, the arrows would nudge the selected layer and Delete would
    // remove it. Here they must do nothing.
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Delete})
        key(k);
    EXPECT_EQ(positionOf(a), point_d(0, 0));
    EXPECT_TRUE(m_scene->nodes().contains(a));
    EXPECT_EQ(undo()->index(), steps);

    // A drag on a layer never moves it.
    drag(at({120, 40}), at({150, 60}));
    // The press lands on the second layer, which is not selected; the next test presses on a
    // selected one.
    EXPECT_EQ(positionOf(b), point_d(0, 0));
    EXPECT_EQ(positionOf(a), point_d(0, 0));
    EXPECT_EQ(undo()->index(), steps);
}

TEST_F(LayerToolTest, TheGizmoToolNeverMovesOrDeletesASelectedLayer)
{
    twoLayers();
    core::tools()->activateTool(GizmoTool::TypeName);
    settle();
    ASSERT_NE(dynamic_cast<GizmoTool*>(core::tools()->currentTool()), nullptr);
    const int steps = undo()->index();
    // Reads the selection again at each call, so it does not hold on to an earlier list.
    auto selected = [this] { return core::selection()->currentNodeSelection(); };
    select({a});

    // With a layer selected, neither a drag on it nor a key moves or
    // deletes it.
    ASSERT_EQ(selected(), QList<Node*>({a}));
    // The press is on the selected layer itself, where the layer tool would drag it by (30, 20).
    drag(at({40, 40}), at({70, 60}));
    EXPECT_EQ(positionOf(a), point_d(0, 0));
    EXPECT_EQ(positionOf(b), point_d(0, 0));
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Delete})
        key(k);
    EXPECT_EQ(positionOf(a), point_d(0, 0));
    EXPECT_TRUE(m_scene->nodes().contains(a));
    EXPECT_EQ(undo()->index(), steps) << "selecting by click records no undo step";
    expectNothingOpen({a, b});
}

TEST_F(LayerToolTest, ThePixelOptionSwitchesPixelPickingOfRasterLayers)
{
    twoLayers();
    UberSelectionLayer* selection = controller()->selectionLayer();
    // Switched off first because the option starts out on; setting it to true first would change
    // nothing and so prove nothing.
    tool->setParameterValue(LayerTool::PixelParameter, false);
    settle();
    EXPECT_FALSE(selection->pixelLayerSelection());
    tool->setParameterValue(LayerTool::PixelParameter, true);
    settle();
    EXPECT_TRUE(selection->pixelLayerSelection());
}

TEST_F(LayerToolTest, DraggingMovesThePressedOrAllSelectedLayersInOneStep)
{
    twoLayers();
    // A press on an unselected layer selects it and drags it.
    int steps = undo()->index();
    // The drag covers (10, 5), which becomes the layer's position.
    drag(at({40, 40}), at({50, 45}));
    EXPECT_EQ(core::selection()->currentNodeSelection(), QList<Node*>({a}));
    EXPECT_EQ(positionOf(a), point_d(10, 5));
    EXPECT_EQ(positionOf(b), point_d(0, 0));
    // Selecting and moving in one press still make a single undo step.
    EXPECT_EQ(undo()->index(), steps + 1);
    EXPECT_EQ(lastUndoName(), QStringLiteral("Layer Tool"));
    expectNothingOpen({a, b});
    // Evaluates the moved layer, so that the next presses pick it at its new place.
    ASSERT_TRUE(evaluated());

    // With both selected, a press on one drags them all.
    click(at({120, 40}), Qt::ShiftModifier);
    ASSERT_EQ(controller()->selectionLayer()->selectedLayers().size(), 2);
    steps = undo()->index();
    // The first layer now covers 30 to 70 by 25 to 65, so (50, 45) is its centre. The drag adds
    // (20, -10) to both layers: (10, 5) becomes (30, -5) and (0, 0) becomes (20, -10).
    drag(at({50, 45}), at({70, 35}));
    EXPECT_EQ(positionOf(a), point_d(30, -5));
    EXPECT_EQ(positionOf(b), point_d(20, -10));
    EXPECT_EQ(undo()->index(), steps + 1);
    expectNothingOpen({a, b});

    // One undo gives the positions back.
    undo()->undo();
    settle();
    // One undo goes back to the result of the first drag, not to the starting position.
    EXPECT_EQ(positionOf(a), point_d(10, 5));
    EXPECT_EQ(positionOf(b), point_d(0, 0));
}

TEST_F(LayerToolTest, ShiftKeepsTheDragOnTheLinesThroughThePress)
{
    twoLayers();
    struct Case
    {
        QPoint by;
        point_d moved;
    };
    // The lines are the horizontal, the vertical and the two diagonals. The nearest one is taken
    // and the drag is projected on it: (20, 22) gives (21, 21), as (20 + 22) / 2 = 21, and (-20,
    // 19) gives (-19.5, 19.5).
    const Case cases[] = {{{30, 4}, {30, 0}}, {{-3, 25}, {0, 25}}, {{20, 22}, {21, 21}}, {{-20, 19}, {-19.5, 19.5}}};
    for (const Case& c : cases) {
        const point_d before = positionOf(a);
        // The press point follows the layer, which has moved in the earlier cases.
        const QPoint from = at({40 + before.x, 40 + before.y});
        press(from);
        // The drag has to begin without Shift, because a press with Shift held drags nothing.
        // Shift joins on the second move, and the result is still measured from the press.
        moveTo(from + QPoint(2, 0));
        moveTo(from + c.by, Qt::LeftButton, Qt::ShiftModifier);
        release(from + c.by, Qt::ShiftModifier);
        EXPECT_NEAR(positionOf(a).x - before.x, c.moved.x, 1e-9) << c.by.x() << "," << c.by.y();
        EXPECT_NEAR(positionOf(a).y - before.y, c.moved.y, 1e-9) << c.by.x() << "," << c.by.y();
        // The next case presses at the new position, so the scene has to be up to date by then.
        ASSERT_TRUE(evaluated());
    }
}

TEST_F(LayerToolTest, AChildSelectedWithItsAncestorMovesOnce)
{
    Layer* parent = rectLayer(bounds_d(20, 20, 60, 60), QStringLiteral("Parent"));
    Layer* child = rectLayer(bounds_d(200, 100, 240, 140), QStringLiteral("Child"), parent);
    ASSERT_TRUE(showCanvas());
    ASSERT_TRUE(evaluated());
    ASSERT_NE(activateLayerTool(), nullptr);
    // Both are selected, so moving each by (15, 10) would carry the child (30, 20) across the
    // scene: once with its parent and once by itself.
    select({parent, child});
    ASSERT_EQ(controller()->selectionLayer()->selectedLayers().size(), 2);
    drag(at({40, 40}), at({55, 50}));
    EXPECT_EQ(positionOf(parent), point_d(15, 10));
    EXPECT_EQ(positionOf(child), point_d(0, 0)) << "the child rides with its parent";
    expectNothingOpen({parent, child});
}

TEST_F(LayerToolTest, AltDragMovesCopiesAndUndoesInOneStep)
{
    twoLayers();
    select({a});
    // Two views of the scene are kept, the record and its structure, so that the undo can be
    // checked for content as well as for nodes.
    const QByteArray before = record();
    const QByteArray beforeText = structureOf(m_scene);
    const int layersBefore = layerCount();
    const int steps = undo()->index();
    drag(at({40, 40}), at({70, 40}), Qt::AltModifier);
    ASSERT_EQ(layerCount(), layersBefore + 1);
    EXPECT_EQ(positionOf(a), point_d(0, 0)) << "the original stays";
    // The selection has passed from the original to the copy, so what is dragged is also what is
    // selected afterwards.
    const QList<Node*> selected = core::selection()->currentNodeSelection();
    ASSERT_EQ(selected.size(), 1);
    auto* copy = dynamic_cast<Layer*>(selected.first());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a);
    EXPECT_EQ(positionOf(copy), point_d(30, 0));
    // Copying and moving share one undo step, so a single undo removes the copy altogether.
    EXPECT_EQ(undo()->index(), steps + 1);
    EXPECT_EQ(lastUndoName(), QStringLiteral("Layer Tool"));
    expectNothingOpen({a, b, copy});

    undo()->undo();
    settle();
    EXPECT_EQ(layerCount(), layersBefore);
    EXPECT_EQ(structureOf(m_scene).toStdString(), beforeText.toStdString());

    EXPECT_EQ(record(), before) << "the copies' content goes with them";
    undo()->redo();
    settle();
    // Redo is checked by the count alone, and the copy's pointer from before the undo is not used
    // again.
    EXPECT_EQ(layerCount(), layersBefore + 1);
}

TEST_F(LayerToolTest, PressesThatDragNothingLeaveNothingOpen)
{
    twoLayers();
    struct Case
    {
        const char* name;
        QPoint where;
        Qt::KeyboardModifiers mods;
    };
    // Two presses on a layer with a modifier and one plain press on empty canvas; (300, 200) is
    // outside both rectangles.
    const Case cases[] = {
        {"shift", at({40, 40}), Qt::ShiftModifier},
        {"control", at({120, 40}), Qt::ControlModifier},
        {"empty", at({300, 200}), Qt::NoModifier},
    };
    for (const Case& c : cases) {
        const point_d pa = positionOf(a);
        const point_d pb = positionOf(b);
        const int steps = undo()->index();
        press(c.where, c.mods);
        // The pointer moves far enough that a plain press on a layer would have dragged it by (15,
        // 10).
        moveTo(c.where + QPoint(15, 10), Qt::LeftButton, c.mods);
        release(c.where + QPoint(15, 10), c.mods);
        EXPECT_EQ(undo()->index(), steps) << c.name;
        EXPECT_EQ(positionOf(a), pa) << c.name;
        EXPECT_EQ(positionOf(b), pb) << c.name;
        expectNothingOpen({a, b});
    }
}

TEST_F(LayerToolTest, ArrowKeysNudgeBySettingDistances)
{
    twoLayers();
    // The distances in the table below come from these settings, so they are checked first; a
    // changed default then fails here with a clear cause.
    EXPECT_EQ(applicationSetting("nudge.small").toDouble(), 1.0);
    EXPECT_EQ(applicationSetting("nudge.normal").toDouble(), 5.0);
    EXPECT_EQ(applicationSetting("nudge.large").toDouble(), 20.0);
    select({a});
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        point_d by;
    };
    // No modifier gives the normal 5, Control the small 1 and Alt the large 20. With both held
    // Control wins, so the last case moves by 1. Down is positive y.
    const Case cases[] = {
        {Qt::Key_Right, Qt::NoModifier, {5, 0}},
        {Qt::Key_Left, Qt::ControlModifier, {-1, 0}},
        {Qt::Key_Down, Qt::AltModifier, {0, 20}},
        {Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier, {0, -1}},
    };
    for (const Case& c : cases) {
        // The cases build on each other, so each one is measured from where the previous one
        // ended.
        const point_d before = positionOf(a);
        const int steps = undo()->index();
        key(c.key, c.mods);
        EXPECT_EQ(positionOf(a), point_d(before.x + c.by.x, before.y + c.by.y)) << int(c.key);
        EXPECT_EQ(undo()->index(), steps + 1) << "one step per nudge";
        // A key press has no release to wait for in this tool, so the undo group has to be closed
        // as soon as the nudge is done.
        EXPECT_EQ(undo()->openGroup(), nullptr);
        EXPECT_EQ(positionOf(b), point_d(0, 0));
    }
}

TEST_F(LayerToolTest, NudgedNestedLayersBothMove)
{
    Layer* parent = rectLayer(bounds_d(20, 20, 60, 60), QStringLiteral("Parent"));
    Layer* child = rectLayer(bounds_d(200, 100, 240, 140), QStringLiteral("Child"), parent);
    ASSERT_TRUE(showCanvas());
    ASSERT_TRUE(evaluated());
    ASSERT_NE(activateLayerTool(), nullptr);
    select({parent, child});
    key(Qt::Key_Right);
    // Unlike a drag, a nudge writes to each selected layer's own position. The child gets 5 itself
    // and 5 more through its parent, so it travels 10 in the scene.
    EXPECT_EQ(positionOf(parent), point_d(5, 0));
    EXPECT_EQ(positionOf(child), point_d(5, 0));
}

TEST_F(LayerToolTest, NudgingWithoutAnActiveViewportDoesNothing)
{
    twoLayers();
    select({a});
    // The tool is called directly from here on, since the point is what it does with no viewport
    // to work in.
    core().gui()->setActiveViewport(nullptr);
    ToolContext context;
    context.key = Qt::Key_Right;
    const int steps = undo()->index();
    // The key still counts as taken, even though nothing moves and no step is recorded.
    EXPECT_TRUE(tool->keyDown(context));
    EXPECT_EQ(positionOf(a), point_d(0, 0));
    EXPECT_EQ(undo()->index(), steps);
    // The handle slots too.
    tool->prepareForTransform(nullptr);
    tool->performTransform(nullptr);
    tool->transformCompleted(nullptr);
    EXPECT_EQ(positionOf(a), point_d(0, 0));
    // The preparation must not leave a capture waiting when there is no overlay, since no later
    // step would close it.
    EXPECT_EQ(undo()->pendingCapture(), nullptr);
}

TEST_F(LayerToolTest, DeleteRemovesTheWholeLayerOfASelectedNodeBackspaceNothing)
{
    twoLayers();
    // The selected node is the layer's content and not the layer, so the tool has to find the
    // layer it belongs to.
    Node* content = a->renderNode(0);
    ASSERT_NE(content, nullptr);
    select({content});
    const QByteArray before = record();
    const int steps = undo()->index();
    // Backspace goes first, while the layer is still there to be spared.
    key(Qt::Key_Backspace);
    EXPECT_TRUE(m_scene->nodes().contains(a));
    EXPECT_EQ(undo()->index(), steps);

    LayerToolOverlay* o = overlay();
    ASSERT_NE(o, nullptr);
    // The overlay tracks the layer's cache although only its content is selected.
    EXPECT_EQ(o->trackedCaches().size(), 1);
    key(Qt::Key_Delete);
    EXPECT_TRUE(o->trackedCaches().isEmpty()) << "a deleted layer's cache leaves the overlay";
    EXPECT_FALSE(m_scene->nodes().contains(a));
    // The content node leaves the scene together with its layer, in the same undo step.
    EXPECT_FALSE(m_scene->nodes().contains(content));
    EXPECT_TRUE(m_scene->nodes().contains(b));
    EXPECT_EQ(undo()->index(), steps + 1);
    undo()->undo();
    settle();
    EXPECT_EQ(record(), before);
}

TEST_F(LayerToolTest, DoubleClickOnAPlainLayerIsNotTaken)
{
    twoLayers();
    select({a});
    GraphSession* session = core::sessions()->activeSession();
    ASSERT_NE(session, nullptr);
    // Kept as a copy, so the comparison at the end does not follow a session that changes in
    // between.
    const GraphAddress address = session->address();
    ToolContext context;
    context.viewport = controller();
    // Asked directly, the tool answers 0, which leaves the double-click to others. The real
    // double-click that follows checks the same through the canvas, where no other graph may open.
    EXPECT_EQ(tool->mouseDoubleClick(context), 0);
    QTest::mouseDClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, at({40, 40}));
    settle();
    EXPECT_EQ(core::sessions()->activeSession()->address(), address);
}

TEST_F(LayerToolTest, DoubleClickOnAnInstanceLayerOpensItsSource)
{
    auto* inner = new StaticVirudiNode(new Graphic(filledRect(bounds_d(20, 20, 60, 60))));
    inner->init();
    auto* instance = new InstanceNode();
    instance->init();
    instance->setContainedNode(inner);
    // Only the instance is inserted into the scene; the node inside it is reached through the
    // instance.
    m_scene->insertNode(instance);
    Layer* layer = m_scene->createLayer(nullptr);
    layer->setName(QStringLiteral("Instance"));
    // The link is made on both sides: the node is told its layer, and the layer takes the node as
    // its render node 0, the index the cache is asked for below.
    instance->setLayer(layer);
    layer->setRenderNode(instance, 0);
    ASSERT_TRUE(showCanvas());
    ASSERT_TRUE(evaluated());
    tool = activateLayerTool();
    ASSERT_NE(tool, nullptr);
    select({layer});
    LayerCache* cache = cacheOf(layer);
    ASSERT_NE(cache, nullptr);
    auto* instanceCache = dynamic_cast<InstanceCache*>(cache->renderCache(0));
    ASSERT_NE(instanceCache, nullptr);
    ASSERT_NE(instanceCache->sourceCache(), nullptr);
    // Read before the double-click, which changes the active session.
    const GraphAddress source = instanceCache->sourceCache()->address();
    QTest::mouseDClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, at({40, 40}));
    settle();
    EXPECT_EQ(core::sessions()->activeSession()->address(), source);
}

// ---- applying handle deltas ----------------------------------------------

TEST_F(LayerToolTest, NoDeltasLeaveARootLayerAsItIs)
{
    twoLayers();
    // All four parameters get uneven values, so an error in taking the transform apart and
    // building it again would show in at least one of them.
    a->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(12.5, -7.25)));
    a->setParameterValue(Layer::AnchorParameter, QVariant::fromValue(point_d(30, 25)));
    a->setParameterValue(Layer::ScaleParameter, QVariant::fromValue(point_d(150, 80)));
    a->setParameterValue(Layer::RotationParameter, 33.0);
    ASSERT_TRUE(evaluated());
    select({a});
    LayerToolOverlay* o = overlay();
    ASSERT_NE(o, nullptr);
    // The three calls are made by hand in the order of a gesture: prepare records the layers,
    // perform applies the overlay's deltas, completed closes the step. No handle has been dragged,
    // so nothing may change.
    tool->prepareForTransform(o);
    ASSERT_EQ(tool->records().size(), 1u);
    // Either form will do, a capture still waiting or a group already open; what matters is that
    // the preparation has started one. The last check makes sure it is closed again.
    EXPECT_EQ(undo()->pendingCapture() != nullptr || undo()->openGroup() != nullptr, true);
    tool->performTransform(o);
    tool->transformCompleted(o);
    EXPECT_NEAR(positionOf(a).x, 12.5, 1e-9);
    EXPECT_NEAR(positionOf(a).y, -7.25, 1e-9);
    EXPECT_NEAR(scaleOf(a).x, 150, 1e-9);
    EXPECT_NEAR(scaleOf(a).y, 80, 1e-9);
    EXPECT_NEAR(rotationOf(a), 33.0, 1e-9);
    expectNothingOpen({a, b});
}

TEST_F(LayerToolTest, ASingularLayerIsSkippedAndNoNaNIsWritten)
{
    twoLayers();
    // A scale of 0 in x flattens the layer, so its matrix has no inverse and dividing by its
    // determinant would give infinities or NaN.
    a->setParameterValue(Layer::ScaleParameter, QVariant::fromValue(point_d(0, 100)));
    ASSERT_TRUE(evaluated());
    // An ordinary layer is selected along with the singular one, so both go through the same
    // gesture.
    select({a, b});
    LayerToolOverlay* o = overlay();
    ASSERT_NE(o, nullptr);
    tool->prepareForTransform(o);
    tool->performTransform(o);
    tool->transformCompleted(o);
    for (Layer* layer : {a, b}) {
        EXPECT_TRUE(std::isfinite(positionOf(layer).x) && std::isfinite(positionOf(layer).y));
        EXPECT_TRUE(std::isfinite(scaleOf(layer).x) && std::isfinite(scaleOf(layer).y));
        EXPECT_TRUE(std::isfinite(rotationOf(layer)));
    }
    // Compared exactly, because a skipped layer is not written to at all, not even with a value
    // that is nearly the same.
    EXPECT_EQ(scaleOf(a), point_d(0, 100)) << "the singular layer sits the event out";
    expectNothingOpen({a, b});
}

} // namespace layer_tool_test
} // namespace krel::test
