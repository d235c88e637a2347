#pragma once
// A real project shown on the stand-in canvas, with the vector kinds
// registered: the canvas tests press, drag and release on it as a person
// does, through tools whose press hands over to the gesture a test sets.
// Layers render static vector nodes that hold the test's graphic.

#include "plugins/shapes/plugin/registration_tables.h"

#include "plugins/viewport/viewport_canvas.h"
#include "studio/command_manager/command_fixture.h"
#include "studio/viewport/viewport_test_support.h"

#include "studio/commands/graph_builder.h"
#include "studio/gui/application.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/layer.h"
#include "studio/gui/gui_manager.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/tools/graphic_edit_tool.h"
#include "studio/tools/tool_feedback_info.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"
#include "studio/core/core.h"
#include "studio/evaluation/cache_manager.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace krel::test {
using namespace krel::shapes;

inline const QByteArray EditToolId = QByteArrayLiteral("krel.plugin.tool.test_shapes_edit");

// An edit tool whose press appends the gesture's node, fills the hit record
// the selection layer would have written and adds the modifier the gesture
// answers, as the vector edit tools do.
class EditTestTool : public GraphicEditTool
{
public:
    using Gesture = std::function<ToolModifier*(ToolContext& context)>;
    static Gesture& gesture()
    {
        static Gesture g;
        return g;
    }

    EditTestTool() : GraphicEditTool(EditToolId) {}

    int mouseDown(const ToolContext& press) override
    {
        ToolContext context = press;
        if (gesture())
            addModifier(gesture()(context));
        return GraphicEditTool::mouseDown(context);
    }
};

class ShapesCanvasTest : public CommandTest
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
            core::tools()->registerPluginTool(
                EditToolId, [] { return new EditTestTool; }, ToolManager::AlwaysEnabled, {});
        }
        openScene();
        canvas = std::make_unique<viewport::ViewportCanvas>();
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
        EditTestTool::gesture() = nullptr;
        core::tools()->setTool(nullptr);
        canvas.reset();
        settle();
        CommandTest::TearDown();
    }

    ViewportController* controller() const { return canvas->controller(); }

    // The edit tool made current.
    EditTestTool* useEditTool()
    {
        core::tools()->activateTool(EditToolId);
        return dynamic_cast<EditTestTool*>(core::tools()->currentTool());
    }

    // A layer rendering a new static vector node, still without a graphic:
    // the content, and the node after which gestures append theirs.
    StaticVirudiNode* addContentNode(const QString& nodeName = QString(), const QString& layerName = QString())
    {
        auto* node = new StaticVirudiNode();
        node->init();
        if (!nodeName.isEmpty())
            node->setName(nodeName);
        m_scene->insertNode(node);
        layer = m_scene->createLayer(nullptr);
        if (!layerName.isEmpty())
            layer->setName(layerName);
        node->setLayer(layer);
        layer->setRenderNode(node, 0);
        content = node;
        tail = node;
        return node;
    }

    // A layer rendering a static vector node that holds `g`.
    Node* addContent(const Graphic& g)
    {
        StaticVirudiNode* node = addContentNode();
        node->setGraphic(new Graphic(g));
        return node;
    }

    bool evaluated(Node* node)
    {
        return spinUntil(
            [&] {
                NodeCache* cache = core::cacheManager()->cacheForNode(node, true, false);
                CacheController* c = core::controller();
                // The output is read only once no pass can be writing it,
                // nor is armed to start: a change starts its pass only when
                // the controller's timer fires, so a loaded machine can show
                // the node clean from the last pass before the next begins.
                if (!cache || !c || c->evaluationTimer()->isActive() || c->isEvaluating() || cache->isInPass()
                    || cache->isWashing())
                    return false;
                cache->acquireFromJob();
                return cache->defaultOutputData() && !cache->isDirty();
            },
            30000);
    }

    const Graphic* outputOf(Node* node)
    {
        NodeCache* cache = core::cacheManager()->cacheForNode(node, true, false);
        return cache ? static_cast<const Graphic*>(cache->defaultOutputData()) : nullptr;
    }

    // The hit record the selection layer writes for a press on the
    // content's graphic, without the index of what was hit.
    void hitContentGraphic(ToolContext& context)
    {
        NodeCache* cache = core::cacheManager()->cacheForNode(content, true, false);
        const auto* g = cache ? static_cast<const Graphic*>(cache->defaultOutputData()) : nullptr;
        context.info.cache = cache;
        context.info.rootGraphic = const_cast<Graphic*>(g);
        context.info.graphic = const_cast<Graphic*>(g);
    }

    // The same for a press on point `pointIndex` (none for -1).
    void hitContent(ToolContext& context, int pointIndex = -1)
    {
        hitContentGraphic(context);
        context.info.pointIndex = pointIndex;
    }

    // Appends the gesture's node after the layer's last node, as the edit
    // tools do, recording its creation as the undo step.
    Node* appendNode(const QByteArray& kind, const GraphBuilder::Values& values = {}, bool recorded = true)
    {
        Node* node = GraphBuilder::appendToNode(kind, tail, recorded ? GraphBuilder::RecordUndo : 0, values);
        if (node)
            tail = node;
        return node;
    }

    void press(const QPoint& p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        moveTo(p, Qt::NoButton, modifiers);
        QTest::mousePress(canvas.get(), Qt::LeftButton, modifiers, p);
    }
    void moveTo(const QPoint& p, Qt::MouseButtons buttons = Qt::LeftButton,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QCursor::setPos(canvas->mapToGlobal(p));
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(canvas->mapToGlobal(p)), Qt::NoButton, buttons,
                         modifiers);
        QApplication::sendEvent(canvas.get(), &move);
    }
    // A drag in four steps from the press, as a hand moves, the modifiers
    // held all along.
    void dragTo(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        for (int step = 1; step <= 4; ++step)
            moveTo(from + (to - from) * step / 4, Qt::LeftButton, modifiers);
    }
    void release(const QPoint& p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseRelease(canvas.get(), Qt::LeftButton, modifiers, p);
        settle();
    }
    // As the platform sends them: a modifier key's own release still
    // carries the modifier, which Qt takes off.
    void key(QEvent::Type type, Qt::Key k, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent event(type, k, modifiers);
        QApplication::sendEvent(canvas.get(), &event);
    }

    static point_d pointOf(const Node* node, unsigned int id) { return node->parameterValue(id).value<point_d>(); }
    QStringList feedback()
    {
        ToolFeedbackInfo* info = core().gui() ? core().gui()->toolFeedback() : nullptr;
        return info ? info->titles() + info->texts() : QStringList();
    }

    // One open line from (100, 100) to (200, 100).
    static Graphic line()
    {
        Graphic g;
        g.addPoint(point_d(100, 100));
        g.addPoint(point_d(200, 100));
        g.createSegment(std::vector<Span> {Span(0, 0, 1, g.points[0], g.points[1])});
        g.recalculate();
        return g;
    }

    ShownScene shown {1000, 500};
    std::unique_ptr<viewport::ViewportCanvas> canvas;
    Node* content = nullptr;
    Node* tail = nullptr;
    Layer* layer = nullptr;
};

} // namespace krel::test
