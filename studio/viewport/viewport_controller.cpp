/*
 * Runs one viewport: it keeps a stack of layers sorted by category, passes them mouse, key, drag
 * and resize events in a fixed order, and holds the view state (scale, offset, units, channel,
 * snapping) they draw with. A scene comes in through `setCache`, which works out the hierarchy
 * transform, lets `switchCache` detach the old scene and attach the new one, and then restores or
 * fits the view. `init` must have run for the standard layers to exist. Scale and offset changes
 * are only stored and announced here; the matrix the layers use changes when someone answers with
 * `setTransform`. Selection changes create and drop the gizmo layer of the selected node, if need
 * be once its cache appears.
 */
#include "studio/viewport/viewport_controller.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/logging.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/document/project.h"
#include "studio/document/scene.h"
#include "studio/document/value_items.h"
#include "studio/document/viewport_guide.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/graph/scene_channel.h"
#include "studio/graph/scene_node.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/parameter.h"
#include "studio/tools/node_tool.h"
#include "studio/tools/viewport_mouse_event.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/viewport/background_layer.h"
#include "studio/viewport/feedback_overlay.h"
#include "studio/viewport/graphic_scene_layer.h"
#include "studio/viewport/grid_layer.h"
#include "studio/viewport/guide_layer.h"
#include "studio/viewport/pixel_selection_layer.h"
#include "studio/viewport/raster_scene_layer.h"
#include "studio/viewport/scene_frame_layer.h"
#include "studio/viewport/snap_layer.h"
#include "studio/viewport/gizmo_layer.h"
#include "studio/viewport/node_gizmo_layer.h"
#include "studio/viewport/snap_manager.h"
#include "studio/viewport/tool_layer.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_feedback.h"
#include "studio/viewport/viewport_layer.h"
#include "studio/viewport/viewport_state_saver.h"

#include <QContextMenuEvent>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QEnterEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QResizeEvent>
#include <QSettings>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace krel {

namespace {

// Node attributes the scene switch reads.
constexpr int kControllerSceneAttribute = 0x80;
// A node on the address with this attribute moves what lies below it, so `setCache` multiplies its
// transform into the hierarchy transform.
constexpr int kControllerSceneNodeAttribute = 0x100;
// Tested on the root scene at each switch: with it the background turns white, without it the
// default grey is used.
constexpr int kControllerVectorSceneAttribute = 0x1000;
// Names of the layers the grid and guide toggles find.
// The material parameter of a layer node.
constexpr unsigned int kControllerMaterialParameter = 25;
// Compared with what `layerId()` returns. If the two stop matching, the toggles find no layer and
// do nothing, and the `...IsEnabled` queries answer false.
const char* const kGridLayerId = "krel.layer.grid";
const char* const kGuideLayerId = "krel.layer.guide";

// One manager shared by all controllers. Being a local static it exists from the first call on,
// whatever the order of static initialisation, and the QPointer turns null by itself when the
// manager is destroyed. The reference lets the same function serve for reading and installing.
QPointer<SelectionManager>& installedSelectionManager()
{
    static QPointer<SelectionManager> manager;
    return manager;
}

// Empty until `installMenuFiller` is called, which is why `createContextMenu` tests it before each
// use.
ViewportController::MenuFiller& installedMenuFiller()
{
    static ViewportController::MenuFiller filler;
    return filler;
}

QPointer<CacheController>& installedCacheController()
{
    static QPointer<CacheController> controller;
    return controller;
}

// A relative test: the difference may be at most a 1e-12th of the smaller magnitude. For 100 and
// 100.001 the left side is about 1e9 against 100, so they differ. If one side is 0 the other must
// be exactly 0, since the right side is then 0.
bool controllerNearlyEqual(double a, double b)
{
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
point_d roundedPoint(const point_d& p) { return point_d(std::round(p.x), std::round(p.y)); }

Color defaultBackground() { return Color(0.2, 0.2, 0.2, 0.0, 1.0); }

// Null without an open project, or when the plugin found under that id is of another type. The
// callers then skip saving and restoring.
ViewportStateSaver* projectStateSaver()
{
    Project* project = Project::current();
    return project ? dynamic_cast<ViewportStateSaver*>(project->plugin(ViewportStateSaver::PluginIdType)) : nullptr;
}

} // namespace

// The render node of a single selected node whose cache the shown scene
// has not made yet: a node inserted while the scene evaluates gets its
// cache when the pass ends. The scene cache announces each cache it makes,
// and the node's gizmo layer is made then.
struct ViewportPendingGizmo : public IEventListener {
    explicit ViewportPendingGizmo(ViewportController* owner) : controller(owner) {}
    // Unregisters from the cache, which would otherwise keep calling a listener that is gone.
    ~ViewportPendingGizmo() override { forget(); }

    // Registers with a cache once: a second wait on the same cache just replaces the two ids. With
    // a null cache both ids stay null, and nothing is waited for.
    void wait(SceneCache* shown, Node* chosen, Node* render)
    {
        if (cache != shown) {
            forget();
            cache = shown;
            if (cache)
                cache->addEventListener(this, QByteArrayLiteral("Viewport Controller Gizmo"));
        }
        // Ids are kept instead of pointers, so a node that is deleted during the wait leaves no
        // dangling pointer behind and can still be compared.
        selected = cache && chosen ? chosen->uniqueId() : QUuid();
        node = cache && render ? render->uniqueId() : QUuid();
    }

    // Does no harm when nothing is pending. The listener has to be removed before the pointer is
    // cleared, as the pointer is the one record of where it was registered.
    void forget()
    {
        if (cache)
            cache->removeEventListener(this);
        cache = nullptr;
        selected = QUuid();
        node = QUuid();
    }

    // Whether the selection change ends the wait, as it would remove a
    // shown gizmo: its node or render node left, or a node was added.
    bool endedBy(const SelectionManager::SelectionData& data) const
    {
        if (!data.added.isEmpty())
            return true;
        for (Node* gone : data.removed)
            if (gone && (gone->uniqueId() == selected || gone->uniqueId() == node))
                return true;
        return false;
    }

    void receiveEvent(int code, void* sender, void* a, void*) override
    {
        // The sender arrives as a void pointer, so it has to be compared with the address of the
        // base class it is sent as. With several bases the address of the SceneCache itself could
        // differ from that.
        if (!cache || sender != static_cast<AbstractParameterModel*>(cache))
            return;
        if (code == CacheDeleted || code == ModelWillBeDestroyed || code == ModelDeleted) {
            forget();
            return;
        }
        // A void pointer has to be cast back to the type it was passed as, here NodeCache. Only
        // from there can the dynamic cast find out whether the new cache belongs to a scene node.
        auto* made = code == CacheNodeAdded ? dynamic_cast<SceneNodeCache*>(static_cast<NodeCache*>(a)) : nullptr;
        if (!made || node.isNull() || !made->node() || made->node()->uniqueId() != node)
            return;
        // The wait ends before the layer is made, so an event raised by that work finds no cache
        // here and returns at once instead of making a second layer.
        forget();
        controller->makeNodeGizmoLayer(made);
    }

    ViewportController* controller;
    // Set exactly while this object is registered as a listener on it. Not owned.
    SceneCache* cache = nullptr;
    // Removing either of the two nodes from the selection ends the wait, but a newly made cache is
    // matched against `node` alone.
    QUuid selected;
    QUuid node;
};

// State of one controller. The stack owns the layers; the other lists and layer pointers refer to
// the same objects and have to be cleared when a layer leaves.
struct ViewportController::Impl
{
    explicit Impl(ViewportController* owner) : pendingGizmo(owner) {}

    struct ViewState
    {
        point_d offset;
        double scale = 1.0;
    };

    // Keyed by the id of the root scene. Written when a scene is left and read when it is shown
    // again, so each scene comes back at the zoom and offset it was left with for as long as this
    // controller lives.
    QHash<QUuid, ViewState> viewStates;
    // Ascending by category, the lowest layer first. `addLayer` keeps this order and relies on it
    // to find the place of a new layer.
    std::vector<ViewportLayer*> stack;
    // Descending by category, the reverse of the stack, so the higher layers are offered an event
    // first. An interactive layer is in exactly one of `interactive`, `gizmos` (category 8) and
    // `handles` (category 5), except the selection layer, which is in none of them.
    std::vector<ViewportLayer*> interactive;
    std::vector<ViewportLayer*> gizmos;
    std::vector<ViewportLayer*> handles;
    // The layer that took a press. It gets the following moves and releases until it answers
    // ReleaseMouse, calls `surrenderControl`, declines a later press or leaves the stack.
    ViewportLayer* mouseHolder = nullptr;
    ViewportLayer* hoverLayer = nullptr;
    // Kept out of the three event lists and called by name, because it has its own fixed places in
    // the order of events.
    UberSelectionLayer* selectionLayer = nullptr;
    GizmoLayer* nodeGizmoLayer = nullptr;

    trans_affine hierarchyTransform;
    // Changed by `setTransform` alone. After `setScale` or `setOffset` it is out of date until a
    // listener of their signals has set a new one.
    trans_affine viewTransform;
    double scale = 1.0;
    // In scene units, not pixels. Zero puts the middle of the scene in the middle of the viewport.
    point_d offset;
    bounds_i sceneBounds;
    // In pixels. Invalid until the first `resizeEvent`, and `width()` and `height()` answer 0
    // until then.
    bounds_i viewportBounds;
    // Must stay ascending: `zoomIn` takes the first entry above the current scale and `zoomOut`
    // the last one below it. The ends equal the limits in `setScale`.
    std::vector<double> scalePresets{0.01, 0.1, 0.25, 0.5, 0.667, 1, 1.5, 2, 3, 4, 6, 8, 10, 16, 32};
    Unit unit = NoUnit;
    int dpi = 0;
    int screenDpi = 0;

