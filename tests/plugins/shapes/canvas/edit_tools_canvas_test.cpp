// The vector edit tools as a person uses them: the move tools are
// activated through the tool manager, and mouse and key events on the
// stand-in canvas reach them through the viewport's selection and tool
// layers. Every gesture appends nodes after the edited layer's render node
// and is one undo step.

#include "plugins/shapes/edits/clone_component_node.h"
#include "plugins/shapes/edits/move_component_node.h"
#include "plugins/shapes/generators/star_node.h"
#include "plugins/shapes/tools/base_edit_tool_mode.h"
#include "plugins/shapes/tools/graphic_edit_tool_mode.h"
#include "plugins/shapes/tools/move_tool.h"
#include "plugins/shapes/tools/span_edit_tool_mode.h"
#include "plugins/shapes/tools/transform_tool_layer.h"

#include "tests/plugins/shapes/canvas/shapes_canvas_fixture.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/selection_set.h"
#include "studio/graph/undo.h"
#include "studio/nodes/transform_points_node.h"
#include "studio/parameter_views/parameter_toolbar.h"
#include "studio/parameter_views/parameter_view.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"
#include "studio/viewport/uber_selection_layer.h"

#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

#include <cmath>

namespace krel::test {
using namespace krel::shapes;
namespace edit_tools_canvas_test {

// Type ids that nodesOfKind() compares with nodeType(). Moves and clones are looked up apart, so a
// test can tell that Alt gave a clone and that a plain press gave a move.
const QByteArray MoveKind = QByteArrayLiteral("krel.plugin.node.move_component");
const QByteArray CloneKind = QByteArrayLiteral("krel.plugin.node.clone_component");

// The tests share one sequence: show() puts a graphic into the layer and evaluates it, useTool()
// activates a tool, selectComponents() or a click makes the selection, and then the events follow.
// The outcome is read from three sides: the nodes in the scene, the size of the undo stack and the
// byte record of the document. show() has to come before selectComponents(), which reads the
// evaluated output of the content node.
class EditToolsCanvas : public ShapesCanvasTest
{
protected:
    void SetUp() override
    {
        ShapesCanvasTest::SetUp();
        // SetUp() runs for every test, but this flag outlives the fixture objects, so the first
        // test of the process registers the five tools and the later ones find them already in
        // core::tools().
        static bool registered = false;
        if (!registered) {
            registered = true;
            for (const ToolInformation& info : {MoveTool::pointMoveInfo(), MoveTool::spanMoveInfo(),
                                                MoveTool::segmentMoveInfo(), MoveTool::pathMoveInfo(),
                                                MoveTool::graphicMoveInfo()})
                core::tools()->registerPluginTool(info.id, info.factory, ToolManager::AlwaysEnabled, {});
        }
        // The project's own scene on the canvas, so that presses reach its
        // layers through the selection layer.
        canvas->showScene(dynamic_cast<SceneCache*>(core().cache()), GraphAddress());
        // With the identity view a canvas pixel and a scene unit are the same, which is why most
        // tests press at literal scene coordinates such as (200, 115). Tests of zoom set their own
        // view after this.
        controller()->setTransform(trans_affine());
        settle();
    }

    // The cast gives null when the current tool is not a MoveTool, for instance if the activation
    // did not take, so the tests check the result before they use it.
    MoveTool* useTool(const QByteArray& id)
    {
        core::tools()->activateTool(id);
        settle();
        return dynamic_cast<MoveTool*>(core::tools()->currentTool());
    }

    // A layer holding `g`, evaluated.
    void show(const Graphic& g)
    {
        // The assertion in this helper returns from the helper alone and the test goes on, so a
        // failed evaluation shows up first here and then again where the test reads the output.
        addContent(g);
        ASSERT_TRUE(evaluated(content));
    }

    // The layer selected with the components of `kind` on the graphic `id`
    // (the top graphic when empty).
    void selectComponents(Component kind, const std::vector<unsigned int>& indices, GraphicId id = GraphicId())
    {
        // Order matters: the layer is selected first, then the component kind is set, and the mask
        // goes in last. The mask is built for the same kind as the mode, and setSelection()
        // replaces whatever nodes an earlier gesture left selected.
        SelectionManager* selection = core::selection();
        selection->setSelection(QList<Node*>({layer}), SelectionReplace);
        selection->setSelectionMode(kind);
        GraphicMask mask(kind);
        // The top graphic's id is only known from an evaluated output, so content must have been
        // evaluated before; a null output ends the helper before any mask is set.
        const Graphic* g = outputOf(content);
        ASSERT_NE(g, nullptr);
        if (id == GraphicId())
            mask.maskForGraphic(*g).fromVector(indices);
        else
            mask.maskForGraphicId(id).fromVector(indices);
        // The set is keyed by the layer, while the tests read the selection back through a node of
        // that layer, as in selectionOf(content, kind).
        selection->setComponentSelection(SelectionSet(layer, mask), SelectionReplace);
        settle();
    }

    GraphicMask selectionOf(Node* node, Component kind)
    {
        return core::selection()->retrieveComponentSelection(node, kind);
    }

    QList<Node*> nodesOfKind(const QByteArray& kind) const
    {
        // The list keeps the order of m_scene->nodes(). The nudge test takes index 1 for the node
        // appended second and so relies on that order.
        QList<Node*> found;
        for (Node* node : m_scene->nodes())
            if (node->nodeType() == kind)
                found.append(node);
        return found;
    }

    // Tests take this count before a gesture and again after it, and read it before they undo
    // anything. A gesture that makes one step raises it by exactly one, however many events it
    // took.
    int undoSteps() { return UndoManager::current()->size(); }
    QString newestStep()
    {
        // index() is one past the step done last, so with an index of 3 the newest step is at 2.
        // With nothing done the position is -1, and the range check returns an empty name instead
        // of reading outside the stack.
        UndoManager* undo = UndoManager::current();
        const int at = undo->index() - 1;
        return at >= 0 && at < undo->size() ? undo->undoAtIndex(at)->name() : QString();
    }

    // This sends the press alone, so the key counts as held until keyRelease() is called. Calling
    // it repeatedly gives what a held key delivers through auto-repeat.
    void keyPress(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        key(QEvent::KeyPress, k, modifiers);
        settle();
    }
    // The modifiers default to none here also for the release of a modifier key itself, so the
    // tool has to act on the key and cannot wait for a modifier flag.
    void keyRelease(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        key(QEvent::KeyRelease, k, modifiers);
        settle();
    }

    // The gizmo is found by its type among the layers on the canvas. Null means that no such layer
    // is there, and showGizmo() passes that null on to its test.
    TransformToolLayer* gizmoLayer() const
    {
        for (ViewportLayer* l : controller()->layers())
            if (auto* gizmo = dynamic_cast<TransformToolLayer*>(l))
                return gizmo;
        return nullptr;
    }

    // Three straight spans: (100, 100) right to (200, 100), down to
    // (200, 200), right to (300, 200).
    static Graphic zigzag()
    {
        Graphic g;
        const point_d p[] = {{100, 100}, {200, 100}, {200, 200}, {300, 200}};
        for (const point_d& q : p)
            g.addPoint(q);
        // Each span takes its own index, the indices of its two points and their positions, so the
        // points have to be in the graphic first. Neighbouring spans share a point index: moving
        // span 1 carries points 1 and 2 and leaves point 0 at (100, 100).
        g.createSegment(std::vector<Span> {Span(0, 0, 1, g.points[0], g.points[1]),
                                           Span(1, 1, 2, g.points[1], g.points[2]),
                                           Span(2, 2, 3, g.points[2], g.points[3])});
        g.recalculate();
        return g;
    }
    // A closed square from (100, 100) to (200, 200).
    static Graphic square()
    {
        Graphic g;
        const point_d p[] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
        for (const point_d& q : p)
            g.addPoint(q);
        // The last span leads from point 3 back to point 0, and this is what closes the outline.
        // It gives the path tool an inside to hit, which the zig-zag is not used for.
        g.createSegment(std::vector<Span> {Span(0, 0, 1, g.points[0], g.points[1]),
                                           Span(1, 1, 2, g.points[1], g.points[2]),
                                           Span(2, 2, 3, g.points[2], g.points[3]),
                                           Span(3, 3, 0, g.points[3], g.points[0])});
        g.recalculate();
        return g;
    }
    // An empty top graphic with the zig-zag as its one child.
    static Graphic parentOfZigzag()
    {
        Graphic g;
        // The child is inserted with the identity transform, so its spans lie at the same scene
        // coordinates as in zigzag() and a press at (200, 115) still meets its vertical span.
        g.insertChild(0, zigzag(), trans_affine());
        g.recalculate();
        return g;
    }

