// Drawing and point editing as a person does them: the draw tool and the
// point move tool are activated through the tool manager, and clicks, drags
// and keys on the stand-in canvas reach the point edit mode through the
// viewport's selection and tool layers. Graphics are read only after the
// appended nodes have evaluated.

#include "plugins/shapes/edits/draw_span_node.h"
#include "plugins/shapes/edits/join_span_node.h"
#include "plugins/shapes/edits/start_span_node.h"
#include "plugins/shapes/overlays/handle_overlay.h"
#include "plugins/shapes/tools/draw_tool.h"
#include "plugins/shapes/tools/draw_tool_layer.h"
#include "plugins/shapes/tools/move_tool.h"
#include "plugins/shapes/tools/point_edit_tool_mode.h"

#include "tests/plugins/shapes/canvas/shapes_canvas_fixture.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/core/help_manager.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/selection_set.h"
#include "studio/graph/undo.h"
#include "studio/parameters/event_code.h"
#include "studio/tools/tool_manager.h"
#include "studio/tools/tool_modifier.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/uber_selection_layer.h"

#include <QMenu>
#include <QTimer>

namespace krel::test {
using namespace krel::shapes;
namespace draw_tool_canvas_test {

const QByteArray RemoveKind = QByteArrayLiteral("krel.plugin.node.remove_point");
const QByteArray SetActiveKind = QByteArrayLiteral("krel.plugin.node.set_active_point");
const QByteArray CreatePointKind = QByteArrayLiteral("krel.plugin.node.create_point");
const QByteArray StartSpanKind = QByteArrayLiteral("krel.plugin.node.start_span");
const QByteArray DrawSpanKind = QByteArrayLiteral("krel.plugin.node.draw_span");
const QByteArray JoinSpanKind = QByteArrayLiteral("krel.plugin.node.join_span");

class DrawToolCanvas : public ShapesCanvasTest
{
protected:
    void SetUp() override
    {
        ShapesCanvasTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        static bool registered = false;
        if (!registered) {
            registered = true;
            for (const ToolInformation& info : {MoveTool::pointMoveInfo(), DrawTool::info()})
                core::tools()->registerPluginTool(info.id, info.factory, ToolManager::AlwaysEnabled, {});
        }
        canvas->showScene(dynamic_cast<SceneCache*>(core().cache()), GraphAddress());
        controller()->setTransform(trans_affine());
        core().gui()->addViewport(controller());
        settle();
    }

    void TearDown() override
    {
        core::tools()->setTool(nullptr);
        core().gui()->removeViewport(controller());
        ShapesCanvasTest::TearDown();
    }

    BaseEditTool* useTool(const QByteArray& id)
    {
        core::tools()->activateTool(id);
        settle();
        return dynamic_cast<BaseEditTool*>(core::tools()->currentTool());
    }

    PointEditToolMode* modeOf(BaseEditTool* tool) const
    {
        return tool ? dynamic_cast<PointEditToolMode*>(tool->mode()) : nullptr;
    }

    void show(const Graphic& g)
    {
        addContent(g);
        ASSERT_TRUE(evaluated(content));
    }

    void selectPoints(const std::vector<unsigned int>& indices)
    {
        SelectionManager* selection = core::selection();
        selection->setSelection(QList<Node*>({layer}), SelectionReplace);
        selection->setSelectionMode(PointComponent);
        GraphicMask mask(PointComponent);
        const Graphic* g = outputOf(content);
        ASSERT_NE(g, nullptr);
        mask.maskForGraphic(*g).fromVector(indices);
        selection->setComponentSelection(SelectionSet(layer, mask), SelectionReplace);
        settle();
    }

    QList<Node*> nodesOfKind(const QByteArray& kind) const
    {
        QList<Node*> found;
        for (Node* node : m_scene->nodes())
            if (node->nodeType() == kind)
                found.append(node);
        return found;
    }
    Layer* layerNamed(const QString& name) const
    {
        for (Node* node : m_scene->nodes())
            if ((node->attributes() & Node::LayerAttribute) && node->name() == name)
                return dynamic_cast<Layer*>(node);
        return nullptr;
    }

    int undoSteps() { return UndoManager::current()->size(); }
    QString newestStep()
    {
        UndoManager* undo = UndoManager::current();
        const int at = undo->index() - 1;
        return at >= 0 && at < undo->size() ? undo->undoAtIndex(at)->name() : QString();
    }
    void keyPress(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        key(QEvent::KeyPress, k, modifiers);
        key(QEvent::KeyRelease, k, modifiers);
        settle();
    }
    void click(const QPoint& p)
    {
        press(p);
        release(p);
    }
    bool selectionLocked() const { return controller()->selectionLayer()->isLocked(); }
    DrawToolLayer* drawLayer() const
    {
        for (ViewportLayer* l : controller()->layers())
            if (auto* found = dynamic_cast<DrawToolLayer*>(l))
                return found;
        return nullptr;
    }
};

// ---- Keys of the point move tool ----------------------------------------------

struct KeyCase
{
    Qt::KeyboardModifiers modifiers;
    Qt::Key key;
    QByteArray kind;
    int mode; // parameter 4 of a remove node; -1 for the set-active node
};

class PointMoveKeys : public DrawToolCanvas, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(PointMoveKeys, AppendOneNodeWithTheSelectionAsOneEditStep)
{
    const KeyCase& c = GetParam();
    show(line());
    BaseEditTool* tool = useTool(MoveTool::PointMoveToolId);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->selectionLayerFeatures(), PointEditToolMode::EditingFeatures);
    selectPoints({1});
    const GraphicMask selection = core::selection()->retrieveComponentSelection(content, PointComponent);
    const QByteArray before = record();
    const int steps = undoSteps();
    canvas->setFocus();
    keyPress(c.key, c.modifiers);
    const QList<Node*> added = nodesOfKind(c.kind);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(layer->renderNode(0), added[0]);
    EXPECT_EQ(added[0]->parameterValue(2).value<GraphicMask>(), selection);
    if (c.mode >= 0) {
        EXPECT_EQ(added[0]->parameterValue(4).toInt(), c.mode);
    }
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Edit"));
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(record(), before);
}

INSTANTIATE_TEST_SUITE_P(Keys, PointMoveKeys,
                         ::testing::Values(KeyCase {Qt::NoModifier, Qt::Key_Backspace, RemoveKind, 0},
                                           KeyCase {Qt::NoModifier, Qt::Key_Delete, RemoveKind, 0},
                                           KeyCase {Qt::ControlModifier, Qt::Key_Backspace, RemoveKind, 1},
                                           KeyCase {Qt::NoModifier, Qt::Key_End, SetActiveKind, -1}));

TEST_F(DrawToolCanvas, TheFeaturesFollowTheEditModeAndTheDrawToolIsConfigured)
{
    BaseEditTool* move = useTool(MoveTool::PointMoveToolId);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->selectionLayerFeatures(), 2146627u);
    move->setEditMode(BaseEditTool::DrawingMode);
    EXPECT_EQ(move->selectionLayerFeatures(), 2146757u);
    move->setEditMode(BaseEditTool::UnchosenMode);
    EXPECT_EQ(move->selectionLayerFeatures(), 2146757u) << "the initial mode counts as not editing";

