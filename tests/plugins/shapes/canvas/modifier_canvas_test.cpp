// The chamfer and spiral modifiers driven as a person drives them: mouse
// events on the stand-in canvas reach a small node edit tool that, as the
// chamfer and spiral tools do, appends the node after the layer's content
// on the first press and adds the node's modifier. Also the stroke node's
// start from its layer's material when a user adds it.

#include "plugins/shapes/modifiers/chamfer_node.h"
#include "plugins/shapes/modifiers/spiral_modifier_node.h"
#include "plugins/shapes/modifiers/stroke_virudi_node.h"

#include "tests/plugins/shapes/canvas/shapes_canvas_fixture.h"

#include "studio/tools/virudi_node_edit_tool.h"

#include "kernel/graphic/graphics_utilities.h"
#include "kernel/paint/material.h"
#include "studio/core/core.h"
#include "studio/tools/tool_manager.h"

#include <cmath>

namespace krel::test {
using namespace krel::shapes;
namespace modifier_canvas_test {

// Both ids register the same tool class and differ in the step count passed to it: the chamfer
// drag ends with one release, the spiral needs two. A test builds content, activates one id,
// installs a gesture and presses. The tool's first press runs that gesture, which appends a node
// and returns the modifier that later moves and releases drive. The test then reads the node's
// parameters, the feedback rows and the noted release answers.
const QByteArray OneStepToolId = QByteArrayLiteral("krel.plugin.tool.test_modifier_one_step");
const QByteArray TwoStepToolId = QByteArrayLiteral("krel.plugin.tool.test_modifier_two_steps");

// What the first press of a drawing does: appends the node and answers the
// modifier that drives it.
using Gesture = std::function<NodeToolModifier*(NodeTool* tool, ToolContext& context)>;

// Edit tool whose first press is supplied by the running test. The tool manager builds it through
// a factory without arguments, so the test cannot hand its gesture to the constructor and leaves
// it in a static slot instead.
class ModifierTestTool : public VirudiNodeEditTool
{
public:
    // One slot shared by the tools of both ids. A test's gesture captures its local variables by
    // reference, so it must not be called after the test body has returned; TearDown empties the
    // slot for that reason.
    static Gesture& gesture()
    {
        static Gesture g;
        return g;
    }

    ModifierTestTool(const QByteArray& id, unsigned int steps)
        : VirudiNodeEditTool(id, QByteArrayLiteral("krel.test.none"), steps)
    {
    }

    int mouseDown(const ToolContext& press) override
    {
        // The press arrives const, while a gesture may write a hit record into its context, as the
        // spiral's does. Working on a copy allows that, and passing the same copy on to the base
        // class lets the hit reach the rest of the press handling.
        ToolContext context = press;
        // The gesture runs at step 0 while no modifier is pending. In a two-step drawing the
        // second press finds step 1 and the modifier still there, so it goes on with the same node
        // instead of appending another. An empty slot is false here and leaves the press to the
        // base class.
        if (currentStep() == 0 && temporaryModifiers().isEmpty() && gesture())
            addModifier(gesture()(this, context));
        return VirudiNodeEditTool::mouseDown(context);
    }
};

// Each modifier notes what its releases answered.
class NotedChamfer : public ChamferModifier
{
public:
    // The vector belongs to the test and is merely pointed to, so it has to outlive the modifier.
    NotedChamfer(ChamferNode* node, NodeTool* tool, QVector<int>* answers)
        : ChamferModifier(node, tool), m_answers(answers)
    {
    }
    int mouseReleaseEvent(const ToolContext& context) override
    {
        // The answer is passed back unchanged, so the tool reacts as it would to a plain chamfer
        // modifier. In these tests 1 moves the tool to its next step and 2 ends the drawing.
        const int answer = ChamferModifier::mouseReleaseEvent(context);
        m_answers->append(answer);
        return answer;
    }

private:
    QVector<int>* m_answers;
};

// The same recorder around the spiral modifier. Over a two-step drawing its list grows from {1} to
// {1, 2}, which shows that one modifier served both steps.
class NotedSpiral : public SpiralModifier
{
public:
    NotedSpiral(SpiralModifierNode* node, NodeTool* tool, QVector<int>* answers)
        : SpiralModifier(node, tool), m_answers(answers)
    {
    }
    int mouseReleaseEvent(const ToolContext& context) override
    {
        const int answer = SpiralModifier::mouseReleaseEvent(context);
        m_answers->append(answer);
        return answer;
    }

private:
    QVector<int>* m_answers;
};

// Fixture that registers the two test tools and lays down the content the modifiers work on. The
// order in a test matters: content first, then the tool, then the gesture, then the press, because
// the gesture appends to `content` at the moment of the press.
class ModifierCanvas : public ShapesCanvasTest
{
protected:
    void SetUp() override
    {
        ShapesCanvasTest::SetUp();
        // The flag is static, so the ids are registered by the first test that runs in the process
        // and found already registered by the following ones.
        static bool registered = false;
        if (!registered) {
            registered = true;
            core::tools()->registerPluginTool(
                OneStepToolId, [] { return new ModifierTestTool(OneStepToolId, 1); }, ToolManager::AlwaysEnabled,
                {});
            core::tools()->registerPluginTool(
                TwoStepToolId, [] { return new ModifierTestTool(TwoStepToolId, 2); }, ToolManager::AlwaysEnabled,
                {});
        }
    }

