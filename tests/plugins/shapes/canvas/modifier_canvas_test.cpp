// The chamfer and spiral modifiers driven as a person drives them: mouse
// events on the stand-in canvas reach a small node edit tool that, as the
// chamfer and spiral tools do, appends the node after the layer's content
// on the first press and adds the node's modifier. Also the stroke node's
// start from its layer's material when a user adds it.

#include "plugins/shapes/modifiers/chamfer_node.h"
#include "plugins/shapes/modifiers/spiral_modifier_node.h"
#include "plugins/shapes/modifiers/stroke_virudi_node.h"
#include "plugins/shapes/plugin/registration_tables.h"

#include "plugins/viewport/viewport_canvas.h"
#include "studio/command_manager/command_fixture.h"
#include "studio/viewport/viewport_test_support.h"

#include "studio/commands/graph_builder.h"
#include "studio/core/application.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/layer.h"
#include "studio/gui/gui_manager.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/tools/tool_feedback_info.h"
#include "studio/tools/tool_manager.h"
#include "studio/tools/virudi_node_edit_tool.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphics_utilities.h"
#include "kernel/paint/material.h"

#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

namespace krel::test {
namespace modifier_canvas_test {

const QByteArray OneStepToolId = QByteArrayLiteral("krel.plugin.tool.test_modifier_one_step");
const QByteArray TwoStepToolId = QByteArrayLiteral("krel.plugin.tool.test_modifier_two_steps");

// What the first press of a drawing does: appends the node and answers the
// modifier that drives it.
using Gesture = std::function<NodeToolModifier*(NodeTool* tool, ToolContext& context)>;

class ModifierTestTool : public VirudiNodeEditTool
{
public:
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
        ToolContext context = press;
        if (currentStep() == 0 && temporaryModifiers().isEmpty() && gesture())
            addModifier(gesture()(this, context));
        return VirudiNodeEditTool::mouseDown(context);
    }
};

// Each modifier notes what its releases answered.
class NotedChamfer : public ChamferModifier
{
public:
    NotedChamfer(ChamferNode* node, NodeTool* tool, QVector<int>* answers)
        : ChamferModifier(node, tool), m_answers(answers)
    {
    }
    int mouseReleaseEvent(const ToolContext& context) override
    {
        const int answer = ChamferModifier::mouseReleaseEvent(context);
        m_answers->append(answer);
        return answer;
    }

private:
    QVector<int>* m_answers;
};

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

class ModifierCanvas : public CommandTest
{
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        static bool registered = false;
        if (!registered) {
            registered = true;
            // Registering again replaces the record: other fixtures may
            // have registered the kinds first.
            for (const NodeInformation& info : shapesNodeInfos())
                PluginFactory::current()->registerPluginNode(info);
            core().tools()->registerPluginTool(
                OneStepToolId, [] { return new ModifierTestTool(OneStepToolId, 1); }, ToolManager::AlwaysEnabled,
                {});
            core().tools()->registerPluginTool(
                TwoStepToolId, [] { return new ModifierTestTool(TwoStepToolId, 2); }, ToolManager::AlwaysEnabled,
                {});
        }
        openScene();
        canvas = std::make_unique<ViewportCanvas>();
        canvas->resize(400, 300);
        canvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        canvas->showScene(shown.cache(), GraphAddress());
        controller()->setIsSnapEnabled(false);
        controller()->setPixelSnapEnabled(false);
        controller()->setTransform(trans_affine());
        ClearToolFeedback();
    }

    void TearDown() override
    {
        ModifierTestTool::gesture() = nullptr;
        core().tools()->setTool(nullptr);
        canvas.reset();
        settle();
        CommandTest::TearDown();
    }

    ViewportController* controller() const { return canvas->controller(); }

    ModifierTestTool* activate(const QByteArray& id)
    {
        core().tools()->activateTool(id);
        return dynamic_cast<ModifierTestTool*>(core().tools()->currentTool());
    }

