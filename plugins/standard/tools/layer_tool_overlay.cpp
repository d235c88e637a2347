/*
 * Tracks the caches of the selected layers and turns drags on their handles into translation,
 * scale and rotation deltas. Selection changes and attachment to a viewport feed loadNodes, which
 * listens to each new cache; the cache events then come back through receiveEvent and end in
 * resetHandles, which places the pivot by the first tracked cache. A drag runs interactionBegan,
 * gizmoModified for each movement and interactionFinished, and each of them signals the tool that
 * writes the parameters. The flags for a running drag and for a pivot placed by hand decide which
 * of these paths may move the pivot or change what is visible.
 */
#include "plugins/standard/tools/layer_tool_overlay.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"

#include "studio/gui/application.h"
#include "studio/gui/krel_core.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"
#include "studio/parameters/event_code.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/snap_manager.h"
#include "studio/viewport/tool_gizmo.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include <QEvent>
#include <QSet>

#include <cmath>

namespace krel::standard {

namespace {

const QByteArray kLayerToolOverlayListener = QByteArrayLiteral("Layer Tool Overlay");
// Stands in for a scale factor of exactly 0, which would make the layer's
// transform singular.
constexpr double kLayerToolOverlayTinyScale = 1e-6;

SelectionManager* layerToolOverlaySelection()
{
    return core::selection();
}

// Gives the components of v along axes turned by a, so x is the part along the turned X axis. With
// a at 90 degrees, (0, 1) becomes (1, 0).
point_d layerToolOverlayTurnBack(const point_d& v, double a)
{
    // The vector in the frame turned by a: rotation by −a.
    const double c = std::cos(a);
    const double s = std::sin(a);
    return point_d(v.x * c + v.y * s, -v.x * s + v.y * c);
}

double layerToolOverlayFactor(double f) { return f == 0.0 ? kLayerToolOverlayTinyScale : f; }

} // namespace

LayerToolOverlay::LayerToolOverlay(QObject* parent) : GizmoLayer(GizmoLayer::TypeName, parent)
{
    setTransformSpace(HierarchyTransformSpace);
    m_handles.addTo(this);

    if (SelectionManager* selection = layerToolOverlaySelection())
        connect(selection, &SelectionManager::nodeSelectionChanged, this, &LayerToolOverlay::nodeSelectionChanged);
}

LayerToolOverlay::~LayerToolOverlay()
{
    // Taken away in the middle of a handle drag (a tool switch): the
    // preview the press started has no release to end it.
    if (interactionInProgress())
        if (CacheController* controller = ViewportController::cacheController())
            controller->endPreview();
    if (SelectionManager* selection = layerToolOverlaySelection())
        disconnect(selection, nullptr, this, nullptr);
    // The caches hold this object as a listener, so each must let go of it before it is destroyed.
    for (LayerCache* cache : qAsConst(m_caches))
        cache->removeEventListener(this);
    m_caches.clear();
}

point_d LayerToolOverlay::pivot() const { return pivotHandle()->position(); }

void LayerToolOverlay::becameEnabled()
{
    GizmoLayer::becameEnabled();
    resetHandles();
}

void LayerToolOverlay::updateSelection() { resetHandles(); }
void LayerToolOverlay::resetBoundingBox() { resetHandles(); }

void LayerToolOverlay::resetPivot()
{
    // Once the flag is down, resetHandles may place the pivot from the layer again.
    m_pivotMoved = false;
    resetHandles();
}

void LayerToolOverlay::coordinateSpaceChanged(LayerTool::ToolCoordinateSpace space)
{
    // A pivot placed by hand stays where it is; the new space shows once that flag is cleared.
    m_space = space;
    resetHandles();
}

void LayerToolOverlay::togglePixelSelection(bool on)
{
    ViewportController* controller = viewport();
    if (UberSelectionLayer* selection = controller ? controller->selectionLayer() : nullptr)
        selection->setPixelLayerSelection(on);
}

void LayerToolOverlay::forget(LayerCache* cache)
{
    if (!m_caches.contains(cache))
        return;
    m_caches.removeAll(cache);
    cache->removeEventListener(this);
}

void LayerToolOverlay::nodeSelectionChanged(SelectionManager::SelectionData data)
{
    // The layers that left the selection are gathered first, so that the
    // tracked caches are walked once rather than once per deselected node.
    QSet<Layer*> gone;
    for (Node* node : qAsConst(data.removed))
        if (node && (node->attributes() & Node::SceneNodeAttribute) && node->layer())
            gone.insert(node->layer());
    if (!gone.isEmpty()) {
        QList<LayerCache*> kept;
        for (LayerCache* cache : qAsConst(m_caches)) {
            if (gone.contains(cache->layerNode()))
                cache->removeEventListener(this);
            else
                kept.append(cache);
        }
        m_caches = kept;
    }
    // Called even when nothing was added, because after a pure deselection its closing
    // resetHandles hides the handles.
    loadNodes(data.added);
}

void LayerToolOverlay::addedToViewport(ViewportController* controller)
{
    GizmoLayer::addedToViewport(controller);
    // Selection changes that arrive while there is no scene cache are dropped by loadNodes, so the
    // current selection is read here.
    loadNodes(core::selection()->currentNodeSelection());
}

void LayerToolOverlay::removedFromViewport(ViewportController* controller)
{
    GizmoLayer::removedFromViewport(controller);
}

void LayerToolOverlay::loadNodes(const QList<Node*>& nodes)
{
    ViewportController* controller = viewport();
    SceneCache* scene = controller ? controller->cache() : nullptr;
    if (!scene)
        return;
    // Several selected nodes may belong to one layer; the set keeps its cache from being appended,
    // and listened to, twice.
    QSet<LayerCache*> tracked(m_caches.cbegin(), m_caches.cend());
    bool sceneNodes = false;
    for (Node* node : nodes) {
        if (!node || !(node->attributes() & Node::SceneNodeAttribute))
            continue;
        sceneNodes = true;
        Layer* layer = node->layer();
        LayerCache* cache = layer ? scene->cacheForLayer(layer) : nullptr;
        if (cache && !tracked.contains(cache)) {
            tracked.insert(cache);
            cache->addEventListener(this, kLayerToolOverlayListener);
            m_caches.append(cache);
            const trans_affine g = cache->globalTransform();
            m_lastTranslation = point_d(g.tx, g.ty);
        }
    }
    // The gizmos are laid out once for the whole batch: their layout reads
    // only whether any cache is tracked.
    if (sceneNodes) {
        // Selecting any scene node gives up a pivot placed by hand, even if its layer was already
        // tracked.
        m_pivotMoved = false;
        layoutGizmos();
    }
    resetHandles();
}

void LayerToolOverlay::receiveEvent(int code, void* sender, void* a, void* b)
{
    GizmoLayer::receiveEvent(code, sender, a, b);
    if (code == ModelWillBeDestroyed) {
        // Walks a copy because forget edits m_caches. The sender is an untyped pointer and a base
        // subobject may lie at another address than the whole cache, so both addresses are
        // compared.
        for (LayerCache* cache : QList<LayerCache*>(m_caches))
            if (static_cast<void*>(static_cast<AbstractParameterModel*>(cache)) == sender
                || static_cast<void*>(cache) == sender)
                forget(cache);
        resetHandles();
    } else if (code == CacheClean) {
        // Carries the pivot along by the layer's travel: from (10, 0) to (15, 0), a pivot at (40,
        // 20) goes to (45, 20). The shift lasts only for a pivot placed by hand, since
        // resetHandles recomputes any other. During a drag gizmoModified places the pivot instead.
        if (!m_interacting && !m_caches.isEmpty()) {
            const trans_affine g = m_caches.first()->globalTransform();
            const point_d now(g.tx, g.ty);
            CrosshairGizmo* pivot = pivotHandle();
            const point_d at = pivot->position();
            pivot->setPosition(point_d(at.x + now.x - m_lastTranslation.x, at.y + now.y - m_lastTranslation.y));
            m_lastTranslation = now;
        }
        resetHandles();
    }
}

void LayerToolOverlay::resetHandles()
{
    ViewportController* controller = viewport();
    if (!controller)
        return;
    if (!m_caches.isEmpty()) {
        LayerCache* cache = m_caches.first();
        const trans_affine layerTransform = cache->globalLayerTransform();
        m_defaultPivot = layerTransform.map(cache->pointValue(Layer::AnchorParameter));
        if (!m_pivotMoved) {
            if (m_space == LayerTool::CenterSpace) {
                const bounds_d b = cache->globalFamilyBounds(controller->sceneChannel());
                // Inverted bounds mean there is nothing to centre on, so the anchor is used.
                // Bounds from (0, 0) to (200, 100) give (100, 50).
                if (b.x1 <= b.x2 && b.y1 <= b.y2)
                    pivotHandle()->setPosition(point_d(b.x1 + (b.x2 - b.x1) * 0.5, b.y1 + (b.y2 - b.y1) * 0.5));
                else
                    pivotHandle()->setPosition(m_defaultPivot);
            } else {
                pivotHandle()->setPosition(m_defaultPivot);
            }
        }
        // gizmoModified reads this angle back as the direction of the move axes.
        pivotHandle()->setRotation(static_cast<const agg::trans_affine&>(layerTransform).rotation());
    }
    updateAllGizmos();
    layoutGizmos();
}

// Turning leaves only the pivot and the ring visible, any other drag leaves visibility as it was,
// and at rest everything shows only if a cache is tracked.
void LayerToolOverlay::layoutGizmos()
{
    const bool any = !m_caches.isEmpty();
    if (m_interacting && m_dragged == rotateHandle()) {
        for (ToolGizmo* gizmo : gizmos())
            gizmo->setVisible(gizmo == pivotHandle() || gizmo == rotateHandle());
    } else if (!m_interacting) {
        for (ToolGizmo* gizmo : gizmos())
            gizmo->setVisible(any);
    }
    m_handles.layout(invertedScale());
    updateAllGizmos();
}

void LayerToolOverlay::interactionBegan(ToolGizmo* gizmo)
{
    // The flag and the start values are set before the signal, so its slots already see a running
    // interaction.
    m_interacting = true;
    m_pivotStart = pivotHandle()->position();
    m_rotationStart = pivotHandle()->rotation();
    m_dragged = gizmo;
    emit prepareForTransform(this);
    layoutGizmos();
}

void LayerToolOverlay::gizmoModified(GizmoMouseEvent* event)
{
    // The deltas count from the press, not from the last event, so they start at identity each
    // time and must be applied to the state recorded at the start.
    m_translateDelta = point_d(0.0, 0.0);
    m_scaleDelta = point_d(1.0, 1.0);
    m_rotateDelta = 0.0;
    if (!event)
        return;
    ToolGizmo* gizmo = event->gizmo();
    const point_d d = event->deltaTotal();
    const double a = pivotHandle()->rotation();
    const trans_affine toScene = invertedTransform();
    if (gizmo == moveXHandle()) {
        // Keeps only the part of the drag along the turned X axis: with a at 90 degrees, (3, 5)
        // gives u = 5 and the vector (0, 5).
        const double u = layerToolOverlayTurnBack(d, a).x;
        m_translateDelta = toScene.map(point_d(u * std::cos(a), u * std::sin(a)));
        // Projected again after the mapping, so the pivot leaves its start only along its own
        // axis.
        const double u2 = layerToolOverlayTurnBack(m_translateDelta, a).x;
        pivotHandle()->setPosition(point_d(m_pivotStart.x + u2 * std::cos(a), m_pivotStart.y + u2 * std::sin(a)));
    } else if (gizmo == moveYHandle()) {
        const double v = layerToolOverlayTurnBack(d, a).y;
        m_translateDelta = toScene.map(point_d(-v * std::sin(a), v * std::cos(a)));
        const double v2 = layerToolOverlayTurnBack(m_translateDelta, a).y;
        pivotHandle()->setPosition(point_d(m_pivotStart.x - v2 * std::sin(a), m_pivotStart.y + v2 * std::cos(a)));
    } else if (gizmo == scaleXHandle() || gizmo == scaleYHandle() || gizmo == uniformScaleHandle()) {
        const point_d f = m_handles.scaleFactors(gizmo, d);
        m_scaleDelta = point_d(layerToolOverlayFactor(f.x), layerToolOverlayFactor(f.y));
    } else if (gizmo == pivotHandle()) {
        pivotHandle()->setPosition(event->parentPosition());
        // The deltas stay at identity here, and the flag keeps resetHandles from putting the pivot
        // back.
        m_pivotMoved = true;
    } else if (gizmo == rotateHandle()) {
        double delta = 0.0;
        // Without a usable angle nothing is signalled for this event.
        if (!dragTurn(event, pivotHandle()->position(), &delta))
            return;
        if (event->modifiers() & Qt::ShiftModifier)
            delta = SnapManager::constrain(delta * 180.0 / M_PI, 15.0) * M_PI / 180.0;
        m_rotateDelta = delta;
        // Added to the angle at the press; adding to the current angle would count earlier
        // movement again.
        pivotHandle()->setRotation(m_rotationStart + delta);
        layoutGizmos();
    }
    emit performTransform(this);
}

void LayerToolOverlay::interactionFinished()
{
    // The layer also calls this for every gizmo a press tried and missed,
    // and on releases that pressed nothing: only a running interaction ends.
    if (!m_interacting)
        return;
    // Signalled while the interaction still counts as running, so a cache event raised by a slot
    // does not shift the pivot.
    emit transformCompleted(this);
    m_interacting = false;
    m_dragged = nullptr;
    if (!m_caches.isEmpty()) {
        const trans_affine g = m_caches.first()->globalTransform();
        // Takes the drag's own travel as already counted. Otherwise a layer dragged from 10 to 60
        // would push a placed pivot 50 further at the next clean event.
        m_lastTranslation = point_d(g.tx, g.ty);
    }
    m_pivotStart = pivotHandle()->position();
    for (ToolGizmo* gizmo : m_handles.boxHandles())
        gizmo->setVisible(true);
    layoutGizmos();
}

} // namespace krel::standard
