#pragma once
// The fixture of the standard plug-in's scene commands in the running
// program: a project whose one item, a vector or raster scene, is the
// active graph and shows in the stand-in viewport panel at scale 1 (a
// scene point p shows where `at` answers), layers of filled
// rectangles or raster blocks, layers picked by clicks on the canvas with
// the layer selection tool, and commands run by id through the command
// manager with the arguments their registration gave them, as a menu entry
// runs them. Records of the scene (modification times blanked) show undo
// round trips byte for byte.

#include "studio/command_manager/program_scene_support.h"
#include "studio/widgets/widget_fixture.h"
#include "support/event_loop.h"
#include "tests/studio/undo/node_records_support.h"

#include "studio/commands/command.h"
#include "studio/commands/command_container.h"
#include "studio/commands/command_manager.h"
#include "studio/commands/undo_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/raster_scene.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/panel.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/source_nodes.h"
#include "studio/tools/layer_selection_tool.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/paint/material.h"
#include "kernel/raster/raster.h"
#include "studio/core/core.h"

#include <QApplication>
#include <QMouseEvent>

#include <cmath>
#include <memory>
#include <optional>

namespace krel::test {

class SceneCommands : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The node-graph editor lays out the lanes of the selected layers
        // on a timer and keeps its view state in node variables; tests that
        // look only at what the commands do to the scene take the
        // program's graph panel out of the window.
        if (!m_keepGraphPanel)
            if (Panel* graph = core().gui() ? core().gui()->findPanel(QByteArrayLiteral("krel.panel.graph")) : nullptr)
                delete graph;
        settle();
    }

    void TearDown() override
    {
        core::tools()->setTool(nullptr);
        core::selection()->setSelectionMode(LayerComponent);
        core::selection()->clearSelection();
        settle();
        WidgetTest::TearDown();
    }

    // Opens a project whose one item, a scene of the size, is the active
    // graph.
    Scene* openScene(bool vector, int width, int height)
    {
        m_scene = openSceneItem(
            [vector] { return vector ? static_cast<Scene*>(new GraphicScene()) : new RasterScene(); }, width, height);
        return m_scene;
    }

    static Graphic filledRect(const bounds_d& r)
    {
        Graphic g;
        GraphicBuilder builder(&g);
        builder.drawRect(r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1, 1, 0.0);
        builder.endGraphic();
        Material m;
        Color fill;
        fill.fromQColor(QColor(40, 60, 220));
        m.setFillColor(fill);
        m.setStrokeFill(NoFill);
        g.material = m;
        return g;
    }

    // A layer (under `parent` when given) whose static node holds `g`.
    Layer* graphicLayer(const Graphic& g, const QString& name, Layer* parent = nullptr)
    {
        auto* node = new StaticVirudiNode(new Graphic(g));
        node->init();
        node->setName(name + QStringLiteral(" content"));
        m_scene->insertNode(node);
        Layer* layer = m_scene->createLayer(nullptr);
        layer->setName(name);
        node->setLayer(layer);
        layer->setRenderNode(node, 0);
        if (parent)
            layer->setParentLayer(parent, -1);
        return layer;
    }
    Layer* rectLayer(const bounds_d& r, const QString& name, Layer* parent = nullptr)
    {
        return graphicLayer(filledRect(r), name, parent);
    }
    // An empty layer that only groups others.
    Layer* groupLayer(const QString& name)
    {
        Layer* layer = m_scene->createLayer(nullptr);
        layer->setName(name);
        return layer;
    }
    // A raster block of the size at the position.
    Layer* rasterLayer(unsigned int w, unsigned int h, const point_d& at, const QString& name)
    {
        Color color;
        color.fromQColor(QColor(200, 80, 40));
        auto* node = new StaticRasterNode(new Raster(w, h, RGBA8, color));
        node->init();
        node->setName(name + QStringLiteral(" content"));
        m_scene->insertNode(node);
        Layer* layer = m_scene->createLayer(nullptr);
        layer->setName(name);
        node->setLayer(layer);
        layer->setRenderNode(node, 0);
        layer->setPosition(at);
        return layer;
    }

    // The viewport panel showing the scene at scale 1, snapping off, and
    // the active viewport of the program.
    ViewportController* viewport()
    {
        ViewportController* c = showViewportPanel(Origin, m_canvas);
        if (!c)
            return nullptr;
        core().gui()->setActiveViewport(c);
        settle();
        m_viewport = c;
        return c;
    }

    // Lets the cache controller evaluate the scene until it is clean.
    bool evaluated()
    {
        const bool done = spinUntil([&] {
            CacheController* controller = core::controller();
            NodeCache* cache = core::cacheManager()->cacheForNode(m_scene, false, false);
            return controller && !controller->evaluationTimer()->isActive() && !controller->isEvaluating() && cache
                   && !cache->isDirty() && !cache->isWashing();
        });
        settle();
        return done;
    }

    LayerCache* layerCache(Layer* layer)
    {
        SceneCache* scene = m_viewport ? m_viewport->cache() : nullptr;
        return scene ? scene->cacheForLayer(layer) : nullptr;
    }
    // A layer's bounds with its descendants in scene space, as the caches
    // hold them.
    bounds_d boundsOf(Layer* layer)
    {
        LayerCache* cache = layerCache(layer);
        return cache ? cache->globalFamilyBounds(1) : bounds_d();
    }

    // Where the scene point shows on the canvas now: a relayout of the
    // window re-derives the canvas's view, so this is asked when it is
    // used, never kept.
    QPoint at(const point_d& p) const
    {
        if (m_viewport)
            return canvasPoint(m_viewport, p);
        return QPoint(int(std::lround(p.x)) + Origin.x(), int(std::lround(p.y)) + Origin.y());
    }
    void hover(const QPoint& p)
    {
        QCursor::setPos(m_canvas->mapToGlobal(p));
        // Moving the cursor queues the window system's own move, enter and
        // leave events; they are taken now, before the move and the clicks
        // below, and not between a press and its release on a busy machine.
        QCoreApplication::processEvents();
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(m_canvas->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(m_canvas, &move);
    }
    // A click on the scene point where the canvas shows it when the button
    // goes down. Hovering turns the event loop, where a pending relayout
    // may move the view: the cursor follows the point until it stays put.
    void click(const point_d& p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QPoint where = at(p);
        hover(where);
        for (int moves = 0; moves < 20 && at(p) != where; ++moves) {
            where = at(p);
            hover(where);
        }
        QTest::mousePress(m_canvas, Qt::LeftButton, modifiers, where);
        QTest::mouseRelease(m_canvas, Qt::LeftButton, modifiers, where);
        settle();
    }

    // Picks the layers under the scene points with the layer selection
    // tool: a click on the first, Shift-clicks on the others.
    void pick(const QList<point_d>& points)
    {
        core::tools()->activateTool(LayerSelectionTool::ToolId);
        // The tool switches the selection mode, which can arm a pass: the
        // clicks wait for it, as they would hit layers being re-measured.
        settleEvaluation();
        for (int i = 0; i < points.size(); ++i)
            click(points[i], i ? Qt::ShiftModifier : Qt::NoModifier);
        core::tools()->setTool(nullptr);
        settle();
    }
    QList<Node*> selected() { return core::selection()->currentNodeSelection(); }

    // The command of the id in the main menus' container, made there as a
    // menu entry makes it.
    Command* command(const QByteArray& id)
    {
        CommandContainer* root = core::commands()->rootContainer();
        Command* found = root->findCommand(id);
        return found ? found : root->createCommand(id);
    }
    // Runs the command with its registered arguments; nothing when the
    // program has no such command.
    std::optional<Command::Result> run(const QByteArray& id)
    {
        Command* c = command(id);
        if (!c)
            return std::nullopt;
        const Command::Result result = core::commands()->executeCommand(id, c->arguments());
        settle();
        return result;
    }

    UndoManager* undo() { return UndoManager::current(); }
    QByteArray record() const { return normalisedRecord(m_scene); }

    // Undo gives `before`, redo `after`, twice over; a difference shows as
    // the scene's structure in text.
    void expectRoundTrip(const QByteArray& before, const QByteArray& after)
    {
        const QByteArray afterText = structureOf(m_scene);
        for (int i = 0; i < 2; ++i) {
            undo()->undo();
            settle();
            EXPECT_EQ(structureOf(m_scene).toStdString(), m_beforeText.toStdString()) << "undo " << i;
            EXPECT_EQ(record(), before) << "undo " << i << firstDifference(record(), before);
            undo()->redo();
            settle();
            EXPECT_EQ(structureOf(m_scene).toStdString(), afterText.toStdString()) << "redo " << i;
            EXPECT_EQ(record(), after) << "redo " << i;
        }
    }
    // Undo gives the structure of before, redo that of after, twice over.
    void expectStructureRoundTrip()
    {
        const QByteArray afterText = structureOf(m_scene);
        for (int i = 0; i < 2; ++i) {
            undo()->undo();
            settle();
            EXPECT_EQ(structureOf(m_scene).toStdString(), m_beforeText.toStdString()) << "undo " << i;
            undo()->redo();
            settle();
            EXPECT_EQ(structureOf(m_scene).toStdString(), afterText.toStdString()) << "redo " << i;
        }
    }
    static std::string firstDifference(const QByteArray& a, const QByteArray& b)
    {
        int at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at])
            ++at;
        return " at " + std::to_string(at) + " of " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + ": "
               + a.mid(std::max(0, at - 40), 80).toHex().toStdString() + " vs "
               + b.mid(std::max(0, at - 40), 80).toHex().toStdString();
    }
    // The record before an edit, noting the structure for a readable
    // failure.
    QByteArray beforeRecord()
    {
        m_beforeText = structureOf(m_scene);
        return record();
    }
    QByteArray m_beforeText;
    QString lastUndoName()
    {
        Undo* last = undo()->index() > 0 ? undo()->undoAtIndex(undo()->index() - 1) : nullptr;
        return last ? last->name() : QString();
    }

    static point_d position(Layer* layer) { return layer->position(); }

    static inline const QPoint Origin {40, 40};
    // Set before SetUp by tests of the view data the graph panel keeps.
    bool m_keepGraphPanel = false;
    Scene* m_scene = nullptr;
    ViewportController* m_viewport = nullptr;
    QWidget* m_canvas = nullptr;
};

} // namespace krel::test
