#pragma once
// The fixture of the vector plug-in's program tests: the real application
// with the built vector module and the stand-in viewport in its extensions
// folder, a project whose active graph is a vector scene, nodes added
// through the registered commands or the graph builder, the cache
// controller left to evaluate, and outputs read from the node caches. The
// viewport panel shows the scene at scale 1 with snapping off, so a scene
// point lands on a whole canvas pixel.
//
// Later vector kinds add their program tests here; the kinds' own graph
// tests link the plug-in's library instead (tests/plugins/shapes).

#include "studio/command_manager/command_fixture.h"
#include "support/event_loop.h"

#include "studio/commands/command.h"
#include "studio/commands/graph_builder.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/layer.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/panel.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/tools/node_tool.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/node_gizmo_layer.h"
#include "studio/viewport/tool_gizmo.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/plugins/plugin_factory.h"

#include <QMouseEvent>

#include <functional>
#include <memory>
#include <optional>

namespace krel::test {

class ShapesProgramTest : public CommandTest
{
protected:
    void TearDown() override
    {
        core::tools()->setTool(nullptr);
        core::selection()->clearSelection();
        settle();
        CommandTest::TearDown();
    }

    // Runs a registered command with its own arguments, as a menu does.
    std::optional<Command::Result> runCommand(const QByteArray& id)
    {
        std::unique_ptr<Command> command(PluginFactory::installed()->createCommand(nullptr, id));
        if (!command)
            return std::nullopt;
        CommandContext context;
        context.arguments = command->arguments();
        return command->execute(context);
    }

    // The nodes of a kind in the scene, in graph order.
    QList<Node*> nodesOfKind(const QByteArray& kind) const
    {
        QList<Node*> found;
        for (Node* node : m_scene->nodes())
            if (node->nodeType() == kind)
                found.append(node);
        return found;
    }

    NodeCache* cacheOf(Node* node) { return core::cacheManager()->cacheForNode(node, true, false); }

    // Lets the cache controller evaluate until the node's cache is clean.
    bool evaluated(Node* node)
    {
        return spinUntil([&] {
            NodeCache* cache = cacheOf(node);
            CacheController* controller = core::controller();
            return cache && !cache->isDirty() && !cache->isWashing() && controller && !controller->isEvaluating();
        });
    }

    const Graphic* outputOf(Node* node)
    {
        NodeCache* cache = cacheOf(node);
        return cache ? static_cast<const Graphic*>(cache->defaultOutputData()) : nullptr;
    }

    // The main window's viewport panel and its controller, at scale 1 with
    // the scene origin at `origin` on the canvas and snapping off. A node
    // tool of `kind` is the active tool, as a shape tool is once it drew a
    // shape: it shows the selected node's handles.
    ViewportController* viewport(const QByteArray& kind, const QPoint& origin = QPoint(60, 80))
    {
        auto* tool = new NodeTool(QByteArrayLiteral("krel.test.shapes.node_tool"), kind, 1);
        core::tools()->setTool(tool);
        tool->setSelectionLayerFeatures(tool->selectionLayerFeatures() | Tool::ShowGizmoLayerFeature);
        ViewportController* c = showViewportPanel(origin, m_canvas);
        if (c)
            settle();
        return c;
    }

    // The gizmo layer of a class in the controller's stack.
    static NodeGizmoLayer* gizmoLayer(ViewportController* c, const char* className)
    {
        for (ViewportLayer* layer : c->layers())
            if (auto* gizmos = dynamic_cast<NodeGizmoLayer*>(layer))
                if (qstrcmp(gizmos->metaObject()->className(), className) == 0)
                    return gizmos;
        return nullptr;
    }

    // Where a point of the node's own space shows on the canvas.
    static QPoint onCanvas(NodeGizmoLayer* layer, const point_d& p)
    {
        const point_d v = layer->gizmoLayerTransform().map(p);
        return QPoint(int(std::lround(v.x)), int(std::lround(v.y)));
    }

    // A drag of the left button from one canvas point to another;
    // `held` runs before the button is released.
    void drag(const QPoint& from, const QPoint& to, const std::function<void()>& held = {})
    {
        auto sendMove = [this](const QPoint& p, Qt::MouseButtons buttons) {
            QCursor::setPos(m_canvas->mapToGlobal(p));
            QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(m_canvas->mapToGlobal(p)), Qt::NoButton, buttons,
                             Qt::NoModifier);
            QApplication::sendEvent(m_canvas, &move);
        };
        sendMove(from, Qt::NoButton);
        QTest::mousePress(m_canvas, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step)
            sendMove(from + (to - from) * step / 4, Qt::LeftButton);
        if (held)
            held();
        QTest::mouseRelease(m_canvas, Qt::LeftButton, Qt::NoModifier, to);
        settle();
    }

    QWidget* m_canvas = nullptr;
};

} // namespace krel::test