    // A layer rendering a static vector node that holds `g`.
    Node* addContent(const Graphic& g)
    {
        auto* node = new StaticVirudiNode();
        node->init();
        node->setName(QStringLiteral("Content"));
        m_scene->insertNode(node);
        layer = m_scene->createLayer(nullptr);
        layer->setName(QStringLiteral("Shapes"));
        node->setLayer(layer);
        layer->setRenderNode(node, 0);
        node->setGraphic(new Graphic(g));
        content = node;
        return node;
    }

    bool evaluated(Node* node)
    {
        return spinUntil(
            [&] {
                NodeCache* cache = core().cacheManager()->cacheForNode(node, true, false);
                CacheController* c = core().controller();
                return cache && cache->defaultOutputData() && !cache->isDirty() && !cache->isWashing() && c
                       && !c->isEvaluating();
            },
            30000);
    }

    // The hit record the selection layer writes for a press on a point of
    // the content's graphic.
    void hitContent(ToolContext& context, int pointIndex)
    {
        NodeCache* cache = core().cacheManager()->cacheForNode(content, true, false);
        const auto* g = cache ? static_cast<const Graphic*>(cache->defaultOutputData()) : nullptr;
        context.info.cache = cache;
        context.info.rootGraphic = const_cast<Graphic*>(g);
        context.info.graphic = const_cast<Graphic*>(g);
        context.info.pointIndex = pointIndex;
    }

    Node* appendNode(const QByteArray& kind, const GraphBuilder::Values& values = {})
    {
        return GraphBuilder::appendToNode(kind, content, GraphBuilder::RecordUndo, values);
    }

    void press(const QPoint& p)
    {
        moveTo(p, Qt::NoButton);
        QTest::mousePress(canvas.get(), Qt::LeftButton, Qt::NoModifier, p);
    }
    void moveTo(const QPoint& p, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QCursor::setPos(canvas->mapToGlobal(p));
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(canvas->mapToGlobal(p)), Qt::NoButton, buttons,
                         Qt::NoModifier);
        QApplication::sendEvent(canvas.get(), &move);
    }
    void dragTo(const QPoint& from, const QPoint& to)
    {
        for (int step = 1; step <= 4; ++step)
            moveTo(from + (to - from) * step / 4);
    }
    void release(const QPoint& p)
    {
        QTest::mouseRelease(canvas.get(), Qt::LeftButton, Qt::NoModifier, p);
        settle();
    }

    QStringList feedback()
    {
        ToolFeedbackInfo* info = core().gui() ? core().gui()->toolFeedback() : nullptr;
        return info ? info->titles() + info->texts() : QStringList();
    }

    // One open line from (100, 100) to (200, 100).
    static Graphic drawing()
    {
        Graphic g;
        g.addPoint(point_d(100, 100));
        g.addPoint(point_d(200, 100));
        g.createSegment(std::vector<Span> {Span(0, 0, 1, g.points[0], g.points[1])});
        g.recalculate();
        return g;
    }

    ShownScene shown {1000, 500};
    std::unique_ptr<ViewportCanvas> canvas;
    Node* content = nullptr;
    Layer* layer = nullptr;
};

