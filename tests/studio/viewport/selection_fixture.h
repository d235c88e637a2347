#pragma once
// A scene of vector and raster layers shown in a viewport controller whose
// selection layer follows an installed selection manager. View pixels and
// scene units coincide (scale 1, scene and viewport the same size) unless a
// test zooms.

#include "viewport_test_support.h"

#include "tests/studio/evaluation/layer_scene_fixture.h"

#include "studio/document/selection_manager.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/selection_set.h"
#include "studio/viewport/uber_selection_layer.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <memory>

namespace krel::test {

inline Graphic rectGraphic(double x, double y, double w, double h)
{
    Graphic g;
    GraphicBuilder b(&g);
    b.drawRect(x, y, w, h, 1, 0.0);
    b.endGraphic();
    return g;
}

inline Graphic openLine(const point_d& a, const point_d& b)
{
    Graphic g;
    GraphicBuilder builder(&g);
    builder.moveTo(a);
    builder.lineTo(b);
    builder.endGraphic();
    return g;
}

class SelectionScene
{
public:
    SelectionScene() : s(1000, 500) {}
    ~SelectionScene()
    {
        // The controller keeps these settings between runs: leave the
        // defaults for the next test.
        if (c)
            defaultSettings();
        c.reset();
        ViewportController::installSelectionManager(nullptr);
    }

    // A root layer (or a child of parent) whose render node gives `g`.
    Layer* vectorLayer(const Graphic& g, Layer* parent = nullptr)
    {
        Layer* layer = s.addLayer(parent);
        PaintNode* node = s.addPaint(layer, DataGraphic);
        node->graphic = g;
        renderOf[layer] = node;
        return layer;
    }
    Layer* rasterLayer(const Color& color, const point_d& position, unsigned int w, unsigned int h)
    {
        Layer* layer = s.addLayer();
        PaintNode* node = s.addPaint(layer, DataRaster);
        node->color = color;
        node->position = position;
        node->width = w;
        node->height = h;
        renderOf[layer] = node;
        return layer;
    }
    // Builds the caches, evaluates once and shows the scene.
    void show(bool addToController = true)
    {
        s.makeCache();
        s.pass();
        ViewportController::installSelectionManager(&selection);
        selection.activeGraphChanged(&s.scene, nullptr);
        c = std::make_unique<ViewportController>(nullptr);
        followViewTransform(*c);
        resizeViewport(*c, 1000, 500);
        if (addToController)
            c->setCache(s.cache.get(), GraphAddress());
        defaultSettings();
        c->init();
        layer = c->selectionLayer();
    }
    void defaultSettings()
    {
        c->setMarqueeMode(RectangleMarquee);
        c->setIsTolerent(false);
        c->setPaintSelectionRadius(20);
        c->setLayerSelectionMode(SelectTopLevelLayer);
    }
    PaintNode* render(Layer* l) const { return renderOf.value(l); }
    SceneNodeCache* cacheOf(Node* node) const
    {
        return dynamic_cast<SceneNodeCache*>(s.cache->cacheForNode(node, false));
    }
    LayerCache* layerCache(Layer* l) const { return s.layerCache(l); }
    Graphic* graphicOf(Layer* l) const { return static_cast<Graphic*>(cacheOf(render(l))->selectionData(1)); }
    // The stored component mask of a layer's render node.
    GraphicMask maskOf(Layer* l, Component kind)
    {
        return GraphicMask(selection.retrieveComponentSelection(render(l), kind));
    }
    ComponentMask rootMask(Layer* l, Component kind)
    {
        GraphicMask m = maskOf(l, kind);
        return m.maskForGraphic(graphicOf(l));
    }
    // Selects the layers' render nodes with a component selection.
    void selectComponents(Layer* l, Component kind, const std::vector<unsigned int>& indices)
    {
        GraphicMask mask(kind);
        mask.maskForGraphic(graphicOf(l)).fromVector(indices);
        selection.setComponentSelection(SelectionSet(render(l), mask), SelectionReplace);
    }

    // An event as the host makes it: the scene position goes back through
    // the controller's transforms.
    ViewportMouseEvent event(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons,
                             Qt::KeyboardModifiers mods)
    {
        QMouseEvent qe(type, QPointF(x, y), button, buttons, mods);
        return ViewportMouseEvent(&qe, c.get(), point_d(x, y));
    }
    void hover(int x, int y, ViewportMouseEvent* out = nullptr)
    {
        ViewportMouseEvent e = event(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        c->mouseMoveEvent(&e);
        if (out)
            *out = e;
    }
    void press(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier, ViewportMouseEvent* out = nullptr)
    {
        ViewportMouseEvent e = event(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton, mods);
        c->mousePressEvent(&e);
        if (out)
            *out = e;
    }
    void drag(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        ViewportMouseEvent e = event(QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton, mods);
        c->mouseMoveEvent(&e);
    }
    void release(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier, ViewportMouseEvent* out = nullptr)
    {
        ViewportMouseEvent e = event(QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton, mods);
        c->mouseReleaseEvent(&e);
        if (out)
            *out = e;
    }
    void click(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        press(x, y, mods);
        release(x, y, mods);
    }
    void key(int key, bool down = true)
    {
        QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier);
        if (down)
            c->keyPressEvent(&e);
        else
            c->keyReleaseEvent(&e);
    }

    LayerScene s;
    SelectionManager selection;
    std::unique_ptr<ViewportController> c;
    UberSelectionLayer* layer = nullptr;
    QHash<Layer*, PaintNode*> renderOf;
};

} // namespace krel::test
