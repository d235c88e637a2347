// The offset, detach path and clone modifiers driven as a person drives
// them: mouse events on the stand-in canvas reach small tools built on the
// framework's node edit tool (offset, detach path) and edit tool (clone),
// which append the gesture's node after the layer's node and add the
// node's modifier, as the vector tools do.

#include "plugins/shapes/edits/clone_component_node.h"
#include "plugins/shapes/edits/detach_path_node.h"
#include "plugins/shapes/edits/offset_component_node.h"
#include "studio/core/core.h"
#include "studio/evaluation/cache_manager.h"

#include "tests/plugins/shapes/canvas/shapes_canvas_fixture.h"

#include "studio/parameters/mask_parameter.h"
#include "studio/tools/tool_manager.h"
#include "studio/tools/virudi_node_edit_tool.h"

#include <cmath>

namespace krel::test {
using namespace krel::shapes;
namespace span_path_canvas_test {

// Registered under an id of its own, so this tool and the fixture's edit tool can both be
// activated by id in the same run.
const QByteArray NodeToolId = QByteArrayLiteral("krel.plugin.tool.test_span_path_node");

// A node edit tool of one step: a press makes the gesture's node and
// modifier; the modifier then receives the press.
class NodeEditTestTool : public VirudiNodeEditTool
{
public:
    using Gesture = std::function<NodeToolModifier*(NodeEditTestTool* tool, ToolContext& context)>;
    // The tool manager builds the tool through a captureless lambda, so a test has no instance to
    // hand its gesture to; a static shared by the instances carries it instead. It holds the
    // closure of one test and has to be cleared when that test ends.
    static Gesture& gesture()
    {
        static Gesture g;
        return g;
    }

    // No node type is fixed here: a gesture calls setNodeType before it calls createNode. The last
    // argument is the number of steps.
    NodeEditTestTool() : VirudiNodeEditTool(NodeToolId, QByteArray(), 1) {}

    // The order matters. The gesture runs first, because it creates the node and writes the hit
    // record into the context, and the calls after it pass on that same filled context.
    int mouseDown(const ToolContext& press) override
    {
        // The press arrives const, so the gesture's hit record goes into a copy.
        ToolContext context = press;
        context.tool = this;
        if (currentStep() == 0)
            startTool();
        NodeToolModifier* modifier = gesture() ? gesture()(this, context) : nullptr;
        mouseDownModifiers(context);
        addModifier(modifier);
        // Naming NodeTool's version directly means no mouseDown of VirudiNodeEditTool is run, so
        // the gesture alone decides which node is made.
        NodeTool::mouseDown(context);
        return 1;
    }
};

class SpanPathCanvas : public ShapesCanvasTest
{
protected:
    // The fixture's SetUp comes first, since it brings up the scene and canvas. The static flag
    // keeps the registration to one per process, although SetUp runs for every test.
    void SetUp() override
    {
        ShapesCanvasTest::SetUp();
        static bool registered = false;
        if (!registered) {
            registered = true;
            core::tools()->registerPluginTool(
                NodeToolId, [] { return new NodeEditTestTool; }, ToolManager::AlwaysEnabled, {});
        }
    }

    // The gestures capture locals of the test body by reference, and those are gone by now. The
    // closure is dropped before the fixture unsets the tool and destroys the canvas.
    void TearDown() override
    {
        NodeEditTestTool::gesture() = nullptr;
        ShapesCanvasTest::TearDown();
    }

    void useTool(const QByteArray& id) { core::tools()->activateTool(id); }

    // The hit record the selection layer writes for a press on the
    // content's graphic.
    void hitContent(ToolContext& context, const point_d& normal = point_d(0, 0), int pointIndex = -1)
    {
        // This function hides the fixture's hitContent, so the qualified name is needed to reach
        // it. The graphic pointers come from the content's cached output, which is why the tests
        // wait for evaluated(content) before they press.
        ShapesCanvasTest::hitContent(context, pointIndex);
        context.info.normal = normal;
    }