    point_d lastMousePosition;
    QWidget* widget = nullptr;
    SceneCache* cache = nullptr;
    // The cache of the scene at the root of the hierarchy, or the shown cache itself when the root
    // is not a scene. The scene bounds, view states, overlay states and background come from the
    // root scene, while the initial unit and dpi, the guides and the scene offset come from the
    // shown one.
    SceneCache* rootCache = nullptr;
    Scene* rootScene = nullptr;
    Scene* scene = nullptr;
    // The project may close while a scene is still shown.
    QPointer<Project> project;
    // Pairs the enter and leave calls of the selection layer, which can be hovered at the same
    // time as another layer and so is not covered by `hoverLayer`.
    bool selectionHovered = false;
    QColorSpace colorSpace = QColorSpace(QColorSpace::SRgb);
    int marqueeMode = 0;
    int layerSelectionMode = 2;
    Color backgroundColor = defaultBackground();
    QCursor cursor;
    IsolationMode isolationMode = IsolationHide;
    std::unique_ptr<SnapManager> snapManager;
    unsigned int sceneChannel = 1;
    int paintSelectionRadius = 20;
    bool snapping = false;
    bool pixelSnapping = false;
    bool gizmoVisible = false;
    bool gizmosAllowed = true;
    // Set when a scene arrives before the viewport has a usable size. The next `resizeEvent` then
    // does the fitting.
    bool fitPending = false;
    bool tolerant = false;

    // The guide the running guide drag made, and the guides this viewport
    // made by drags and owns until they are dropped (a dropped guide goes
    // to its scene).
    ViewportGuide* draggedGuide = nullptr;
    // Remembered for the length of the drag, so the guide is updated in and removed from the scene
    // it was added to, even if another scene is shown meanwhile.
    Scene* draggedGuideScene = nullptr;
    std::vector<std::unique_ptr<ViewportGuide>> madeGuides;
    // Layers of the scene nodes the running library-item drag inserted,
    // and the undo step that inserted them.
    QList<Layer*> droppedLayers;
    // Used just as an identity to compare with the top undo step; it is not dereferenced.
    Undo* insertionStep = nullptr;
    point_i lastDragPosition = point_i(0, 0);
    // Keeps `removeLayer` from emitting signals while the destructor takes the stack apart.
    bool tearingDown = false;
    ViewportPendingGizmo pendingGizmo;
};

// Has to be called before a controller is constructed: the constructor makes the selection
// connections, and they are not made later for a manager installed afterwards.
void ViewportController::installSelectionManager(SelectionManager* manager)
{
    installedSelectionManager() = manager;
}

SelectionManager* ViewportController::selectionManager() { return installedSelectionManager(); }

void ViewportController::installCacheController(CacheController* controller)
{
    installedCacheController() = controller;
}

CacheController* ViewportController::cacheController() { return installedCacheController(); }

void ViewportController::installMenuFiller(MenuFiller filler) { installedMenuFiller() = std::move(filler); }

// The widget is remembered but does not become the parent, so it does not delete the controller.
// The stack stays empty until `init()` is called.
ViewportController::ViewportController(QWidget* widget) : QObject(nullptr), d(std::make_unique<Impl>(this))
{
    // The signal arguments, for queued connections and signal spies.
    static const bool registered = [] {
        qRegisterMetaType<ViewportLayer*>("krel::ViewportLayer*");
        qRegisterMetaType<bounds_i>("krel::bounds_i");
        qRegisterMetaType<bounds_d>("krel::bounds_d");
        qRegisterMetaType<point_d>("krel::point_d");
        qRegisterMetaType<Unit>("krel::Unit");
        qRegisterMetaType<IsolationMode>("krel::IsolationMode");
        return true;
    }();
    Q_UNUSED(registered)
    d->widget = widget;
    d->snapManager = std::make_unique<SnapManager>(this);
    QSettings settings;
    settings.beginGroup(QStringLiteral("viewport"));
    // The saved values go straight into the members, so no change signal is sent for them. Whoever
    // shows these settings has to read them once after construction.
    d->layerSelectionMode = settings.value(QStringLiteral("layerSelection"), 2).toInt();
    d->marqueeMode = settings.value(QStringLiteral("marquee"), 0).toInt();
    // The key is spelled the same way in the destructor. Changing one of the two would lose the
    // stored setting.
    d->tolerant = settings.value(QStringLiteral("tolerence"), false).toBool();
    settings.endGroup();
    if (SelectionManager* selection = installedSelectionManager()) {
        connect(selection, &SelectionManager::nodeSelectionChanged, this, &ViewportController::nodeSelectionChanged);
        connect(selection, &SelectionManager::selectionModeChanged, this, &ViewportController::selectionModeChanged);
    }
}

ViewportController::~ViewportController()
{
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("viewport"));
        settings.setValue(QStringLiteral("layerSelection"), d->layerSelectionMode);
        settings.setValue(QStringLiteral("marquee"), d->marqueeMode);
        settings.setValue(QStringLiteral("tolerence"), d->tolerant);
        settings.endGroup();
        settings.sync();
    }
    // Must come before the switch below: guides still listed are looked for in the shown scene,
    // and the switch clears that pointer.
    releaseDragGuides();
    // Stores the overlay states and removes the listeners while the layers it has to tell are
    // still alive.
    switchCache(nullptr);
    // The stack owns its layers, the selection layer and the node gizmo
    // layer included; a layer must not call back into a half-gone stack.
    // Layers leave one at a time, so that a layer that takes a layer it
    // owns out of the stack as it goes (the tool layer its tool's gizmo
    // layer) is the only one to delete it.
    d->tearingDown = true;
    // Found out before the loop empties the stack. A node gizmo layer in the stack is deleted by
    // the loop, one outside it is deleted afterwards, so it goes exactly once.
    const bool nodeGizmoInStack =
        d->nodeGizmoLayer && std::find(d->stack.begin(), d->stack.end(), d->nodeGizmoLayer) != d->stack.end();
    d->interactive.clear();
    d->gizmos.clear();
    d->handles.clear();
    d->mouseHolder = nullptr;
    d->hoverLayer = nullptr;
    d->selectionLayer = nullptr;
    GizmoLayer* nodeGizmo = d->nodeGizmoLayer;
    d->nodeGizmoLayer = nullptr;
    // Reads the front anew on each round instead of iterating, because `removedFromViewport` may
    // take further layers out of the stack.
    while (!d->stack.empty()) {
        ViewportLayer* layer = d->stack.front();
        // Erased before it is told: if the layer asks to be removed again from inside the call,
        // `removeLayer` no longer finds it and returns.
        d->stack.erase(d->stack.begin());
        disconnect(layer, &ViewportLayer::enableChanged, this, &ViewportController::layerEnableChanged);
        layer->removedFromViewport(this);
        delete layer;
    }
    if (nodeGizmo && !nodeGizmoInStack)
        delete nodeGizmo;
    // Goes after the layers, since they are handed the controller in `removedFromViewport` and can
    // still ask it for the snap manager there.
    d->snapManager.reset();
}

// ---- Layer stack ----------------------------------------------------------

void ViewportController::init()
{
    // The selection layer marks a finished setup, so a second call adds nothing.
    if (d->selectionLayer)
        return;
    // Each layer goes in below its category's existing members; the order
    // below is what gives the standard stack its shape.
    auto add = [this](ViewportLayer* layer, bool initialise, bool enabled) {
        if (!layer)
            return;
        if (initialise)
            layer->init();
        // Before `addLayer` connects the layer, so switching it off at the start sends no
        // `layerEnableToggled`.
        if (!enabled)
            layer->setEnabled(false);
        addLayer(layer, BelowCategory);
    };
    add(new BackgroundLayer(), true, true);
    add(new RasterSceneLayer(), false, true);
    add(new GraphicSceneLayer(), false, true);
    add(new GridLayer(), true, false);
    auto* toolLayer = new ToolLayer();
    add(toolLayer, true, true);
    // The member has to be set before the layer is added, because `addLayer` compares against it
    // to keep the selection layer out of the event lists.
    d->selectionLayer = createSelectionLayer();
    add(d->selectionLayer, false, true);
    // The committed pixel selection's outline; it switches itself on and off
    // with the selection mode, and starts from the mode in force.
    add(new PixelSelectionLayer(), true, true);
    add(new SceneFrameLayer(), true, true);
    add(new GuideLayer(), true, false);
    add(new SnapLayer(), true, true);
    // The vector plug-in's info overlay when it registered one, else the
    // registry's plain stand-in with that id.
    if (PluginFactory* registry = PluginFactory::current())
        add(registry->createViewportLayer(QByteArrayLiteral("krel.layer.virudi_info")), true, false);
    add(new FeedbackOverlay(), true, true);
}

UberSelectionLayer* ViewportController::createSelectionLayer() { return new UberSelectionLayer(); }

// Layers in hierarchy space follow the nested position of the shown scene, the others get the
// plain view transform. When no scene node lies on the address the hierarchy transform is the
// identity and both come out the same.
void ViewportController::updateLayerTransform(ViewportLayer* layer)
{
    if (layer->transformSpace() == ViewportLayer::HierarchyTransformSpace)
        layer->updateSceneTransform(d->hierarchyTransform * d->viewTransform, d->scale);
    else
        layer->updateSceneTransform(d->viewTransform, d->scale);
}