    BaseEditTool* draw = useTool(DrawTool::ToolId);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->editMode(), BaseEditTool::DrawingMode);
    EXPECT_EQ(draw->componentMode(), BaseEditTool::PointComponentMode);
    EXPECT_EQ(draw->selectionLayerFeatures(), 2146757u);
    EXPECT_TRUE(draw->useContinuousSnapping());
    ASSERT_EQ(draw->hint().options.size(), 1);
    EXPECT_EQ(draw->hint().options[0].text(),
              QStringLiteral("Click to create a point and drag to create the handles for the curve. Hold Alt to "
                             "break tangents."));
    EXPECT_NE(drawLayer(), nullptr) << "the draw tool's gizmo layer is its own";
    EXPECT_EQ(modeOf(draw)->createGizmoLayer(), nullptr);
}

TEST_F(DrawToolCanvas, HoverPicksTheDrawingCursorsOfTheDrawMode)
{
    BaseEditTool* tool = useTool(DrawTool::ToolId);
    PointEditToolMode* mode = modeOf(tool);
    ASSERT_NE(mode, nullptr);
    struct Case
    {
        int drawMode;
        const char* dark;
    };
    const Case cases[] = {{0, ":/virudi-resources/cursors/draw-line.png"},
                          {1, ":/virudi-resources/cursors/draw-curve.png"},
                          {2, ":/virudi-resources/cursors/draw-points.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawMode);
        tool->setParameterValue(BaseEditTool::DrawModeParameter, c.drawMode);
        ToolContext empty;
        EXPECT_EQ(mode->hoverMove(empty), 0);
        const QImage shown = tool->cursor(DarkCursorStyle).pixmap().toImage();
        const QImage expected = QImage(QString::fromLatin1(c.dark)).convertToFormat(shown.format());
        ASSERT_FALSE(expected.isNull()) << "the cursor images are compiled in";
        EXPECT_EQ(shown.size(), QSize(32, 32));
        EXPECT_EQ(shown, expected);
    }
}

// ---- Drawing from nothing -----------------------------------------------------

TEST_F(DrawToolCanvas, APointsClickOnEmptyCanvasMakesAPointsLayerAndSelectsIt)
{
    BaseEditTool* tool = useTool(DrawTool::ToolId);
    ASSERT_NE(tool, nullptr);
    tool->setParameterValue(BaseEditTool::DrawModeParameter, 2);
    core::selection()->clearSelection();
    settle();
    const QByteArray before = record();
    const int steps = undoSteps();
    click(QPoint(150, 120));
    Layer* points = layerNamed(QStringLiteral("Points"));
    ASSERT_NE(points, nullptr);
    Node* render = points->renderNode(0);
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->nodeType(), CreatePointKind);
    EXPECT_EQ(core::selection()->currentNodeSelection(), QList<Node*>({points}));
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Edit"));
    ASSERT_TRUE(evaluated(render));
    const Graphic* g = outputOf(render);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->points.size(), 1u);
    EXPECT_EQ(g->points[0], point_d(150, 120));
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(record(), before);
}

TEST_F(DrawToolCanvas, ACurveIsStartedAndDrawnOneEditStepPerGesture)
{
    BaseEditTool* tool = useTool(DrawTool::ToolId);
    ASSERT_NE(tool, nullptr);
    tool->setParameterValue(BaseEditTool::DrawModeParameter, 1);
    tool->setParameterValue(BaseEditTool::DrawActiveModeParameter, 2);
    core::selection()->clearSelection();
    settle();
    const QByteArray before = record();
    const int steps = undoSteps();

    click(QPoint(100, 100));
    Layer* drawn = layerNamed(QStringLiteral("Drawn Shape"));
    ASSERT_NE(drawn, nullptr);
    const QList<Node*> starts = nodesOfKind(StartSpanKind);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0]->parameterValue(StartSpanNode::SpanTypeParameter).toInt(), 1);
    EXPECT_EQ(core::selection()->currentNodeSelection(), QList<Node*>({drawn}));
    EXPECT_TRUE(selectionLocked());
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Edit"));
    ASSERT_TRUE(evaluated(drawn->renderNode(0)));
    const QByteArray afterStart = record();

    // The next click-drag draws a span; its handle follows the drag.
    press(QPoint(200, 100));
    dragTo(QPoint(200, 100), QPoint(240, 100));
    QList<Node*> draws = nodesOfKind(DrawSpanKind);
    ASSERT_EQ(draws.size(), 1);
    EXPECT_EQ(draws[0]->parameterValue(DrawSpanNode::ActiveModeParameter).toInt(), 2);
    EXPECT_EQ(draws[0]->parameterValue(DrawSpanNode::SpanTypeParameter).toInt(), 1);
    EXPECT_EQ(pointOf(draws[0], DrawSpanNode::OutHandleParameter), point_d(40, 0));
    release(QPoint(240, 100));
    EXPECT_EQ(undoSteps(), steps + 2);
    EXPECT_EQ(newestStep(), QStringLiteral("Edit"));
    ASSERT_TRUE(evaluated(draws[0]));
    const Graphic* g = outputOf(draws[0]);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->points.size(), 2u);
    EXPECT_EQ(g->points[0], point_d(100, 100));
    EXPECT_EQ(g->points[1], point_d(200, 100));
    EXPECT_EQ(g->spanCount, 1u);

    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(record(), afterStart);
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(record(), before);
}