    // Undo of the newest step gives the record of before.
    void expectUndoRestores(const QByteArray& before)
    {
        // Exactly one step is undone, so the record passed in has to be taken directly before the
        // gesture under test. If a gesture had left two steps, one undo would not lead back to it;
        // a test with two steps undoes the first of them itself.
        UndoManager::current()->undo();
        settle();
        EXPECT_EQ(record(), before);
    }
};

// ---- Configuration ----------------------------------------------------

TEST_F(EditToolsCanvas, TheFiveMoveToolsChooseTheirModesFeaturesAndToolBar)
{
    // The component mode is held as a plain integer, so the table also pins the numeric values of
    // the enumeration and not just the names.
    struct Case
    {
        QByteArray id;
        int componentMode;
        Component selectionMode;
        unsigned int features;
    };
    const Case cases[] = {
        {MoveTool::PointMoveToolId, 0, PointComponent, 2146627},
        {MoveTool::SpanMoveToolId, 1, SpanComponent, 2163270},
        {MoveTool::SegmentMoveToolId, 2, SegmentComponent, 2229322},
        {MoveTool::PathMoveToolId, 3, PathComponent, 2361426},
        {MoveTool::GraphicMoveToolId, 4, GraphicComponent, 2625634},
    };
    // The tools are activated one straight after the other, so from the second case on the test
    // also shows that a tool replaces the settings of the one before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        MoveTool* tool = useTool(c.id);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->editMode(), BaseEditTool::EditingMode);
        EXPECT_EQ(int(tool->componentMode()), c.componentMode);
        EXPECT_EQ(core::selection()->selectionMode(), c.selectionMode);
        // The feature mask is compared twice, as the tool states it and as the canvas's selection
        // layer holds it. The second check fails if activation does not hand the mask on. Both
        // compare the whole number, so one bit gained or lost is enough to fail.
        EXPECT_EQ(tool->selectionLayerFeatures(), c.features);
        EXPECT_EQ(controller()->selectionLayer()->features(), c.features);
    }
    // Component values cast from 32 and from 3 both give the point mode, so the mapping has an
    // answer for such values too.
    EXPECT_EQ(MoveTool::componentModeFor(Component(32)), BaseEditTool::PointComponentMode);
    EXPECT_EQ(MoveTool::componentModeFor(Component(3)), BaseEditTool::PointComponentMode);