// Puts the layer at one end of its category and takes it over; null and a layer already in the
// stack are ignored. With categories 1, 5, 5, 8 in the stack, a new layer of category 5 lands at
// index 1 for BelowCategory and at index 3 otherwise.
void ViewportController::addLayer(ViewportLayer* layer, LayerPosition position)
{
    if (!layer || std::find(d->stack.begin(), d->stack.end(), layer) != d->stack.end())
        return;
    const int category = layer->category();
    auto at = std::find_if(d->stack.begin(), d->stack.end(), [&](ViewportLayer* l) {
        return position == BelowCategory ? l->category() >= category : l->category() > category;
    });
    updateLayerTransform(layer);
    const auto placed = d->stack.insert(at, layer);
    // Null when the new layer is the topmost one. Passed along with `layerAdded`, so a listener
    // can tell where the layer went.
    ViewportLayer* above = (placed + 1) != d->stack.end() ? *(placed + 1) : nullptr;

    // The selection layer is called directly by the event handlers; in one of these lists it would
    // get the same event twice.
    if (layer->isInteractive() && layer != d->selectionLayer) {
        updateLayerTransform(layer);
        if (category == 5) {
            d->handles.push_back(layer);
        } else if (category == 8) {
            if (position == BelowCategory)
                d->gizmos.insert(d->gizmos.begin(), layer);
            else
                d->gizmos.push_back(layer);
        } else {
            // This list descends, so the comparisons run the other way round from the stack's.
            // With 9, 7, 3 in it, a new layer of category 7 lands at index 1 for BelowCategory and
            // at index 2 otherwise.
            auto it = std::find_if(d->interactive.begin(), d->interactive.end(), [&](ViewportLayer* l) {
                return position == BelowCategory ? l->category() <= category : l->category() < category;
            });
            d->interactive.insert(it, layer);
        }
    }
    layer->setViewport(this);
    connect(layer, &ViewportLayer::enableChanged, this, &ViewportController::layerEnableChanged);
    // A layer added while a scene is shown has missed the notice `switchCache` gave, so it gets
    // its own here.
    if (d->rootScene)
        layer->viewportSceneDidChange(d->rootScene, d->cache);
    updateLayerTransform(layer);
    emit layerAdded(layer, above);
    emit redraw(bounds_i());
}

// Takes the layer out without deleting it: from here on it belongs to the caller, as
// `removeNodeGizmoLayer` shows. A layer that is not in the stack is just logged, so calling this
// twice does nothing more.
void ViewportController::removeLayer(ViewportLayer* layer)
{
    auto it = std::find(d->stack.begin(), d->stack.end(), layer);
    if (it == d->stack.end()) {
        qCDebug(lcViewport) << "Could not remove layer";
        return;
    }
    d->stack.erase(it);
    if (layer->isInteractive()) {
        for (auto* list : {&d->handles, &d->interactive, &d->gizmos}) {
            auto found = std::find(list->begin(), list->end(), layer);
            if (found != list->end())
                list->erase(found);
        }
    }
    // Pointers to the layer must go with it, or the next mouse event would reach a layer the
    // caller may have deleted.
    if (d->mouseHolder == layer)
        d->mouseHolder = nullptr;
    if (d->hoverLayer == layer)
        d->hoverLayer = nullptr;
    if (d->nodeGizmoLayer == layer)
        d->nodeGizmoLayer = nullptr;
    disconnect(layer, &ViewportLayer::enableChanged, this, &ViewportController::layerEnableChanged);
    layer->removedFromViewport(this);
    if (d->tearingDown)
        return;
    emit layerRemoved(layer);
    emit redraw(bounds_i());
}

std::vector<ViewportLayer*> ViewportController::layers() const { return d->stack; }

// Searches from the bottom of the stack and returns the first match, or null when no layer has the
// id.
ViewportLayer* ViewportController::findLayerByType(const QByteArray& id) const
{
    for (ViewportLayer* layer : d->stack) {
        if (layer->layerId() == id)
            return layer;
    }
    return nullptr;
}

UberSelectionLayer* ViewportController::selectionLayer() const { return d->selectionLayer; }

void ViewportController::toggleGrid(bool enabled)
{
    if (ViewportLayer* layer = findLayerByType(kGridLayerId))
        layer->setEnabled(enabled);
}

void ViewportController::toggleGuide(bool enabled)
{
    if (ViewportLayer* layer = findLayerByType(kGuideLayerId))
        layer->setEnabled(enabled);
}

bool ViewportController::gridIsEnabled() const
{
    ViewportLayer* layer = findLayerByType(kGridLayerId);
    return layer && layer->isEnabled();
}

bool ViewportController::guideIsEnabled() const
{
    ViewportLayer* layer = findLayerByType(kGuideLayerId);
    return layer && layer->isEnabled();
}

// The gizmo shows when both switches agree: the one node tools turn off while they draw and the
// general permission. Both are kept while no gizmo layer exists, and `makeNodeGizmoLayer` applies
// them to the next one.
void ViewportController::updateNodeGizmoEnabled()
{
    if (d->nodeGizmoLayer)
        d->nodeGizmoLayer->setEnabled(d->gizmoVisible && d->gizmosAllowed);
}

void ViewportController::toggleAllowGizmo(bool allowed)
{
    d->gizmosAllowed = allowed;
    updateNodeGizmoEnabled();
}

bool ViewportController::allowGizmoIsEnabled() const { return d->gizmosAllowed; }

void ViewportController::setGizmoLayerIsVisible(bool visible)
{
    if (visible == d->gizmoVisible)
        return;
    d->gizmoVisible = visible;
    updateNodeGizmoEnabled();
}

bool ViewportController::gizmoLayerIsVisible() const { return d->gizmoVisible; }

// Ignored unless the caller is the current holder, so a layer cannot end the drag of another.
void ViewportController::surrenderControl(ViewportLayer* layer)
{
    if (d->mouseHolder == layer)
        d->mouseHolder = nullptr;
}

void ViewportController::updateViewport(const bounds_i& rect) { emit redraw(rect); }

void ViewportController::setCursor(const QCursor& cursor)
{
    if (cursor == d->cursor)
        return;
    d->cursor = cursor;
    emit cursorSet(cursor);
}

QCursor ViewportController::cursor() const { return d->cursor; }
QWidget* ViewportController::widget() const { return d->widget; }

void ViewportController::layerEnableChanged(ViewportLayer* layer) { emit layerEnableToggled(layer); }

void ViewportController::selectionModeChanged(Component) {}

void ViewportController::removeNodeGizmoLayer()
{
    if (!d->nodeGizmoLayer)
        return;
    // Copied first, because `removeLayer` clears the member and the layer still has to be deleted.
    GizmoLayer* layer = d->nodeGizmoLayer;
    removeLayer(layer);
    d->nodeGizmoLayer = nullptr;
    delete layer;
}

// Drops a gizmo the change has made stale, then makes one if exactly one node was added. Two nodes
// selected at once therefore give no gizmo, while adding a second node to a selection of one gives
// the gizmo of the new node.
void ViewportController::nodeSelectionChanged(SelectionManager::SelectionData data)
{
    if (!d->cache)
        return;
    // A layer of this type knows its node, so it also goes when that node or the node's layer is
    // deselected. Other gizmo layers go only when something is added.
    if (auto* gizmo = qobject_cast<NodeGizmoLayer*>(d->nodeGizmoLayer)) {
        Node* node = gizmo->node();
        Node* layerOfNode = node ? node->layer() : nullptr;
        const bool nodeLeft = node && data.removed.contains(node);
        const bool layerLeft = layerOfNode && data.removed.contains(layerOfNode);
        if (nodeLeft || layerLeft || !data.added.isEmpty())
            removeNodeGizmoLayer();
    } else if (d->nodeGizmoLayer && !data.added.isEmpty()) {
        removeNodeGizmoLayer();
    }
    // A gizmo still waiting for its node's cache goes as a shown one would.
    if (d->pendingGizmo.endedBy(data))
        d->pendingGizmo.forget();
    if (data.added.size() != 1)
        return;
    // The selection may hold a layer. The gizmo belongs to the node that renders it in the current
    // channel, so another channel can give another gizmo.
    Node* renderNode = Layer::getRenderNode(data.added.first(), d->sceneChannel);
    if (!renderNode)
        return;
    NodeCache* shown = d->cache;
    auto* cache = dynamic_cast<SceneNodeCache*>(shown ? shown->cacheForNode(renderNode, true) : nullptr);
    // Only a scene node is worth waiting for, since `makeNodeGizmoLayer` turns down everything
    // else.
    if (!cache && dynamic_cast<SceneNode*>(renderNode)) {
        d->pendingGizmo.wait(d->cache, data.added.first(), renderNode);
        return;
    }
    makeNodeGizmoLayer(cache);
}

// Reached directly from a selection change or later from the pending gizmo. It does nothing for a
// null cache or while a gizmo layer exists, so there is at most one. The node may return no layer
// at all, which simply leaves the viewport without a gizmo.
void ViewportController::makeNodeGizmoLayer(SceneNodeCache* cache)
{
    auto* sceneNode = cache ? dynamic_cast<SceneNode*>(cache->node()) : nullptr;
    if (!sceneNode || d->nodeGizmoLayer)
        return;
    d->nodeGizmoLayer = sceneNode->createGizmoLayer(cache);
    if (d->nodeGizmoLayer) {
        addLayer(d->nodeGizmoLayer, BelowCategory);
        if (!(d->gizmoVisible && d->gizmosAllowed))
            d->nodeGizmoLayer->setEnabled(false);
    }
}

