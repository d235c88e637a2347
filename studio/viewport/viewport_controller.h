#pragma once
// The model behind one viewport. It owns the stack of viewport layers,
// knows which scene cache is shown, dispatches mouse, hover, key, enter,
// leave and resize input to the layers in a fixed order, keeps the view
// state (offset, scale, transforms, units, colour space), manages the gizmo
// layer of the single selected node and fronts the snap manager. The widget
// that shows the viewport (a plug-in's) creates the controller, feeds it Qt
// events, keeps its view transform up to date and paints what the layers
// draw.
//
// Threading: GUI thread only; driven by the host widget's events and by Qt
// signals of the selection manager and the layers.

#include "studio/core/event_dispatcher.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/evaluation/snap_source.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/unit_manager.h"

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/raster/color.h"

#include <QByteArray>
#include <QColorSpace>
#include <QCursor>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class QContextMenuEvent;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QEvent;
class QKeyEvent;
class QMenu;
class QResizeEvent;
class QWidget;

namespace krel {

class CacheController;
class Scene;
class SceneCache;
class SceneNodeCache;
class SnapManager;
class UberSelectionLayer;
class ViewportLayer;
class ViewportMouseEvent;

class ViewportController : public QObject, public IEventListener
{
    Q_OBJECT
public:
    enum LayerPosition : int {
        // Below the layers of the same category already in the stack.
        BelowCategory = 0,
        // Above them.
        AboveCategory = 1,
    };

    // The selection manager whose node selection the controller follows;
    // the application object installs it (null uninstalls). Controllers
    // connect to the one installed when they are made.
    static void installSelectionManager(SelectionManager* manager);
    static SelectionManager* selectionManager();
    // The application's cache controller, whose last completed output the
    // scene layers paint; the application object installs it (null
    // uninstalls).
    static void installCacheController(CacheController* controller);
    static CacheController* cacheController();
    // Fills a context menu from the menu definition with the id; the
    // application object installs the GUI's menu factory (null uninstalls).
    using MenuFiller = std::function<void(QMenu* menu, const QByteArray& id)>;
    static void installMenuFiller(MenuFiller filler);

    // The QObject has no parent; the widget is only remembered.
    explicit ViewportController(QWidget* widget);
    // Writes the "viewport" settings, switches to no scene, then deletes
    // every layer still in the stack.
    ~ViewportController() override;

    // ---- Layer stack ----
    void init();
    void addLayer(ViewportLayer* layer, LayerPosition position);
    // The caller keeps ownership of a removed layer.
    void removeLayer(ViewportLayer* layer);
    std::vector<ViewportLayer*> layers() const;
    ViewportLayer* findLayerByType(const QByteArray& id) const;
    UberSelectionLayer* selectionLayer() const;
    void toggleGrid(bool enabled);
    void toggleGuide(bool enabled);
    bool gridIsEnabled() const;
    bool guideIsEnabled() const;
    void toggleAllowGizmo(bool allowed);
    bool allowGizmoIsEnabled() const;
    void setGizmoLayerIsVisible(bool visible);
    bool gizmoLayerIsVisible() const;
    void surrenderControl(ViewportLayer* layer);
    void updateViewport(const bounds_i& rect);
    void setCursor(const QCursor& cursor);
    QCursor cursor() const;
    QWidget* widget() const;

    // ---- Scene ----
    void setCache(SceneCache* cache, const GraphAddress& address);
    SceneCache* cache() const;
    SceneCache* rootCache() const;
    Scene* scene() const;
    Scene* rootScene() const;

    // ---- Input, called by the host ----
    void mousePressEvent(ViewportMouseEvent* event);
    void mouseMoveEvent(ViewportMouseEvent* event);
    void mouseReleaseEvent(ViewportMouseEvent* event);
    void mouseDoubleClickEvent(ViewportMouseEvent* event);
    bool keyPressEvent(QKeyEvent* event);
    bool keyReleaseEvent(QKeyEvent* event);
    void enterEvent(QEvent* event);
    void leaveEvent(QEvent* event);
    void resizeEvent(QResizeEvent* event);

    // ---- Drags and the context menu, forwarded by the host ----
    // Guides ("application/x-guide"), library items of this process and
    // files. Library items are inserted on enter, follow the pointer, stay
    // on drop and are taken back by one undo step on leave.
    void dragEnterEvent(QDragEnterEvent* event);
    void dragMoveEvent(QDragMoveEvent* event);
    void dropEvent(QDropEvent* event);
    void dragLeaveEvent(QDragLeaveEvent* event);
    // A parentless menu that deletes itself once closed.
    QMenu* createContextMenu(QContextMenuEvent* event, QMenu* viewportMenu);