    // Editing: the gizmo switch, a gap of 4, the reset button.
    MoveTool* tool = useTool(MoveTool::SpanMoveToolId);
    // Each call fills a new toolbar and reduces it to words: a parameter view becomes p and its
    // id, a label becomes label, and whatever other widget there is becomes gap and its maximum
    // width. Actions without a widget are skipped. Order and spacing can then be compared as one
    // string list.
    auto layout = [&] {
        ParameterToolbar bar;
        tool->buildToolbar(&bar);
        QStringList items;
        for (QAction* action : bar.actions()) {
            QWidget* w = bar.widgetForAction(action);
            if (auto* view = dynamic_cast<ParameterView*>(w))
                items << QStringLiteral("p%1").arg(view->id());
            else if (qobject_cast<QLabel*>(w))
                items << QStringLiteral("label");
            else if (w)
                items << QStringLiteral("gap%1").arg(w->maximumWidth());
        }
        return items;
    };
    EXPECT_EQ(layout(), QStringList({"p3", "gap6", "gap4", "p4", "gap6"}));
    // Switching the mode on the same tool changes what the next buildToolbar() adds. In drawing
    // mode the views come in the order 0, 2, 1, each behind a label, and the views 3 and 4 of the
    // editing mode are gone.
    tool->setEditMode(BaseEditTool::DrawingMode);
    EXPECT_EQ(layout(), QStringList({"label", "p0", "gap6", "label", "p2", "gap6", "label", "p1", "gap6", "gap4"}));
    EXPECT_EQ(tool->parameterData(3, Parameter::NameRole).toString(), QStringLiteral("Gizmo"));
    EXPECT_EQ(tool->parameterData(3, Parameter::TooltipRole).toString(), QStringLiteral("Show Gizmo"));
    EXPECT_EQ(tool->parameterData(4, Parameter::TooltipRole).toString(), QStringLiteral("Reset Gizmo"));
    EXPECT_EQ(tool->parameterData(3, Parameter::ViewFlagsRole).toInt(), 1);
    EXPECT_EQ(tool->parameterData(1, Parameter::ViewFlagsRole).toInt(), 4);
}

TEST_F(EditToolsCanvas, HoldingPTogglesTheEditModeOnceUntilReleased)
{
    show(zigzag());
    MoveTool* tool = useTool(MoveTool::SpanMoveToolId);
    ASSERT_NE(tool, nullptr);
    canvas->setFocus();
    keyPress(Qt::Key_P);
    EXPECT_EQ(tool->editMode(), BaseEditTool::DrawingMode);
    // No release lies between the two presses. A plain toggle would go back to editing here, so
    // the tool has to remember that P is already down.
    keyPress(Qt::Key_P); // key repeat
    EXPECT_EQ(tool->editMode(), BaseEditTool::DrawingMode);
    keyRelease(Qt::Key_P);
    EXPECT_EQ(tool->editMode(), BaseEditTool::EditingMode);

    // From the initial mode P gives drawing and its release editing.
    BaseEditTool fresh(QByteArrayLiteral("krel.plugin.tool.test_fresh_edit"));
    EXPECT_EQ(fresh.editMode(), BaseEditTool::UnchosenMode);
    // This tool is neither registered nor activated, so its mode is still unchosen, and a context
    // that carries just the key is enough to drive it. It shows that the release ends in editing
    // even when the tool did not start there.
    ToolContext p;
    p.key = Qt::Key_P;
    fresh.keyDown(p);
    EXPECT_EQ(fresh.editMode(), BaseEditTool::DrawingMode);
    fresh.keyUp(p);
    EXPECT_EQ(fresh.editMode(), BaseEditTool::EditingMode);
    EXPECT_EQ(fresh.componentMode(), BaseEditTool::PointComponentMode);
    // The value 7 is outside the range 0 to 4 that the table of the first test pins, and it leaves
    // the tool in its point mode.
    fresh.setComponentMode(BaseEditTool::EditComponentMode(7));
    EXPECT_EQ(fresh.componentMode(), BaseEditTool::PointComponentMode) << "only the five modes exist";
}

// ---- Nudging ----------------------------------------------------------

TEST_F(EditToolsCanvas, ArrowKeysNudgeThePointSelectionIntoOneMoveNode)
{
    show(line());
    ASSERT_NE(useTool(MoveTool::PointMoveToolId), nullptr);
    canvas->setFocus();
    // Record and step count are taken before either nudge, because the test makes two steps and
    // undoes both at its end.
    const QByteArray before = record();
    const int steps = undoSteps();

    // No point selection: nothing appended, no step.
    keyPress(Qt::Key_Right);
    EXPECT_TRUE(nodesOfKind(MoveKind).isEmpty());
    EXPECT_EQ(undoSteps(), steps);

    selectComponents(PointComponent, {0});
    // Kept before the first nudge, since the move node has to store the selection as it was when
    // the key was pressed.
    const GraphicMask selection = selectionOf(content, PointComponent);
    for (int i = 0; i < 3; ++i)
        keyPress(Qt::Key_Right);
    // Three presses of 5 units each are gathered in one node: 5 + 5 + 5 = 15 in x. The undo stack
    // likewise grows by one step and not by three.
    QList<Node*> moves = nodesOfKind(MoveKind);
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(pointOf(moves[0], MoveComponentNode::OffsetParameter), point_d(15, 0));
    // Parameter 2 of the appended node holds the component mask it works on. The other edit nodes
    // in these tests are read through the same number.
    EXPECT_EQ(moves[0]->parameterValue(2).value<GraphicMask>(), selection);
    EXPECT_EQ(undoSteps(), steps + 1);

    // Another selection between nudges: a second node. The first node's
    // evaluation hands its selection back to the selection manager, so it
    // has to land before the new selection is made, as it does for a user.
    ASSERT_TRUE(evaluated(moves[0]));
    selectComponents(PointComponent, {1});
    keyPress(Qt::Key_Up);
    moves = nodesOfKind(MoveKind);
    ASSERT_EQ(moves.size(), 2);
    // Only the new nudge is in the second node, and up is negative y. Had the changed selection
    // gone unnoticed, the first node would hold (15, -5) and there would be no second one.
    EXPECT_EQ(pointOf(moves[1], MoveComponentNode::OffsetParameter), point_d(0, -5));
    EXPECT_EQ(undoSteps(), steps + 2);
    ASSERT_TRUE(evaluated(moves[1]));
    // The second node's output contains both edits because it takes its input from the first.
    // Point 0 goes from 100 to 115 in x, and point 1 from 100 to 95 in y.
    const Graphic* nudged = outputOf(moves[1]);
    ASSERT_NE(nudged, nullptr);
    EXPECT_EQ(nudged->points[0], point_d(115, 100));
    EXPECT_EQ(nudged->points[1], point_d(200, 95));
    // This takes back the second node's step; the helper below then undoes the first node's step
    // and compares with the record from the start.
    UndoManager::current()->undo();
    settle();
    expectUndoRestores(before);
}

struct NudgeCase
{
    // The modifiers are those held during a single press of the Down key, and the offset is what
    // the move node must then store. Down is positive y.
    Qt::KeyboardModifiers modifiers;
    point_d offset;
};

class NudgeDistances : public EditToolsCanvas, public ::testing::WithParamInterface<NudgeCase>
{
};

TEST_P(NudgeDistances, FollowTheModifiersWithControlWinningOverAlt)
{
    show(line());
    ASSERT_NE(useTool(MoveTool::PointMoveToolId), nullptr);
    selectComponents(PointComponent, {1});
    // One press on a fresh selection, so the stored offset is the distance of a single nudge and
    // no sum.
    keyPress(Qt::Key_Down, GetParam().modifiers);
    const QList<Node*> moves = nodesOfKind(MoveKind);
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(pointOf(moves[0], MoveComponentNode::OffsetParameter), GetParam().offset);
}

// The plain distance is 5, Control makes it 1 and Alt makes it 20. With both held the result must
// be 1; applying both factors, a fifth and four times, would give 4 and fail.
INSTANTIATE_TEST_SUITE_P(Modifiers, NudgeDistances,
                         ::testing::Values(NudgeCase {Qt::NoModifier, point_d(0, 5)},
                                           NudgeCase {Qt::ControlModifier, point_d(0, 1)},
                                           NudgeCase {Qt::ControlModifier | Qt::AltModifier, point_d(0, 1)},
                                           NudgeCase {Qt::AltModifier, point_d(0, 20)}));

// Nudges of one selection add up in one move node also when the node has
// evaluated between them, whichever way the points were selected and at
// whichever zoom.
struct EvaluatedNudgeCase
{
    enum Way { ByManager, ByClicks, ByMarquee };
    // The zoom of the view during the test. The nudge distance must not depend on it.
    double scale;
    Way way;
    // Indices into line(), whose point 0 is at (100, 100) and point 1 at (200, 100). They have to
    // be in ascending order: the marquee takes its ends from the first and the last, and the list
    // is compared as it stands with the selection read back.
    std::vector<unsigned int> points;
};

class EvaluatedNudges : public EditToolsCanvas, public ::testing::WithParamInterface<EvaluatedNudgeCase>
{
};

TEST_P(EvaluatedNudges, AddUpInOneMoveNode)
{
    const EvaluatedNudgeCase& c = GetParam();
    show(line());
    MoveTool* tool = useTool(MoveTool::PointMoveToolId);
    ASSERT_NE(tool, nullptr);
    // The gizmo's handles lie around the selection and could take the presses that are meant for
    // points, so it is switched off before anything is clicked.
    tool->setParameterValue(BaseEditTool::GizmoParameter, false);
    // The view scales and then shifts by (10, 20). Point 0 at (100, 100) is at pixel (210, 220)
    // for scale 2 and at (60, 70) for scale 0.5, so a position used without mapping would miss it.
    const trans_affine view(c.scale, 0, 0, c.scale, 10, 20);
    controller()->setTransform(view);
    settle();
    if (c.way == EvaluatedNudgeCase::ByMarquee) {
        // Clicks and marquees pick components only on a selected layer and for the current kind,
        // so both are set here; selectComponents() does this for the remaining way.
        core::selection()->setSelection(QList<Node*>({layer}), SelectionReplace);
        core::selection()->setSelectionMode(PointComponent);
        settle();
        // A band from above-left of the first point to below-right of the
        // last one asked for.
        const point_d from = view.map(point_d(c.points.front() == 0 ? 80 : 180, 80));
        const point_d to = view.map(point_d(c.points.back() == 0 ? 120 : 220, 120));
        // For both points at scale 0.5 the band runs from pixel (50, 60) to (120, 80), while the
        // points are at (60, 70) and (110, 70). That leaves ten pixels around them. All these
        // products are whole numbers, so the conversion to int loses nothing.
        const QPoint a(int(from.x), int(from.y));
        const QPoint b(int(to.x), int(to.y));
        press(a);
        dragTo(a, b);
        release(b);
    } else if (c.way == EvaluatedNudgeCase::ByClicks) {
        core::selection()->setSelection(QList<Node*>({layer}), SelectionReplace);
        core::selection()->setSelectionMode(PointComponent);
        settle();
        const point_d points[] = {point_d(100, 100), point_d(200, 100)};
        bool first = true;
        for (unsigned int i : c.points) {
            const point_d at = view.map(points[i]);
            const QPoint pixel(int(std::lround(at.x)), int(std::lround(at.y)));
            // The first click replaces the selection, and each later one holds Shift to add its
            // point. Without Shift the second click would leave just point 1 selected.
            const Qt::KeyboardModifiers modifiers = first ? Qt::NoModifier : Qt::ShiftModifier;
            press(pixel, modifiers);
            release(pixel, modifiers);
            first = false;
        }
    } else {
        selectComponents(PointComponent, c.points);
    }
    // All three ways have to end in the same selection before nudging starts; otherwise a failure
    // further down could come from the picking. The 2 passed to toVector() is the number of points
    // in line().
    ASSERT_EQ(selectionOf(content, PointComponent).maskForGraphic(*outputOf(content)).toVector(2), c.points);
    canvas->setFocus();
    const int steps = undoSteps();
    for (int i = 0; i < 3; ++i) {
        keyPress(Qt::Key_Right);
        const QList<Node*> moves = nodesOfKind(MoveKind);
        // The count is checked in every round, so the message tells which nudge started a second
        // node. The node is then evaluated and settled, which lets its output reach the selection
        // before the next key comes.
        ASSERT_EQ(moves.size(), 1) << "after nudge " << i + 1;
        ASSERT_TRUE(evaluated(moves[0]));
        settle();
    }
    const QList<Node*> moves = nodesOfKind(MoveKind);
    // The offset is 15 at every zoom, so nudges are counted in scene units. Counted in pixels,
    // three nudges at scale 2 would give 7.5.
    EXPECT_EQ(pointOf(moves[0], MoveComponentNode::OffsetParameter), point_d(15, 0));
    EXPECT_EQ(undoSteps(), steps + 1);
    const Graphic* moved = outputOf(moves[0]);
    ASSERT_NE(moved, nullptr);
    // Each point asked for has moved by the whole sum: point 0 to x = 115 and point 1 to x = 215.
    for (unsigned int i : c.points)
        EXPECT_EQ(moved->points[i].x, (i == 0 ? 100.0 : 200.0) + 15.0);
}

INSTANTIATE_TEST_SUITE_P(Selections, EvaluatedNudges,
                         ::testing::Values(EvaluatedNudgeCase {1.0, EvaluatedNudgeCase::ByManager, {0}},
                                           EvaluatedNudgeCase {1.0, EvaluatedNudgeCase::ByClicks, {0}},
                                           EvaluatedNudgeCase {2.0, EvaluatedNudgeCase::ByClicks, {0, 1}},
                                           EvaluatedNudgeCase {0.5, EvaluatedNudgeCase::ByClicks, {1}},
                                           EvaluatedNudgeCase {2.0, EvaluatedNudgeCase::ByManager, {0, 1}},
                                           EvaluatedNudgeCase {1.0, EvaluatedNudgeCase::ByMarquee, {0, 1}},
                                           EvaluatedNudgeCase {2.0, EvaluatedNudgeCase::ByMarquee, {0}},
                                           EvaluatedNudgeCase {0.5, EvaluatedNudgeCase::ByMarquee, {0, 1}}));

// ---- Drags --------------------------------------------------------------

TEST_F(EditToolsCanvas, ASpanDragMovesOnlyFromTwoPixelsAsOneEditStep)
{
    show(zigzag());
    ASSERT_NE(useTool(MoveTool::SpanMoveToolId), nullptr);
    selectComponents(SpanComponent, {1});
    const GraphicMask selected = selectionOf(content, SpanComponent);
    const QByteArray before = record();
    const int steps = undoSteps();

    // On the vertical span 1 at x = 200, but 35 pixels away from its centre (200, 150), where the
    // gizmo has its pivot.
    const QPoint at(200, 115);
    press(at);
    moveTo(at + QPoint(1, 1));
    EXPECT_TRUE(nodesOfKind(MoveKind).isEmpty()) << "1.4 pixels arms nothing";
    // Exactly two pixels are enough. The distance is taken from the press: from the previous move
    // to here it is again only about 1.4, so measuring from event to event would still append
    // nothing.
    moveTo(at + QPoint(2, 0));
    QList<Node*> moves = nodesOfKind(MoveKind);
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves[0]->parameterValue(2).value<GraphicMask>(), selected);
    dragTo(at + QPoint(2, 0), at + QPoint(30, 0));
    release(at + QPoint(30, 0));
    EXPECT_EQ(nodesOfKind(MoveKind).size(), 1);
    // The step is counted after the release. The moves in between went into the same node and
    // added no steps of their own.
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Edit"));
    ASSERT_TRUE(evaluated(moves[0]));
    const Graphic* moved = outputOf(moves[0]);
    ASSERT_NE(moved, nullptr);
    EXPECT_GT(moved->points[1].x, 200.0) << "the span's points followed the drag";
    // Point 0 belongs to span 0 alone, so it must stay although span 0 shares its other end, point
    // 1, with the span that moved.
    EXPECT_EQ(moved->points[0], point_d(100, 100));
    expectUndoRestores(before);
}