    // An open line whose normal, as the offsetter takes it, is (0.6, 0.8).
    static Graphic slantedLine()
    {
        // The line runs by (-80, 60) over a length of 100, so its direction is (-0.8, 0.6), and
        // the perpendicular used here is (60, 80) / 100 = (0.6, 0.8).
        Graphic g;
        g.addPoint(point_d(200, 100));
        g.addPoint(point_d(120, 160));
        g.createSegment(std::vector<Span> {Span(0, 0, 1, g.points[0], g.points[1])});
        g.recalculate();
        return g;
    }
};

// ---- Offset ----

struct OffsetDrag
{
    // Travel is in canvas pixels from the press. With the fixture's identity transform and
    // snapping off, these equal scene units.
    QPoint travel;
    Qt::KeyboardModifiers modifiers;
    double distance;
    // The expected text of the feedback's value row, without trailing zeros.
    const char* shown;
};

class OffsetDrags : public SpanPathCanvas, public ::testing::WithParamInterface<OffsetDrag>
{
};

// The distance is the dot product of the travel and the hit normal, so it is signed and ignores
// movement along the line.
TEST_P(OffsetDrags, SetTheDistanceToTheTravelAlongTheNormal)
{
    const OffsetDrag& c = GetParam();
    addContent(slantedLine());
    ASSERT_TRUE(evaluated(content));
    useTool(NodeToolId);
    Node* node = nullptr;
    OffsetModifier* modifier = nullptr;
    // Runs inside press(), on the way through the tool's mouseDown. Capturing by reference is what
    // lets the test see the node and modifier afterwards.
    NodeEditTestTool::gesture() = [&](NodeEditTestTool* tool, ToolContext& context) -> NodeToolModifier* {
        tool->setNodeType(OffsetComponentNode::IdType);
        node = tool->createNode(content, {{OffsetComponentNode::CloneParameter, true}});
        hitContent(context, point_d(0.6, 0.8));
        modifier = new OffsetModifier(tool, node);
        return modifier;
    };
    // The midpoint of the slanted line.
    const QPoint at(160, 130);
    press(at, c.modifiers);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(modifier, nullptr);
    EXPECT_EQ(node->parameterValue(OffsetComponentNode::DistanceParameter).toDouble(), 0.0) << "the press starts at 0";
    // Intermediate positions are rounded to whole pixels, but the fourth step lands exactly on the
    // target, so the expected distance follows from the full travel.
    dragTo(at, at + c.travel, c.modifiers);
    EXPECT_NEAR(node->parameterValue(OffsetComponentNode::DistanceParameter).toDouble(), c.distance, 1e-9);
    EXPECT_EQ(feedback(), (QStringList {QStringLiteral("Offset:"), QString::fromLatin1(c.shown)}));
    release(at + c.travel, c.modifiers);
    EXPECT_TRUE(feedback().isEmpty());
    auto* tool = dynamic_cast<NodeEditTestTool*>(core::tools()->currentTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->temporaryModifiers().isEmpty()) << "the release ends the modifier";
    ASSERT_TRUE(evaluated(node));
    // The value given at creation has to survive the drag, which writes the distance on the same
    // node.
    EXPECT_TRUE(node->parameterValue(OffsetComponentNode::CloneParameter).toBool());
}

INSTANTIATE_TEST_SUITE_P(Table, OffsetDrags,
                         ::testing::Values(OffsetDrag {{10, 8}, Qt::NoModifier, 12.4, "12.4"},
                                           OffsetDrag {{10, 8}, Qt::ShiftModifier, 10.0, "10"},
                                           OffsetDrag {{13, 6}, Qt::ShiftModifier, 15.0, "15"},
                                           OffsetDrag {{-10, -8}, Qt::NoModifier, -12.4, "-12.4"},
                                           OffsetDrag {{0, 10}, Qt::NoModifier, 8.0, "8"}));

TEST_F(SpanPathCanvas, AnOffsetPressWithoutAGraphicMeasuresFromAngleZero)
{
    addContent(slantedLine());
    ASSERT_TRUE(evaluated(content));
    useTool(NodeToolId);
    Node* node = nullptr;
    // The context is left without a hit record, so the modifier has no normal to project on. The
    // travel is (30, 7), and its 30 in x must add nothing.
    NodeEditTestTool::gesture() = [&](NodeEditTestTool* tool, ToolContext&) -> NodeToolModifier* {
        tool->setNodeType(OffsetComponentNode::IdType);
        node = tool->createNode(content, {});
        return new OffsetModifier(tool, node);
    };
    press(QPoint(100, 100));
    ASSERT_NE(node, nullptr);
    // Angle 0: the travel's y counts.
    dragTo(QPoint(100, 100), QPoint(130, 107));
    EXPECT_NEAR(node->parameterValue(OffsetComponentNode::DistanceParameter).toDouble(), 7.0, 1e-9);
    release(QPoint(130, 107));
}

TEST_F(SpanPathCanvas, AnOffsetModifierPastTheToolsFirstStepLeavesTheDistance)
{
    // Two steps, so that one stepComplete() leaves the tool at step 1 rather than finished. The
    // modifier is declared after the tool and node it points to, and is therefore destroyed before
    // them.
    VirudiNodeEditTool tool(QByteArrayLiteral("krel.test.offset_steps"), OffsetComponentNode::IdType, 2);
    OffsetComponentNode node;
    node.init();
    node.setParameterValue(OffsetComponentNode::DistanceParameter, 7.0);
    OffsetModifier modifier(&tool, &node);
    tool.stepComplete();
    ASSERT_EQ(tool.currentStep(), 1);
    ToolContext context;
    // Press and move share this context, yet the move is expected to give 40, not 0: the distance
    // is not measured from the scenePosition seen at the press.
    context.scenePosition = point_d(0, 40);
    EXPECT_EQ(modifier.mousePressEvent(context), 1);
    modifier.mouseMoveEvent(context);
    // At step 1 the press is still answered with 1, but neither it nor the move may overwrite the
    // 7 set above.
    EXPECT_EQ(node.parameterValue(OffsetComponentNode::DistanceParameter).toDouble(), 7.0);
    tool.resetStep();
    EXPECT_EQ(modifier.mousePressEvent(context), 1);
    EXPECT_EQ(node.parameterValue(OffsetComponentNode::DistanceParameter).toDouble(), 0.0) << "step 0 starts at 0";
    modifier.mouseMoveEvent(context);
    EXPECT_EQ(node.parameterValue(OffsetComponentNode::DistanceParameter).toDouble(), 40.0);
    EXPECT_EQ(modifier.mouseReleaseEvent(context), 2);
}

// ---- Detach path ----

TEST_F(SpanPathCanvas, ADetachPathDragSetsTheOffsetAndShowsItsRows)
{
    Graphic g;
    g.addPoint(point_d(100, 100));
    g.addPoint(point_d(150, 100));
    g.addPoint(point_d(150, 150));
    // The third span returns to point 0 by index, which closes the outline with three points and
    // no duplicate.
    g.createSegment(std::vector<Span> {Span(0, 0, 1, g.points[0], g.points[1]), Span(0, 1, 2, g.points[1], g.points[2]),
                                       Span(0, 2, 0, g.points[2], g.points[0])});
    g.recalculate();
    addContent(g);
    ASSERT_TRUE(evaluated(content));
    useTool(NodeToolId);
    Node* node = nullptr;
    NodeEditTestTool::gesture() = [&](NodeEditTestTool* tool, ToolContext& context) -> NodeToolModifier* {
        tool->setNodeType(DetachPathNode::IdType);
        node = tool->createNode(content, {});
        // The detach path tool hands the node the selected path.
        GraphicMask path(PathComponent);
        path.maskMode = GraphicMask::CustomMask;
        // The mask is keyed by graphic id, so it must use the id of the content node whose graphic
        // is being edited. Index 0 is the path to detach.
        path.maskForGraphicId(GraphicId(content->uniqueId())).setIndex(0, true);
        static_cast<MaskedVirudiModifierNode*>(node)->maskParameter()->initializeParameter(path);
        hitContent(context);
        return new DetachPathModifier(tool, node);
    };
    press(QPoint(120, 100));
    ASSERT_NE(node, nullptr);
    dragTo(QPoint(120, 100), QPoint(130, 95));
    EXPECT_EQ(node->parameterValue(DetachPathNode::OffsetParameter).value<point_d>(), point_d(10, -5));
    // feedback() lists all titles before all texts, hence both labels and then both values.
    EXPECT_EQ(feedback(), (QStringList {"X:", "Y:", "10", "-5"}));
    // Shift keeps the drag on the lines through the press at 0, 45, 90 and
    // 135 degrees.
    moveTo(QPoint(150, 104), Qt::LeftButton, Qt::ShiftModifier);
    // The travel from the press is (30, 4), nearest to the 0 degree line, so y drops to 0.
    EXPECT_EQ(node->parameterValue(DetachPathNode::OffsetParameter).value<point_d>(), point_d(30, 0));
    // Shift stays held through the release, and the offset (30, 0) is what the count of moved
    // points below relies on.
    release(QPoint(150, 104), Qt::ShiftModifier);
    EXPECT_TRUE(feedback().isEmpty());
    ASSERT_TRUE(evaluated(node));
    NodeCache* cache = core::cacheManager()->cacheForNode(node, true, false);
    const auto* out = static_cast<const Graphic*>(cache->defaultOutputData());
    ASSERT_NE(out, nullptr);
    // The outline shares its segment with the other direction's path: the
    // detached path has copies of the points, and they moved.
    int stayed = 0;
    int moved = 0;
    for (const point_d& p : out->points) {
        // Comparing every output point with every input point makes the check independent of point
        // order. Shifted by 30, the corners are (130, 100), (180, 100) and (180, 150), none of
        // which is an original corner, so no point is counted in both sums.
        for (const point_d& q : g.points) {
            stayed += p == q;
            moved += p == point_d(q.x + 30, q.y);
        }
    }
    EXPECT_EQ(stayed, 3);
    EXPECT_EQ(moved, 3);
}

TEST_F(SpanPathCanvas, ADetachPathPressWithoutAGraphicIsNotTaken)
{
    // Both modifiers get the same empty context and null pointers, and differ in their answer:
    // detaching needs a hit graphic and returns 0, while offsetting takes the press with 1.
    DetachPathModifier modifier(nullptr, nullptr);
    ToolContext context;
    EXPECT_EQ(modifier.mousePressEvent(context), 0);
    OffsetModifier offset(nullptr, nullptr);
    EXPECT_EQ(offset.mousePressEvent(context), 1);
}

// ---- Clone ----

TEST_F(SpanPathCanvas, AShiftedCloneDragKeepsToTheDominantAxisOfTheViewTravel)
{
    addContent(slantedLine());
    ASSERT_TRUE(evaluated(content));
    useTool(EditToolId);
    Node* node = nullptr;
    EditTestTool::gesture() = [&](ToolContext& context) -> ToolModifier* {
        node = GraphBuilder::appendToNode(CloneComponentNode::IdType, content, GraphBuilder::RecordUndo,
                                          {{CloneComponentNode::KindParameter, CloneComponentNode::CloneSpans}});
        // Point 0 of the slanted line is (200, 100), exactly where the press below lands.
        hitContent(context, point_d(0, 0), 0);
        return new CloneComponentModifier(node);
    };
    press(QPoint(200, 100));
    ASSERT_NE(node, nullptr);
    dragTo(QPoint(200, 100), QPoint(205, 140), Qt::ShiftModifier);
    // The travel is (5, 40); y is the larger part, so Shift keeps 40 and zeroes x.
    EXPECT_EQ(node->parameterValue(CloneComponentNode::OffsetParameter).value<point_d>(), point_d(0, 40));
    EXPECT_TRUE(feedback().contains(QStringLiteral("Clone: 0 40"))) << feedback().join('|').toStdString();
    // The same position without Shift brings the 5 back, so the offset is worked out anew from the
    // whole travel and the constraint leaves no trace.
    moveTo(QPoint(205, 140));
    EXPECT_EQ(node->parameterValue(CloneComponentNode::OffsetParameter).value<point_d>(), point_d(5, 40));
    release(QPoint(205, 140));
    EXPECT_TRUE(feedback().isEmpty());
    ASSERT_TRUE(evaluated(node));
    NodeCache* cache = core::cacheManager()->cacheForNode(node, true, false);
    const auto* out = static_cast<const Graphic*>(cache->defaultOutputData());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->spanCount, 2u) << "the line and its clone";
}

TEST_F(SpanPathCanvas, AClonePressWithoutAGraphicIsNotTaken)
{
    CloneComponentModifier modifier(nullptr);
    ToolContext context;
    EXPECT_EQ(modifier.mousePressEvent(context), 0);
}

} // namespace span_path_canvas_test
} // namespace krel::test