    // ---- Snapping ----
    SnapManager* snapManager() const;
    void setIsSnapEnabled(bool enabled);
    bool isSnapEnabled() const;
    void setPixelSnapEnabled(bool enabled);
    bool isPixelSnapEnabled() const;
    bool snap(const point_d& p, point_d* out) const;
    // With snapping off an empty list answers false and leaves out as it is.
    bool snap(const QVector<SnapQuery>& queries, point_d* out) const;
    point_d snap(const point_d& p) const;
    void clearSnap() const;

    // ---- Selection settings ----
    // Modes as the selection layers number them (MarqueeMode,
    // LayerSelectionMode).
    void setMarqueeMode(int mode);
    int marqueeMode() const;
    void setIsTolerent(bool tolerant);
    bool isTolerent() const;
    void setPaintSelectionRadius(int radius);
    int paintSelectionRadius() const;
    void setLayerSelectionMode(int mode);
    int layerSelectionMode() const;

    // ---- View transform, zoom and units ----
    void setTransform(const trans_affine& transform);
    trans_affine transform() const;
    trans_affine hierarchyTransform() const;
    void setScale(double scale);
    double scale() const;
    void setLinearScale(double scale);
    // Zooms about the scene point p: p keeps its place in the view.
    void setLinearScale(double scale, const point_d& p);
    double linearScale() const;
    void setOffset(const point_d& offset);
    point_d offset() const;
    void centerOffset();
    void reset();
    void zoomIn();
    void zoomOut();
    void zoomToBounds(const bounds_d& bounds);
    std::vector<double> scalePresets() const;
    bounds_i bounds() const;
    int width() const;
    int height() const;
    point_i center() const;
    bounds_d sceneBounds() const;
    point_d sceneCenter() const;
    point_i sceneOffset() const;
    bounds_d visibleSceneBounds() const;
    point_i mousePosition() const;
    void setUnit(Unit unit);
    Unit unit() const;
    void setDpi(int dpi);
    int dpi() const;
    void setScreenDpi(int dpi);
    int screenDpi() const;
    QString convertAndLabel(double length) const;
    void setColorSpace(const QColorSpace& colorSpace);
    QColorSpace colorSpace() const;
    // How the shown scene cache treats the layers outside its isolated one.
    void setIsolationMode(IsolationMode mode);
    IsolationMode isolationMode() const;
    void setSceneChannel(unsigned int id);
    unsigned int sceneChannel() const;
    void setBackgroundColor(const Color& color);
    Color backgroundColor() const;

    void receiveEvent(int code, void* sender, void* a, void* b) override;

public slots:
    void nodeSelectionChanged(krel::SelectionManager::SelectionData data);
    void selectionModeChanged(krel::Component mode);
    void layerEnableChanged(krel::ViewportLayer* layer);

signals:
    void layerAdded(krel::ViewportLayer* layer, krel::ViewportLayer* before);
    void layerRemoved(krel::ViewportLayer* layer);
    void layerEnableToggled(krel::ViewportLayer* layer);
    void contentChanged();
    void mousePositionUpdated(QPoint pt);
    void redraw(krel::bounds_i rect);
    void offsetWasSet(krel::point_d offset);
    void scaleWasSet(double scale);
    void isolationModeSet(krel::IsolationMode mode);
    void sceneBoundsChanged(krel::bounds_d bounds);
    void colorSpaceChanged(QColorSpace colorSpace);
    void channelChanged(uint id);
    void unitChanged(krel::Unit unit);
    void dpiChanged(int dpi);
    void cursorSet(QCursor cursor);
    void marqueeModeChanged(int mode);
    void tolerentChanged(bool tolerant);
    void layerSelectionModeChanged(int mode);
    void paintSelectionRadiusChanged(uint radius);

protected:
    // The selection layer `init` puts in the stack.
    virtual UberSelectionLayer* createSelectionLayer();

private:
    void switchCache(SceneCache* cache);
    void setSceneBounds(const bounds_d& bounds);
    void applyUnit(Unit unit);
    void applyDpi(int dpi);
    void saveOverlayStates();
    void restoreOverlayStates();
    void updateLayerTransform(ViewportLayer* layer);
    void removeNodeGizmoLayer();
    // The gizmo layer of the single selected node whose render cache this
    // is, unless one is shown.
    void makeNodeGizmoLayer(SceneNodeCache* cache);
    friend struct ViewportPendingGizmo;
    void updateNodeGizmoEnabled();
    void setHoverCursor(const QCursor& cursor);
    bool isHit(ViewportLayer* layer, const point_i& pos) const;
    void resetChannel();
    point_d dragScenePoint(const QPoint& pos, bool throughHierarchy) const;
    void releaseDragGuides();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
