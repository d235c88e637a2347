#pragma once
// The fixture of the raster plug-in's program tests: the real application
// with the plug-in registered through its own `initialize`, a project whose
// active graph is a raster scene of held-raster layers, its commands in the
// command manager's root container (as the menus put them there), and a
// viewport canvas at scale 1 with snapping off showing the scene, so that a
// scene point lands on a whole canvas pixel.

#include "plugins/pixels/nodes/delete_pixels_node.h"
#include "plugins/pixels/nodes/transform_pixels_node.h"
#include "plugins/pixels/plugin/krel_plugin_raster.h"
#include "plugins/pixels/tools/raster_select_tool.h"
#include "plugins/viewport/viewport_canvas.h"
#include "tests/studio/undo/node_records_support.h"

#include "studio/command_manager/program_scene_support.h"
#include "studio/widgets/widget_fixture.h"

#include "studio/commands/command.h"
#include "studio/commands/command_container.h"
#include "studio/commands/command_manager.h"
#include "studio/commands/undo_manager.h"
#include "studio/document/raster_scene.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/source_nodes.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/raster/raster.h"
#include "studio/core/core.h"
#include "studio/evaluation/cache_controller.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

namespace krel::test {

using namespace krel::pixels;

inline const QList<QByteArray>& rasterCommandIds()
{
    static const QList<QByteArray> ids = {
        "krel.plugin.command.graph.copy_merged_raster", "krel.plugin.command.graph.copy_raster_layer",
        "krel.plugin.command.graph.cut_raster_layer",   "krel.plugin.command.graph.paste_raster",
        "krel.plugin.command.graph.create_mask",        "krel.plugin.command.extract_raster_to_layer"};
    return ids;
}

inline const QByteArray kTransformPixels = QByteArrayLiteral("krel.plugin.node.raster.transform_pixels");

// The "Position" of a transform-pixels node.
inline point_d positionOf(const Node* node)
{
    return node->parameterValue(TransformPixelsNode::PositionParameter).value<point_d>();
}

// Grey value of a raster's pixel at a point of its own space; -1 outside.
inline int greyAt(const Raster* raster, int x, int y)
{
    if (!raster || !raster->pixelData())
        return -1;
    const int i = x - int(std::floor(raster->position.x));
    const int j = y - int(std::floor(raster->position.y));
    if (i < 0 || j < 0 || i >= int(raster->width()) || j >= int(raster->height()))
        return -1;
    return raster->pixelData()[quint64(j) * raster->scanWidth() + quint64(i) * raster->pitch()];
}

class PixelProgramTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        static KrelPluginRaster plugin;
        static const bool registered = plugin.initialize(PluginContext());
        ASSERT_TRUE(registered);
        CommandContainer* root = core::commands()->rootContainer();
        QList<QByteArray> ids = rasterCommandIds();
        ids.append(DeletePixelsNode::IdType);
        for (const QByteArray& id : ids)
            if (!root->findCommand(id)) {
                ASSERT_TRUE(root->createCommand(id)) << id.constData();
            }
    }

    void TearDown() override
    {
        core::tools()->setTool(nullptr);
        canvas.reset();
        core::selection()->clearSelection();
        settle();
        WidgetTest::TearDown();
    }

    // Opens a project whose one item, a raster (or vector) scene, is the
    // active graph.
    Scene* openScene(double width = 200, double height = 100, bool raster = true)
    {
        m_scene = openSceneItem(
            [raster] { return raster ? static_cast<Scene*>(new RasterScene()) : new GraphicScene(); }, width, height);
        return m_scene;
    }

    // A root layer rendering a held raster (owned by the node).
    Layer* rasterLayer(const QString& name, Raster* raster)
    {
        auto* node = new StaticRasterNode(raster);
        node->init();
        node->setName(name + QStringLiteral(" content"));
        m_scene->insertNode(node);
        Layer* layer = m_scene->createLayer(nullptr);
        layer->setName(name);
        node->setLayer(layer);
        layer->setRenderNode(node, 0);
        m_scene->sortForDependencies();
        return layer;
    }
    Layer* solidLayer(const QString& name, int width = 100, int height = 80)
    {
        return rasterLayer(name, new Raster(width, height, RGBA8, Color(0.2, 0.4, 0.6, 1.0, 1.0)));
    }

    // Waits until the cache controller rendered the layer.
    bool rendered(Layer* layer)
    {
        return spinUntil([&] {
            settle();
            NodeCache* c = cacheOf(layer);
            return c && !c->isDirty() && core::controller() && !core::controller()->isEvaluating();
        });
    }

    // A selection raster of 255 over a rectangle of the scene.
    void selectPixels(int x, int y, int w, int h)
    {
        auto* selection = new Raster(unsigned(w), unsigned(h), Gray8, Color(1.0, 1.0, 1.0, 1.0, 1.0));
        selection->position = point_d(x, y);
        m_scene->setPixelSelection(selection);
    }

    void select(const QList<Node*>& nodes) { core::selection()->setSelection(nodes, SelectionReplace); }

    QByteArray record() const { return normalisedRecord(m_scene); }

    QList<Node*> nodesOfKind(const QByteArray& kind) const
    {
        QList<Node*> found;
        for (Node* node : m_scene->nodes())
            if (node->nodeType() == kind)
                found.append(node);
        return found;
    }

    // The name of the newest step on the undo stack; empty without one.
    QString lastUndoName()
    {
        UndoManager* undo = UndoManager::current();
        const int at = undo->index() - 1;
        return at >= 0 && at < undo->size() ? undo->undoAtIndex(at)->name() : QString();
    }

    Command::Result runCommand(const QByteArray& id) { return core::commands()->executeCommand(id, {}); }
    Command* command(const QByteArray& id) { return core::commands()->rootContainer()->findCommand(id); }

    // ---- the canvas ----------------------------------------------------
    ViewportController* showCanvas(const QPoint& origin = QPoint(40, 30))
    {
        canvas = std::make_unique<viewport::ViewportCanvas>();
        canvas->resize(400, 300);
        canvas->show();
        if (!QTest::qWaitForWindowExposed(canvas.get()))
            return nullptr;
        canvas->showScene(dynamic_cast<SceneCache*>(core().cache()), GraphAddress());
        ViewportController* c = canvas->controller();
        c->setIsSnapEnabled(false);
        c->setPixelSnapEnabled(false);
        setViewOrigin(c, origin);
        settle();
        return c;
    }
    ViewportController* controller() const { return canvas ? canvas->controller() : nullptr; }

    RasterSelectTool* activateSelectTool()
    {
        core::tools()->activateTool(RasterSelectTool::TypeName);
        return qobject_cast<RasterSelectTool*>(core::tools()->currentTool());
    }

    // Where a scene point shows on the canvas.
    QPoint at(double x, double y) const
    {
        const point_d p = (controller()->hierarchyTransform() * controller()->transform()).map(point_d(x, y));
        return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
    }
    void moveTo(const QPoint& p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QCursor::setPos(canvas->mapToGlobal(p));
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(canvas->mapToGlobal(p)), Qt::NoButton, buttons, mods);
        QApplication::sendEvent(canvas.get(), &move);
    }
    void pressAt(const QPoint& p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        moveTo(p, Qt::NoButton, mods);
        QTest::mousePress(canvas.get(), Qt::LeftButton, mods, p);
    }
    void releaseAt(const QPoint& p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseRelease(canvas.get(), Qt::LeftButton, mods, p);
        settle();
    }
    void clickAt(const QPoint& p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        pressAt(p, mods);
        releaseAt(p, mods);
    }
    // A drag in scene units; `held` runs before the button is released.
    void drag(const point_d& from, const point_d& to, Qt::KeyboardModifiers mods = Qt::NoModifier,
              const std::function<void()>& held = {}, int steps = 4)
    {
        const QPoint a = at(from.x, from.y);
        const QPoint b = at(to.x, to.y);
        pressAt(a, mods);
        for (int step = 1; step <= steps; ++step)
            moveTo(a + (b - a) * step / steps, Qt::LeftButton, mods);
        if (held)
            held();
        releaseAt(b, mods);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(canvas.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods);
        QApplication::sendEvent(canvas.get(), &release);
    }

    Scene* m_scene = nullptr;
    std::unique_ptr<viewport::ViewportCanvas> canvas;
};

} // namespace krel::test
