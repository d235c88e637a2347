// The drawing and move modifiers driven as a person drives them: mouse and
// key events on the stand-in canvas reach a small edit tool that, like the
// vector edit tools, appends the node of the gesture after the layer's
// render node and adds the node's modifier. The project around it is real,
// so a gesture's undo step can be walked back and forth.

#include "plugins/shapes/edits/draw_span_node.h"
#include "plugins/shapes/edits/drawing_support.h"
#include "plugins/shapes/edits/join_span_node.h"
#include "plugins/shapes/edits/move_component_node.h"
#include "plugins/shapes/edits/move_graphic_node.h"
#include "plugins/shapes/edits/set_active_point_node.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"

#include "tests/plugins/shapes/canvas/shapes_canvas_fixture.h"

#include "studio/parameters/mask_parameter.h"

#include <QUuid>

namespace krel::test {
using namespace krel::shapes;
namespace drawing_canvas_test {

// Each test assigns EditTestTool::gesture() before its press. The tool calls that function during
// the press, and it appends the node, fills in the hit and returns the modifier that receives the
// moves, keys and release. The lambdas capture test locals by reference, so a gesture must be
// replaced before it can run again in another scope.
class DrawingCanvas : public ShapesCanvasTest
{
protected:
    void SetUp() override
    {
        ShapesCanvasTest::SetUp();
        // A fatal assertion inside the base SetUp returns from that function alone, so it is
        // looked up here to stop before a half-built canvas is used.
        ASSERT_FALSE(HasFatalFailure());
        tool = useEditTool();
        ASSERT_NE(tool, nullptr);
        // Some tests compare or search the whole feedback list, so entries from earlier gestures
        // must not remain in it.
        ClearToolFeedback();
    }

    // A layer rendering a static vector node that holds `g`, drawn in: its
    // graphic is the active graphic, its last point the active point.
    Node* addContent(Graphic g, bool drawnIn = true)
    {
        StaticVirudiNode* node = addContentNode(QStringLiteral("Drawing content"), QStringLiteral("Drawing"));
        // A graphic counts as drawn in when its active id is the id of the node that holds it.
        // With drawnIn false a fresh random id is stored, which matches no node, so the active
        // graphic cannot be found.
        g.setActiveGraphicId(GraphicId(drawnIn ? node->uniqueId() : QUuid::createUuid()));
        // The guard matters because size() is unsigned: for an empty graphic, size() - 1 would
        // wrap to a huge index. For a line of two points the active index becomes 1.
        if (!g.points.empty())
            g.setActivePointIndex(std::uint32_t(g.points.size() - 1));
        node->setGraphic(new Graphic(g));
        return node;
    }

    // Keeps the order of the scene's node list and returns an empty list when there is no match,
    // so tests can compare the result with an exact list as well as count it.
    QList<Node*> nodesOfKind(const QByteArray& kind) const
    {
        QList<Node*> found;
        for (Node* node : m_scene->nodes())
            if (node->nodeType() == kind)
                found.append(node);
        return found;
    }

