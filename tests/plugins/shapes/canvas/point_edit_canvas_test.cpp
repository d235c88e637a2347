// The point edit modifiers driven as a person drives them: mouse and key
// events on the stand-in canvas reach a small edit tool that appends the
// gesture's node after the layer's render node and hands it the press, as
// the point edit tool does.

#include "plugins/shapes/edits/create_point_node.h"
#include "plugins/shapes/edits/insert_point_node.h"
#include "plugins/shapes/edits/move_control_point_node.h"

#include "tests/plugins/shapes/canvas/shapes_canvas_fixture.h"

#include <cmath>

namespace krel::test {
using namespace krel::shapes;
namespace point_edit_canvas_test {

// Fixture for modifiers that edit single points, spans and handles. A test adds content, has it
// evaluated and installs a gesture; the press makes the edit tool call it, and the gesture appends
// the node, fills in what was hit and returns the modifier for the drag. The tests then read the
// node's parameter during the drag and its evaluated graphic after the release. The hit record is
// written by hand, so what counts as pressed is decided by the gesture and not by the pointer's
// position.
class PointEditCanvas : public ShapesCanvasTest
{
protected:
    void SetUp() override
    {
        ShapesCanvasTest::SetUp();
        // A fatal failure inside the base SetUp() returns from that function alone. Without this
        // check the setup would go on with a canvas that was not completed.
        ASSERT_FALSE(HasFatalFailure());
        tool = useEditTool();
        ASSERT_NE(tool, nullptr);
        // Tests compare the feedback as an exact list, so rows left from before would make them
        // fail.
        ClearToolFeedback();
    }

    // The hit record the selection layer writes for a press on span `span`
    // of the content's graphic.
    void hitContent(ToolContext& context, int span)
    {
        // The general record is filled first and the span index set afterwards, so the index given
        // here is what remains. Create point and the press off the line pass -1 for no span.
        hitContentGraphic(context);
        context.info.spanIndex = span;
    }

    // A smooth curve through (100, 100), (200, 100) and (300, 100): at the
    // middle point span 0 arrives with (-40, 0) and span 1 leaves with (40, 0).
    static Graphic smoothCurve()
    {
        Graphic g;
        for (double x : {100.0, 200.0, 300.0})
            g.addPoint(point_d(x, 100));
        std::vector<Span> spans;
        for (std::uint32_t i = 0; i < 2; ++i) {
            // Span i runs from point i to point i + 1. Its handles are offsets, controlOut from
            // the start point and controlIn from the end point, so span 1 has its out handle at
            // (200, 100) + (40, 0) = (240, 100).
            Span s(i, i, i + 1, g.points[i], g.points[i + 1]);
            s.type = Span::Curve;
            s.controlOut = vector_d(40, 0);
            s.controlIn = vector_d(-40, 0);
            spans.push_back(s);
        }
        g.createSegment(spans);
        g.recalculate();
        return g;
    }

