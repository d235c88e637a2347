/*
 * A test fixture that turns scene positions into canvas pixels, plays mouse and key gestures
 * there, and reads back the layers, the undo stack and the evaluation state. A test adds
 * rectangles with rectLayer, then calls showCanvas and then activateLayerTool. After that, at and
 * handleAt supply the pixels that press, drag and click expect. The scene pointer and the canvas
 * are shared by nearly all helpers: controller, overlay and cacheOf return null without a canvas,
 * while the mapping and gesture helpers dereference it and must come after showCanvas.
 */
#pragma once
// The layer tool in the real application: a vector scene of rectangle
// layers is the active graph and shows on the stand-in canvas, which is the
// program's active viewport; the tools are registered through their
// registration records and activated through the tool manager, and the
// tests press, drag, release and type on the canvas as a person does.

#include "plugins/standard/plugin/registration_table.h"
#include "plugins/standard/tools/gizmo_tool.h"
#include "plugins/standard/tools/layer_tool.h"
#include "plugins/standard/tools/layer_tool_overlay.h"
#include "plugins/viewport/viewport_canvas.h"
#include "tests/studio/undo/node_records_support.h"

#include "studio/command_manager/program_scene_support.h"
#include "studio/widgets/widget_fixture.h"

#include "studio/commands/undo_manager.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"
#include "studio/gui/gui_manager.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/source_nodes.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/tool_information.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/tool_gizmo.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/paint/material.h"
#include "studio/core/core.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <memory>