// A press on a point that is not selected selects it and moves it, also
// after an earlier drag moved another point through its move node: the
// press evaluates the layer again at draft quality and the release at full
// quality, and the move nodes' repeated output must not take the pressed
// point's selection back.
TEST_F(EditToolsCanvas, ASecondPointDragOnAStarMovesThePointPressed)
{
    // A four-pointed star drawn by its generator, seen zoomed out.
    const trans_affine view(0.2, 0, 0, 0.2, 10, 20);
    // At this scale one pixel is five scene units. The star's centre (1000, 750) is at pixel (210,
    // 170), and the radius of 500 becomes 100 pixels, so the star fits on the canvas.
    controller()->setTransform(view);
    auto* star = dynamic_cast<SceneNode*>(PluginFactory::current()->createNode(StarNode::IdType, true));
    ASSERT_NE(star, nullptr);
    star->setParameterValue(StarNode::CentreParameter, QVariant::fromValue(point_d(1000, 750)));
    star->setParameterValue(StarNode::Radius1Parameter, 500.0);
    star->setParameterValue(StarNode::Radius2Parameter, 250.0);
    star->setParameterValue(StarNode::PointCountParameter, 4);
    m_scene->insertNode(star);
    // The layer is assembled by hand because its content is a generator and not a fixed graphic.
    // The fixture's layer and content are pointed at it so that the shared helpers work on the
    // star.
    layer = m_scene->createLayer(nullptr);
    star->setLayer(layer);
    layer->setRenderNode(star, 0);
    content = star;
    ASSERT_TRUE(evaluated(star));
    ASSERT_NE(useTool(MoveTool::PointMoveToolId), nullptr);
    // Here the star node itself is selected and not its layer. No point is selected yet, so the
    // first press has to select its point before it can drag it.
    core::selection()->setSelection(QList<Node*>({star}), SelectionReplace);
    core::selection()->setSelectionMode(PointComponent);
    settle();
    const Graphic* g = outputOf(star);
    ASSERT_NE(g, nullptr);
    // Rounding puts the press at most half a pixel, or 2.5 scene units, from the point on each
    // axis.
    auto pixel = [&](const point_d& s) {
        const point_d p = view.map(s);
        return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
    };
    // The topmost, the rightmost and the lowest outer point.
    unsigned int top = 0;
    unsigned int right = 0;
    unsigned int bottom = 0;
    for (unsigned int i = 0; i < g->points.size(); ++i) {
        // y grows downwards, so the topmost point has the smallest y. Finding the points by
        // position keeps the test independent of the order in which the generator emits them.
        if (g->points[i].y < g->points[top].y)
            top = i;
        if (g->points[i].x > g->points[right].x)
            right = i;
        if (g->points[i].y > g->points[bottom].y)
            bottom = i;
    }
    // The positions are copied now because they are compared later with the output of other nodes;
    // g is not read again once the dragging begins.
    const point_d topAt = g->points[top];
    const point_d rightAt = g->points[right];
    const point_d bottomAt = g->points[bottom];
    const auto count = unsigned(g->points.size());

    const QPoint first = pixel(topAt);
    press(first);
    dragTo(first, first + QPoint(0, -30));
    release(first + QPoint(0, -30));
    // The layer's render node is the end of the chain, by now the first move node. Its evaluation
    // puts its own point selection back in play, the condition under which the second press has to
    // prevail.
    ASSERT_TRUE(evaluated(layer->renderNode(0)));
    const QPoint second = pixel(rightAt);
    // Held a moment before the drag, as a hand does.
    press(second);
    // This evaluation falls between the press and the first move. If it restored the top point's
    // selection, the drag would add to the first move node and the right point would stay.
    ASSERT_TRUE(evaluated(layer->renderNode(0)));
    dragTo(second, second + QPoint(30, 0));
    release(second + QPoint(30, 0));
    // Two nodes, since the second drag works on another point and must not be folded into the
    // first drag's node.
    ASSERT_EQ(nodesOfKind(MoveKind).size(), 2);
    Node* last = layer->renderNode(0);
    ASSERT_TRUE(evaluated(last));
    const Graphic* moved = outputOf(last);
    ASSERT_NE(moved, nullptr);
    EXPECT_NEAR(moved->points[top].x, topAt.x, 1e-6) << "the first drag's point stays";
    // The drag of 30 pixels upwards is 30 / 0.2 = 150 scene units, hence minus 150 in y. The
    // second drag gives plus 150 in x in the same way.
    EXPECT_NEAR(moved->points[top].y, topAt.y - 150, 1e-6);
    EXPECT_NEAR(moved->points[right].x, rightAt.x + 150, 1e-6) << "the pressed point follows the drag";
    EXPECT_NEAR(moved->points[right].y, rightAt.y, 1e-6);

    // A click on a third point then selects that point and keeps it
    // selected through the evaluations the click starts.
    const QPoint third = pixel(bottomAt);
    press(third);
    release(third);
    ASSERT_TRUE(evaluated(last));
    settle();
    // The selection is asked for on the last node, whose output is what the canvas shows. The list
    // must hold the bottom point alone, so neither dragged point may have come back.
    EXPECT_EQ(selectionOf(last, PointComponent).maskForGraphic(*outputOf(last)).toVector(count),
              std::vector<unsigned int> {bottom});
}