TEST_F(DrawToolCanvas, ClicksWhileTheSceneEvaluatesStillStartAndContinueOneShape)
{
    BaseEditTool* tool = useTool(DrawTool::ToolId);
    ASSERT_NE(tool, nullptr);
    tool->setParameterValue(BaseEditTool::DrawModeParameter, 0);
    core::selection()->clearSelection();
    settle();
    // Each click lands while a pass holds the scene, as one running on the
    // pool does: the nodes it appends get their caches when the pass ends.
    NodeCache* scene = core().cache();
    ASSERT_NE(scene, nullptr);
    auto clickDuringAPass = [&](const QPoint& p) {
        ASSERT_TRUE(spinUntil([&] { return !core::controller()->isEvaluating(); }, 30000));
        scene->markWashing();
        scene->setIsEvaluating(true);
        press(p);
        release(p);
        // Ended as a cancelled pass ends: what it did not reach is pending.
        scene->finishPass();
        scene->setIsEvaluating(false);
        settle();
    };
    clickDuringAPass(QPoint(100, 100));
    Layer* drawn = layerNamed(QStringLiteral("Drawn Shape"));
    ASSERT_NE(drawn, nullptr);
    ASSERT_TRUE(evaluated(drawn->renderNode(0)));
    EXPECT_EQ(controller()->selectionLayer()->selectedLayers(), QList<Layer*>({drawn}));

    clickDuringAPass(QPoint(200, 100));
    EXPECT_EQ(nodesOfKind(StartSpanKind).size(), 1) << "the second click continues the shape";
    QList<Node*> draws = nodesOfKind(DrawSpanKind);
    ASSERT_EQ(draws.size(), 1);
    ASSERT_TRUE(evaluated(draws[0]));
    // The pen buttons track the draw node through the scene's own cache.
    ASSERT_NE(drawLayer(), nullptr);
    EXPECT_EQ(drawLayer()->trackedNode(), draws[0]);
    EXPECT_EQ(drawLayer()->trackedCache(), scene->cacheForNode(draws[0], false));
    EXPECT_TRUE(drawLayer()->endGizmo()->visible());

    // The layer renders the draw node appended during the pass: the next
    // click continues from its point.
    click(QPoint(200, 200));
    draws = nodesOfKind(DrawSpanKind);
    ASSERT_EQ(draws.size(), 2);
    EXPECT_TRUE(draws.contains(drawn->renderNode(0)));
    ASSERT_TRUE(evaluated(drawn->renderNode(0)));
    const Graphic* g = outputOf(drawn->renderNode(0));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->points.size(), 3u);
    EXPECT_EQ(g->points[2], point_d(200, 200));
    EXPECT_EQ(g->spanCount, 2u);
}

// ---- Continuing a drawing -----------------------------------------------------

class ContinuingCanvas : public DrawToolCanvas
{
protected:
    // A straight start at (100, 100) and a drawn point at (200, 100): the
    // draw node is the layer's render node with the new point active.
    DrawSpanNode* drawTwoPoints(BaseEditTool* tool)
    {
        tool->setParameterValue(BaseEditTool::DrawModeParameter, 0);
        core::selection()->clearSelection();
        settle();
        click(QPoint(100, 100));
        Layer* drawn = layerNamed(QStringLiteral("Drawn Shape"));
        if (!drawn || !evaluated(drawn->renderNode(0)))
            return nullptr;
        click(QPoint(200, 100));
        const QList<Node*> draws = nodesOfKind(DrawSpanKind);
        if (draws.size() != 1 || !evaluated(draws[0]))
            return nullptr;
        settle();
        return dynamic_cast<DrawSpanNode*>(draws[0]);
    }
};

TEST_F(ContinuingCanvas, AClickOnTheActivePointMovesItThroughTheDrawNode)
{
    BaseEditTool* tool = useTool(DrawTool::ToolId);
    ASSERT_NE(tool, nullptr);
    DrawSpanNode* draw = drawTwoPoints(tool);
    ASSERT_NE(draw, nullptr);
    const int nodes = m_scene->nodes().size();
    press(QPoint(200, 100));
    dragTo(QPoint(200, 100), QPoint(220, 130));
    release(QPoint(220, 130));
    EXPECT_EQ(m_scene->nodes().size(), nodes) << "nothing appended";
    EXPECT_EQ(pointOf(draw, DrawSpanNode::PointParameter), point_d(220, 130));
    ASSERT_TRUE(evaluated(draw));
    EXPECT_EQ(outputOf(draw)->points[1], point_d(220, 130));
}

struct JoinCase
{
    int joinMode;
    bool lockedAfter;
};

class JoinModes : public ContinuingCanvas, public ::testing::WithParamInterface<JoinCase>
{
};

TEST_P(JoinModes, AClickOnAnotherPointJoinsAndTheModeDecidesTheLock)
{
    BaseEditTool* tool = useTool(DrawTool::ToolId);
    ASSERT_NE(tool, nullptr);
    DrawSpanNode* draw = drawTwoPoints(tool);
    ASSERT_NE(draw, nullptr);
    tool->setParameterValue(BaseEditTool::JoinActiveModeParameter, GetParam().joinMode);
    tool->setParameterValue(BaseEditTool::DrawModeParameter, 1);
    ASSERT_TRUE(selectionLocked());
    click(QPoint(100, 100));
    const QList<Node*> joins = nodesOfKind(JoinSpanKind);
    ASSERT_EQ(joins.size(), 1);
    EXPECT_EQ(joins[0]->parameterValue(JoinSpanNode::JoinParameter).toInt(), GetParam().joinMode);
    EXPECT_EQ(joins[0]->parameterValue(JoinSpanNode::SpanTypeParameter).toInt(), 1);
    EXPECT_EQ(selectionLocked(), GetParam().lockedAfter);
    EXPECT_EQ(newestStep(), QStringLiteral("Edit"));
}

INSTANTIATE_TEST_SUITE_P(Modes, JoinModes, ::testing::Values(JoinCase {0, false}, JoinCase {1, true}));