TEST_F(ModifierCanvas, AChamferDragOf3By4ShowsAndWrites5AndTheReleaseFinishes)
{
    addContent(drawing());
    ASSERT_TRUE(evaluated(content));
    ModifierTestTool* tool = activate(OneStepToolId);
    ASSERT_NE(tool, nullptr);
    QVector<int> answers;
    Node* node = nullptr;
    ModifierTestTool::gesture() = [&](NodeTool* t, ToolContext&) -> NodeToolModifier* {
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
    EXPECT_TRUE(feedback().join(QString()).isEmpty());
}

TEST_F(ModifierCanvas, TheSpiralDragSetsTheRadiusThenTheAngleInTwoSteps)
{
    addContent(drawing());
    ASSERT_TRUE(evaluated(content));
    ModifierTestTool* tool = activate(TwoStepToolId);
    ASSERT_NE(tool, nullptr);
    QVector<int> answers;
    Node* node = nullptr;
    ModifierTestTool::gesture() = [&](NodeTool* t, ToolContext& context) -> NodeToolModifier* {
        node = appendNode(SpiralModifierNode::IdType);
        hitContent(context, 1);
        return new NotedSpiral(static_cast<SpiralModifierNode*>(node), t, &answers);
    };
    press(QPoint(200, 100));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parameterValue(SpiralModifierNode::Radius1Parameter).toDouble(), 0.0);
    dragTo(QPoint(200, 100), QPoint(210, 130));

    // The travel's signed length along the pressed point's normal.
    const Graphic line = drawing();
    const vector_d n = GraphicsUtilities::normalForPt(&line, 1);
    const double theta = std::atan2(-n.x, n.y);
    const double radius = std::hypot(10.0, 30.0) * std::sin(std::atan2(30.0, 10.0) - theta);
    EXPECT_NEAR(node->parameterValue(SpiralModifierNode::Radius1Parameter).toDouble(), radius, 1e-9);
    EXPECT_EQ(node->parameterValue(SpiralModifierNode::Radius2Parameter).toDouble(), 0.0);
    const QStringList radiusRows = feedback();
    ASSERT_FALSE(radiusRows.isEmpty());
    EXPECT_TRUE(radiusRows.contains(QStringLiteral("Radius:"))) << radiusRows.join(',').toStdString();
    EXPECT_TRUE(radiusRows.contains(QString::number(radius, 'g', 6))) << radiusRows.join(',').toStdString();
    release(QPoint(210, 130));
    EXPECT_EQ(answers, (QVector<int> {1}));
    EXPECT_EQ(tool->currentStep(), 1);
    ASSERT_EQ(tool->temporaryModifiers().size(), 1);

    // The second step reads the pointer's x against the first release's.
    press(QPoint(215, 140));
    dragTo(QPoint(215, 140), QPoint(240, 150));
    EXPECT_DOUBLE_EQ(node->parameterValue(SpiralModifierNode::Angle2Parameter).toDouble(), (240 - 210) * 5.0);
    EXPECT_TRUE(feedback().contains(QStringLiteral("Angle:"))) << feedback().join(',').toStdString();
    EXPECT_TRUE(feedback().contains(QStringLiteral("150"))) << feedback().join(',').toStdString();
    release(QPoint(240, 150));
    EXPECT_EQ(answers, (QVector<int> {1, 2}));
    EXPECT_TRUE(tool->temporaryModifiers().isEmpty());
    EXPECT_EQ(tool->currentStep(), 0);
}

TEST_F(ModifierCanvas, AStrokeNodeAddedToALayerStartsFromTheLayersMaterial)
{
    addContent(drawing());
    Material material = layer->parameterValue(Layer::MaterialParameterId).value<Material>();
    Stroke stroke = material.stroke();
    stroke.setThickness(17.5);
    material.setStroke(stroke);
    layer->setParameterValue(Layer::MaterialParameterId, QVariant::fromValue(material));
    ASSERT_TRUE(evaluated(content));
    Node* node = appendNode(StrokeVirudiNode::IdType);
    ASSERT_NE(node, nullptr);
    if (!node->layer())
        node->setLayer(layer);
    node->initAfterUserAdded();
    const Material taken = node->parameterValue(StrokeVirudiNode::MaterialParameterId).value<Material>();
    EXPECT_DOUBLE_EQ(taken.stroke().thickness(), 17.5);

    // Without a layer nothing changes.
    auto* loose = static_cast<StrokeVirudiNode*>(Node::makeKind(StrokeVirudiNode::IdType, true));
    std::unique_ptr<Node> owner(loose);
    const QVariant before = loose->parameterValue(StrokeVirudiNode::MaterialParameterId);
    loose->initDefaultConnection(nullptr, nullptr);
    EXPECT_DOUBLE_EQ(loose->parameterValue(StrokeVirudiNode::MaterialParameterId).value<Material>().stroke().thickness(),
                     before.value<Material>().stroke().thickness());
}

} // namespace modifier_canvas_test
} // namespace krel::test