TEST_F(EditToolsCanvas, DuringAPressTheEditedLayerIsMarkedAndNotSnappedTo)
{
    show(zigzag());
    ASSERT_NE(useTool(MoveTool::SpanMoveToolId), nullptr);
    selectComponents(SpanComponent, {1});
    // Checked before the press, so that the false below is known to be the effect of the press.
    ASSERT_TRUE(layer->canSnap());
    press(QPoint(200, 115));
    // The mark is set by the press itself, before any movement. It keeps the dragged layer from
    // being a snapping target for its own drag.
    EXPECT_TRUE(layer->attributes() & Node::InteractiveEdit);
    EXPECT_FALSE(layer->canSnap());
    release(QPoint(200, 115));
    // A release without any movement has to clear the mark as well, or the layer would stay
    // excluded from snapping after a simple click.
    EXPECT_FALSE(layer->attributes() & Node::InteractiveEdit);
    EXPECT_TRUE(layer->canSnap());
}

struct CloneCase
{
    QByteArray tool;
    Component kind;
    // The value expected in the clone node's kind parameter: 1 for spans, 2 for segments and 3 for
    // paths, the same numbers as the component modes.
    int cloneKind;
    QPoint at; // on the component, clear of the gizmo at its centre
};

class AltPressClones : public EditToolsCanvas, public ::testing::WithParamInterface<CloneCase>
{
};

TEST_P(AltPressClones, AtTheFirstMoveWithTheKindOfTheMode)
{
    const CloneCase& c = GetParam();
    show(square());
    ASSERT_NE(useTool(c.tool), nullptr);
    const QPoint at = c.at;
    // A click selects what it hits; a press on it then drags.
    press(at);
    release(at);
    // The click has to have selected something, because the Alt press that follows clones the
    // selection.
    ASSERT_TRUE(selectionOf(content, c.kind).hasSelection());
    const QByteArray before = record();
    const int steps = undoSteps();
    press(at, Qt::AltModifier);
    // One pixel is enough for a clone, whereas the plain span drag above needs two.
    moveTo(at + QPoint(1, 0), Qt::LeftButton, Qt::AltModifier);
    QList<Node*> clones = nodesOfKind(CloneKind);
    ASSERT_EQ(clones.size(), 1) << "no threshold for a clone";
    EXPECT_EQ(clones[0]->parameterValue(CloneComponentNode::KindParameter).toInt(), c.cloneKind);
    // The rest of the drag goes on in the node already appended. A clone made on each move would
    // raise the count checked after the release.
    dragTo(at + QPoint(1, 0), at + QPoint(20, 0), Qt::AltModifier);
    release(at + QPoint(20, 0), Qt::AltModifier);
    EXPECT_EQ(nodesOfKind(CloneKind).size(), 1);
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Edit"));
    expectUndoRestores(before);
}

// Span and segment are pressed on the right edge of the square at x = 200. The path is pressed at
// (120, 130), inside the outline and away from its centre at (150, 150), because a path is hit by
// its area.
INSTANTIATE_TEST_SUITE_P(Modes, AltPressClones,
                         ::testing::Values(CloneCase {MoveTool::SpanMoveToolId, SpanComponent, 1, QPoint(200, 115)},
                                           CloneCase {MoveTool::SegmentMoveToolId, SegmentComponent, 2, QPoint(200, 115)},
                                           CloneCase {MoveTool::PathMoveToolId, PathComponent, 3, QPoint(120, 130)}));

TEST_F(EditToolsCanvas, AnAltPressReleasedUnmovedLeavesNothingAndThePlainPressMoves)
{
    show(zigzag());
    ASSERT_NE(useTool(MoveTool::SpanMoveToolId), nullptr);
    selectComponents(SpanComponent, {1});
    const int steps = undoSteps();
    const QPoint at(200, 115);
    press(at, Qt::AltModifier);
    release(at, Qt::AltModifier);
    // A move without a button after the release. If the Alt press were still pending, this is
    // where the clone would appear.
    moveTo(at + QPoint(5, 0), Qt::NoButton);
    EXPECT_TRUE(nodesOfKind(CloneKind).isEmpty());
    EXPECT_EQ(undoSteps(), steps);
    // The same place is pressed again without Alt. The drag must give a move node, which shows
    // that the earlier Alt press left no state behind.
    press(at);
    dragTo(at, at + QPoint(10, 0));
    release(at + QPoint(10, 0));
    EXPECT_TRUE(nodesOfKind(CloneKind).isEmpty());
    EXPECT_EQ(nodesOfKind(MoveKind).size(), 1);
}

// ---- Mode keys and menus ------------------------------------------------

struct KeyCase
{
    QByteArray tool;
    // This can differ from the tool's own kind: the path tool is tried with points selected, and
    // the segment and graphic tools with spans.
    Component selected;
    Qt::Key key;
    QByteArray appended; // empty: nothing
};

class ModeKeys : public EditToolsCanvas, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(ModeKeys, AppendTheirNodeOverTheSelection)
{
    const KeyCase& c = GetParam();
    show(zigzag());
    ASSERT_NE(useTool(c.tool), nullptr);
    canvas->setFocus();
    // The selection is made after the tool is activated, because activation sets the selection
    // mode to the tool's own kind and would undo a different kind chosen earlier.
    selectComponents(c.selected, {1});
    const GraphicMask selection = selectionOf(content, c.selected);
    const QByteArray before = record();
    const int steps = undoSteps();
    keyPress(c.key);
    // An appended node becomes the layer's render node. If this is still the content node, the key
    // appended nothing.
    Node* tail = layer->renderNode(0);
    if (c.appended.isEmpty()) {
        EXPECT_EQ(tail, content);
        EXPECT_EQ(undoSteps(), steps);
        return;
    }
    ASSERT_NE(tail, content);
    EXPECT_EQ(tail->nodeType(), c.appended);
    EXPECT_EQ(tail->parameterValue(2).value<GraphicMask>(), selection);
    if (c.key == Qt::Key_Insert) {
        EXPECT_EQ(tail->parameterValue(4).toInt(), 1);
    }
    EXPECT_EQ(undoSteps(), steps + 1);
    // The new node is evaluated before the undo, so the undo has to take back a node that has
    // already produced output.
    ASSERT_TRUE(evaluated(tail));
    expectUndoRestores(before);
}

// Backspace and Delete do the same for spans and segments, but in the path mode Delete alone
// removes and Backspace appends nothing. Insert subdivides the selected spans in the span, segment
// and graphic modes.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeKeys,
    ::testing::Values(KeyCase {MoveTool::SpanMoveToolId, SpanComponent, Qt::Key_Backspace, "krel.plugin.node.remove_span"},
                      KeyCase {MoveTool::SpanMoveToolId, SpanComponent, Qt::Key_Delete, "krel.plugin.node.remove_span"},
                      KeyCase {MoveTool::SpanMoveToolId, SpanComponent, Qt::Key_Insert, "krel.plugin.node.subdivide"},
                      KeyCase {MoveTool::SegmentMoveToolId, SegmentComponent, Qt::Key_Delete,
                               "krel.plugin.node.remove_segment"},
                      KeyCase {MoveTool::SegmentMoveToolId, SegmentComponent, Qt::Key_Backspace,
                               "krel.plugin.node.remove_segment"},
                      KeyCase {MoveTool::SegmentMoveToolId, SpanComponent, Qt::Key_Insert, "krel.plugin.node.subdivide"},
                      KeyCase {MoveTool::PathMoveToolId, PointComponent, Qt::Key_Delete, "krel.plugin.node.remove_path"},
                      KeyCase {MoveTool::PathMoveToolId, PointComponent, Qt::Key_Backspace, ""},
                      KeyCase {MoveTool::GraphicMoveToolId, SpanComponent, Qt::Key_Insert, "krel.plugin.node.subdivide"}));

TEST_F(EditToolsCanvas, DeleteInTheGraphicModeRemovesTheSelectedChild)
{
    show(parentOfZigzag());
    ASSERT_NE(useTool(MoveTool::GraphicMoveToolId), nullptr);
    canvas->setFocus();
    // For the graphic kind the indices in the mask are those of the top graphic's children, so 0
    // means the zig-zag.
    selectComponents(GraphicComponent, {0});
    const QByteArray before = record();
    keyPress(Qt::Key_Delete);
    Node* tail = layer->renderNode(0);
    ASSERT_NE(tail, content);
    EXPECT_EQ(tail->nodeType(), QByteArrayLiteral("krel.plugin.node.remove_graphic"));
    ASSERT_TRUE(evaluated(tail));
    ASSERT_NE(outputOf(tail), nullptr);
    // The node type alone would not show that the mask reached the right child; the evaluated
    // output has to be without children.
    EXPECT_TRUE(outputOf(tail)->children.empty());
    expectUndoRestores(before);
}