// ---- Guide snapping -------------------------------------------------------------

class HeldModifier : public ToolModifier
{
};

TEST_F(DrawToolCanvas, GuidesSnapWithinFiveUnitsOfTheFourLinesThroughATarget)
{
    Graphic one;
    one.addPoint(point_d(0, 0));
    one.recalculate();
    show(one);
    BaseEditTool* tool = useTool(DrawTool::ToolId);
    PointEditToolMode* mode = modeOf(tool);
    ASSERT_NE(mode, nullptr);
    core::selection()->setSelection(QList<Node*>({layer}), SelectionReplace);
    settle();
    ASSERT_EQ(mode->drawTargets(), std::vector<point_d>({point_d(0, 0)}));

    QVector<SnapResult> results;
    mode->snap(point_d(20, 4), results, controller());
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].kind, 3);
    EXPECT_EQ(results[0].point, point_d(20, 0));
    EXPECT_EQ(results[0].reference, point_d(0, 0));
    EXPECT_EQ(results[0].label, QStringLiteral("Point"));
    EXPECT_DOUBLE_EQ(results[0].distance, 4.0);
    EXPECT_EQ(results[0].angle, 0.0);
    EXPECT_EQ(results[0].tolerance, 5.0);

    results.clear();
    mode->snap(point_d(20, 6), results, controller());
    EXPECT_TRUE(results.isEmpty());

    // A diagonal guide.
    mode->snap(point_d(30, 33), results, controller());
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].angle, 45.0);

    results.clear();
    auto* graphicTool = dynamic_cast<GraphicEditTool*>(tool);
    graphicTool->addModifier(new HeldModifier);
    mode->snap(point_d(20, 4), results, controller());
    EXPECT_TRUE(results.isEmpty()) << "no guides while a modifier is active";
    graphicTool->clearModifiers();
}

// ---- The pen buttons --------------------------------------------------------------

TEST_F(ContinuingCanvas, ThePenButtonsShowAndSwitchTheTrackedNodesMode)
{
    BaseEditTool* tool = useTool(DrawTool::ToolId);
    ASSERT_NE(tool, nullptr);
    DrawSpanNode* draw = drawTwoPoints(tool);
    ASSERT_NE(draw, nullptr);
    DrawToolLayer* buttons = drawLayer();
    ASSERT_NE(buttons, nullptr);
    ASSERT_EQ(buttons->trackedNode(), draw) << "the appended draw node is selected and tracked";
    EXPECT_EQ(buttons->modeParameterId(), 7u);

    draw->setParameterValue(DrawSpanNode::ActiveModeParameter, 1);
    ASSERT_TRUE(evaluated(draw));
    settle();
    EXPECT_TRUE(buttons->lockGizmo()->isChecked());
    EXPECT_FALSE(buttons->endGizmo()->isChecked());
    EXPECT_TRUE(buttons->endGizmo()->visible());
    EXPECT_TRUE(buttons->lockGizmo()->visible());
    EXPECT_EQ(buttons->lockGizmo()->position(), point_d(100, 100)) << "the point the drawing continued from";

    // End while unchecked: the node ends, the tool keeps its mode.
    draw->setParameterValue(DrawSpanNode::ActiveModeParameter, 2);
    ASSERT_TRUE(evaluated(draw));
    settle();
    tool->setDrawActiveMode(BaseEditTool::PenLocked);
    ASSERT_FALSE(buttons->endGizmo()->isChecked());
    buttons->gizmoPressed(buttons->endGizmo(), nullptr);
    EXPECT_EQ(draw->parameterValue(7).toInt(), 0);
    EXPECT_EQ(tool->drawActiveMode(), BaseEditTool::PenLocked);
    ASSERT_TRUE(evaluated(draw));
    settle();
    EXPECT_TRUE(buttons->endGizmo()->isChecked());
    EXPECT_FALSE(buttons->lockGizmo()->isChecked());
    buttons->gizmoPressed(buttons->endGizmo(), nullptr);
    EXPECT_EQ(draw->parameterValue(7).toInt(), 2);
    EXPECT_EQ(tool->drawActiveMode(), BaseEditTool::PenDrawing);

    // Deselecting the node hides both.
    core::tools()->currentTool()->unlockSelection();
    core::selection()->clearSelection();
    settle();
    EXPECT_EQ(buttons->trackedNode(), nullptr);
    EXPECT_FALSE(buttons->endGizmo()->visible());
    EXPECT_FALSE(buttons->lockGizmo()->visible());

    // Event 2 forgets node and cache.
    core::selection()->setSelection(draw, SelectionReplace);
    settle();
    ASSERT_EQ(buttons->trackedNode(), draw);
    NodeCache* cache = buttons->trackedCache();
    ASSERT_NE(cache, nullptr);
    buttons->receiveEvent(ModelWillBeDestroyed, static_cast<AbstractParameterModel*>(cache), nullptr, nullptr);
    EXPECT_EQ(buttons->trackedNode(), nullptr);
    EXPECT_EQ(buttons->trackedCache(), nullptr);
    EXPECT_FALSE(buttons->endGizmo()->visible());
}

TEST_F(DrawToolCanvas, AnUnevaluatedNodeHidesTheLockInsteadOfReadingNothing)
{
    BaseEditTool* tool = useTool(DrawTool::ToolId);
    ASSERT_NE(tool, nullptr);
    DrawToolLayer* buttons = drawLayer();
    ASSERT_NE(buttons, nullptr);
    // A draw node rendering a layer whose content has no graphic: neither
    // it nor its upstream node has an output when it is selected. With no
    // pass in flight the scene makes their caches as they are inserted.
    ASSERT_TRUE(spinUntil([&] { return !core::controller()->isEvaluating(); }, 30000));
    addContentNode();
    Node* draw = GraphBuilder::appendToNode(DrawSpanKind, content, GraphBuilder::SetRenderNode, {});
    ASSERT_NE(draw, nullptr);
    ASSERT_EQ(layer->renderNode(0), draw);
    core::selection()->setSelection(draw, SelectionReplace);
    ASSERT_EQ(buttons->trackedNode(), draw);
    EXPECT_FALSE(buttons->lockGizmo()->visible());
    EXPECT_TRUE(buttons->endGizmo()->visible()) << "shown while a node is tracked";
    settle();
    buttons->layoutGizmos();
    EXPECT_FALSE(buttons->lockGizmo()->visible()) << "no active point upstream";
}