    EditTestTool* tool = nullptr;
};

// One drag is run twice, first free and then with Alt. The handle is the drag's offset from the
// press: (270 - 250, 160 - 150) = (20, 10). Without Alt both handles take it and the link is on;
// with Alt the in handle keeps (0, 0) and the link is off.
TEST_F(DrawingCanvas, ACurveDragWritesSymmetricHandlesAndWithAltOnlyTheOutHandle)
{
    addContent(line());
    ASSERT_TRUE(evaluated(content));
    for (bool alt : {false, true}) {
        Node* node = nullptr;
        // The gesture is assigned anew in each pass because it captures the node variable of that
        // pass. The node stays null until the press runs the lambda, so the null check after the
        // press also proves that the press reached the tool.
        EditTestTool::gesture() = [&](ToolContext& c) -> ToolModifier* {
            node = appendNode(DrawSpanNode::IdType, {{DrawSpanNode::SpanTypeParameter, DrawCurve},
                                                     {DrawSpanNode::ActiveModeParameter, DrawingContinues}});
            hitContent(c);
            return new DrawSpanModifier(static_cast<DrawSpanNode*>(node));
        };
        const Qt::KeyboardModifiers held = alt ? Qt::AltModifier : Qt::NoModifier;
        press(QPoint(250, 150));
        ASSERT_NE(node, nullptr);
        // The press alone places the point. The drag that follows changes the handles relative to
        // it.
        EXPECT_EQ(pointOf(node, DrawSpanNode::PointParameter), point_d(250, 150));
        dragTo(QPoint(250, 150), QPoint(270, 160), held);
        EXPECT_EQ(pointOf(node, DrawSpanNode::OutHandleParameter), point_d(20, 10)) << alt;
        EXPECT_EQ(pointOf(node, DrawSpanNode::InHandleParameter), alt ? point_d(0, 0) : point_d(20, 10));
        EXPECT_EQ(node->parameterValue(DrawSpanNode::LinkParameter).toBool(), !alt);
        EXPECT_EQ(feedback(), (QStringList {"X:", "Y:", controller()->convertAndLabel(20),
                                            controller()->convertAndLabel(10)}));
        release(QPoint(270, 160), held);
        // The release must end the modifier, otherwise the second pass would start with the first
        // pass's modifier still on the tool.
        EXPECT_FALSE(tool->hasModifiers());
    }
}

// With Alt down the in handle stays at (0, 0). Letting Alt go must update the node at once,
// without another mouse move, so the modifier has to reuse the last position: (280 - 250, 140 -
// 150) = (30, -10) for both handles.
TEST_F(DrawingCanvas, ReleasingAltReRunsTheMoveWithTheLinkOn)
{
    addContent(line());
    ASSERT_TRUE(evaluated(content));
    Node* node = nullptr;
    EditTestTool::gesture() = [&](ToolContext& c) -> ToolModifier* {
        node = appendNode(DrawSpanNode::IdType, {{DrawSpanNode::SpanTypeParameter, DrawCurve}});
        hitContent(c);
        return new DrawSpanModifier(static_cast<DrawSpanNode*>(node));
    };
    press(QPoint(250, 150));
    dragTo(QPoint(250, 150), QPoint(280, 140), Qt::AltModifier);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(pointOf(node, DrawSpanNode::InHandleParameter), point_d(0, 0));
    // The event still carries AltModifier in its flags although Alt is the key being released, so
    // the expected relinking cannot rest on those flags alone.
    key(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(node->parameterValue(DrawSpanNode::LinkParameter).toBool());
    EXPECT_EQ(pointOf(node, DrawSpanNode::InHandleParameter), point_d(30, -10));
    EXPECT_EQ(pointOf(node, DrawSpanNode::OutHandleParameter), point_d(30, -10));
    release(QPoint(280, 140));
}

// A line drawn from the active point (200, 100): the draw span node keeps
// it active (mode 1), so its evaluated output tells the modifier where the
// drawing stands.
class DrawingFromTheActivePoint : public DrawingCanvas
{
protected:
    void SetUp() override
    {
        DrawingCanvas::SetUp();
        addContent(line());
        ASSERT_TRUE(evaluated(content));
        // Here the node is appended and evaluated before the press, not inside the gesture,
        // because the modifier takes the active position and its anchors from the node's evaluated
        // output.
        node = appendNode(DrawSpanNode::IdType, {{DrawSpanNode::ActiveModeParameter, DrawingStays}});
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(evaluated(node));
        // Captures this and no locals, since SetUp has returned by the time a press runs the
        // lambda.
        EditTestTool::gesture() = [this](ToolContext& c) -> ToolModifier* {
            hitContent(c);
            modifier = new DrawSpanModifier(static_cast<DrawSpanNode*>(node));
            return modifier;
        };
    }
    Node* node = nullptr;
    // Set by the gesture during the press. The tests read it between press and release, because
    // the release takes the modifier off the tool.
    DrawSpanModifier* modifier = nullptr;
};

// The lines run at 0, 45, 90 and 135 degrees through (200, 100), and the pointer is projected onto
// the nearest. For (260, 165) the offset is (60, 65); on the 45 degree line both parts become
// their mean, 62.5, which gives (262.5, 162.5). The offset (-70, 70) of (130, 170) already lies on
// the 135 degree line and stays as it is.
TEST_F(DrawingFromTheActivePoint, ShiftKeepsThePointOnTheFourLinesThroughIt)
{
    press(QPoint(300, 130), Qt::ShiftModifier);
    ASSERT_NE(modifier, nullptr);
    EXPECT_EQ(modifier->activePosition(), point_d(200, 100));
    EXPECT_EQ(pointOf(node, DrawSpanNode::PointParameter), point_d(300, 100)) << "0 degrees";
    struct Case
    {
        QPoint at;
        point_d expected;
    };
    for (const Case& c : {Case {{260, 165}, {262.5, 162.5}}, Case {{190, 180}, {200, 180}},
                          Case {{130, 170}, {130, 170}}, Case {{320, 97}, {320, 100}}}) {
        moveTo(c.at, Qt::LeftButton, Qt::ShiftModifier);
        const point_d p = pointOf(node, DrawSpanNode::PointParameter);
        // The projection onto a slanted line is computed in floating point, so the result is
        // compared within a small tolerance.
        EXPECT_NEAR(p.x, c.expected.x, 1e-9) << c.at.x() << "," << c.at.y();
        EXPECT_NEAR(p.y, c.expected.y, 1e-9) << c.at.x() << "," << c.at.y();
    }
    moveTo(QPoint(260, 165));
    EXPECT_EQ(pointOf(node, DrawSpanNode::PointParameter), point_d(260, 165)) << "without Shift the point is free";
    release(QPoint(260, 165));
}

TEST_F(DrawingFromTheActivePoint, AngleGuidesComeOnlyCloserThan5)
{
    press(QPoint(300, 130));
    ASSERT_NE(modifier, nullptr);
    // The active point, then the open ends other than it: the segment's
    // start and the point this node added at its default position.
    ASSERT_EQ(modifier->anchors().size(), 3u);
    EXPECT_EQ(modifier->anchors()[0], point_d(200, 100));
    QVector<SnapResult> near;
    // The query lies 3 to the right of the vertical line through the active point and 60 below the
    // horizontal one, so the 90 degree guide is the one in reach. The snapped point keeps y and
    // takes x = 200, while reference keeps the position asked about.
    tool->snap(point_d(203, 160), near, controller());
    ASSERT_EQ(near.size(), 1);
    EXPECT_EQ(near[0].kind, 2);
    EXPECT_EQ(near[0].label, QStringLiteral("Point"));
    EXPECT_NEAR(near[0].point.x, 200.0, 1e-9);
    EXPECT_NEAR(near[0].point.y, 160.0, 1e-9);
    EXPECT_EQ(near[0].reference, point_d(203, 160));
    EXPECT_NEAR(near[0].distance, 3.0, 1e-9);
    EXPECT_EQ(near[0].angle, 90.0);
    EXPECT_EQ(near[0].tolerance, 5.0);
    QVector<SnapResult> far;
    tool->snap(point_d(206, 160), far, controller());
    // Exactly 5 away tests the limit itself, which is exclusive. Both queries append to the same
    // list, so its being empty covers the two of them.
    tool->snap(point_d(205, 160), far, controller());
    EXPECT_TRUE(far.isEmpty()) << "a guide 5 or more away is not offered";
    release(QPoint(300, 130));
}

TEST_F(DrawingCanvas, ADrawingWhoseGraphicIsGoneOffersNoGuides)
{
    // The random graphic id leaves the draw node without an active point to start from.
    addContent(line(), false);
    ASSERT_TRUE(evaluated(content));
    Node* node = appendNode(DrawSpanNode::IdType);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(evaluated(node));
    DrawSpanModifier* modifier = nullptr;
    EditTestTool::gesture() = [&](ToolContext& c) -> ToolModifier* {
        hitContent(c);
        modifier = new DrawSpanModifier(static_cast<DrawSpanNode*>(node));
        return modifier;
    };
    press(QPoint(30, 40), Qt::ShiftModifier);
    ASSERT_NE(modifier, nullptr);
    EXPECT_TRUE(modifier->anchors().empty());
    // Without an active graphic the position falls back to the origin, but the origin is not
    // offered as an anchor.
    EXPECT_EQ(modifier->activePosition(), point_d(0, 0));
    QVector<SnapResult> results;
    // (1, 1) lies on the 45 degree line through the origin and 1 away from both axes, so guides
    // would show up here if the fallback position were used as an anchor.
    tool->snap(point_d(1, 1), results, controller());
    EXPECT_TRUE(results.isEmpty());
    // Shift constrains to the lines through the origin.
    EXPECT_NEAR(pointOf(node, DrawSpanNode::PointParameter).x, 35.0, 1e-9);
    // The press at (30, 40) is projected onto the 45 degree line through the origin, so both
    // coordinates become the mean of 30 and 40.
    EXPECT_NEAR(pointOf(node, DrawSpanNode::PointParameter).y, 35.0, 1e-9);
    release(QPoint(30, 40));
}

// A line has no handle to pull, so the drag must leave the in handle at (0, 0). Alt is held
// because in curve mode it would switch the link off; here the link has to stay on and no feedback
// may appear.
TEST_F(DrawingCanvas, AJoinDragInLineModeWritesNothing)
{
    addContent(line());
    ASSERT_TRUE(evaluated(content));
    Node* node = nullptr;
    EditTestTool::gesture() = [&](ToolContext& c) -> ToolModifier* {
        node = appendNode(JoinSpanNode::IdType, {{JoinSpanNode::SpanTypeParameter, DrawLine}});
        hitContent(c, 0);
        return new JoinSpanModifier(node);
    };
    press(QPoint(100, 100));
    dragTo(QPoint(100, 100), QPoint(140, 130), Qt::AltModifier);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(pointOf(node, JoinSpanNode::InHandleParameter), point_d(0, 0));
    EXPECT_TRUE(node->parameterValue(JoinSpanNode::LinkParameter).toBool());
    EXPECT_TRUE(feedback().isEmpty());
    release(QPoint(140, 130));
}

// The handle is the offset from the press, (103 - 100, 104 - 100) = (3, 4), and the feedback shows
// the same numbers. Alt unlinks during the move, and its release links again without a further
// move.
TEST_F(DrawingCanvas, AJoinCurveDragShowsItsHandle)
{
    addContent(line());
    ASSERT_TRUE(evaluated(content));
    Node* node = nullptr;
    EditTestTool::gesture() = [&](ToolContext& c) -> ToolModifier* {
        node = appendNode(JoinSpanNode::IdType, {{JoinSpanNode::SpanTypeParameter, DrawCurve}});
        hitContent(c, 0);
        return new JoinSpanModifier(node);
    };
    press(QPoint(100, 100));
    moveTo(QPoint(103, 104), Qt::LeftButton, Qt::AltModifier);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(pointOf(node, JoinSpanNode::InHandleParameter), point_d(3, 4));
    EXPECT_FALSE(node->parameterValue(JoinSpanNode::LinkParameter).toBool());
    EXPECT_TRUE(feedback().contains(QStringLiteral("Curve: x: 3 y: 4"))) << feedback().join('|').toStdString();
    key(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(node->parameterValue(JoinSpanNode::LinkParameter).toBool());
    release(QPoint(103, 104));
    // The feedback belongs to the running drag and is cleared when the drag ends.
    EXPECT_TRUE(feedback().isEmpty());
}

TEST_F(DrawingCanvas, AHandlePressOfAnotherSelectionTypeWritesZeroAtThePress)
{
    addContent(line());
    ASSERT_TRUE(evaluated(content));
    Node* node = nullptr;
    // The in handle starts at (9, 9), not at its default, so reading (0, 0) after the press proves
    // that the press wrote it.
    EditTestTool::gesture() = [&](ToolContext& c) -> ToolModifier* {
        node = appendNode(DrawSpanNode::IdType, {{DrawSpanNode::SpanTypeParameter, DrawCurve},
                                                 {DrawSpanNode::InHandleParameter, QVariant::fromValue(point_d(9, 9))}});
        hitContent(c);
        c.selectionType = 5; // a span, not one of its handles
        return new UpdateDrawControlModifier(node);
    };
    press(QPoint(220, 130));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(pointOf(node, DrawSpanNode::InHandleParameter), point_d(0, 0));
    // Moves are measured from the press at (220, 130), giving (5, 7). The old (9, 9) is not added
    // in.
    moveTo(QPoint(225, 137));
    EXPECT_EQ(pointOf(node, DrawSpanNode::InHandleParameter), point_d(5, 7));
    release(QPoint(225, 137));
}

TEST_F(DrawingCanvas, DraggingThePendingHandleWithAltMovesOnlyTheOutHandle)
{
    addContent(line());
    ASSERT_TRUE(evaluated(content));
    Node* node = nullptr;
    EditTestTool::gesture() = [&](ToolContext& c) -> ToolModifier* {
        node = appendNode(DrawSpanNode::IdType, {{DrawSpanNode::SpanTypeParameter, DrawCurve}});
        hitContent(c);
        c.selectionType = 4; // the pending handle of the active point (200, 100), here (0, 0)
        return new UpdateDrawControlModifier(node);
    };
    press(QPoint(200, 100));
    // The handle is measured from the active point: (230 - 200, 90 - 100) = (30, -10). Alt sends
    // it to the out handle and turns the link off.
    moveTo(QPoint(230, 90), Qt::LeftButton, Qt::AltModifier);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(pointOf(node, DrawSpanNode::OutHandleParameter), point_d(30, -10));
    EXPECT_EQ(pointOf(node, DrawSpanNode::InHandleParameter), point_d(0, 0));
    EXPECT_FALSE(node->parameterValue(DrawSpanNode::LinkParameter).toBool());
    // This time a plain mouse move without Alt restores the link, not a key event. The offset is
    // again taken from (200, 100), not from the previous move, so the in handle jumps from (0, 0)
    // to (40, 10).
    moveTo(QPoint(240, 110));
    EXPECT_EQ(pointOf(node, DrawSpanNode::InHandleParameter), point_d(40, 10));
    EXPECT_TRUE(node->parameterValue(DrawSpanNode::LinkParameter).toBool());
    release(QPoint(240, 110));
}

TEST_F(DrawingCanvas, AGraphicDragWithShiftKeepsToTheDominantAxis)
{
    Graphic g = line();
    Graphic child;
    child.addPoint(point_d(5, 5));
    g.addChild(child, trans_affine());
    // Done after the child has been added, so that the rebuilt bounds can take it in.
    g.rebuildBounds(true);
    addContent(g);
    ASSERT_TRUE(evaluated(content));
    Node* node = nullptr;
    EditTestTool::gesture() = [&](ToolContext& c) -> ToolModifier* {
        node = appendNode(MoveGraphicNode::IdType);
        hitContent(c);
        return new MoveGraphicModifier(node);
    };
    press(QPoint(100, 100));
    // The offset is (30, 10). Its x part is the larger, so Shift keeps x and sets y to 0.
    dragTo(QPoint(100, 100), QPoint(130, 110), Qt::ShiftModifier);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(pointOf(node, MoveGraphicNode::OffsetParameter), point_d(30, 0));
    EXPECT_TRUE(feedback().contains(QStringLiteral("Move: x: 30 y: 0"))) << feedback().join('|').toStdString();
    // The same position without Shift brings y back, which shows that the constraint is worked out
    // anew for each move and leaves nothing behind.
    moveTo(QPoint(130, 110));
    EXPECT_EQ(pointOf(node, MoveGraphicNode::OffsetParameter), point_d(30, 10));
    release(QPoint(130, 110));
}

TEST_F(DrawingCanvas, AComponentDragReleasedAtItsStartLeavesNoNodeAndNoStep)
{
    addContent(line());
    ASSERT_TRUE(evaluated(content));
    EditTestTool::gesture() = [&](ToolContext& c) -> ToolModifier* {
        // The node takes the selection it finds upstream (all points here).
        Node* node = appendNode(MoveComponentNode::IdType);
        hitContent(c, 0);
        return new MoveComponentModifier(node);
    };
    UndoManager* undo = UndoManager::current();
    // Taken once the content is in place and before any drag, as the state that undoing the real
    // move has to restore.
    const QByteArray before = beforeRecord();
    // A real move of point 0 first: one node, one step.
    press(QPoint(100, 100));
    dragTo(QPoint(100, 100), QPoint(130, 100));
    release(QPoint(130, 100));
    ASSERT_EQ(nodesOfKind(MoveComponentNode::IdType).size(), 1);
    const QByteArray moved = record();
    const QString movedText = structureOf(m_scene);
    // The record, the structure and the step count are all taken after the real move, so the zero
    // drag can be checked for leaving each of them unchanged.
    const int steps = undo->currentStack()->size();
    EXPECT_EQ(pointOf(tail, MoveComponentNode::OffsetParameter), point_d(30, 0));

    // A drag that comes back to where it began.
    Node* firstMove = tail;
    // The press is at (130, 100) because the first drag moved the point there from (100, 100).
    press(QPoint(130, 100));
    dragTo(QPoint(130, 100), QPoint(160, 120));
    // Going out to (160, 120) and back makes a real drag whose total offset is zero, which is
    // different from a click without movement.
    dragTo(QPoint(160, 120), QPoint(130, 100));
    release(QPoint(130, 100));
    EXPECT_EQ(nodesOfKind(MoveComponentNode::IdType), QList<Node*> {firstMove});
    EXPECT_EQ(undo->currentStack()->size(), steps) << "no step names the removed node";
    EXPECT_EQ(record(), moved);
    // The release where the drag began empties the component selection and
    // keeps the mode: redo reads the moved node's mask in it.
    EXPECT_EQ(core::selection()->selectionMode(), PointComponent);

    // Undo, redo and undo again. Had the zero drag left a step behind, the first undo would take
    // back that step and not the real move, and the record would not match the earlier one.
    for (int i = 0; i < 2; ++i) {
        undo->undo();
        EXPECT_EQ(record(), before) << "undo " << i;
        if (i == 0) {
            undo->redo();
            EXPECT_EQ(record(), moved);
            EXPECT_EQ(structureOf(m_scene).toStdString(), movedText.toStdString());
        }
    }
}

TEST_F(DrawingCanvas, AZeroDragOfANodeWhoseCreationWasNotRecordedStillLeavesNoNode)
{
    addContent(line());
    ASSERT_TRUE(evaluated(content));
    EditTestTool::gesture() = [&](ToolContext& c) -> ToolModifier* {
        // The last argument appends the node without recording its creation, so there is no undo
        // step that belongs to it. Dropping the node must therefore not be done by undoing the
        // latest step, which would be someone else's.
        Node* node = appendNode(MoveComponentNode::IdType, {}, false);
        hitContent(c, 0);
        return new MoveComponentModifier(node);
    };
    UndoManager* undo = UndoManager::current();
    // There may be no current stack yet; that counts as zero steps, here and in the comparison
    // after the release.
    const int steps = undo->currentStack() ? undo->currentStack()->size() : 0;
    press(QPoint(100, 100));
    dragTo(QPoint(100, 100), QPoint(120, 90));
    dragTo(QPoint(120, 90), QPoint(100, 100));
    release(QPoint(100, 100));
    EXPECT_TRUE(nodesOfKind(MoveComponentNode::IdType).isEmpty());
    EXPECT_EQ(undo->currentStack() ? undo->currentStack()->size() : 0, steps) << "no step was undone in its place";
    // The dropped node was connected after the content, so its link has to go with it and the
    // content's output is free again.
    EXPECT_EQ(content->defaultOutputPort()->isConnected(), false);
}

} // namespace drawing_canvas_test
} // namespace krel::test