TEST_F(EditToolsCanvas, AGraphicPressMovesFromTheFirstMoveAndAReleaseDropsThePendingMove)
{
    show(parentOfZigzag());
    ASSERT_NE(useTool(MoveTool::GraphicMoveToolId), nullptr);
    selectComponents(GraphicComponent, {0});
    const QByteArray before = record();
    const int steps = undoSteps();
    const QPoint at(200, 115);

    // Pressed and released in place: the next move appends nothing.
    press(at);
    // The press prepares a move that the first mouse movement would carry out. The release has to
    // drop it, which the ten-pixel move without a button then tests.
    release(at);
    moveTo(at + QPoint(10, 0), Qt::NoButton);
    settle();
    EXPECT_TRUE(nodesOfKind("krel.plugin.node.move_graphic").isEmpty());
    EXPECT_EQ(undoSteps(), steps);

    press(at);
    // Graphics move from a single pixel on, and their node is of a type of its own, so it would
    // not be found under MoveKind.
    moveTo(at + QPoint(1, 0));
    ASSERT_EQ(nodesOfKind("krel.plugin.node.move_graphic").size(), 1) << "no threshold for graphics";
    dragTo(at + QPoint(1, 0), at + QPoint(25, 0));
    release(at + QPoint(25, 0));
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Edit"));
    expectUndoRestores(before);
}

TEST_F(EditToolsCanvas, ControlShowsThePlusPointerUntilReleasedButNotForGraphics)
{
    show(zigzag());
    struct Case
    {
        QByteArray tool;
        bool plus;
    };
    const Case cases[] = {{MoveTool::SpanMoveToolId, true},
                          {MoveTool::SegmentMoveToolId, true},
                          {MoveTool::PathMoveToolId, true},
                          {MoveTool::GraphicMoveToolId, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool.toStdString());
        MoveTool* tool = useTool(c.tool);
        ASSERT_NE(tool, nullptr);
        canvas->setFocus();
        // A marker in the dark slot shows whether the mode replaced it.
        QPixmap marker(5, 5);
        // The pixmap cache key identifies a pixmap and is shared by its copies. A changed key
        // therefore means that another pointer was put in the slot, without comparing images.
        marker.fill(Qt::red);
        tool->setCursor(DarkCursorStyle, QCursor(marker, 0, 0));
        // The key is read back from the tool and not from the local pixmap, so the comparison
        // holds for whatever the slot stores.
        const qint64 markerKey = tool->cursor(DarkCursorStyle).pixmap().cacheKey();
        keyPress(Qt::Key_Control, Qt::ControlModifier);
        const bool replaced = tool->cursor(DarkCursorStyle).pixmap().cacheKey() != markerKey;
        EXPECT_EQ(replaced, c.plus);
        keyRelease(Qt::Key_Control);
        // The release has to remove the marker for the graphic tool too, although its press did
        // not touch it: the pointer is reset on release in every mode listed.
        EXPECT_NE(tool->cursor(DarkCursorStyle).pixmap().cacheKey(), markerKey) << "the release resets the pointer";
    }
}

TEST_F(EditToolsCanvas, TheSpanMenuConvertsPointsAndEmptyCanvasOpensNone)
{
    show(zigzag());
    MoveTool* tool = useTool(MoveTool::SpanMoveToolId);
    ASSERT_NE(tool, nullptr);
    selectComponents(SpanComponent, {1});
    const GraphicMask selection = selectionOf(content, SpanComponent);

    // Whatever popup opens is answered at once and counted.
    int menus = 0;
    // The press that opens the menu does not return until the menu is closed, so the test cannot
    // act on it in sequence. The timer keeps firing in the menu's own event loop and answers from
    // there; without it the test would hang.
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            ++menus;
            // The action is triggered before the menu is closed, since closing it ends the modal
            // loop and lets the press handler go on.
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("Convert Points"))
                    action->trigger();
            menu->close();
        }
    });
    answer.start();
    auto* mode = dynamic_cast<SpanEditToolMode*>(tool->mode());
    ASSERT_NE(mode, nullptr);

    // A right press on empty canvas: no graphic hit, no menu.
    ToolContext empty;
    // A context without a graphic id stands for a press that hit nothing. The handler returns 0 in
    // this case and also when it opens a menu, so the popup count and the render node are what
    // tell the two apart.
    empty.buttons = Qt::RightButton;
    EXPECT_EQ(mode->mousePressEvent(empty), 0);
    // The same once more through real canvas events. (380, 20) is to the right of and above the
    // zig-zag, which lies between (100, 100) and (300, 200).
    QTest::mouseClick(canvas.get(), Qt::RightButton, Qt::NoModifier, QPoint(380, 20));
    settle();
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(layer->renderNode(0), content);

    // On a graphic: the menu runs modally and its action converts.
    ToolContext onGraphic = empty;
    onGraphic.info.graphicId = outputOf(content)->graphicId();
    // This call blocks while the menu is open. When it returns the timer has triggered the action,
    // and the conversion can be checked below.
    EXPECT_EQ(mode->mousePressEvent(onGraphic), 0);
    answer.stop();
    settle();
    EXPECT_EQ(menus, 1);
    Node* tail = layer->renderNode(0);
    ASSERT_NE(tail, content);
    EXPECT_EQ(tail->nodeType(), QByteArrayLiteral("krel.plugin.node.span_type"));
    EXPECT_EQ(tail->parameterValue(4).toInt(), 1);
    // The conversion stores the span selection that was there before the menu opened.
    EXPECT_EQ(tail->parameterValue(2).value<GraphicMask>(), selection);

    // The menu the press opens, built directly.
    std::unique_ptr<QMenu> menu(mode->createContextMenu());
    // The caller owns the menu that createContextMenu() returns, hence the unique_ptr. It is only
    // looked at here and not shown.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Convert Points"));
}

// ---- The gizmo ----------------------------------------------------------

class GizmoCanvas : public EditToolsCanvas
{
protected:
    // The span tool over the zig-zag with span 1 selected: the pivot sits
    // at the selection's centre.
    TransformToolLayer* showGizmo()
    {
            // Content is added and evaluated directly here: show() would swallow a failure, and a
            // fatal assertion cannot stand in a function that returns a value. The null result
            // reports the failure to the test.
            addContent(zigzag());
        if (!evaluated(content))
            return nullptr;
        useTool(MoveTool::SpanMoveToolId);
        // The layer has to be selected and settled before the click, which then picks a span on
        // it; the pivot takes its place from that selection.
        core::selection()->setSelection(QList<Node*>({layer}), SelectionReplace);
        settle();
        // A click on span 1 selects it; the pivot follows to its centre.
        click(QPoint(200, 115));
        return gizmoLayer();
    }
    void click(const QPoint& at)
    {
        press(at);
        release(at);
        // The end of the chain is evaluated and not content, because after a gizmo drag the layer
        // ends in another node.
        EXPECT_TRUE(evaluated(layer->renderNode(0)));
        settle();
    }
    // This assumes the identity view set up by the fixture, where scene positions need rounding
    // and no mapping.
    QPoint pixelOf(const point_d& p) const { return QPoint(int(std::lround(p.x)), int(std::lround(p.y))); }
    // A drag, then the layer evaluated: the handles show again once the
    // selection has bounds.
    void dragGizmo(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Both press and release carry the modifiers, so a drag with Shift snaps from its first
        // event to its last.
        press(from, modifiers);
        dragTo(from, to, modifiers);
        release(to, modifiers);
        EXPECT_TRUE(evaluated(layer->renderNode(0)));
        settle();
    }
};