// ---- The context menu -----------------------------------------------------------

TEST_F(DrawToolCanvas, TheMenuIsEnabledOnlyWithAPointSelectionAndNoPressOpensIt)
{
    show(line());
    BaseEditTool* tool = useTool(MoveTool::PointMoveToolId);
    PointEditToolMode* mode = modeOf(tool);
    ASSERT_NE(mode, nullptr);
    core::selection()->clearSelection();
    settle();
    auto texts = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            out << a->text() + (a->isEnabled() ? "+" : "-");
        return out;
    };
    std::unique_ptr<QMenu> menu(mode->createContextMenu());
    EXPECT_EQ(texts(menu.get()), QStringList({"Convert Points-", "Delete Points-", "Disolve Points-",
                                              "Make Active Point-"}));
    selectPoints({0});
    menu.reset(mode->createContextMenu());
    EXPECT_EQ(texts(menu.get()), QStringList({"Convert Points+", "Delete Points+", "Disolve Points+",
                                              "Make Active Point+"}));
    // "Make Active Point" gives its node the selection, as End does.
    menu->actions()[3]->trigger();
    settle();
    const QList<Node*> actives = nodesOfKind(SetActiveKind);
    ASSERT_EQ(actives.size(), 1);
    EXPECT_TRUE(actives[0]->parameterValue(2).value<GraphicMask>().hasSelection());

    int menus = 0;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            ++menus;
            popup->close();
        }
    });
    answer.start();
    ToolContext right;
    right.buttons = Qt::RightButton;
    right.madeSelection = true;
    right.selectionType = ViewportMouseEvent::PointSelection;
    right.info.graphicId = outputOf(content)->graphicId();
    mode->mousePressEvent(right);
    tool->clearModifiers();
    QTest::mouseClick(canvas.get(), Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    settle();
    answer.stop();
    EXPECT_EQ(menus, 0);
}

// ---- Nudging what was drawn ------------------------------------------------------

TEST_F(DrawToolCanvas, NudgesOfAJustDrawnPointAddUpInOneMoveNodeAcrossEvaluations)
{
    BaseEditTool* draw = useTool(DrawTool::ToolId);
    ASSERT_NE(draw, nullptr);
    draw->setParameterValue(BaseEditTool::DrawModeParameter, 0);
    core::selection()->clearSelection();
    settle();
    click(QPoint(100, 100));
    click(QPoint(200, 100));
    Layer* drawn = layerNamed(QStringLiteral("Drawn Shape"));
    ASSERT_NE(drawn, nullptr);
    ASSERT_TRUE(evaluated(drawn->renderNode(0)));
    settle();
    // The point move tool nudges what the drawing left selected.
    BaseEditTool* move = useTool(MoveTool::PointMoveToolId);
    ASSERT_NE(move, nullptr);
    move->setParameterValue(BaseEditTool::GizmoParameter, false);
    ASSERT_TRUE(core::selection()->retrieveComponentSelection(drawn, PointComponent).hasSelection());
    canvas->setFocus();
    const QByteArray kind = QByteArrayLiteral("krel.plugin.node.move_component");
    for (int i = 0; i < 3; ++i) {
        keyPress(Qt::Key_Left);
        const QList<Node*> moves = nodesOfKind(kind);
        ASSERT_EQ(moves.size(), 1) << "after nudge " << i + 1;
        ASSERT_TRUE(evaluated(moves[0]));
        settle();
    }
    EXPECT_EQ(pointOf(nodesOfKind(kind).value(0), 4), point_d(-15, 0));
}

// ---- Overlays follow the mode -------------------------------------------------------

TEST_F(DrawToolCanvas, EveryViewportHasOneHandleOverlayWhileThePointModeLives)
{
    auto overlays = [](ViewportController* c) {
        int n = 0;
        for (ViewportLayer* l : c->layers())
            n += l->layerId() == HandleOverlay::ViewportLayerId ? 1 : 0;
        return n;
    };
    BaseEditTool* tool = useTool(DrawTool::ToolId);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(overlays(controller()), 1);
    viewport::ViewportCanvas later;
    core().gui()->addViewport(later.controller());
    EXPECT_EQ(overlays(later.controller()), 1) << "a viewport opened later gets one too";
    core::tools()->setTool(nullptr);
    settle();
    EXPECT_EQ(overlays(controller()), 0);
    EXPECT_EQ(overlays(later.controller()), 0);
    core().gui()->removeViewport(later.controller());
}

// ---- The handle overlay -------------------------------------------------------------

class HandleOverlayCanvas : public DrawToolCanvas
{
protected:
    HandleOverlay* overlay() const
    {
        return dynamic_cast<HandleOverlay*>(controller()->findLayerByType(HandleOverlay::ViewportLayerId));
    }
    SceneNodeCache* cacheOf(Node* node)
    {
        return dynamic_cast<SceneNodeCache*>(core::cacheManager()->cacheForNode(node, true, false));
    }
    // One curve span from `a` to `b` leaving with `out` and arriving with
    // `in` (both relative to their points).
    static Graphic curve(const point_d& a, const point_d& b, const vector_d& out, const vector_d& in)
    {
        Graphic g;
        g.addPoint(a);
        g.addPoint(b);
        Span s(0, 0, 1, a, b);
        s.type = Span::Curve;
        s.controlOut = out;
        s.controlIn = in;
        g.createSegment(std::vector<Span> {s});
        g.recalculate();
        return g;
    }
    // The point move tool over the graphic with both points selected, the
    // transform gizmo off.
    HandleOverlay* showSelected(const Graphic& g, const std::vector<unsigned int>& points = {0, 1})
    {
        show(g);
        BaseEditTool* tool = useTool(MoveTool::PointMoveToolId);
        if (!tool)
            return nullptr;
        tool->setParameterValue(BaseEditTool::GizmoParameter, false);
        selectPoints(points);
        return overlay();
    }
};