    EditTestTool* tool = nullptr;
};

// ---- Create point ----

TEST_F(PointEditCanvas, CreatingAPointWritesThePointerAndShowsIt)
{
    addContent(line());
    ASSERT_TRUE(evaluated(content));
    // Two pixels to a scene unit, so a pixel lands on a half unit.
    controller()->setTransform(trans_affine::scaling(2.0));
    Node* node = nullptr;
    // Counts how often the gesture ran; it must still be 1 after the drag, since moves go to the
    // modifier that the press made.
    int modifiers = 0;
    EditTestTool::gesture() = [&](ToolContext& c) -> ToolModifier* {
        ++modifiers;
        node = appendNode(CreatePointNode::IdType);
        hitContent(c, -1);
        return new CreatePointModifier(node);
    };
    press(QPoint(20, 30));
    ASSERT_NE(node, nullptr);
    // The press alone already writes a position: (20, 30) at two pixels a unit is (10, 15).
    EXPECT_EQ(pointOf(node, CreatePointNode::PositionParameter), point_d(10, 15));
    dragTo(QPoint(20, 30), QPoint(25, 80));
    EXPECT_EQ(modifiers, 1);
    // (25, 80) becomes (12.5, 40). The odd pixel shows that the position is not rounded to whole
    // units.
    EXPECT_EQ(pointOf(node, CreatePointNode::PositionParameter), point_d(12.5, 40));
    // One line of text, without a title.
    EXPECT_EQ(feedback(), (QStringList {QString(), QStringLiteral("Create Point: 12.5,40")}));
    release(QPoint(25, 80));
    EXPECT_TRUE(feedback().isEmpty());
    EXPECT_FALSE(tool->hasModifiers());
    ASSERT_TRUE(evaluated(node));
    const Graphic* g = outputOf(node);
    ASSERT_NE(g, nullptr);
    // The line brings two points, so the new one has index 2, and it also becomes the active point
    // of the graphic.
    ASSERT_EQ(g->points.size(), 3u);
    EXPECT_EQ(g->points[2], point_d(12.5, 40));
    EXPECT_EQ(g->activePointIndex(), 2u);
    EXPECT_EQ(g->activeGraphicId(), g->graphicId());
}

// ---- Insert point ----

TEST_F(PointEditCanvas, InsertingFollowsThePointerAlongThePressedSpan)
{
    addContent(line());
    ASSERT_TRUE(evaluated(content));
    Node* node = nullptr;
    EditTestTool::gesture() = [&](ToolContext& c) -> ToolModifier* {
        node = appendNode(InsertPointNode::IdType);
        hitContent(c, 0);
        return new InsertPointModifier(node);
    };
    press(QPoint(150, 100));
    ASSERT_NE(node, nullptr);
    // The line runs from x = 100 to 200, so 150 is halfway.
    EXPECT_NEAR(node->parameterValue(InsertPointNode::PercentageParameter).toDouble(), 50.0, 0.05);
    // The pointer ends 10 below the line. Its distance from the span does not matter, and the
    // nearest place along it, x = 125, gives 25 percent.
    dragTo(QPoint(150, 100), QPoint(125, 110));
    const double v = node->parameterValue(InsertPointNode::PercentageParameter).toDouble();
    EXPECT_NEAR(v, 25.0, 0.05);
    // The expected texts are built from the stored value and not from 25, because that value is
    // checked to within 0.05 while the rows are compared exactly. On a span 100 long the two
    // lengths come to about 25 and 75.
    const double t = v / 100.0;
    EXPECT_EQ(feedback(), (QStringList {QStringLiteral("Insert at: "), QStringLiteral("Length Before:"),
                                        QStringLiteral("Length After:"), QString::number(v, 'g', 6) + " %",
                                        controller()->convertAndLabel(100.0 * t),
                                        controller()->convertAndLabel((1.0 - t) * 100.0)}));
    release(QPoint(125, 110));
    EXPECT_TRUE(feedback().isEmpty());
    ASSERT_TRUE(evaluated(node));
    const Graphic* g = outputOf(node);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->points.size(), 3u);
    // One percent of this span is one unit, so the new point stands at 100 + v.
    EXPECT_NEAR(g->points[1].x, 100.0 + v, 1e-9);
    EXPECT_EQ(g->spanCount, 2u);
}

TEST_F(PointEditCanvas, TheInsertMeasuresOnTheGraphicAsItWasPressed)
{
    addContent(line());
    ASSERT_TRUE(evaluated(content));
    Graphic live = line();
    Node* node = nullptr;
    EditTestTool::gesture() = [&](ToolContext& c) -> ToolModifier* {
        node = appendNode(InsertPointNode::IdType);
        hitContent(c, 0);
        // Set after hitContent(), which would otherwise replace it. The graphic is a local of the
        // test, which lets the test change it in the middle of the drag.
        c.info.graphic = &live;
        return new InsertPointModifier(node);
    };
    press(QPoint(150, 100));
    ASSERT_NE(node, nullptr);
    // The pressed graphic changes under the drag: the span now reaches 300.
    live.points[1] = point_d(300, 100);
    live.recalculate();
    dragTo(QPoint(150, 100), QPoint(125, 100));
    // On the changed span from 100 to 300, x = 125 would be 12.5 percent. Getting 25 shows that
    // the drag still measures on the span as it was at the press.
    EXPECT_NEAR(node->parameterValue(InsertPointNode::PercentageParameter).toDouble(), 25.0, 0.05);
    release(QPoint(125, 100));
}

TEST_F(PointEditCanvas, APressOffEverySpanIsDeclinedAndWritesNothing)
{
    addContent(line());
    ASSERT_TRUE(evaluated(content));
    Node* node = nullptr;
    InsertPointModifier* modifier = nullptr;
    int answer = -1;
    EditTestTool::gesture() = [&](ToolContext& c) -> ToolModifier* {
        // A preset of 30 makes an unwanted write visible: the later move to x = 160 would turn it
        // into about 60.
        node = appendNode(InsertPointNode::IdType, {{InsertPointNode::PercentageParameter, 30.0}});
        hitContent(c, -1);
        modifier = new InsertPointModifier(node);
        // The gesture sends the press to the modifier itself, because the tool does not hand its
        // answer to the test. An answer of 0 means the press was declined.
        answer = modifier->mousePressEvent(c);
        return modifier;
    };
    press(QPoint(150, 200));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(answer, 0);
    moveTo(QPoint(160, 100));
    EXPECT_EQ(node->parameterValue(InsertPointNode::PercentageParameter).toDouble(), 30.0);
    EXPECT_TRUE(feedback().isEmpty());
    release(QPoint(160, 100));
}

// ---- Move control point ----

class MovingAHandle : public PointEditCanvas
{
protected:
    // Presses the out handle of span 1, which stands at (240, 100) from the
    // point (200, 100).
    void SetUp() override
    {
        PointEditCanvas::SetUp();
        addContent(smoothCurve());
        ASSERT_TRUE(evaluated(content));
        // The lambda captures the fixture, so `scale` is read at the press and a test can still
        // change it after SetUp().
        EditTestTool::gesture() = [this](ToolContext& c) -> ToolModifier* {
            // The mask names span 1 of the content's graphic and nothing else. It is written to
            // the node before the modifier is made, so the node already knows which span to edit
            // when the drag begins.
            GraphicMask spans(SpanComponent);
            spans.maskMode = GraphicMask::CustomMask;
            spans.maskForGraphicId(GraphicId(content->uniqueId())).setIndex(1, true);
            node = appendNode(MoveControlPointNode::IdType);
            static_cast<MaskedVirudiModifierNode*>(node)->maskParameter()->initializeParameter(spans);
            hitContent(c, 1);
            // Changes the transform in the cache of the hit record, so it has to follow
            // hitContent(), which supplies that cache.
            if (scale != 1.0)
                static_cast<SceneNodeCache*>(c.info.cache)->setLocalTransform(trans_affine::scaling(scale));
            c.selectionType = 2;
            return new MoveControlPointModifier(node);
        };
    }
    // The offset is how far the handle moved from its original place, not where it stands. Both
    // helpers need a press first, as `node` is null until the gesture has run.
    point_d offset() const { return pointOf(node, MoveControlPointNode::OffsetParameter); }
    bool linked() const { return node->parameterValue(MoveControlPointNode::LinkParameter).toBool(); }