// ---- Scene ----------------------------------------------------------------

void ViewportController::resetChannel()
{
    d->sceneChannel = 1;
    if (d->rootScene)
        d->rootScene->setDefaultChannel(1);
    if (d->cache)
        d->cache->setChannelId(1);
    emit channelChanged(1);
}

// Shows the scene of `cache`, reached through `address`, or nothing when it is null. A scene seen
// before returns to its stored view; a new one is shrunk to fit if it is larger than the viewport
// and otherwise keeps the current scale.
void ViewportController::setCache(SceneCache* cache, const GraphAddress& address)
{
    trans_affine hierarchy;
    if (NodeCache* current = cache ? cache->rootCache() : nullptr) {
        for (Node* node : address.toNodes()) {
            // Goes down one level per node. If a node has no cache the walk stops, and the
            // transforms collected so far are used.
            current = current->cacheForNode(node, true);
            if (!current)
                break;
            if (current->nodeAttributes() & kControllerSceneNodeAttribute) {
                if (auto* sceneNodeCache = dynamic_cast<SceneNodeCache*>(current))
                    hierarchy.multiply(sceneNodeCache->globalSceneTransform());
            }
        }
    }
    // Set before the switch, so that layers told of the new scene already read its hierarchy
    // transform.
    d->hierarchyTransform = hierarchy;

    // Also before the switch: `resetChannel` works on the scene and cache still shown, so the
    // scene being left goes back to channel 1.
    if (d->sceneChannel != 1)
        resetChannel();
    switchCache(cache);
    emit contentChanged();

    if (cache && d->rootScene) {
        auto stored = d->viewStates.constFind(d->rootScene->uniqueId());
        if (stored != d->viewStates.constEnd()) {
            // Scale first, because `setOffset` limits the offset by a range that depends on the
            // scale.
            setScale(stored->scale);
            setOffset(stored->offset);
            return;
        }
    }
    // The viewport has not been laid out yet, so a scale computed now would be meaningless.
    if (width() < 2 || height() < 3) {
        d->fitPending = true;
    } else {
        const bounds_d scene = sceneBounds();
        if (scene.isValid() && (scene.width() > width() || scene.height() > height()))
            zoomToBounds(scene);
    }
}

// Detaches the shown scene and attaches the new one; null just detaches. In the first half the
// layers are told while the old scene pointers are still set, in the second half after the new
// ones are in place.
void ViewportController::switchCache(SceneCache* cache)
{
    // A layer may take another out of the stack when the scene changes
    // (the tool layer drops its tool's gizmo layer): the layers that left
    // are not told.
    auto inStack = [this](ViewportLayer* layer) {
        return std::find(d->stack.begin(), d->stack.end(), layer) != d->stack.end();
    };
    d->pendingGizmo.forget();
    if (d->cache) {
        removeNodeGizmoLayer();
        // Has to happen before `setSceneBounds` further down, which sets the offset back to zero.
        if (d->rootScene)
            d->viewStates.insert(d->rootScene->uniqueId(), Impl::ViewState{d->offset, d->scale});
        saveOverlayStates();
        d->sceneBounds = bounds_i();
        if (d->rootScene)
            d->rootScene->removeEventListener(this);
        // When the shown scene is the root itself it was registered once, so it is removed once.
        // The same test guards the registration below.
        if (d->scene && d->scene != d->rootScene)
            d->scene->removeEventListener(this);
        for (ViewportLayer* layer : std::vector<ViewportLayer*>(d->stack))
            if (inStack(layer))
                layer->viewportSceneWillChange(d->rootScene, d->rootCache);
        if (d->project)
            d->project->removeEventListener(this);
        d->project = nullptr;
        d->rootScene = nullptr;
        d->scene = nullptr;
    }
    d->cache = cache;
    d->rootCache = cache;
    if (cache) {
        NodeCache* root = cache->rootCache();
        if (root && (root->nodeAttributes() & kControllerSceneAttribute)) {
            if (auto* rootScene = dynamic_cast<SceneCache*>(root))
                d->rootCache = rootScene;
        }
        // The mode belongs to the viewport, so each new cache has to be told.
        cache->setIsolationMode(d->isolationMode);
        d->scene = cache->scene();
        if (d->scene) {
            applyUnit(d->scene->unit(Unit(255)));
            applyDpi(d->scene->dpi());
        }
        d->rootScene = d->rootCache ? d->rootCache->scene() : nullptr;
        if (d->rootScene)
            d->rootScene->addEventListener(this, QByteArrayLiteral("Viewport Controller"));
        if (d->scene && d->scene != d->rootScene)
            d->scene->addEventListener(this, QByteArrayLiteral("Viewport Controller"));
        d->project = Project::current();
        if (d->project)
            d->project->addEventListener(this, QByteArrayLiteral("Viewport Controller"));
        setSceneBounds(d->rootScene ? d->rootScene->bounds() : bounds_d());
        // Before the layers hear of the new scene, so they already have their stored state when
        // they do.
        restoreOverlayStates();
        for (ViewportLayer* layer : std::vector<ViewportLayer*>(d->stack))
            if (inStack(layer))
                layer->viewportSceneDidChange(d->rootScene, d->rootCache);
        // Chosen anew on each switch, so a colour given to `setBackgroundColor` lasts until the
        // next scene is shown.
        if (d->rootScene && (d->rootScene->attributes() & kControllerVectorSceneAttribute)) {
            Color white;
            white.fromQColor(QColor(Qt::white));
            d->backgroundColor = white;
        } else {
            d->backgroundColor = defaultBackground();
        }
    } else {
        d->backgroundColor = defaultBackground();
        for (ViewportLayer* layer : std::vector<ViewportLayer*>(d->stack))
            if (inStack(layer))
                layer->viewportSceneDidChange(nullptr, nullptr);
    }
}

void ViewportController::saveOverlayStates()
{
    // The states are filed under the id of the root scene, so without one there is nothing to file
    // them under.
    if (!d->rootScene)
        return;
    ViewportStateSaver* saver = projectStateSaver();
    if (!saver)
        return;
    for (ViewportLayer* layer : d->stack)
        saver->saveOverlayState(d->rootScene->uniqueId(), layer);
}

void ViewportController::restoreOverlayStates()
{
    if (!d->rootScene)
        return;
    ViewportStateSaver* saver = projectStateSaver();
    if (!saver)
        return;
    for (ViewportLayer* layer : std::vector<ViewportLayer*>(d->stack))
        saver->restoreOverlayState(d->rootScene->uniqueId(), layer);
}

SceneCache* ViewportController::cache() const { return d->cache; }
SceneCache* ViewportController::rootCache() const { return d->rootCache; }
Scene* ViewportController::scene() const { return d->scene; }
Scene* ViewportController::rootScene() const { return d->rootScene; }

void ViewportController::receiveEvent(int code, void* sender, void* a, void*)
{
    // The listener sits on the project and on up to two scenes. Dpi and channel changes count only
    // when they come from the root scene.
    const bool fromRoot = d->rootScene && sender == static_cast<AbstractParameterModel*>(d->rootScene);
    switch (code) {
    case ParameterValueChanged: {
        auto* parameter = static_cast<Parameter*>(a);
        if (fromRoot && parameter && parameter->id() == Scene::DpiParameter)
            applyDpi(parameter->value().toInt());
        break;
    }
    case SceneResized:
        setSceneBounds(d->rootScene ? d->rootScene->bounds() : bounds_d());
        break;
    case ChannelRemoved: {
        const unsigned int removed = a ? static_cast<SceneChannel*>(a)->id() : 0;
        // Losing the shown channel falls back to channel 1, which is itself excluded. With channel
        // 3 shown, removing 3 switches to 1, and removing 5 changes nothing.
        if (fromRoot && removed == d->sceneChannel && removed != 1)
            resetChannel();
        break;
    }
    case ProjectWillSave:
        // Written to the state saver now, so that the save about to start includes the current
        // overlay states.
        saveOverlayStates();
        break;
    default:
        break;
    }
}

// ---- Input ----------------------------------------------------------------

bool ViewportController::isHit(ViewportLayer* layer, const point_i& pos) const
{
    // The rectangle test comes before the layer's own `contains`, which is asked only for points
    // inside its bounds.
    return layer->isEnabled() && layer->boundsInViewport().contains(pos) && layer->contains(pos);
}