TEST_F(HandleOverlayCanvas, ACurveSpansHandlesAreTenPixelSquaresThatHitEdgesIncluded)
{
    HandleOverlay* o = showSelected(curve(point_d(0, 0), point_d(100, 0), vector_d(10, 0), vector_d(-10, 0)));
    ASSERT_NE(o, nullptr);
    SceneNodeCache* cache = cacheOf(layer);
    ASSERT_TRUE(o->hasNode(cache));
    const QVector<HandleSelectionData> records = o->handles(cache);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].direction, HandleSelectionData::ControlIn);
    EXPECT_EQ(records[0].rectangle, bounds_i(85, -5, 95, 5));
    EXPECT_EQ(records[0].anchor, point_d(100, 0));
    EXPECT_EQ(records[0].pointIndex, 1u);
    EXPECT_EQ(records[1].direction, HandleSelectionData::ControlOut);
    EXPECT_EQ(records[1].rectangle, bounds_i(5, -5, 15, 5));
    EXPECT_EQ(records[1].pointIndex, 0u);
    EXPECT_EQ(records[1].index, 1);
    EXPECT_EQ(records[0].graphic.get(), records[1].graphic.get()) << "one copy shared by the records";

    // No active point: no ring, nothing of it in the bounds.
    EXPECT_EQ(o->ring(cache), point_d(9999999, 9999999));
    EXPECT_EQ(o->bounds(), bounds_i(-1, -6, 101, 6));

    EXPECT_TRUE(o->contains(point_i(15, 5)));
    EXPECT_EQ(o->hoveredHandle(), std::make_pair(1, cache));
    EXPECT_FALSE(o->contains(point_i(16, 5)));
    EXPECT_EQ(o->hoveredHandle(), std::make_pair(1, cache)) << "a miss leaves the hovered handle";

    // A press on it marks the event as an out-handle hit.
    ViewportMouseEvent event(QEvent::MouseButtonPress, point_i(15, 5), Qt::LeftButton, Qt::LeftButton,
                             Qt::NoModifier);
    EXPECT_EQ(o->mousePressEvent(&event), 1);
    EXPECT_EQ(event.selectionType(), 2);
    EXPECT_EQ(event.info().spanIndex, 0);
    EXPECT_EQ(event.info().pointIndex, 0);
    EXPECT_EQ(event.info().segmentIndex, -1);
    EXPECT_EQ(event.info().cache, cache);

    // After a zoom the squares keep their size and follow their points.
    controller()->setTransform(trans_affine(2, 0, 0, 2, 10, 20));
    settle();
    const QVector<HandleSelectionData> zoomed = o->handles(cache);
    ASSERT_EQ(zoomed.size(), 2);
    EXPECT_EQ(zoomed[0].rectangle, bounds_i(185, 15, 195, 25));
    EXPECT_EQ(zoomed[0].anchor, point_d(210, 20));
    EXPECT_EQ(zoomed[1].rectangle, bounds_i(25, 15, 35, 25));
}

TEST_F(HandleOverlayCanvas, StraightOrFlatSpansShowNoHandles)
{
    HandleOverlay* o = showSelected(line());
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->handles(cacheOf(layer)).isEmpty());
    Graphic flat = curve(point_d(100, 100), point_d(200, 100), vector_d(0, 0), vector_d(0, 0));
    SceneNodeCache* cache = cacheOf(layer);
    GraphicMask all(SpanComponent);
    all.filled = true;
    o->buildHandles(cache, flat, all, trans_affine());
    EXPECT_TRUE(o->handles(cache).isEmpty());
    // A filled span selection shows every curve span's handles.
    o->buildHandles(cache, curve(point_d(0, 0), point_d(100, 0), vector_d(10, 0), vector_d(-10, 0)), all,
                    trans_affine());
    EXPECT_EQ(o->handles(cache).size(), 2);
}

TEST_F(HandleOverlayCanvas, ASecondNodeOfTheSameLayerReplacesTheFirstsHandles)
{
    HandleOverlay* o = showSelected(curve(point_d(0, 0), point_d(100, 0), vector_d(10, 0), vector_d(-10, 0)));
    ASSERT_NE(o, nullptr);
    SceneNodeCache* layerCache = cacheOf(layer);
    SceneNodeCache* nodeCache = cacheOf(content);
    ASSERT_NE(nodeCache, nullptr);
    ASSERT_TRUE(o->hasNode(layerCache));
    o->nodeSelectionAdded(nodeCache, core::selection()->retrieveComponentSelection(content, PointComponent));
    EXPECT_FALSE(o->hasNode(layerCache));
    EXPECT_TRUE(o->hasNode(nodeCache));
    EXPECT_EQ(o->handles(nodeCache).size(), 2);
}

TEST_F(HandleOverlayCanvas, APressedGraphicOutlivesTheRebuildsOfTheDrag)
{
    HandleOverlay* o = showSelected(curve(point_d(0, 0), point_d(100, 0), vector_d(10, 0), vector_d(-10, 0)));
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(o->contains(point_i(10, 0)));
    ViewportMouseEvent event(QEvent::MouseButtonPress, point_i(10, 0), Qt::LeftButton, Qt::LeftButton,
                             Qt::NoModifier);
    ASSERT_EQ(o->mousePressEvent(&event), 1);
    const Graphic* pressed = event.info().graphic;
    ASSERT_NE(pressed, nullptr);
    // Re-evaluations during the drag rebuild every record.
    SceneNodeCache* cache = cacheOf(layer);
    for (int i = 0; i < 3; ++i)
        o->nodeModified(cache);
    o->nodeSelectionRemoved(cache);
    EXPECT_EQ(o->pressedGraphic(), pressed);
    EXPECT_EQ(pressed->spanAtIndex(0).controlOut, vector_d(10, 0)) << "still readable (address-checked)";
    o->hoverMoveEvent(&event);
    EXPECT_EQ(o->pressedGraphic(), nullptr) << "let go once the pointer is free";
}