TEST_F(GizmoCanvas, TheHandlesReportScaleRotationAndTranslation)
{
    TransformToolLayer* gizmo = showGizmo();
    ASSERT_NE(gizmo, nullptr);
    ASSERT_TRUE(gizmo->isValid());
    ASSERT_TRUE(gizmo->pivotGizmo()->visible());
    const point_d pivot = gizmo->pivotPosition();
    // Span 1 runs from (200, 100) to (200, 200), which puts its centre at (200, 150).
    EXPECT_EQ(pivot, point_d(200, 150));
    const QPoint p = pixelOf(pivot);
    QSignalSpy scaled(gizmo, &TransformToolLayer::scaled);
    QSignalSpy rotated(gizmo, &TransformToolLayer::rotated);
    QSignalSpy translated(gizmo, &TransformToolLayer::translated);
    QSignalSpy prepared(gizmo, &TransformToolLayer::prepareForTransform);
    QSignalSpy completed(gizmo, &TransformToolLayer::transformCompleted);

    dragGizmo(p + QPoint(30, 0), p + QPoint(80, 0));
    ASSERT_FALSE(scaled.isEmpty());
    // The press is at 30 and the release at 80, so the travel of 50 pixels gives a factor of 1.5
    // in x and leaves y at 1. It is the travel that counts, not the distance from the pivot.
    EXPECT_EQ(scaled.last().at(0).value<point_d>(), point_d(1.5, 1));
    // However many scaled signals a drag sends, it is bracketed by one prepareForTransform and one
    // transformCompleted. That bracket is what makes one undo step of it.
    EXPECT_EQ(prepared.size(), 1);
    EXPECT_EQ(completed.size(), 1);

    // The uniform handle follows the larger of the two deltas.
    scaled.clear();
    dragGizmo(p + QPoint(30, 30), p + QPoint(30, 60));
    ASSERT_FALSE(scaled.isEmpty());
    // The drag goes 0 in x and 30 in y. The larger value, 30, sets the factor for both axes.
    const double k = 30.0 / TransformToolLayer::UniformHandleDistance + 1.0;
    EXPECT_NEAR(scaled.last().at(0).value<point_d>().x, k, 1e-12);
    EXPECT_NEAR(scaled.last().at(0).value<point_d>().y, k, 1e-12);

    // Dragged to exactly minus the handle's distance the factor would be
    // zero: the handle reports a tiny scale instead. Pixels never land
    // there, so the step is handed to the layer as the gizmo layer builds it.
    scaled.clear();
    const double back = TransformToolLayer::UniformHandleDistance;
    ViewportMouseEvent step(QEvent::MouseMove, point_i(0, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // The press is placed at (back, back) and the event at the origin, so the total delta is minus
    // the handle's distance on both axes and the factor comes to -back / back + 1 = 0.
    GizmoMouseEvent exact(gizmo->uniformScaleGizmo(), &step, point_d(back, back), point_d(back, back), false);
    ASSERT_EQ(exact.sceneDeltaTotal(), point_d(-back, -back));
    gizmo->gizmoModified(&exact);
    ASSERT_EQ(scaled.size(), 1);
    // A scale of zero would flatten the selection to a point with no way back, so the handle must
    // report 0.000001 on both axes.
    EXPECT_EQ(scaled.last().at(0).value<point_d>(), point_d(0.000001, 0.000001));

    // The rotate ring with Shift: 20 degrees snap to 15, a quarter turn 90.
    const double r = 80.0;
    auto onRing = [&](double degrees) {
        // Positions on the ring are rounded to whole pixels, so the true angles are slightly off.
        // Shift takes this out, and the reported angles can be compared exactly.
        const double a = degrees * M_PI / 180.0;
        return p + QPoint(int(std::lround(r * std::cos(a))), int(std::lround(r * std::sin(a))));
    };
    dragGizmo(onRing(10), onRing(30), Qt::ShiftModifier);
    ASSERT_FALSE(rotated.isEmpty());
    EXPECT_DOUBLE_EQ(rotated.last().at(0).toDouble(), 15.0);
    rotated.clear();
    // The pivot is put back on the selection before the next ring drag, because onRing() still
    // measures around the first pivot position.
    gizmo->centerPivot();
    dragGizmo(onRing(0), onRing(90) + QPoint(0, 0), Qt::ShiftModifier);
    ASSERT_FALSE(rotated.isEmpty());
    EXPECT_DOUBLE_EQ(rotated.last().at(0).toDouble(), 90.0);
    // None of the scale and rotate drags of the whole test may have been taken for a move.
    EXPECT_TRUE(translated.isEmpty());
}

TEST_F(GizmoCanvas, ThePivotRingTurnsThePivotAndMoveXFollowsTheTurnedAxis)
{
    TransformToolLayer* gizmo = showGizmo();
    ASSERT_NE(gizmo, nullptr);
    const QPoint p = pixelOf(gizmo->pivotPosition());
    QSignalSpy prepared(gizmo, &TransformToolLayer::prepareForTransform);
    QSignalSpy rotated(gizmo, &TransformToolLayer::rotated);
    QSignalSpy translated(gizmo, &TransformToolLayer::translated);
    QSignalSpy pivots(gizmo, &TransformToolLayer::pivotUpdated);

    // A quarter turn of the pivot ring, from its right to its bottom.
    press(p + QPoint(20, 0), Qt::ShiftModifier);
    // Pressed at a radius of 20, where the pivot's own ring is, well inside the ring of 80 that
    // rotates the selection. It must turn the axes only, so neither prepareForTransform nor
    // rotated may be sent.
    dragTo(p + QPoint(20, 0), p + QPoint(0, 20), Qt::ShiftModifier);
    release(p + QPoint(0, 20), Qt::ShiftModifier);
    EXPECT_TRUE(prepared.isEmpty());
    EXPECT_TRUE(rotated.isEmpty());
    ASSERT_FALSE(pivots.isEmpty());
    EXPECT_NEAR(gizmo->pivotRotation(), M_PI / 2, 1e-12);

    // Move x now points down: a drag by (10, 10) moves along it by 10.
    const point_d start = gizmo->pivotPosition();
    // With the axes turned by a quarter the x handle is 100 pixels below the pivot instead of to
    // its right.
    const QPoint handle = p + QPoint(0, 100);
    dragGizmo(handle, handle + QPoint(10, 10));
    ASSERT_FALSE(translated.isEmpty());
    // The translation is reported along the pivot's own axes, so the 10 pixels downwards come out
    // as x = 10 and the 10 sideways are dropped. The pivot itself moves in scene coordinates, by
    // (0, 10).
    EXPECT_NEAR(translated.last().at(0).value<point_d>().x, 10.0, 1e-9);
    EXPECT_NEAR(translated.last().at(0).value<point_d>().y, 0.0, 1e-9);
    EXPECT_NEAR(gizmo->pivotPosition().x, start.x, 1e-9);
    EXPECT_NEAR(gizmo->pivotPosition().y, start.y + 10.0, 1e-9);
    EXPECT_EQ(prepared.size(), 1);
}

TEST_F(GizmoCanvas, ThePivotStaysWhereItIsDuringADragAndResetRecentres)
{
    TransformToolLayer* gizmo = showGizmo();
    ASSERT_NE(gizmo, nullptr);
    const QPoint p = pixelOf(gizmo->pivotPosition());
    // Halfway through a scale drag the selection changes.
    UberSelectionLayer* selectionLayer = controller()->selectionLayer();
    press(p + QPoint(30, 0));
    dragTo(p + QPoint(30, 0), p + QPoint(40, 0));
    selectComponents(SpanComponent, {0});
    selectionLayer->setFeatures(selectionLayer->features()); // announces the change
    // Span 0 is selected by now and has its centre at (150, 100). The pivot must not jump there
    // while the handle is held, since the scaling under way is measured around it.
    EXPECT_EQ(gizmo->pivotPosition(), point_d(200, 150));
    release(p + QPoint(40, 0));
    ASSERT_TRUE(evaluated(layer->renderNode(0)));

    // A selection change afterwards re-centres on the new selection.
    auto centre = [&] {
        // The bounds are asked for on each call, so the lambda follows the current selection and
        // can be used again after the reset.
        const bounds_d b = selectionLayer->selectionBounds();
        return point_d(b.x1 + (b.x2 - b.x1) * 0.5, b.y1 + (b.y2 - b.y1) * 0.5);
    };
    core::selection()->setSelection(QList<Node*>({layer}), SelectionReplace);
    click(QPoint(250, 200));
    selectComponents(SpanComponent, {2});
    selectionLayer->setFeatures(selectionLayer->features());
    ASSERT_TRUE(gizmo->isValid());
    const point_d moved = centre();
    // The new centre has to differ from the old pivot; otherwise the next check would also pass
    // with a pivot that had not moved.
    EXPECT_NE(moved, point_d(200, 150));
    EXPECT_EQ(gizmo->pivotPosition(), moved);

    // Reset re-centres a placed pivot and clears its rotation.
    dragGizmo(pixelOf(gizmo->pivotPosition()), QPoint(50, 50));
    EXPECT_TRUE(gizmo->pivotPlaced());
    MoveTool* tool = dynamic_cast<MoveTool*>(core::tools()->currentTool());
    ASSERT_NE(tool, nullptr);
    // The reset button is an integer parameter, and a change of its value is what triggers the
    // reset. One is added to the current value each time, because setting a fixed number twice
    // would be no change.
    tool->setParameterValue(BaseEditTool::ResetParameter, tool->parameterValue(BaseEditTool::ResetParameter).toInt() + 1);
    EXPECT_FALSE(gizmo->pivotPlaced());
    EXPECT_EQ(gizmo->pivotPosition(), centre());
    EXPECT_EQ(gizmo->pivotRotation(), 0.0);

    // No selection: hidden, and Reset puts the pivot at the origin.
    click(QPoint(380, 280));
    tool->setParameterValue(BaseEditTool::ResetParameter, tool->parameterValue(BaseEditTool::ResetParameter).toInt() + 1);
    // The click on empty canvas left no selection and thus no bounds to centre on.
    EXPECT_FALSE(gizmo->isValid());
    EXPECT_FALSE(gizmo->pivotGizmo()->visible());
    EXPECT_EQ(gizmo->pivotPosition(), point_d(0, 0));

    // The switch hides and shows.
    core::selection()->setSelection(QList<Node*>({layer}), SelectionReplace);
    // Span 1 is selected again first, so that the switch alone decides below whether the handles
    // show.
    click(QPoint(200, 115));
    tool->setParameterValue(BaseEditTool::GizmoParameter, false);
    EXPECT_FALSE(gizmo->pivotGizmo()->visible());
    tool->setParameterValue(BaseEditTool::GizmoParameter, true);
    EXPECT_TRUE(gizmo->pivotGizmo()->visible());
}

TEST_F(GizmoCanvas, AGizmoDragAppendsOneTransformNodePerLayerAsOneStep)
{
    TransformToolLayer* gizmo = showGizmo();
    ASSERT_NE(gizmo, nullptr);
    const QByteArray before = record();
    const int steps = undoSteps();
    const QPoint p = pixelOf(gizmo->pivotPosition());
    dragGizmo(p + QPoint(30, 0), p + QPoint(80, 0));
    QList<Node*> transforms = nodesOfKind(TransformPointsNode::IdType);
    ASSERT_EQ(transforms.size(), 1);
    // The handle reports 1.5 and the node stores percent, so the value is (150, 100).
    EXPECT_EQ(pointOf(transforms[0], TransformPointsNode::ScaleParameter), point_d(150, 100));
    EXPECT_EQ(pointOf(transforms[0], TransformPointsNode::PivotParameter), point_d(200, 150));
    EXPECT_EQ(undoSteps(), steps + 1);
    ASSERT_TRUE(evaluated(transforms[0]));
    const Graphic* g = outputOf(transforms[0]);
    ASSERT_NE(g, nullptr);
    // Points 1 and 2 both have x = 200, the same as the pivot: (200 - 200) * 1.5 + 200 = 200. With
    // y at 100 percent, point 2 also keeps its y of 200.
    EXPECT_NEAR(g->points[1].x, 200.0, 1e-9) << "the pivot's own x stays";
    EXPECT_NEAR(g->points[2].y, 200.0, 1e-9);
    expectUndoRestores(before);
}

TEST_F(GizmoCanvas, TheTransformBracketMapsThePivotIntoTheLayer)
{
    addContent(zigzag());
    // 200 percent on both axes, so a position in the scene is twice the position inside the layer.
    layer->setParameterValue(Layer::ScaleParameter, QVariant::fromValue(point_d(200, 200)));
    ASSERT_TRUE(evaluated(content));
    MoveTool* tool = useTool(MoveTool::SpanMoveToolId);
    ASSERT_NE(tool, nullptr);
    const int steps = undoSteps();

    // No component selection: nothing appended.
    core::selection()->setSelection(QList<Node*>({layer}), SelectionReplace);
    tool->beginTransform(trans_affine());
    EXPECT_TRUE(nodesOfKind(TransformPointsNode::IdType).isEmpty());
    EXPECT_EQ(undoSteps(), steps);

    selectComponents(SpanComponent, {1});
    const GraphicMask selection = selectionOf(content, SpanComponent);
    const QByteArray before = record();
    // The pivot is announced before the bracket opens, because beginTransform() writes it into the
    // nodes it appends.
    tool->pivotUpdated(point_d(40, 60), 0.0);
    tool->beginTransform(trans_affine());
    QList<Node*> transforms = nodesOfKind(TransformPointsNode::IdType);
    ASSERT_EQ(transforms.size(), 1);
    Node* node = transforms[0];
    // The pivot's scene position (40, 60) is divided by the layer's factor of 2 and stored as (20,
    // 30), while the layer's own scale is kept beside it in the pivot scale.
    EXPECT_EQ(pointOf(node, TransformPointsNode::PivotScaleParameter), point_d(200, 200));
    EXPECT_EQ(pointOf(node, TransformPointsNode::PivotParameter), point_d(20, 30));
    EXPECT_EQ(node->parameterValue(TransformPointsNode::PivotRotationParameter).toDouble(), 0.0);
    EXPECT_EQ(node->parameterValue(2).value<GraphicMask>(), selection);
    // From here to endTransform() the gizmo's reports are written into the node appended by
    // beginTransform(). Scale is turned into percent, while the angle and the offset are stored as
    // they come.
    tool->gizmoScaled(point_d(1.5, 1));
    EXPECT_EQ(pointOf(node, TransformPointsNode::ScaleParameter), point_d(150, 100));
    tool->gizmoRotated(30);
    EXPECT_EQ(node->parameterValue(TransformPointsNode::RotateParameter).toDouble(), 30.0);
    tool->gizmoTranslated(point_d(5, -5));
    EXPECT_EQ(pointOf(node, TransformPointsNode::TranslateParameter), point_d(5, -5));
    tool->endTransform();
    // The tool lets go of its nodes at the end, so a later report cannot change a finished edit.
    // Appending the node and setting its three values count as one step.
    EXPECT_TRUE(tool->nodeList().isEmpty());
    EXPECT_EQ(undoSteps(), steps + 1);
    ASSERT_TRUE(evaluated(node));
    expectUndoRestores(before);
}

TEST_F(GizmoCanvas, ALayerWithoutAnInversePlacementGetsNoTransformNode)
{
    addContent(zigzag());
    // A scale of 0 in x gives the layer's transform no inverse, so the scene pivot (40, 60) has no
    // position inside the layer.
    layer->setParameterValue(Layer::ScaleParameter, QVariant::fromValue(point_d(0, 100)));
    ASSERT_TRUE(evaluated(content));
    MoveTool* tool = useTool(MoveTool::SpanMoveToolId);
    ASSERT_NE(tool, nullptr);
    selectComponents(SpanComponent, {1});
    // Counted after the selection is made, so that only the bracket itself could add a step.
    const int steps = undoSteps();
    tool->pivotUpdated(point_d(40, 60), 0.0);
    tool->beginTransform(trans_affine());
    EXPECT_TRUE(nodesOfKind(TransformPointsNode::IdType).isEmpty());
    EXPECT_EQ(undoSteps(), steps);
    // The gizmo goes on reporting although no node was appended, so scaling and ending have to
    // work with an empty node list.
    tool->gizmoScaled(point_d(2, 2));
    tool->endTransform();
    // A singular hierarchy transform likewise.
    tool->beginTransform(trans_affine(0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(nodesOfKind(TransformPointsNode::IdType).isEmpty());
}

} // namespace edit_tools_canvas_test
} // namespace krel::test
