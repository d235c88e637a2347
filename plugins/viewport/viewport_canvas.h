#pragma once
// The widget that shows one viewport: it makes the viewport controller,
// forwards mouse, tablet, key, enter, leave and resize input to it, keeps
// the controller's view transform up to date, listens to every layer for
// repaint requests and paints the layers bottom first into a pixel buffer.
//
// Threading: GUI thread only.

#include "studio/core/event_dispatcher.h"
#include "studio/parameters/graph_address.h"

#include "kernel/geometry/primitives.h"

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>

namespace krel {

class Scene;
class SceneCache;
class ViewportController;
class ViewportLayer;

namespace viewport {

class ViewportCanvas : public QWidget, public IEventListener
{
    Q_OBJECT
public:
    using ControllerMaker = std::function<ViewportController*(QWidget* widget)>;

    // `makeController` makes the controller (a plain one when empty); the
    // canvas owns it and calls its `init`.
    explicit ViewportCanvas(QWidget* parent = nullptr, const ControllerMaker& makeController = ControllerMaker());
    ~ViewportCanvas() override;

    ViewportController* controller() const;
    // Shows the scene cache (null: none) reached through the address.
    void showScene(SceneCache* cache, const GraphAddress& address);

    // The size a raster scene layer last attached (event 139 with a
    // pointer to two ints); (0, 0) before one.
    size_i attachedSceneSize() const;
    // The scene-pixel buffer scene-space layers last painted into.
    QImage sceneBuffer() const;
    // The canvas's own menu, shown as the "Viewport" sub-menu of the
    // context menu.
    QMenu* viewportMenu() const;

    void receiveEvent(int code, void* sender, void* a, void* b) override;

    // Whether the canvas hands its own key events to the controller (on by
    // default). A host that routes keys through its own hooks turns it off,
    // so that no key reaches the controller twice; Space still pans.
    void setForwardsKeys(bool forward);

    // How many times a layer has been painted into its picture.
    int layerPaintCount() const;
    // The layers the canvas keeps a picture of.
    Q_INVOKABLE QObjectList picturedLayers() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void updateViewTransform();
    void paintSceneLayer(ViewportLayer* layer, QPainter& viewPainter);
    struct Impl;
    void paintLayer(ViewportLayer* layer);
    void paintDenseLayer(ViewportLayer* layer, const QRegion& area);
    void invalidateLayer(ViewportLayer* layer, const QRegion& area);
    void invalidateAll();
    void shiftScenePictures(double dx, double dy);
    void showScaledScenePictures();
    bool panWith(QMouseEvent* event);
    void listenTo(ViewportLayer* layer);
    void forget(ViewportLayer* layer);
    void repaintArea(const bounds_i& rect);
    ViewportLayer* layerOf(void* sender) const;
    // Follows the scene the controller shows, and its cache.
    void watchScene();
    void stopWatchingScene();
    bool receiveSceneEvent(int code, void* sender);
    void dropScenePictures();

    std::unique_ptr<Impl> d;
};

} // namespace viewport
} // namespace krel