// Offers a press in this order: the current holder, the handles, the gizmos, the selection layer,
// the gizmos again, the other interactive layers, and the selection layer's closing call. The
// first gizmo or interactive layer to take it becomes the holder and ends the round. The lists are
// copied because a handler that adds or removes layers would invalidate the iterators of the
// originals.
void ViewportController::mousePressEvent(ViewportMouseEvent* event)
{
    const point_i pos = event->pos();
    emit mousePositionUpdated(QPoint(pos.x, pos.y));
    d->lastMousePosition = point_d(pos.x, pos.y);
    if (!d->cache)
        return;
    // A layer can keep the mouse between presses by not answering ReleaseMouse. If it declines
    // this press it loses its hold, and the press goes the normal way.
    if (d->mouseHolder) {
        if (d->mouseHolder->mousePressEvent(event) == ViewportLayer::Taken)
            return;
        d->mouseHolder = nullptr;
    }
    d->hoverLayer = nullptr;
    bool handleTook = false;
    // Each handle under the pointer gets the press. Taking it neither ends the loop nor makes the
    // handle the holder; it just keeps the press from the selection layer.
    for (ViewportLayer* layer : std::vector<ViewportLayer*>(d->handles)) {
        if (isHit(layer, pos) && layer->mousePressEvent(event) == ViewportLayer::Taken)
            handleTook = true;
    }
    for (ViewportLayer* layer : std::vector<ViewportLayer*>(d->gizmos)) {
        if (isHit(layer, pos) && layer->mousePressEvent(event) == ViewportLayer::Taken) {
            d->mouseHolder = layer;
            return;
        }
    }
    if (!handleTook && d->selectionLayer)
        d->selectionLayer->mousePressEvent(event);
    // The selection may have changed in the step above, and with it the gizmo layer. Copying the
    // list again here lets the same press that selects a node also grab its new gizmo.
    for (ViewportLayer* layer : std::vector<ViewportLayer*>(d->gizmos)) {
        // Category 8 belongs to gizmo layers; anything else there is not
        // offered the second round.
        auto* gizmo = qobject_cast<GizmoLayer*>(layer);
        if (gizmo && isHit(layer, pos) && gizmo->mousePressAfterSelectionEvent(event) == ViewportLayer::Taken) {
            d->mouseHolder = layer;
            return;
        }
    }
    for (ViewportLayer* layer : std::vector<ViewportLayer*>(d->interactive)) {
        if (isHit(layer, pos) && layer->mousePressEvent(event) == ViewportLayer::Taken) {
            d->mouseHolder = layer;
            return;
        }
    }
    if (d->selectionLayer)
        d->selectionLayer->mousePressAfterEvent(event);
    if (d->nodeGizmoLayer && d->gizmoVisible && d->gizmosAllowed)
        d->nodeGizmoLayer->setEnabled(true);
}

void ViewportController::setHoverCursor(const QCursor& cursor)
{
    if (cursor == d->cursor)
        return;
    d->cursor = cursor;
    emit cursorSet(cursor);
}

// While a layer holds the mouse it gets the moves alone, and no hover state changes. Without a
// holder a move with the left button down belongs to the selection layer, and any other move
// updates the hover state.
void ViewportController::mouseMoveEvent(ViewportMouseEvent* event)
{
    const point_i pos = event->pos();
    emit mousePositionUpdated(QPoint(pos.x, pos.y));
    d->lastMousePosition = point_d(pos.x, pos.y);
    if (!d->cache)
        return;
    if (d->mouseHolder) {
        d->mouseHolder->mouseMoveEvent(event);
        return;
    }
    if (event->buttons() & Qt::LeftButton) {
        if (d->selectionLayer)
            d->selectionLayer->mouseMoveEvent(event);
        return;
    }
    // Tracked apart from the search below, so the selection layer keeps its hover even when a
    // gizmo above it is hovered too.
    if (ViewportLayer* selection = d->selectionLayer) {
        if (selection->boundsInViewport().contains(pos) && selection->contains(pos)) {
            if (d->selectionHovered) {
                selection->hoverMoveEvent(event);
            } else {
                selection->hoverEnterEvent(event);
                d->selectionHovered = true;
            }
        } else if (d->selectionHovered) {
            selection->hoverLeaveEvent(event);
            d->selectionHovered = false;
        }
    }
    // The same order as for presses, so the layer that shows its cursor is the one that is offered
    // the press first.
    std::vector<ViewportLayer*> candidates = d->handles;
    candidates.insert(candidates.end(), d->gizmos.begin(), d->gizmos.end());
    candidates.insert(candidates.end(), d->interactive.begin(), d->interactive.end());
    for (ViewportLayer* layer : candidates) {
        if (layer == d->selectionLayer || !isHit(layer, pos))
            continue;
        if (layer == d->hoverLayer) {
            layer->hoverMoveEvent(event);
            setHoverCursor(layer->cursor(DarkCursorStyle));
        } else {
            if (d->hoverLayer)
                d->hoverLayer->hoverLeaveEvent(event);
            d->hoverLayer = layer;
            // Set before the enter call, so a cursor the layer sets in there is not overwritten.
            setHoverCursor(layer->cursor(DarkCursorStyle));
            layer->hoverEnterEvent(event);
        }
        return;
    }
    if (d->hoverLayer) {
        ViewportLayer* old = d->hoverLayer;
        // Cleared first, so a layer that is removed during its leave call is not referred to any
        // more.
        d->hoverLayer = nullptr;
        old->hoverLeaveEvent(event);
        setHoverCursor(QCursor(Qt::ArrowCursor));
    }
}

void ViewportController::mouseReleaseEvent(ViewportMouseEvent* event)
{
    const point_i pos = event->pos();
    emit mousePositionUpdated(QPoint(pos.x, pos.y));
    d->lastMousePosition = point_d(pos.x, pos.y);
    if (!d->cache)
        return;
    // A holder that does not answer ReleaseMouse keeps the mouse after the button is up, which
    // allows a gesture made of several clicks. The selection layer gets the release in either
    // case.
    if (d->mouseHolder && d->mouseHolder->mouseReleaseEvent(event) == ViewportLayer::ReleaseMouse)
        d->mouseHolder = nullptr;
    if (d->selectionLayer)
        d->selectionLayer->mouseReleaseEvent(event);
    if (d->snapping)
        d->snapManager->clearSnap();
}

void ViewportController::mouseDoubleClickEvent(ViewportMouseEvent* event)
{
    if (!d->cache)
        return;
    if (d->selectionLayer)
        d->selectionLayer->mouseDoubleClickEvent(event);
    // There is no hit test: an enabled layer is offered the double click wherever it falls. Any
    // answer but NotTaken ends the round.
    for (ViewportLayer* layer : std::vector<ViewportLayer*>(d->interactive)) {
        if (layer->isEnabled() && layer->mouseDoubleClickEvent(event) != ViewportLayer::NotTaken)
            return;
    }
}

// The selection layer comes first, then the interactive layers from the highest category down.
// Handles and gizmos get no keys, and unlike with the mouse, disabled layers are asked too.
bool ViewportController::keyPressEvent(QKeyEvent* event)
{
    if (d->selectionLayer && d->selectionLayer->keyPressEvent(event))
        return true;
    for (ViewportLayer* layer : std::vector<ViewportLayer*>(d->interactive)) {
        if (layer->keyPressEvent(event))
            return true;
    }
    return false;
}

bool ViewportController::keyReleaseEvent(QKeyEvent* event)
{
    if (d->selectionLayer && d->selectionLayer->keyReleaseEvent(event))
        return true;
    for (ViewportLayer* layer : std::vector<ViewportLayer*>(d->interactive)) {
        if (layer->keyReleaseEvent(event))
            return true;
    }
    return false;
}