    void TearDown() override
    {
        // The finished test's locals, which the gesture refers to, are already gone here. Emptying
        // the slot before the base teardown means that a press arriving during or after it runs no
        // stale gesture.
        ModifierTestTool::gesture() = nullptr;
        ShapesCanvasTest::TearDown();
    }

    ModifierTestTool* activate(const QByteArray& id)
    {
        core::tools()->activateTool(id);
        // Null when the current tool is not the test tool, for example after a failed activation;
        // callers assert on it before going on.
        return dynamic_cast<ModifierTestTool*>(core::tools()->currentTool());
    }

    // A layer rendering a static vector node that holds `g`.
    Node* addContent(const Graphic& g)
    {
        StaticVirudiNode* node = addContentNode(QStringLiteral("Content"), QStringLiteral("Shapes"));
        // The node gets a heap copy, so the caller may pass a temporary such as line().
        node->setGraphic(new Graphic(g));
        return node;
    }

    // The modifiers' node comes straight after the content.
    Node* appendNode(const QByteArray& kind, const GraphBuilder::Values& values = {})
    {
        // Appending records undo, and `values` lets a gesture preset parameters in the same call,
        // as the chamfer does with its amount mode.
        return GraphBuilder::appendToNode(kind, content, GraphBuilder::RecordUndo, values);
    }
};

// The drag travels 3 across and 4 down, so its length is sqrt(9 + 16) = 5. That whole number must
// appear in the feedback and in the node's amount alike.
TEST_F(ModifierCanvas, AChamferDragOf3By4ShowsAndWrites5AndTheReleaseFinishes)
{
    addContent(line());
    ASSERT_TRUE(evaluated(content));
    ModifierTestTool* tool = activate(OneStepToolId);
    ASSERT_NE(tool, nullptr);
    QVector<int> answers;
    Node* node = nullptr;
    ModifierTestTool::gesture() = [&](NodeTool* t, ToolContext&) -> NodeToolModifier* {
        // The mode is preset to absolute so that the amount can be compared directly with the
        // length of the drag.
        node = appendNode(ChamferNode::IdType, {{ChamferNode::AmountModeParameter, ChamferNode::AbsoluteAmount}});
        return new NotedChamfer(static_cast<ChamferNode*>(node), t, &answers);
    };
    press(QPoint(150, 100));
    ASSERT_NE(node, nullptr);
    dragTo(QPoint(150, 100), QPoint(153, 104));
    EXPECT_TRUE(feedback().contains(QStringLiteral("Chamfer: 5"))) << feedback().join(',').toStdString();
    EXPECT_EQ(node->parameterValue(ChamferNode::AmountParameter).type(), QVariant::Double);
    EXPECT_DOUBLE_EQ(node->parameterValue(ChamferNode::AmountParameter).toDouble(), 5.0);
    release(QPoint(153, 104));
    EXPECT_EQ(answers, (QVector<int> {2}));
    EXPECT_TRUE(tool->temporaryModifiers().isEmpty());
    // Joining the rows accepts an empty list as well as rows that hold no text.
    EXPECT_TRUE(feedback().join(QString()).isEmpty());
}

TEST_F(ModifierCanvas, TheSpiralDragSetsTheRadiusThenTheAngleInTwoSteps)
{
    addContent(line());
    ASSERT_TRUE(evaluated(content));
    ModifierTestTool* tool = activate(TwoStepToolId);
    ASSERT_NE(tool, nullptr);
    QVector<int> answers;
    Node* node = nullptr;
    ModifierTestTool::gesture() = [&](NodeTool* t, ToolContext& context) -> NodeToolModifier* {
        node = appendNode(SpiralModifierNode::IdType);
        // The hit is written to the context before the modifier is built, and the tool passes this
        // same context to the base class. Index 1 is the end point of the line, at (200, 100),
        // where the press lands.
        hitContent(context, 1);
        return new NotedSpiral(static_cast<SpiralModifierNode*>(node), t, &answers);
    };
    press(QPoint(200, 100));
    ASSERT_NE(node, nullptr);
    // The press alone has no travel yet, so the radius is still 0.
    EXPECT_EQ(node->parameterValue(SpiralModifierNode::Radius1Parameter).toDouble(), 0.0);
    dragTo(QPoint(200, 100), QPoint(210, 130));

    // The travel's signed length along the pressed point's normal.
    const Graphic shape = line();
    // For a unit normal n, theta is the direction of (n.y, -n.x), at a right angle to n. Length
    // times the sine of the angle from there equals the dot product of the travel and n. The line
    // is horizontal, so the travel (10, 30) gives 30 or -30 depending on which way n points, and
    // the sideways 10 drops out.
    const vector_d n = GraphicsUtilities::normalForPt(&shape, 1);
    const double theta = std::atan2(-n.x, n.y);
    const double radius = std::hypot(10.0, 30.0) * std::sin(std::atan2(30.0, 10.0) - theta);
    EXPECT_NEAR(node->parameterValue(SpiralModifierNode::Radius1Parameter).toDouble(), radius, 1e-9);
    // The first step writes one radius and leaves the other at 0.
    EXPECT_EQ(node->parameterValue(SpiralModifierNode::Radius2Parameter).toDouble(), 0.0);
    const QStringList radiusRows = feedback();
    ASSERT_FALSE(radiusRows.isEmpty());
    EXPECT_TRUE(radiusRows.contains(QStringLiteral("Radius:"))) << radiusRows.join(',').toStdString();
    EXPECT_TRUE(radiusRows.contains(QString::number(radius, 'g', 6))) << radiusRows.join(',').toStdString();
    release(QPoint(210, 130));
    // Answer 1 moves the tool to step 1 and keeps the modifier, which the second press then takes
    // up again.
    EXPECT_EQ(answers, (QVector<int> {1}));
    EXPECT_EQ(tool->currentStep(), 1);
    ASSERT_EQ(tool->temporaryModifiers().size(), 1);

    // The second step reads the pointer's x against the first release's.
    press(QPoint(215, 140));
    dragTo(QPoint(215, 140), QPoint(240, 150));
    // The first release was at x = 210, so the angle is 30 * 5 = 150. Measured from the second
    // press at 215 it would be 125, which this check tells apart.
    EXPECT_DOUBLE_EQ(node->parameterValue(SpiralModifierNode::Angle2Parameter).toDouble(), (240 - 210) * 5.0);
    EXPECT_TRUE(feedback().contains(QStringLiteral("Angle:"))) << feedback().join(',').toStdString();
    EXPECT_TRUE(feedback().contains(QStringLiteral("150"))) << feedback().join(',').toStdString();
    release(QPoint(240, 150));
    // The second release ends the drawing: the modifier is dropped and the tool returns to step 0,
    // ready for a new first press.
    EXPECT_EQ(answers, (QVector<int> {1, 2}));
    EXPECT_TRUE(tool->temporaryModifiers().isEmpty());
    EXPECT_EQ(tool->currentStep(), 0);
}

TEST_F(ModifierCanvas, AStrokeNodeAddedToALayerStartsFromTheLayersMaterial)
{
    addContent(line());
    Material material = layer->parameterValue(Layer::MaterialParameterId).value<Material>();
    // The stroke and the material are local copies, so the changed stroke has to be put back into
    // the material and the material back into the layer's parameter before the layer has the new
    // thickness.
    Stroke stroke = material.stroke();
    stroke.setThickness(17.5);
    material.setStroke(stroke);
    layer->setParameterValue(Layer::MaterialParameterId, QVariant::fromValue(material));
    ASSERT_TRUE(evaluated(content));
    Node* node = appendNode(StrokeVirudiNode::IdType);
    ASSERT_NE(node, nullptr);
    // The material is taken from the node's layer, so a layer must be set before
    // initAfterUserAdded() runs.
    if (!node->layer())
        node->setLayer(layer);
    node->initAfterUserAdded();
    const Material taken = node->parameterValue(StrokeVirudiNode::MaterialParameterId).value<Material>();
    EXPECT_DOUBLE_EQ(taken.stroke().thickness(), 17.5);

    // Without a layer nothing changes.
    auto* loose = static_cast<StrokeVirudiNode*>(Node::makeKind(StrokeVirudiNode::IdType, true));
    // This node is in no graph, so the test itself owns it and deletes it at the end of the scope.
    std::unique_ptr<Node> owner(loose);
    const QVariant before = loose->parameterValue(StrokeVirudiNode::MaterialParameterId);
    // With no layer and null for both arguments there is nothing to take a material from, and the
    // thickness must stay as it was made.
    loose->initDefaultConnection(nullptr, nullptr);
    EXPECT_DOUBLE_EQ(loose->parameterValue(StrokeVirudiNode::MaterialParameterId).value<Material>().stroke().thickness(),
                     before.value<Material>().stroke().thickness());
}

} // namespace modifier_canvas_test
} // namespace krel::test