namespace krel::test {
using namespace krel::standard;

class LayerToolCanvas : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The flag outlives the fixture object, which Google Test builds anew for each test, so
        // the resources and both tools are registered once per process.
        static bool registered = false;
        if (!registered) {
            registered = true;
            registerStandardResources();
            PluginFactory::current()->registerPluginTool(LayerTool::info());
            PluginFactory::current()->registerPluginTool(GizmoTool::info());
        }
        m_scene = openSceneItem([] { return new GraphicScene(); }, 400, 300);
    }

    void TearDown() override
    {
        // The order matters: the tool is dropped and the active viewport cleared while the canvas
        // still exists, because the controller is reached through the canvas and must not stay
        // registered once the canvas is destroyed.
        core::tools()->setTool(nullptr);
        if (core().gui())
            core().gui()->setActiveViewport(nullptr);
        canvas.reset();
        core::selection()->clearSelection();
        settle();
        WidgetTest::TearDown();
    }

    static Graphic filledRect(const bounds_d& r)
    {
        Graphic g;
        GraphicBuilder builder(&g);
        // drawRect takes a corner and a size, so the bounds are converted: corners (10, 20) and
        // (110, 70) become x 10, y 20, width 100, height 50.
        builder.drawRect(r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1, 1, 0.0);
        builder.endGraphic();
        Material m;
        Color fill;
        fill.fromQColor(QColor(40, 60, 220));
        m.setFillColor(fill);
        // Without a stroke the painted area ends at the rectangle's own edges, so a test can work
        // out from r which points hit the layer.
        m.setStrokeFill(NoFill);
        g.material = m;
        return g;
    }

    // A layer (under `parent` when given) drawing a filled rectangle.
    Layer* rectLayer(const bounds_d& r, const QString& name, Layer* parent = nullptr)
    {
        auto* node = new StaticVirudiNode(new Graphic(filledRect(r)));
        node->init();
        node->setName(name + QStringLiteral(" content"));
        m_scene->insertNode(node);
        Layer* layer = m_scene->createLayer(nullptr);
        layer->setName(name);
        // The node is both placed in the layer and made its render node; the second call is what
        // ties the layer's picture to this rectangle.
        node->setLayer(layer);
        layer->setRenderNode(node, 0);
        if (parent)
            layer->setParentLayer(parent, -1);
        return layer;
    }

    // The canvas showing the scene at the scale with the scene origin at
    // `origin`, snapping off; the program's active viewport.
    ViewportController* showCanvas(double scale = 1.0, const QPoint& origin = QPoint(40, 30))
    {
        canvas = std::make_unique<viewport::ViewportCanvas>();
        canvas->resize(500, 400);
        canvas->show();
        // A null result means the window was never exposed. The canvas object exists by then but
        // shows no scene and is not the active viewport, so a test must check the result before
        // going on.
        if (!QTest::qWaitForWindowExposed(canvas.get()))
            return nullptr;
        canvas->showScene(dynamic_cast<SceneCache*>(core().cache()), GraphAddress());
        ViewportController* c = canvas->controller();
        // Both kinds of snapping would pull a dragged point away from the pointer, and expected
        // positions could no longer be computed from the pixel distance.
        c->setIsSnapEnabled(false);
        c->setPixelSnapEnabled(false);
        setViewOrigin(c, origin, scale);
        if (core().gui())
            core().gui()->setActiveViewport(c);
        settle();
        return c;
    }
    ViewportController* controller() const { return canvas ? canvas->controller() : nullptr; }

    bool evaluated()
    {
        // An idle controller is not enough, since the cache may still be dirty before an
        // evaluation starts. A missing controller or cache counts as not finished, so the result
        // is then false rather than a crash.
        const bool done = spinUntil([&] {
            settle();
            CacheController* c = core::controller();
            NodeCache* cache = core::cacheManager()->cacheForNode(m_scene, false, false);
            return c && !c->isEvaluating() && cache && !cache->isDirty() && !cache->isWashing();
        });
        settle();
        return done;
    }

    LayerTool* activateLayerTool()
    {
        core::tools()->activateTool(LayerTool::TypeName);
        settle();
        // The cast gives null when activation left another tool, or none, current; the resets
        // below are then skipped and the caller receives null.
        auto* tool = dynamic_cast<LayerTool*>(core::tools()->currentTool());
        // The tool manager keeps a tool's options from one activation to
        // the next: every test starts with the pivot on the layer's pivot.
        if (tool && tool->parameterValue(LayerTool::CoordinateParameter).toInt() != 0) {
            tool->setParameterValue(LayerTool::CoordinateParameter, 0);
            settle();
        }
        // The reset button acts on a change of its value: one left pressed
        // by an earlier test would not act again.
        if (tool && tool->parameterValue(LayerTool::ResetParameter).toBool()) {
            tool->setParameterValue(LayerTool::ResetParameter, false);
            settle();
        }
        return tool;
    }

    // Finds the overlay by type among the viewport's layers and returns the first match, or null
    // when there is no canvas or no such overlay.
    LayerToolOverlay* overlay() const
    {
        if (!controller())
            return nullptr;
        for (ViewportLayer* l : controller()->layers())
            if (auto* o = dynamic_cast<LayerToolOverlay*>(l))
                return o;
        return nullptr;
    }

    LayerCache* cacheOf(Layer* layer) const
    {
        SceneCache* scene = controller() ? controller()->cache() : nullptr;
        return scene ? scene->cacheForLayer(layer) : nullptr;
    }

    // Where a scene point shows on the canvas.
    QPoint at(const point_d& p) const
    {
        const point_d v = (controller()->hierarchyTransform() * controller()->transform()).map(p);
        // Rounds to the nearest pixel, halves away from zero: 140.5 gives 141. A bare cast would
        // turn 140.9 into 140 and miss by a pixel.
        return QPoint(int(std::lround(v.x)), int(std::lround(v.y)));
    }
    // Where a handle's origin shows on the canvas.
    QPoint handleAt(ToolGizmo* gizmo) const
    {
        // The handle's local origin goes through the gizmo's global transform first and the
        // overlay's scene transform second. The overlay must exist, so the tool has to be active
        // on a shown canvas.
        const point_d v = overlay()->sceneTransform().map(gizmo->globalTransform().map(point_d(0.0, 0.0)));
        return QPoint(int(std::lround(v.x)), int(std::lround(v.y)));
    }

    void moveTo(const QPoint& p, Qt::MouseButtons buttons = Qt::LeftButton,
                Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The real cursor is moved as well, so code that asks QCursor for the position agrees with
        // the event.
        QCursor::setPos(canvas->mapToGlobal(p));
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(canvas->mapToGlobal(p)), Qt::NoButton, buttons, mods);
        QApplication::sendEvent(canvas.get(), &move);
    }
    void press(const QPoint& p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // A move with no button held comes first, so the canvas has seen the pointer at p before
        // the button goes down. Nothing settles here, which leaves the gesture open for a test to
        // inspect.
        moveTo(p, Qt::NoButton, mods);
        QTest::mousePress(canvas.get(), Qt::LeftButton, mods, p);
    }
    void release(const QPoint& p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseRelease(canvas.get(), Qt::LeftButton, mods, p);
        settle();
    }
    void click(const QPoint& p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        press(p, mods);
        release(p, mods);
    }
    // A press, four moves to the end and, unless `keep`, the release.
    void drag(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        press(from, mods);
        // Multiplying before dividing makes the last step land exactly on the end. QPoint division
        // rounds: from x 100 to 110 the moves go to 103, 105, 108 and 110.
        for (int step = 1; step <= 4; ++step)
            moveTo(from + (to - from) * step / 4, Qt::LeftButton, mods);
        release(to, mods);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The events go straight to the canvas, so it needs no keyboard focus. They carry no text,
        // only the key and modifiers.
        QKeyEvent down(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(canvas.get(), &down);
        QKeyEvent up(QEvent::KeyRelease, k, mods);
        QApplication::sendEvent(canvas.get(), &up);
        settle();
    }

    void select(const QList<Node*>& nodes) { core::selection()->setSelection(nodes, SelectionReplace); settle(); }

    UndoManager* undo() { return UndoManager::current(); }
    QString lastUndoName()
    {
        // The entry before the index is the last one applied: index 3 reads entry 2. Index 0 gives
        // -1, which the range check turns into an empty name.
        const int i = undo()->index() - 1;
        return i >= 0 && i < undo()->size() ? undo()->undoAtIndex(i)->name() : QString();
    }
    QByteArray record() const { return normalisedRecord(m_scene); }

    // Nothing a gesture opens is left open.
    void expectNothingOpen(const QList<Layer*>& layers)
    {
        EXPECT_EQ(undo()->openGroup(), nullptr);
        EXPECT_EQ(undo()->pendingCapture(), nullptr);
        for (Layer* layer : layers)
            EXPECT_TRUE(layer->canSnap()) << layer->name().toStdString();
        CacheController* c = core::controller();
        // The fatal check protects the dereference below, but it leaves only this helper; the
        // calling test carries on.
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->isPreview());
    }

    // These three read the layer's own parameters, not its cache, so they do not depend on an
    // evaluation having finished.
    static point_d positionOf(Layer* layer) { return layer->parameterValue(Layer::PositionParameter).value<point_d>(); }
    static point_d scaleOf(Layer* layer) { return layer->parameterValue(Layer::ScaleParameter).value<point_d>(); }
    static double rotationOf(Layer* layer) { return layer->parameterValue(Layer::RotationParameter).toDouble(); }

    // Set anew by SetUp for each test; the fixture never deletes it.
    Scene* m_scene = nullptr;
    // Null until showCanvas runs and again after TearDown; a second showCanvas call destroys the
    // earlier canvas, so controllers taken from it must not be kept.
    std::unique_ptr<viewport::ViewportCanvas> canvas;
};

} // namespace krel::test