TEST_F(HandleOverlayCanvas, DraggingAnOutHandleAppendsAMoveControlPointNode)
{
    HandleOverlay* o = showSelected(curve(point_d(100, 150), point_d(200, 150), vector_d(30, 0), vector_d(-30, 0)));
    ASSERT_NE(o, nullptr);
    const int steps = undoSteps();
    const QPoint at(130, 150);
    press(at);
    dragTo(at, QPoint(130, 180));
    release(QPoint(130, 180));
    const QList<Node*> moves = nodesOfKind(QByteArrayLiteral("krel.plugin.node.move_control_point"));
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(layer->renderNode(0), moves[0]);
    EXPECT_EQ(pointOf(moves[0], 4), point_d(0, 30));
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Edit"));
    ASSERT_TRUE(evaluated(moves[0]));
    settle();
    EXPECT_EQ(outputOf(moves[0])->spanAtIndex(0).controlOut, vector_d(30, 30));
    // Selected again, the out-handle shows where it was dragged to,
    // (130, 180).
    selectPoints({0, 1});
    bool followed = false;
    for (const HandleSelectionData& r : o->handles(cacheOf(layer)))
        followed = followed || (r.direction == HandleSelectionData::ControlOut && r.rectangle == bounds_i(125, 175, 135, 185));
    EXPECT_TRUE(followed);
}

// A view of the canvas: scale and offset.
struct HandleDragView
{
    double scale;
    point_d offset;
};

class HandleDragAtZoom : public HandleOverlayCanvas, public ::testing::WithParamInterface<HandleDragView>
{
};

TEST_P(HandleDragAtZoom, TheHandlesStayShownWhereTheyWereDraggedTo)
{
    // The drag ends with the handles still drawn, the dragged one at the
    // pointer, without selecting the shape again.
    HandleOverlay* o = showSelected(curve(point_d(100, 150), point_d(200, 150), vector_d(30, 0), vector_d(-30, 0)));
    ASSERT_NE(o, nullptr);
    const trans_affine view(GetParam().scale, 0, 0, GetParam().scale, GetParam().offset.x, GetParam().offset.y);
    controller()->setTransform(view);
    settle();
    const point_d outAt = view.map(point_d(130, 150));
    const QPoint from(int(outAt.x), int(outAt.y));
    const QPoint to = from + QPoint(0, 30);
    ASSERT_TRUE(o->contains(point_i(from.x(), from.y())));
    press(from);
    dragTo(from, to);
    release(to);
    const QList<Node*> moves = nodesOfKind(QByteArrayLiteral("krel.plugin.node.move_control_point"));
    ASSERT_EQ(moves.size(), 1);
    ASSERT_TRUE(evaluated(moves[0]));
    const bounds_i expected(to.x() - 5, to.y() - 5, to.x() + 5, to.y() + 5);
    // The handles are those of the layer's node selected last: the layer
    // or the appended node.
    auto shown = [&] {
        QVector<HandleSelectionData> records;
        for (Node* node : {static_cast<Node*>(layer), moves[0]})
            records += o->handles(cacheOf(node));
        return records;
    };
    auto shownAtPointer = [&] {
        for (const HandleSelectionData& r : shown())
            if (r.direction == HandleSelectionData::ControlOut && r.rectangle == expected)
                return true;
        return false;
    };
    EXPECT_TRUE(spinUntil(shownAtPointer)) << "the dragged handle is shown at the pointer";
    EXPECT_EQ(shown().size(), 2) << "both handles of the span stay";
    // And drawn: the white disc with its dark outline where the handle was
    // dragged to.
    moveTo(QPoint(5, 5), Qt::NoButton);
    settle();
    const QImage shot = canvas->grab().toImage();
    const QRgb centre = shot.pixel(to + QPoint(-1, -1));
    EXPECT_TRUE(qRed(centre) > 230 && qGreen(centre) > 230 && qBlue(centre) > 230) << "the white disc";
    bool outline = false;
    for (int x = -5; x <= -2; ++x) {
        const QRgb p = shot.pixel(to + QPoint(x, -1));
        outline = outline || (qRed(p) < 170 && qGreen(p) < 170 && qBlue(p) < 170);
    }
    EXPECT_TRUE(outline) << "its dark outline";
}

INSTANTIATE_TEST_SUITE_P(Zooms, HandleDragAtZoom,
                         ::testing::Values(HandleDragView {1.0, point_d(0, 0)}, HandleDragView {2.0, point_d(-60, -150)},
                                           HandleDragView {0.5, point_d(40, 30)}));

// The pending handle of a curve just started: dragged, it follows the
// pointer and stays shown, at every zoom.
class PendingHandleDrag : public HandleOverlayCanvas, public ::testing::WithParamInterface<HandleDragView>
{
};

TEST_P(PendingHandleDrag, MovesThePendingHandleWhichStaysShown)
{
    const trans_affine view(GetParam().scale, 0, 0, GetParam().scale, GetParam().offset.x, GetParam().offset.y);
    controller()->setTransform(view);
    settle();
    BaseEditTool* tool = useTool(DrawTool::ToolId);
    ASSERT_NE(tool, nullptr);
    tool->setParameterValue(BaseEditTool::DrawModeParameter, 1);
    tool->setParameterValue(BaseEditTool::DrawActiveModeParameter, 2);
    core::selection()->clearSelection();
    settle();
    // A curve started with a drag: its first point and pending handle.
    auto pixel = [&](const point_d& scene) {
        const point_d p = view.map(scene);
        return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
    };
    const QPoint start = pixel(point_d(150, 120));
    const QPoint pulled = start + QPoint(0, 40);
    press(start);
    dragTo(start, pulled);
    release(pulled);
    Layer* drawn = layerNamed(QStringLiteral("Drawn Shape"));
    ASSERT_NE(drawn, nullptr);
    ASSERT_TRUE(evaluated(drawn->renderNode(0)));
    settle();
    HandleOverlay* o = overlay();
    ASSERT_NE(o, nullptr);
    auto pendingAt = [&](const QPoint& at) {
        for (SceneNodeCache* cache : o->nodes())
            for (const HandleSelectionData& r : o->handles(cache))
                if (r.direction == HandleSelectionData::Temporary
                    && r.rectangle == bounds_i(at.x() - 5, at.y() - 5, at.x() + 5, at.y() + 5))
                    return true;
        return false;
    };
    ASSERT_TRUE(spinUntil([&] { return pendingAt(pulled); })) << "the pending handle is shown where it was pulled";
    const point_d pending = outputOf(drawn->renderNode(0))->temporaryHandle();

    // Dragged 30 pixels to the right.
    const QPoint to = pulled + QPoint(30, 0);
    press(pulled);
    dragTo(pulled, to);
    release(to);
    Node* render = drawn->renderNode(0);
    ASSERT_TRUE(evaluated(render));
    settle();
    const Graphic* g = outputOf(render);
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(g->temporaryHandle().x, pending.x + 30.0 / GetParam().scale, 1e-9);
    EXPECT_NEAR(g->temporaryHandle().y, pending.y, 1e-9);
    EXPECT_TRUE(spinUntil([&] { return pendingAt(to); })) << "and stays shown where it was dragged to";
}