void ViewportController::enterEvent(QEvent* event)
{
    // Stays at the corner when the event is not a QEnterEvent and so carries no position.
    point_i pos(0, 0);
    if (auto* enter = dynamic_cast<QEnterEvent*>(event))
        pos = point_i(int(enter->localPos().x()), int(enter->localPos().y()));
    ViewportMouseEvent mouse(event->type(), pos, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    for (ViewportLayer* layer : std::vector<ViewportLayer*>(d->stack))
        layer->enterEvent(&mouse);
}

void ViewportController::leaveEvent(QEvent* event)
{
    d->lastMousePosition = point_d(-1, 1);
    if (d->snapping)
        d->snapManager->clearSnap();
    ViewportMouseEvent mouse(event->type(), point_i(0, 0), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    if (ViewportLayer* hover = d->hoverLayer) {
        d->hoverLayer = nullptr;
        hover->hoverLeaveEvent(&mouse);
    }
    for (ViewportLayer* layer : std::vector<ViewportLayer*>(d->stack))
        layer->leaveEvent();
}

void ViewportController::resizeEvent(QResizeEvent* event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    // A size of 800 by 600 gives 0, 0, 800, 600. A negative size, as of a default QSize, still
    // gives ordered corners: -1, -1, 0, 0.
    d->viewportBounds = bounds_i(std::min(w, 0), std::min(h, 0), std::max(w, 0), std::max(h, 0));
    for (ViewportLayer* layer : std::vector<ViewportLayer*>(d->stack)) {
        // A layer in viewport space has the size of the widget. The others are sized by the scene,
        // so a new widget size just means drawing them again.
        if (layer->coordinateSpace() == ViewportLayer::ViewportSpace)
            layer->resize(size_i(width(), height()));
        else
            layer->requestRedraw(bounds_i());
    }
    if (d->fitPending) {
        // Cleared so that the fit happens once and later resizes leave the user's zoom alone.
        d->fitPending = false;
        const bounds_d scene = sceneBounds();
        if (scene.isValid() && (scene.width() > width() || scene.height() > height()))
            zoomToBounds(scene);
    }
}

// ---- Snapping -------------------------------------------------------------

SnapManager* ViewportController::snapManager() const { return d->snapManager.get(); }
void ViewportController::setIsSnapEnabled(bool enabled) { d->snapping = enabled; }
bool ViewportController::isSnapEnabled() const { return d->snapping; }
void ViewportController::setPixelSnapEnabled(bool enabled) { d->pixelSnapping = enabled; }
bool ViewportController::isPixelSnapEnabled() const { return d->pixelSnapping; }

bool ViewportController::snap(const point_d& p, point_d* out) const
{
    if (d->snapping) {
        const bool snapped = d->snapManager->snap(p, out);
        if (!d->pixelSnapping)
            return snapped;
        *out = roundedPoint(*out);
        return true;
    }
    if (!d->pixelSnapping) {
        *out = p;
        return false;
    }
    *out = roundedPoint(p);
    return true;
}

bool ViewportController::snap(const QVector<SnapQuery>& queries, point_d* out) const
{
    if (d->snapping) {
        const bool snapped = d->snapManager->snap(queries, out);
        // The manager leaves out alone for an empty list: nothing to round.
        if (!d->pixelSnapping || queries.isEmpty())
            return snapped;
        *out = roundedPoint(*out);
        return true;
    }
    if (queries.isEmpty())
        return false;
    // Without the snap manager there is nothing to choose between several queries, so the first
    // one stands for all.
    const point_d p = queries.first().point;
    if (!d->pixelSnapping) {
        *out = p;
        return false;
    }
    *out = roundedPoint(p);
    return true;
}

point_d ViewportController::snap(const point_d& p) const
{
    if (d->snapping) {
        // Starts as the input, so the rounding below has a point to work on even if the manager
        // writes none.
        point_d out = p;
        const bool snapped = d->snapManager->snap(p, &out);
        if (d->pixelSnapping)
            return roundedPoint(out);
        return snapped ? out : p;
    }
    return d->pixelSnapping ? roundedPoint(p) : p;
}

void ViewportController::clearSnap() const
{
    if (d->snapping)
        d->snapManager->clearSnap();
}

// ---- Selection settings ---------------------------------------------------

void ViewportController::setMarqueeMode(int mode)
{
    if (mode == d->marqueeMode)
        return;
    d->marqueeMode = mode;
    emit marqueeModeChanged(mode);
}

int ViewportController::marqueeMode() const { return d->marqueeMode; }

void ViewportController::setIsTolerent(bool tolerant)
{
    if (tolerant == d->tolerant)
        return;
    d->tolerant = tolerant;
    emit tolerentChanged(tolerant);
}

bool ViewportController::isTolerent() const { return d->tolerant; }

void ViewportController::setPaintSelectionRadius(int radius)
{
    if (radius == d->paintSelectionRadius)
        return;
    // Kept between 1 and 500: 0 becomes 1 and 800 becomes 500. The signal carries the limited
    // value.
    d->paintSelectionRadius = std::clamp(radius, 1, 500);
    emit paintSelectionRadiusChanged(uint(d->paintSelectionRadius));
}

int ViewportController::paintSelectionRadius() const { return d->paintSelectionRadius; }

// Stores and announces the mode. The selection layer is not told from here, so a listener has to
// pass it on.
void ViewportController::setLayerSelectionMode(int mode)
{
    if (mode == d->layerSelectionMode)
        return;
    d->layerSelectionMode = mode;
    qCDebug(lcViewport) << mode;
    emit layerSelectionModeChanged(mode);
}

int ViewportController::layerSelectionMode() const { return d->layerSelectionMode; }

// ---- View transform, zoom and units ---------------------------------------

void ViewportController::setTransform(const trans_affine& transform)
{
    d->viewTransform = transform;
    for (ViewportLayer* layer : std::vector<ViewportLayer*>(d->stack))
        updateLayerTransform(layer);
}

trans_affine ViewportController::transform() const { return d->viewTransform; }
trans_affine ViewportController::hierarchyTransform() const { return d->hierarchyTransform; }

// Limits the scale to 0.01 to 32 and pulls values strictly between 0.95 and 1.05 to exactly 1: 40
// gives 32, 1.04 gives 1, and 0.95 stays. The view transform is not touched; that is up to whoever
// listens to `scaleWasSet`.
void ViewportController::setScale(double scale)
{
    double s = scale;
    if (s > 32)
        s = 32;
    else if (s < 0.01)
        s = 0.01;
    if (s > 0.95 && s < 1.05)
        s = 1.0;
    if (controllerNearlyEqual(d->scale, s))
        return;
    d->scale = s;
    for (ViewportLayer* layer : std::vector<ViewportLayer*>(d->stack))
        layer->viewportWasZoomed();
    emit scaleWasSet(d->scale);
}

double ViewportController::scale() const { return d->scale; }
// The linear scale is the square root of the real one, which makes a slider finer at the low end:
// 0.5 means a scale of 0.25 and 2 means 4.
void ViewportController::setLinearScale(double scale) { setScale(scale * scale); }

// Zooms while keeping scene point `p` where it is on screen. It notes the view position, zooms,
// centres the view and looks up which scene point `q` now lies there; moving the scene by `q - p`
// brings `p` back. This needs listeners that call `setTransform` directly from the two signals:
// with a stale transform `q` equals `p` and the offset ends at zero.
void ViewportController::setLinearScale(double scale, const point_d& p)
{
    const point_d v = d->viewTransform.map(p);
    setScale(scale * scale);
    setOffset(point_d(0, 0));
    const point_d q = d->viewTransform.inverted().map(v);
    setOffset(point_d(q.x - p.x, q.y - p.y));
}

double ViewportController::linearScale() const { return std::sqrt(d->scale); }

void ViewportController::setOffset(const point_d& requested)
{
    if (requested.x == d->offset.x && requested.y == d->offset.y)
        return;
    // Keep at least 10 pixels of the scene inside the viewport.
    double lox = 1, hix = 0, loy = 1, hiy = 0;
    if (d->sceneBounds.isValid()) {
        // Half the viewport in scene units, less 10 pixels. For a scene from 0 to 1000 in a
        // viewport 800 wide at scale 1 this is 390, so the range is -390 to 1390, and after moving
        // its middle to zero it is -890 to 890.
        const double mx = double(width() / 2 - 10) / d->scale;
        const double my = double(height() / 2 - 10) / d->scale;
        lox = d->sceneBounds.x1 - mx;
        hix = d->sceneBounds.x2 + mx;
        loy = d->sceneBounds.y1 - my;
        hiy = d->sceneBounds.y2 + my;
        if (lox <= hix && loy <= hiy) {
            const double cx = lox + (hix - lox) * 0.5;
            const double cy = loy + (hiy - loy) * 0.5;
            lox -= cx;
            hix -= cx;
            loy -= cy;
            hiy -= cy;
        }
    }
    point_d p = requested;
    if (p.x < lox)
        p.x = lox;
    else if (p.x > hix)
        p.x = hix;
    if (p.y < loy)
        p.y = loy;
    else if (p.y > hiy)
        p.y = hiy;
    d->offset = p;
    for (ViewportLayer* layer : std::vector<ViewportLayer*>(d->stack))
        layer->viewportWasOffset();
    emit offsetWasSet(requested);
}

point_d ViewportController::offset() const { return d->offset; }
void ViewportController::centerOffset() { setOffset(point_d(0, 0)); }

void ViewportController::reset()
{
    setScale(1.0);
    setOffset(point_d(0, 0));
}

// From a scale of 1.2 this goes to 1.5. At 32 no preset is larger and nothing happens.
void ViewportController::zoomIn()
{
    for (double preset : d->scalePresets) {
        if (preset > d->scale) {
            setScale(preset);
            return;
        }
    }
}

// Searches from the large end: from 1.2 it goes to 1, and at 0.01 it stays.
void ViewportController::zoomOut()
{
    for (auto it = d->scalePresets.rbegin(); it != d->scalePresets.rend(); ++it) {
        if (*it < d->scale) {
            setScale(*it);
            return;
        }
    }
}

// Fits `b` into the viewport with 50 pixels free on each side, then moves its centre to the
// middle. A scene of 1000 by 500 in an 800 by 600 viewport has 700 by 500 pixels to fill, so the
// scale is the smaller of 0.7 and 1.
void ViewportController::zoomToBounds(const bounds_d& b)
{
    const double w = b.x2 - b.x1;
    const double h = b.y2 - b.y1;
    // Written as a negation so that NaN sizes are refused too, along with empty bounds.
    if (!(w > 0 && h > 0))
        return;
    bounds_i area = d->viewportBounds;
    if (area.isValid())
        area = bounds_i(area.x1 + 50, area.y1 + 50, area.x2 - 50, area.y2 - 50);
    setScale(std::min(double(area.x2 - area.x1) / w, double(area.y2 - area.y1) / h));
    const point_d c = sceneCenter();
    // The offset is the distance from the centre of `b` to the scene's centre: with the scene
    // centre at 500 and that of `b` at 800 it is -300. `setOffset` may still limit it.
    setOffset(point_d(c.x - (b.x1 + w * 0.5), c.y - (b.y1 + h * 0.5)));
}

std::vector<double> ViewportController::scalePresets() const { return d->scalePresets; }
bounds_i ViewportController::bounds() const { return d->viewportBounds; }
// Before the first resize the viewport bounds are the invalid rectangle,
// whose extent does not fit an int: it has none.
int ViewportController::width() const
{
    return d->viewportBounds.isValid() ? d->viewportBounds.x2 - d->viewportBounds.x1 : 0;
}

int ViewportController::height() const
{
    return d->viewportBounds.isValid() ? d->viewportBounds.y2 - d->viewportBounds.y1 : 0;
}

point_i ViewportController::center() const
{
    const bounds_i& b = d->viewportBounds;
    if (!b.isValid())
        return point_i(0, 0);
    return point_i(int(b.x1 + (b.x2 - b.x1) * 0.5), int(b.y1 + (b.y2 - b.y1) * 0.5));
}

bounds_d ViewportController::sceneBounds() const
{
    const bounds_i& b = d->sceneBounds;
    return b.isValid() ? bounds_d(b.x1, b.y1, b.x2, b.y2) : bounds_d();
}

point_d ViewportController::sceneCenter() const
{
    const bounds_i& b = d->sceneBounds;
    // The extent is computed in double, because that of the invalid rectangle does not fit an int.
    return point_d(int(b.x1 + (double(b.x2) - b.x1) * 0.5), int(b.y1 + (double(b.y2) - b.y1) * 0.5));
}

point_i ViewportController::sceneOffset() const
{
    if (!d->scene)
        return point_i(0, 0);
    const point_d o = d->scene->offset();
    return point_i(int(o.x), int(o.y));
}

// Maps all four corners back into the scene, since under a rotated view two opposite ones would
// not span the visible area. The coordinates are cut to whole numbers toward zero.
bounds_d ViewportController::visibleSceneBounds() const
{
    const bounds_i& v = d->viewportBounds;
    if (!v.isValid())
        return bounds_d();
    const trans_affine inverse = d->viewTransform.inverted();
    bounds_d out;
    const double xs[4] = {double(v.x1), double(v.x2), double(v.x2), double(v.x1)};
    const double ys[4] = {double(v.y1), double(v.y1), double(v.y2), double(v.y2)};
    for (int i = 0; i < 4; ++i) {
        const point_d p = inverse.map(point_d(xs[i], ys[i]));
        out.include(double(int(p.x)), double(int(p.y)));
    }
    return out.isValid() ? out : bounds_d();
}

point_i ViewportController::mousePosition() const
{
    return point_i(int(d->lastMousePosition.x), int(d->lastMousePosition.y));
}

// Takes over the bounds cut to whole numbers and tells the layers. It ends by centring the view,
// so resizing the scene also discards the user's panning.
void ViewportController::setSceneBounds(const bounds_d& b)
{
    d->sceneBounds = b.isValid() ? bounds_i(int(b.x1), int(b.y1), int(b.x2), int(b.y2)) : bounds_i();
    emit sceneBoundsChanged(sceneBounds());
    for (ViewportLayer* layer : std::vector<ViewportLayer*>(d->stack)) {
        layer->sceneBoundsDidChange(b);
        layer->resize(size_i(width(), height()));
    }
    setOffset(point_d(0, 0));
}

void ViewportController::applyUnit(Unit unit)
{
    // A unit with an empty low byte is not a unit to show, so the current one stays.
    if (!(int(unit) & 0xFF) || unit == d->unit)
        return;
    d->unit = unit;
    emit unitChanged(unit);
}

void ViewportController::applyDpi(int dpi)
{
    if (dpi <= 0 && dpi == d->dpi)
        return;
    d->dpi = dpi;
    emit dpiChanged(dpi);
}

void ViewportController::setUnit(Unit unit) { applyUnit(unit); }
Unit ViewportController::unit() const { return d->unit; }
void ViewportController::setDpi(int dpi) { applyDpi(dpi); }
int ViewportController::dpi() const { return d->dpi; }

void ViewportController::setScreenDpi(int dpi)
{
    if (dpi <= 0 && dpi == d->screenDpi)
        return;
    d->screenDpi = dpi;
}

int ViewportController::screenDpi() const { return d->screenDpi; }

// Whole values are written without decimals and others with three: 3 gives 3 and 2.54 gives 2.540,
// followed by the suffix of the unit. The tolerant comparison keeps a tiny conversion error just
// above a whole number from showing up as .000.
QString ViewportController::convertAndLabel(double length) const
{
    const double v = UnitManager::convertValue(length, Pixel, d->unit, d->dpi);
    const double n = std::trunc(v);
    const QString number = controllerNearlyEqual(v, n) ? QString::number(qint64(n)) : QString::number(v, 'f', 3);
    return number + UnitManager::unitSuffix(d->unit);
}

void ViewportController::setColorSpace(const QColorSpace& colorSpace)
{
    if (colorSpace == d->colorSpace)
        return;
    d->colorSpace = colorSpace;
    emit colorSpaceChanged(colorSpace);
    for (ViewportLayer* layer : std::vector<ViewportLayer*>(d->stack))
        layer->colorspaceDidChange(colorSpace);
}

QColorSpace ViewportController::colorSpace() const { return d->colorSpace; }

void ViewportController::setIsolationMode(IsolationMode mode)
{
    if (mode == d->isolationMode)
        return;
    // Remembered even when no scene is shown; `switchCache` hands it to the next cache.
    d->isolationMode = mode;
    if (d->cache)
        d->cache->setIsolationMode(mode);
    emit isolationModeSet(mode);
}

IsolationMode ViewportController::isolationMode() const { return d->isolationMode; }

void ViewportController::setSceneChannel(unsigned int id)
{
    if (id == d->sceneChannel)
        return;
    d->sceneChannel = id;
    // The choice also becomes the default channel of the root scene itself, so it reaches beyond
    // this viewport.
    if (d->rootScene)
        d->rootScene->setDefaultChannel(id);
    if (d->cache)
        d->cache->setChannelId(id);
    emit channelChanged(id);
}

unsigned int ViewportController::sceneChannel() const { return d->sceneChannel; }
void ViewportController::setBackgroundColor(const Color& color) { d->backgroundColor = color; }
Color ViewportController::backgroundColor() const { return d->backgroundColor; }

// ---- What the tools' floor asks of a controller ----------------------------

namespace {

// Installed when the library loads: a mouse event made with a controller
// takes its view pixels back into the shown scene, and a node tool hides
// and shows the gizmo layer while it draws.
const bool controllerReachInstalled = [] {
    ViewportMouseEvent::installViewTransform([](const ViewportController* controller) {
        return controller->hierarchyTransform() * controller->transform();
    });
    NodeTool::installGizmoLayerShower([](ViewportController* controller, bool visible) {
        controller->setGizmoLayerIsVisible(visible);
    });
    return true;
}();

} // namespace

// ---- Drags and the context menu ---------------------------------------------

namespace {

// Qt's own rounding of a drag position (halves away from zero).
QPoint dragPosition(const QDropEvent* event) { return event->posF().toPoint(); }

// Callers have to test `fromHere` and not the list: it is false for a refused payload or a missing
// library, while an accepted payload may still yield no items.
QList<LibraryItem*> payloadItems(const QMimeData* mime, bool* fromHere)
{
    QList<LibraryItem*> items;
    *fromHere = false;
    Project* project = Project::current();
    Library* library = project ? project->library() : nullptr;
    if (!library)
        return items;
    // The payload names items by id; only live items of the open library
    // are taken, and a payload of another process is refused whole.
    *fromHere = library->readItemPayload(mime->data(QString::fromLatin1(LibraryItem::LibraryItemMime)), &items);
    if (!*fromHere)
        items.clear();
    return items;
}

// The last applied step (the index counts applied steps), or null.
Undo* topUndoStep(UndoManager* undo)
{
    // With three steps applied the index is 3 and the last applied one is number 2. At 0 nothing
    // is applied, and the answer is null.
    const int index = undo->index();
    return index > 0 && index <= undo->size() ? undo->undoAtIndex(index - 1) : nullptr;
}

} // namespace

// The inverse of what the layers are drawn with. Guides are placed through the hierarchy
// transform; dropped layers and the search for a material's target go without it.
point_d ViewportController::dragScenePoint(const QPoint& pos, bool throughHierarchy) const
{
    const trans_affine toView = throughHierarchy ? d->hierarchyTransform * d->viewTransform : d->viewTransform;
    return toView.inverted().map(point_d(pos.x(), pos.y()));
}

void ViewportController::releaseDragGuides()
{
    if (d->draggedGuide && d->draggedGuideScene)
        d->draggedGuideScene->removeGuide(d->draggedGuide);
    d->draggedGuide = nullptr;
    d->draggedGuideScene = nullptr;
    // Guides still listed by the shown scene leave it before they go.
    for (const auto& guide : d->madeGuides) {
        if (d->scene && d->scene->guides().contains(guide.get()))
            d->scene->removeGuide(guide.get());
    }
    d->madeGuides.clear();
}

void ViewportController::dragEnterEvent(QDragEnterEvent* event)
{
    if (!d->cache || !event)
        return;
    const QMimeData* mime = event->mimeData();
    if (!mime)
        return;
    if (mime->hasFormat(ViewportGuide::GuideDragMime)) {
        // The payload is a single number: anything but 0 makes a vertical guide at 90 degrees. If
        // it cannot be read the value is 0 and the guide is horizontal.
        QDataStream in(mime->data(ViewportGuide::GuideDragMime));
        qint32 vertical = 0;
        in >> vertical;
        const QPoint at = dragPosition(event);
        // Alt turns the guide by the pointer's travel since the last move,
        // so the travel starts where the guide came in.
        d->lastDragPosition = point_i(at.x(), at.y());
        const point_d s = dragScenePoint(at, true);
        auto guide = std::make_unique<ViewportGuide>(point_d(std::trunc(s.x), std::trunc(s.y)), vertical ? 90.0 : 0.0);
        guide->setVisible(true);
        // Off during the drag, so that the snapping in `dragMoveEvent` cannot catch on the guide
        // being moved. The drop turns it on.
        guide->setSnappable(false);
        d->draggedGuide = guide.get();
        d->draggedGuideScene = d->scene;
        d->madeGuides.push_back(std::move(guide));
        if (d->scene)
            d->scene->addGuide(d->draggedGuide);
        // The guide layer starts switched off, and the new guide would not be seen.
        toggleGuide(true);
        event->acceptProposedAction();
        return;
    }
    if (mime->hasFormat(QString::fromLatin1(LibraryItem::LibraryItemMime))) {
        bool fromHere = false;
        const QList<LibraryItem*> items = payloadItems(mime, &fromHere);
        if (!fromHere)
            return;
        QList<LibraryItem*> inserted;
        for (LibraryItem* item : items) {
            // One material among the items makes the whole drag a material drag: nothing is
            // inserted on entering, and the drop looks for the layer to change.
            if (item->type() == MaterialItem::TypeId) {
                // Materials are assigned on drop.
                event->acceptProposedAction();
                return;
            }
            inserted.append(item);
        }
        // The items go into the scene as soon as the drag enters, so that the real layers follow
        // the pointer. Leaving the viewport takes this step back.
        const QList<Node*> nodes = GraphUtils::addItemsToScene(inserted, nullptr, nullptr);
        d->droppedLayers.clear();
        // Nodes without a layer have no position to move, so they are inserted but do not follow
        // the pointer.
        for (Node* node : nodes) {
            if ((node->attributes() & Node::SceneNodeAttribute) && node->layer())
                d->droppedLayers.append(node->layer());
        }
        UndoManager* undo = UndoManager::current();
        d->insertionStep = undo && !nodes.isEmpty() ? topUndoStep(undo) : nullptr;
        if (nodes.isEmpty()) {
            QDrag::cancel();
            return;
        }
        event->acceptProposedAction();
        return;
    }
    if (mime->hasUrls())
        event->acceptProposedAction();
}

void ViewportController::dragMoveEvent(QDragMoveEvent* event)
{
    if (!d->cache || !event)
        return;
    const QMimeData* mime = event->mimeData();
    const QPoint pos = dragPosition(event);
    if (mime && mime->hasFormat(ViewportGuide::GuideDragMime) && d->draggedGuide) {
        const point_d s = snap(dragScenePoint(pos, true));
        ViewportGuide* guide = d->draggedGuide;
        if (event->keyboardModifiers() & Qt::AltModifier) {
            // One degree per pixel of horizontal travel: from 90, moving 12 pixels to the right
            // gives 102.
            guide->setAngle(guide->angle() + double(pos.x() - d->lastDragPosition.x));
            ViewportFeedback::show({QStringLiteral("Angle:")}, {QString::number(guide->angle(), 'g', 6)});
        } else {
            guide->setPosition(s);
            ViewportFeedback::show({QStringLiteral("X:"), QStringLiteral("Y:")},
                                   {QString::number(s.x, 'g', 6), QString::number(s.y, 'g', 6)});
        }
        if (d->draggedGuideScene)
            d->draggedGuideScene->updateGuide(guide);
        event->acceptProposedAction();
    } else if (mime && mime->hasFormat(QString::fromLatin1(LibraryItem::LibraryItemMime))) {
        const point_d s = snap(dragScenePoint(pos, false));
        for (Layer* layer : qAsConst(d->droppedLayers))
            layer->setPosition(s);
        event->acceptProposedAction();
    } else if (mime && mime->hasUrls()) {
        event->acceptProposedAction();
    }
    // Updated on each move, with or without Alt, so pressing Alt in the middle of a drag starts
    // turning from the current place instead of jumping.
    d->lastDragPosition = point_i(pos.x(), pos.y());
}

void ViewportController::dropEvent(QDropEvent* event)
{
    if (!d->cache || !event)
        return;
    const QMimeData* mime = event->mimeData();
    if (!mime)
        return;
    const QPoint pos = dragPosition(event);
    if (mime->hasFormat(ViewportGuide::GuideDragMime)) {
        if (ViewportGuide* guide = d->draggedGuide) {
            guide->setPosition(snap(dragScenePoint(pos, true)));
            guide->setSnappable(true);
            if (d->draggedGuideScene) {
                d->draggedGuideScene->updateGuide(guide);
                // A dropped guide is the scene's: it stays when this view
                // closes or shows another scene.
                for (auto it = d->madeGuides.begin(); it != d->madeGuides.end(); ++it)
                    if (it->get() == guide) {
                        // Hands the guide over to the scene before its emptied entry is erased.
                        // Erasing first would delete a guide the scene still lists. The loop has
                        // to end there, as erasing invalidates the iterator.
                        d->draggedGuideScene->keepGuide(std::move(*it));
                        d->madeGuides.erase(it);
                        break;
                    }
            }
        }
        // With this cleared, a later leave event or the destructor does not take the dropped guide
        // away again.
        d->draggedGuide = nullptr;
        d->draggedGuideScene = nullptr;
        ViewportFeedback::clear();
        event->acceptProposedAction();
        clearSnap();
        return;
    }
    if (mime->hasFormat(QString::fromLatin1(LibraryItem::LibraryItemMime))) {
        bool fromHere = false;
        const QList<LibraryItem*> items = payloadItems(mime, &fromHere);
        if (!fromHere)
            return;
        for (LibraryItem* item : items) {
            if (item->type() != MaterialItem::TypeId)
                continue;
            const point_d p = dragScenePoint(pos, false);
            // The target is the topmost layer under the pointer. A drop on empty space, or on a
            // layer without a render cache, is accepted but changes nothing.
            LayerCache* top = d->cache->topLayerAtPoint(p, 0, 0);
            Layer* layer = top ? dynamic_cast<Layer*>(top->node()) : nullptr;
            if (layer && top->renderCache(0)) {
                UndoManager* undo = UndoManager::current();
                // The capture encloses the change so that it can be undone. Both calls depend on
                // the same pointer and stay paired.
                if (undo)
                    undo->startParameterCapture(layer);
                layer->setParameterValue(kControllerMaterialParameter,
                                         QVariant::fromValue(item->address()));
                if (undo)
                    undo->endCapture();
            }
            // Only the first material of the payload is used.
            break;
        }
        event->acceptProposedAction();
        // The inserted layers now stay: with the list empty, `dragLeaveEvent` has nothing to undo.
        d->droppedLayers.clear();
        d->insertionStep = nullptr;
        clearSnap();
        return;
    }
    if (mime->hasUrls()) {
        Project* project = Project::current();
        Library* library = project ? project->library() : nullptr;
        if (library) {
            // Local files come out as plain paths and other addresses as URL text. The files are
            // imported into the library's root folder first, and the resulting items are then
            // added to the scene.
            const QStringList paths = QUrl::toStringList(mime->urls(), QUrl::PreferLocalFile);
            const QList<LibraryItem*> imported = library->importFiles(paths, library->rootFolder());
            GraphUtils::addItemsToScene(imported, nullptr, nullptr);
        }
        event->acceptProposedAction();
    }
}

void ViewportController::dragLeaveEvent(QDragLeaveEvent*)
{
    if (!d->cache)
        return;
    if (d->draggedGuide) {
        ViewportGuide* guide = d->draggedGuide;
        if (d->draggedGuideScene)
            d->draggedGuideScene->removeGuide(guide);
        // Cleared before the guide is freed below, so the members do not point to a deleted guide.
        d->draggedGuide = nullptr;
        d->draggedGuideScene = nullptr;
        // Gone from every list: this viewport made it, so it frees it.
        for (auto it = d->madeGuides.begin(); it != d->madeGuides.end(); ++it) {
            if (it->get() == guide) {
                d->madeGuides.erase(it);
                break;
            }
        }
    }
    if (!d->droppedLayers.isEmpty()) {
        // Only the insertion itself is taken back: another step on top of
        // the stack (or none) leaves the stack alone.
        UndoManager* undo = UndoManager::current();
        if (undo && d->insertionStep && topUndoStep(undo) == d->insertionStep)
            undo->undo();
        d->droppedLayers.clear();
        d->insertionStep = nullptr;
    }
}

// Builds the menu for the current selection mode. It deletes itself on closing, so the caller must
// not delete a menu that was shown or keep the pointer to it. With a null event it is not shown,
// and the caller has to show or delete it.
QMenu* ViewportController::createContextMenu(QContextMenuEvent* event, QMenu* viewportMenu)
{
    auto* menu = new QMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    SelectionManager* selection = installedSelectionManager();
    // Without a manager the value 32 matches no case below and leads to the layer menu.
    const int mode = selection ? int(selection->selectionMode()) : 32;
    QByteArray id;
    switch (mode) {
    case 1:
        id = QByteArrayLiteral("krel.core.menu.context.point");
        break;
    case 2:
        id = QByteArrayLiteral("krel.core.toolbars.quick.span");
        break;
    case 4:
        id = QByteArrayLiteral("krel.core.toolbars.quick.segment");
        break;
    case 8:
        id = QByteArrayLiteral("krel.core.toolbars.quick.path");
        break;
    case 16:
        id = QByteArrayLiteral("krel.core.toolbars.quick.graphic");
        break;
    case 64:
        id = QByteArrayLiteral("krel.core.toolbars.quick.pixel");
        break;
    default:
        id = QByteArrayLiteral("krel.core.menu.context.layer");
        break;
    }
    const MenuFiller& fill = installedMenuFiller();
    // Without a filler the menu holds just the separators and the viewport submenu.
    if (fill)
        fill(menu, id);
    menu->addSeparator();
    if (fill)
        fill(menu, QByteArrayLiteral("krel.core.menus.node"));
    menu->addSeparator();
    if (viewportMenu) {
        viewportMenu->setTitle(QStringLiteral("Viewport"));
        // Adding a submenu does not pass on its ownership, so `viewportMenu` outlives this menu
        // and stays the caller's.
        menu->addMenu(viewportMenu);
    }
    // Returns at once with the menu still open, so the caller gets it before the user has chosen
    // anything.
    if (event)
        menu->popup(event->globalPos());
    return menu;
}

} // namespace krel