    Node* node = nullptr;
    double scale = 1.0;
};

TEST_F(MovingAHandle, ALinkedDragKeepsTheOtherHandleCollinearAtItsLength)
{
    press(QPoint(240, 100));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parameterValue(MoveControlPointNode::HandleTypeParameter).toInt(), 0);
    dragTo(QPoint(240, 100), QPoint(240, 140));
    EXPECT_EQ(offset(), point_d(0, 40));
    EXPECT_TRUE(linked());
    EXPECT_EQ(feedback(), (QStringList {"X:", "Y:", "0", "40"}));
    release(QPoint(240, 140));
    ASSERT_TRUE(evaluated(node));
    const Graphic* g = outputOf(node);
    ASSERT_NE(g, nullptr);
    // The handle was (40, 0) and moved by (0, 40), so it now points along the diagonal. The
    // opposite handle turns to face away from it but keeps its length of 40, which puts both its
    // coordinates at -40 / sqrt(2), about -28.28.
    EXPECT_EQ(g->spanAtIndex(1).controlOut, vector_d(40, 40));
    const vector_d in = g->spanAtIndex(0).controlIn;
    EXPECT_NEAR(in.length(), 40.0, 1e-9);
    EXPECT_NEAR(in.x, -40.0 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(in.y, -40.0 / std::sqrt(2.0), 1e-9);
    ComponentMask owners;
    ASSERT_TRUE(g->activeSelection().hasMaskForGraphicId(g->graphicId(), &owners));
    EXPECT_EQ(g->activeSelection().component, PointComponent);
    // The active selection is the point that owns the handle, index 1 of the three, and not the
    // span that was dragged.
    EXPECT_EQ(owners.toVector(3), (std::vector<unsigned int> {1}));
}

TEST_F(MovingAHandle, AltOrTheRightButtonTurnLinkingOff)
{
    press(QPoint(240, 100));
    dragTo(QPoint(240, 100), QPoint(250, 120), Qt::AltModifier);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(linked());
    // The pointer does not move here, and the event still lists Alt among its modifiers. The link
    // must come back from the key release alone.
    key(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(linked()) << "releasing Alt redoes the drag";
    moveTo(QPoint(250, 120), Qt::LeftButton | Qt::RightButton);
    EXPECT_FALSE(linked());
    release(QPoint(250, 120));
    ASSERT_TRUE(evaluated(node));
    const Graphic* g = outputOf(node);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->spanAtIndex(0).controlIn, vector_d(-40, 0)) << "only the dragged handle moved";
    // From (240, 100) to (250, 120) is (10, 20), added to the original (40, 0).
    EXPECT_EQ(g->spanAtIndex(1).controlOut, vector_d(50, 20));
}

TEST_F(MovingAHandle, ShiftKeepsTheHandleOnTheFourLinesThroughItsPoint)
{
    press(QPoint(240, 100), Qt::ShiftModifier);
    dragTo(QPoint(240, 100), QPoint(250, 130), Qt::ShiftModifier);
    // Relative to the point (200, 100) the free handle would be at (50, 30), (3, 60), (-50, 40)
    // and (60, -5), none of them on a line. The test asks that the result lies on one of the four
    // lines, not on which.
    for (const QPoint& at : {QPoint(250, 130), QPoint(203, 160), QPoint(150, 140), QPoint(260, 95)}) {
        moveTo(at, Qt::LeftButton, Qt::ShiftModifier);
        const point_d d = offset();
        // The handle as seen from its point: the original (40, 0) plus the offset. It lies on a
        // line when y is 0, x is 0 or both have the same size.
        const point_d h(40 + d.x, d.y);
        const bool onALine = std::abs(h.y) < 1e-9 || std::abs(h.x) < 1e-9 || std::abs(std::abs(h.x) - std::abs(h.y)) < 1e-9;
        EXPECT_TRUE(onALine) << at.x() << "," << at.y() << ": " << h.x << "," << h.y;
    }
    moveTo(QPoint(250, 130));
    // Shift is taken from the current move and not remembered from the press, so the offset is the
    // plain travel (10, 30).
    EXPECT_EQ(offset(), point_d(10, 30)) << "without Shift the handle is free";
    release(QPoint(250, 130));
}

TEST_F(MovingAHandle, UnderALayerScaled2TheOffsetIsInTheGraphicsUnits)
{
    scale = 2.0;
    // The handle now stands at (480, 200) in the scene.
    press(QPoint(300, 100));
    dragTo(QPoint(300, 100), QPoint(310, 100));
    ASSERT_NE(node, nullptr);
    // Ten scene units under a scale of 2 are 5 units of the graphic. The press was away from the
    // handle, so the offset comes from the pointer's travel and not from its position.
    EXPECT_EQ(offset(), point_d(5, 0));
    release(QPoint(310, 100));
}

} // namespace point_edit_canvas_test
} // namespace krel::test