INSTANTIATE_TEST_SUITE_P(Zooms, PendingHandleDrag,
                         ::testing::Values(HandleDragView {1.0, point_d(0, 0)}, HandleDragView {2.0, point_d(-150, -120)},
                                           HandleDragView {0.5, point_d(40, 30)}));

TEST_F(HandleOverlayCanvas, PaintingShowsDiscsLinesTheRingAndTheHoveredOutline)
{
    // Two curve spans A (100, 200) to B (200, 120) to C (300, 200); B is
    // the active point.
    Graphic g;
    const point_d a(100, 200), b(200, 120), c(300, 200);
    g.addPoint(a);
    g.addPoint(b);
    g.addPoint(c);
    Span s0(0, 0, 1, a, b);
    s0.type = Span::Curve;
    s0.controlOut = vector_d(0, -60);
    s0.controlIn = vector_d(-60, 0);
    Span s1(1, 1, 2, b, c);
    s1.type = Span::Curve;
    s1.controlOut = vector_d(60, 0);
    s1.controlIn = vector_d(0, -60);
    g.createSegment(std::vector<Span> {s0, s1});
    g.setActivePointIndex(1);
    g.recalculate();
    // The active graphic is named by the id the content node gives its
    // graphic.
    StaticVirudiNode* node = addContentNode();
    g.setActiveGraphicId(GraphicId(node->uniqueId()));
    node->setGraphic(new Graphic(g));
    ASSERT_TRUE(evaluated(content));
    BaseEditTool* tool = useTool(MoveTool::PointMoveToolId);
    ASSERT_NE(tool, nullptr);
    tool->setParameterValue(BaseEditTool::GizmoParameter, true);
    core::selection()->setSelection(QList<Node*>({layer}), SelectionReplace);
    settle();
    const QImage baseline = canvas->grab().toImage();
    // The points selected by clicks, as a person does: the gizmo follows
    // the selection layer's clicks.
    core::selection()->setSelectionMode(PointComponent);
    click(QPoint(100, 200));
    for (const QPoint& p : {QPoint(200, 120), QPoint(300, 200)}) {
        press(p, Qt::ShiftModifier);
        release(p, Qt::ShiftModifier);
    }
    HandleOverlay* o = overlay();
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->handles(cacheOf(layer)).size(), 4);
    EXPECT_EQ(outputOf(content)->activePointIndex(), 1u);
    EXPECT_EQ(o->ring(cacheOf(layer)), point_d(188, 108));
    settle();
    const QImage shot = canvas->grab().toImage();

    auto dark = [](QRgb p) { return qRed(p) < 170 && qGreen(p) < 170 && qBlue(p) < 170; };
    auto cyan = [](QRgb p) { return qGreen(p) > 150 && qBlue(p) > 150 && qGreen(p) > qRed(p) + 60; };
    auto whiteish = [](QRgb p) { return qRed(p) > 230 && qGreen(p) > 230 && qBlue(p) > 230; };
    // Handle centres: out of span 0 at (100, 140), in of span 0 at
    // (140, 120), out of span 1 at (260, 120), in of span 1 at (300, 140).
    const QPoint centres[] = {{100, 140}, {140, 120}, {260, 120}, {300, 140}};
    for (const QPoint& centre : centres) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y()).toStdString());
        const QPoint tl = centre - QPoint(5, 5);
        EXPECT_TRUE(whiteish(shot.pixel(tl + QPoint(4, 4)))) << "the white disc";
        bool outline = false;
        for (int x = 0; x <= 3; ++x)
            outline = outline || dark(shot.pixel(tl + QPoint(x, 4)));
        EXPECT_TRUE(outline) << "its dark outline";
    }
    // The handle lines: halfway between the disc and the anchor, off the
    // curve, the picture darkened.
    auto darker = [&](const QPoint& p) {
        int most = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QRgb was = baseline.pixel(p + QPoint(dx, dy));
                const QRgb now = shot.pixel(p + QPoint(dx, dy));
                most = std::max(most, (qRed(was) + qGreen(was) + qBlue(was)) - (qRed(now) + qGreen(now) + qBlue(now)));
            }
        return most;
    };
    EXPECT_GT(darker(QPoint(100, 165)), 150);
    EXPECT_GT(darker(QPoint(230, 120)), 150);
    // The green ring around B (radius 10).
    bool green = false;
    for (int dy = -2; dy <= 2; ++dy) {
        const QRgb p = shot.pixel(200, 110 + dy);
        green = green || (qGreen(p) > qRed(p) + 60 && qGreen(p) > qBlue(p) + 60);
    }
    EXPECT_TRUE(green);
    // The transform gizmo at the selection's centre (200, 160).
    EXPECT_GT(darker(QPoint(200, 160)) + [&] {
        int change = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                change += baseline.pixel(200 + dx, 160 + dy) != shot.pixel(200 + dx, 160 + dy);
        return change;
    }(), 0);

    // Hovering a handle outlines it in cyan.
    moveTo(QPoint(260, 120), Qt::NoButton);
    settle();
    const QImage hovered = canvas->grab().toImage();
    bool cyanOutline = false;
    for (int x = 0; x <= 3; ++x)
        cyanOutline = cyanOutline || cyan(hovered.pixel(QPoint(255 + x, 119)));
    EXPECT_TRUE(cyanOutline);
    bool stillDark = false;
    for (int x = 0; x <= 3; ++x)
        stillDark = stillDark || dark(hovered.pixel(QPoint(95 + x, 139)));
    EXPECT_TRUE(stillDark) << "the others keep their dark outline";
}

} // namespace draw_tool_canvas_test
} // namespace krel::test
