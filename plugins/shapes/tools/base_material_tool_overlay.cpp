/*
 * Follows the selected node, reads and writes its material fill and placement for the current
 * mode, and lets a drag in the viewport define that placement. A selection change or a press picks
 * the target through setNode, findCache then attaches to its evaluation cache, and cache events
 * lay the handles out again or drop the target. Placement is stored in the node's own space; the
 * cache's transform takes it to the scene for the handles and is inverted for the mouse. An
 * all-zero placement means that none was set and a default is worked out from the node's output.
 * Presses and gizmo drags open an undo capture that the release or the end of the interaction
 * closes.
 */
#include "plugins/shapes/tools/base_material_tool_overlay.h"

#include "plugins/shapes/tools/node_edit_support.h"
#include "plugins/shapes/variables/fill_material_node.h"

#include "studio/commands/graph_builder.h"
#include "studio/commands/undo_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/core/settings.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/nodes/set_material_node.h"
#include "studio/parameters/event_code.h"
#include "studio/tools/viewport_mouse_event.h"
#include "studio/viewport/tool_gizmo.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"
#include "studio/core/core.h"

#include <QColor>

#include <cmath>

namespace krel::shapes {

namespace {

const QByteArray kOverlayListenerKey = QByteArrayLiteral("GradientToolLayer");
// A new material fill node: raster mask, recorded, selected, rendering, in
// a layer of its own when needed.
constexpr int kAppendOptions = 115;
// LayerTransform keeps rotation in degrees, while the matrix functions, PlacedFrame and std::atan2
// work in radians. Multiplying by this converts, so pi / 2 becomes 90.
constexpr double kOverlayDegrees = 180.0 / kPi;

SelectionManager* overlaySelection()
{
    return core::selection();
}

// The marker for "no placement set". Exact comparison is enough because resetTransform and
// defaultPlacement write literal zeros rather than computed ones.
bool isZeroPlacement(const LayerTransform& t)
{
    return t.tx == 0.0 && t.ty == 0.0 && t.sx == 0.0 && t.sy == 0.0 && t.rot == 0.0 && t.px == 0.0 && t.py == 0.0;
}

// Reading accepts any node with the layer attribute, but writing needs the node type to be Layer
// itself. A node that passes only the first test shows its material and placement without being
// changed.
bool readsAsLayer(const Node* node) { return node && (node->attributes() & Node::LayerAttribute); }
bool writesAsLayer(const Node* node) { return node && node->nodeType() == Layer::TypeName; }
bool isSetMaterial(const Node* node) { return node && node->nodeType() == SetMaterialNode::IdType; }
bool isFillMaterial(const Node* node) { return node && node->nodeType() == FillMaterialNode::IdType; }

// Opaque red colour fill with the default gradient and pattern.
MaterialFill defaultFill()
{
    MaterialFill fill;
    fill.color.fromQColor(QColor(Qt::red));
    fill.type = ColorFill;
    return fill;
}

// Gives -1 when there is no node or no default output port, which falls into the default branch of
// the switch in defaultPlacement.
int outputType(Node* node)
{
    Port* port = node ? node->defaultOutputPort() : nullptr;
    return port ? int(port->dataType()) : -1;
}

// A matrix as a placement: its translation, scaling and rotation (degrees).
LayerTransform placementOf(const trans_affine& m)
{
    const agg::trans_affine& a = m;
    LayerTransform t;
    a.translation(&t.tx, &t.ty);
    a.scaling(&t.sx, &t.sy);
    t.rot = a.rotation() * kOverlayDegrees;
    t.px = 0.0;
    t.py = 0.0;
    return t;
}

} // namespace

// The layer follows the node selection from construction on, even before it is added to a
// viewport.
BaseMaterialToolOverlay::BaseMaterialToolOverlay(BaseMaterialTool::MaterialMode mode, FillType fillType)
    : GizmoLayer(GizmoLayer::TypeName), m_mode(mode), m_fillType(fillType)
{
    if (SelectionManager* selection = overlaySelection())
        connect(selection, &SelectionManager::nodeSelectionChanged, this, &BaseMaterialToolOverlay::selectionChanged);
}

// The caches and the selection layer know this object through listener registrations, so each must
// be taken back before it dies, or a later event would reach a deleted listener.
BaseMaterialToolOverlay::~BaseMaterialToolOverlay()
{
    if (SelectionManager* selection = overlaySelection())
        disconnect(selection, &SelectionManager::nodeSelectionChanged, this,
                   &BaseMaterialToolOverlay::selectionChanged);
    if (m_cache)
        m_cache->removeEventListener(this);
    m_cache = nullptr;
    stopAwaiting();
    if (m_selectionLayer)
        m_selectionLayer->removeEventListener(this);
}

void BaseMaterialToolOverlay::updateNode()
{
    setHandlesVisible(true);
    layoutGizmos();
    updateAllGizmos();
}

// Only hides the handles. The target pointers stay as they are, so a caller that gives up the
// target resets m_node and m_cache itself.
void BaseMaterialToolOverlay::clearNode()
{
    setHandlesVisible(false);
    updateAllGizmos();
}

void BaseMaterialToolOverlay::setHandlesVisible(bool visible)
{
    for (ToolGizmo* gizmo : gizmos())
        gizmo->setVisible(visible);
}

NodeCache* BaseMaterialToolOverlay::nodeCache() const { return m_cache; }
Node* BaseMaterialToolOverlay::node() const { return m_node; }
BaseMaterialTool::MaterialMode BaseMaterialToolOverlay::mode() const { return m_mode; }
FillType BaseMaterialToolOverlay::fillType() const { return m_fillType; }
bool BaseMaterialToolOverlay::isPressed() const { return m_pressed; }

trans_affine BaseMaterialToolOverlay::cacheTransform() const
{
    // A cache that is not a scene node cache, or no cache at all, gives the identity, so this can
    // be called without a target.
    auto* scene = dynamic_cast<SceneNodeCache*>(m_cache);
    return scene ? scene->globalTransform() : trans_affine();
}

BaseMaterialToolOverlay::PlacedFrame BaseMaterialToolOverlay::placedFrame() const
{
    // The node's placement is applied first and the cache's transform after it. A placement at
    // (10, 0) under a cache translation of (5, 0) puts the origin at (15, 0). The frame's rotation
    // stays in radians.
    trans_affine m = getTransform().matrix();
    m.multiply(cacheTransform());
    const agg::trans_affine& a = m;
    PlacedFrame frame;
    a.translation(&frame.origin.x, &frame.origin.y);
    a.scaling(&frame.scale.x, &frame.scale.y);
    frame.rotation = a.rotation();
    return frame;
}

void BaseMaterialToolOverlay::setPlacement(const point_d& origin, const point_d& scale, double radians)
{
    // The values are stored as given, without removing the cache's transform, so they must already
    // be in the node's space, unlike the scene values placedFrame returns. The angle comes in
    // radians and is stored in degrees.
    LayerTransform placement;
    placement.tx = origin.x;
    placement.ty = origin.y;
    placement.sx = scale.x;
    placement.sy = scale.y;
    placement.rot = radians * kOverlayDegrees;
    placement.px = 0.0;
    placement.py = 0.0;
    setTransform(placement);
}

void BaseMaterialToolOverlay::layoutGizmos()
{
    if (nodeCache())
        layoutHandles(placedFrame());
}

bounds_i BaseMaterialToolOverlay::bounds() const { return viewportBounds(); }
// Every point counts as inside, so a drag can start anywhere in the viewport and not just on a
// handle.
bool BaseMaterialToolOverlay::contains(const point_i&) const { return true; }

// ---- Target ----------------------------------------------------------------

void BaseMaterialToolOverlay::stopTracking()
{
    // The listener is removed while the pointer is still known. Handles are left alone here;
    // callers go on to clearNode or to a new target.
    if (m_cache)
        m_cache->removeEventListener(this);
    m_cache = nullptr;
    m_node = nullptr;
    stopAwaiting();
}

void BaseMaterialToolOverlay::stopAwaiting()
{
    if (m_awaited)
        m_awaited->removeEventListener(this);
    m_awaited = nullptr;
}

void BaseMaterialToolOverlay::updateSelection()
{
    // Only the first selected node counts. If the node it renders through is a set-material or
    // fill-material node, that node becomes the candidate, otherwise the layer holding it does. A
    // render node that is itself a graph gives no target, and any earlier one is dropped.
    SelectionManager* selection = overlaySelection();
    Node* first = selection && !selection->currentNodeSelection().isEmpty()
                      ? selection->currentNodeSelection().first()
                      : nullptr;
    Node* render = first ? Layer::getRenderNode(first, 0) : nullptr;
    if (render && !(render->attributes() & Node::GraphAttribute)) {
        Node* candidate = isSetMaterial(render) || isFillMaterial(render) ? render : render->layer();
        setNode(candidate);
        return;
    }
    if (m_node || m_cache) {
        stopTracking();
        clearNode();
    }
}

void BaseMaterialToolOverlay::setNode(Node* node)
{
    // Choosing the current target again keeps its cache and listener. In the layer modes m_node is
    // the layer, so passing a node inside that layer does not match and attaches afresh.
    if (node && node == m_node)
        return;
    stopTracking();
    m_node = node;
    // A target must be a scene node and have something to render; anything else leaves the overlay
    // without a target and with hidden handles.
    if (!node || !(node->attributes() & Node::SceneNodeAttribute) || !Layer::getRenderNode(node, 0)) {
        m_node = nullptr;
        clearNode();
        return;
    }
    // The layer modes edit the layer's own material, so the target moves up from the node to its
    // layer. Path mode keeps the node, whose own parameters hold the fill.
    if (m_mode != BaseMaterialTool::PathMode && node->layer())
        m_node = node->layer();
    findCache();
}

void BaseMaterialToolOverlay::findCache()
{
    // Runs again when an awaited graph cache reports the node, so any earlier wait is ended first.
    // An existing cache is preferred, and one is created only when the graph is not in the middle
    // of a pass.
    stopAwaiting();
    CacheManager* caches = core::cacheManager();
    m_cache = caches ? caches->cacheForNode(m_node, true, false) : nullptr;
    if (!m_cache && caches) {
        // A graph cache takes in a node inserted during its pass only when
        // the pass ends. A cache made for the node meanwhile would be one
        // nobody evaluates, and the handles would never see an output.
        Graph* graph = m_node->graph();
        NodeCache* graphCache = graph ? caches->cacheForNode(graph, true, false) : nullptr;
        if (graphCache && graphCache->isEvaluating()) {
            // During the wait m_node is set while m_cache is null. CacheNodeAdded for this node
            // leads back here, and CacheDeleted from the graph's cache gives the target up.
            m_awaited = graphCache;
            m_awaited->addEventListener(this, kOverlayListenerKey);
            clearNode();
            return;
        }
        m_cache = caches->cacheForNode(m_node, true, true);
    }
    if (!m_cache) {
        // Without this reset, a later setNode with the same node would return early and never look
        // for a cache again.
        m_node = nullptr;
        clearNode();
        return;
    }
    if (m_mode == BaseMaterialTool::PathMode && isFillMaterial(m_node))
        m_pathMask = m_node->parameterValue(MaskedVirudiModifierNode::MaskParameterId).value<GraphicMask>();
    m_cache->addEventListener(this, kOverlayListenerKey);
    updateNode();
}

// ---- Material and placement ----------------------------------------------

MaterialFill BaseMaterialToolOverlay::getMaterialFill() const
{
    // Falls back to the default fill whenever the target does not hold the kind of material the
    // mode asks for, so callers always get a usable value.
    if (!m_node)
        return defaultFill();
    switch (m_mode) {
    case BaseMaterialTool::LayerFillMode:
    case BaseMaterialTool::LayerStrokeMode: {
        if (!readsAsLayer(m_node))
            return defaultFill();
        const Material material = m_node->parameterValue(Layer::MaterialParameterId).value<Material>();
        return m_mode == BaseMaterialTool::LayerFillMode ? material.fillData() : material.strokeFillData();
    }
    case BaseMaterialTool::PathMode:
        // Path mode edits the stroke half of a set-material node, matching the stroke placement
        // chosen in placementParameter.
        if (isSetMaterial(m_node))
            return m_node->parameterValue(SetMaterialNode::MaterialParameter).value<Material>().strokeFillData();
        if (isFillMaterial(m_node)) {
            // Only the gradient is read from a fill-material node. The type stays ColorFill here,
            // so a caller that needs another type sets it, as the mouse press does with
            // m_fillType.
            MaterialFill fill = defaultFill();
            fill.gradient = m_node->parameterValue(FillMaterialNode::GradientParameterId).value<Gradient>();
            return fill;
        }
        return defaultFill();
    }
    return defaultFill();
}

void BaseMaterialToolOverlay::setMaterialFill(const MaterialFill& fill)
{
    if (!m_node)
        return;
    // The capture has to start before the parameter changes so that undo can return to the old
    // value. Within this class it is closed by mouseReleaseEvent or interactionFinished.
    if (UndoManager* undo = UndoManager::current())
        undo->startParameterCapture(m_node);
    switch (m_mode) {
    case BaseMaterialTool::LayerFillMode:
    case BaseMaterialTool::LayerStrokeMode: {
        if (!writesAsLayer(m_node))
            return;
        // The whole material is read, one half is replaced and the result is written back, so
        // editing the fill keeps the stroke and the other way round.
        Material material = m_node->parameterValue(Layer::MaterialParameterId).value<Material>();
        if (m_mode == BaseMaterialTool::LayerFillMode)
            material.setFillData(fill);
        else
            material.setStrokeFillData(fill);
        m_node->setParameterValue(Layer::MaterialParameterId, QVariant::fromValue(material));
        // A material edited on a layer is also handed to the settings; path mode edits are not.
        if (KrelCore::instance())
            if (Settings* settings = core::settings())
                settings->setMaterial(material, false);
        return;
    }
    case BaseMaterialTool::PathMode:
        if (isSetMaterial(m_node)) {
            Material material = m_node->parameterValue(SetMaterialNode::MaterialParameter).value<Material>();
            material.setStrokeFillData(fill);
            m_node->setParameterValue(SetMaterialNode::MaterialParameter, QVariant::fromValue(material));
        } else if (isFillMaterial(m_node)) {
            // A fill-material node takes just the gradient from here; the type, colour and pattern
            // in `fill` are ignored.
            m_node->setParameterValue(FillMaterialNode::GradientParameterId, QVariant::fromValue(fill.gradient));
        }
        return;
    }
}

unsigned int BaseMaterialToolOverlay::placementParameter() const
{
    // Zero means that there is no placement to use, and getTransform and setTransform both test
    // for it. This works only while none of the placement parameters has the id 0.
    if (!m_node)
        return 0;
    switch (m_mode) {
    case BaseMaterialTool::LayerFillMode:
        return readsAsLayer(m_node) ? unsigned(Layer::FillTransformParameter) : 0u;
    case BaseMaterialTool::LayerStrokeMode:
        return readsAsLayer(m_node) ? unsigned(Layer::StrokeTransformParameter) : 0u;
    case BaseMaterialTool::PathMode:
        if (isSetMaterial(m_node))
            return SetMaterialNode::StrokeTransformParameter;
        if (isFillMaterial(m_node))
            return FillMaterialNode::TransformParameterId;
        return readsAsLayer(m_node) ? unsigned(Layer::StrokeTransformParameter) : 0u;
    }
    return 0;
}

bool BaseMaterialToolOverlay::canWritePlacement() const
{
    if (!m_node)
        return false;
    // Narrower than placementParameter, which also gives an id for nodes that can merely be read
    // as a layer. The two material nodes are writable in path mode only.
    if (m_mode == BaseMaterialTool::PathMode && (isSetMaterial(m_node) || isFillMaterial(m_node)))
        return true;
    return writesAsLayer(m_node);
}

LayerTransform BaseMaterialToolOverlay::defaultPlacement() const
{
    // Needs both m_node and m_cache, which getTransform checks before calling. Whenever no layout
    // can be worked out, the result is the all-zero placement again.
    const LayerTransform zero {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    Node* render = Layer::getRenderNode(m_node, 0);
    // The output type is taken from the render node, else from the target itself if it is a scene
    // node, else from the layer around it.
    if (!render && (m_node->attributes() & Node::SceneNodeAttribute))
        render = m_node;
    if (!render)
        render = m_node->layer();
    if (!render)
        return zero;
    // Before the first evaluation there is no output to lay out over.
    void* output = m_cache->defaultOutputData();
    if (!output)
        return zero;
    // The output is read as what the rendering node makes only when the
    // cache holds that kind of data.
    const int type = outputType(render);
    if (m_cache->defaultOutputDataType() != type)
        return zero;
    trans_affine m;
    switch (type) {
    case DataGraphic: {
        const auto* graphic = static_cast<const Graphic*>(output);
        // An empty graphic has no bounds to lay a placement over.
        if (!graphic->bounds.isValid())
            return zero;
        // The fill itself decides how it lies over the bounds, so the default can differ between
        // the fill and the stroke of one layer.
        m = getMaterialFill().defaultTransform(graphic->bounds);
        break;
    }
    case DataRaster: {
        const bounds_d b = static_cast<const Raster*>(output)->bounds();
        if (!b.isValid())
            return zero;
        // The width scales both axes and the origin is the middle of the left edge. Bounds from
        // (10, 20) to (110, 80) give a scale of 100 and an origin of (10, 50), without rotation.
        m = trans_affine::scaling(b.x2 - b.x1, b.x2 - b.x1);
        m.multiply(trans_affine::translation(b.x1, (b.y1 + b.y2) / 2.0));
        break;
    }
    default:
        return zero;
    }
    return placementOf(m);
}

LayerTransform BaseMaterialToolOverlay::getTransform() const
{
    LayerTransform placement;
    if (const unsigned int id = placementParameter()) {
        const QVariant value = m_node->parameterValue(id);
        if (value.canConvert<LayerTransform>())
            placement = value.value<LayerTransform>();
    }
    // The default is computed on each call and not stored, so an unset placement follows the
    // output as its bounds change. Without a cache the zero placement is returned as it is.
    if (isZeroPlacement(placement) && m_cache && m_node)
        return defaultPlacement();
    return placement;
}

void BaseMaterialToolOverlay::setTransform(const LayerTransform& transform)
{
    // A target that has no placement or can only be read is left unchanged, without any report to
    // the caller.
    const unsigned int id = placementParameter();
    if (!id || !canWritePlacement())
        return;
    m_node->setParameterValue(id, QVariant::fromValue(transform));
}

// ---- Slots -----------------------------------------------------------------

void BaseMaterialToolOverlay::modeChanged(BaseMaterialTool::MaterialMode mode)
{
    // The mode has to change before the layout, because the layout reads the placement parameter
    // that belongs to the mode.
    m_mode = mode;
    layoutGizmos();
    updateAllGizmos();
}

void BaseMaterialToolOverlay::resetTransform()
{
    // Writes the "not set" marker rather than a computed placement, so getTransform goes back to
    // the default laid over the output.
    const LayerTransform zero {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    setTransform(zero);
}

void BaseMaterialToolOverlay::selectionChanged(SelectionManager::SelectionData) { updateSelection(); }

// ---- Viewport --------------------------------------------------------------

void BaseMaterialToolOverlay::addedToViewport(ViewportController* controller)
{
    GizmoLayer::addedToViewport(controller);
    if (controller)
        if (UberSelectionLayer* selection = controller->selectionLayer()) {
            // The layer is remembered as well as listened to, so that the destructor can
            // unregister without a controller.
            selection->addEventListener(this, kOverlayListenerKey);
            m_selectionLayer = selection;
        }
    // The handles must be hidden here because updateSelection does nothing when there is neither a
    // usable selection nor an earlier target.
    clearNode();
    updateSelection();
}

void BaseMaterialToolOverlay::removedFromViewport(ViewportController* controller)
{
    GizmoLayer::removedFromViewport(controller);
    if (controller)
        if (UberSelectionLayer* selection = controller->selectionLayer())
            selection->removeEventListener(this);
    // If the controller now has another selection layer, the remembered one is kept, so the
    // destructor still unregisters from it.
    if (m_selectionLayer && (!controller || m_selectionLayer == controller->selectionLayer()))
        m_selectionLayer = nullptr;
}

void BaseMaterialToolOverlay::receiveEvent(int code, void* sender, void* a, void* b)
{
    GizmoLayer::receiveEvent(code, sender, a, b);
    switch (code) {
    case LayerMaterialChanged:
        layoutGizmos();
        break;
    case CacheClean:
        // The sender arrives as a void pointer, so the cache is cast to AbstractParameterModel
        // before comparing. Under multiple inheritance a base can have a different address from
        // the whole object, and a plain comparison could then miss. A clean cache can have new
        // output bounds, which move a default placement.
        if (m_cache && sender == static_cast<AbstractParameterModel*>(m_cache)) {
            layoutGizmos();
            updateAllGizmos();
        }
        break;
    case CacheNodeAdded:
        // The graph's cache reports every node it takes in, so the event counts only when the
        // added cache belongs to the awaited target.
        if (m_awaited && sender == static_cast<AbstractParameterModel*>(m_awaited) && m_node && a
            && static_cast<NodeCache*>(a)->node() == m_node)
            findCache();
        break;
    case CacheDeleted:
        if (m_awaited && sender == static_cast<AbstractParameterModel*>(m_awaited)) {
            // The graph went before it took the node in.
            stopAwaiting();
            m_node = nullptr;
            clearNode();
            break;
        }
        // The cache is on its way out: it is forgotten, not touched. Its
        // node may be going with it (an undone append), so the target is
        // forgotten too rather than kept as a pointer that may dangle.
        if (m_cache && sender == static_cast<AbstractParameterModel*>(m_cache)) {
            m_cache = nullptr;
            m_node = nullptr;
            // The drag ends along with its target, so later mouse moves write nothing.
            m_pressed = false;
            clearNode();
        }
        break;
    case RenderCacheAttached:
    case RenderCacheDetached:
        updateSelection();
        break;
    default:
        break;
    }
}

// ---- Mouse -----------------------------------------------------------------

void BaseMaterialToolOverlay::interactionBegan(ToolGizmo* gizmo)
{
    GizmoLayer::interactionBegan(gizmo);
    // Opened once as a gizmo is grabbed, so that all parameter changes of the interaction fall
    // into one capture, which interactionFinished closes.
    if (m_node)
        if (UndoManager* undo = UndoManager::current())
            undo->startParameterCapture(m_node);
}

void BaseMaterialToolOverlay::interactionFinished()
{
    GizmoLayer::interactionFinished();
    if (UndoManager* undo = UndoManager::current())
        undo->endCapture();
}

int BaseMaterialToolOverlay::mousePressAfterSelectionEvent(ViewportMouseEvent* event)
{
    if (!event)
        return NotTaken;
    const ViewportMouseEvent::SceneInfo info = event->info();
    // Without a target, the node under the press is tried, provided the press made a selection.
    // setNode may still end without a cache, for example while the graph is evaluating, and the
    // press is then left to others.
    if (!m_cache) {
        if (!info.cache || !event->madeSelection())
            return NotTaken;
        setNode(info.cache->node());
        if (!m_cache)
            return NotTaken;
    }
    // The transform is frozen for the whole drag, so that the press point and every later move are
    // measured in the same space even if evaluation changes the cache's transform meanwhile.
    m_cachedTransform = cacheTransform();
    m_pressed = false;
    GizmoLayer::mousePressAfterSelectionEvent(event);

    if (m_mode != BaseMaterialTool::PathMode) {
        m_pressed = true;
        // Scene position to node space: with a cache translation of (100, 0), a press at (130, 40)
        // is stored as (30, 40).
        m_pressPoint = m_cachedTransform.inverted().map(event->scenePosition());
        // The current fill is read first so that only its type changes and the existing gradient,
        // colour and pattern stay.
        MaterialFill fill = getMaterialFill();
        fill.type = m_fillType;
        setMaterialFill(fill);
        return Taken;
    }

    // Path mode: nothing changes unless the press hit a path, so that a
    // press that is not taken leaves no capture open for later moves.
    if (!event->madeSelection() || event->selectionType() != ViewportMouseEvent::PathSelection || !info.cache)
        return NotTaken;
    if (isFillMaterial(m_node)) {
        const GraphicMask covered =
            m_node->parameterValue(MaskedVirudiModifierNode::MaskParameterId).value<GraphicMask>();
        ComponentMask paths;
        // A press on a path that the target fill node already covers edits that node instead of
        // stacking another on top. The index is tested before the cast because a negative one
        // would turn into a huge unsigned value.
        if (info.pathIndex >= 0 && covered.hasMaskForGraphicId(info.graphicId, &paths)
            && paths[static_cast<unsigned long>(info.pathIndex)]) {
            m_cachedTransform = cacheTransform();
            m_pressPoint = m_cachedTransform.inverted().map(event->scenePosition());
            MaterialFill fill = getMaterialFill();
            fill.type = m_fillType;
            setMaterialFill(fill);
            m_pressed = true;
            return Taken;
        }
    }
    Node* hitNode = info.cache->node();
    GraphicMask mask(PathComponent);
    // Pressing on an existing selection covers all the paths selected on that node; otherwise the
    // mask holds just the path that was hit.
    if (info.reselect) {
        if (SelectionManager* selection = overlaySelection())
            mask = selection->retrieveComponentSelection(hitNode, PathComponent);
    } else {
        mask.maskMode = GraphicMask::CustomMask;
        if (info.pathIndex >= 0)
            mask.maskForGraphicId(info.graphicId).setIndex(static_cast<unsigned int>(info.pathIndex), true);
    }
    Node* added = GraphBuilder::appendToNode(FillMaterialNode::IdType, hitNode, kAppendOptions, GraphBuilder::Values());
    if (!added)
        return NotTaken;
    // The builder selected the new node, which made it the target. Its
    // mask, fill mode and the drag's placement are one captured step, so
    // that redoing the append and then this step gives the node back whole.
    setNode(added);
    if (UndoManager* undo = UndoManager::current())
        undo->startParameterCapture(added);
    node_edit_support::giveMask(added, mask);
    m_pathMask = mask;
    // Any fill type other than GradientFill puts the node into pattern mode.
    added->setParameterValue(FillMaterialNode::ModeParameter,
                             m_fillType == GradientFill ? int(FillMaterialNode::GradientMode)
                                                        : int(FillMaterialNode::PatternMode));
    // Taken again because the target is now the appended node, and the transform saved at the
    // start of the press came from the previous target's cache.
    m_cachedTransform = cacheTransform();
    m_pressPoint = m_cachedTransform.inverted().map(event->scenePosition());
    m_pressed = true;
    return Taken;
}

int BaseMaterialToolOverlay::mouseMoveEvent(ViewportMouseEvent* event)
{
    GizmoLayer::mouseMoveEvent(event);
    // Without a drag in progress the move is still reported as taken, but no parameter changes.
    if (!m_pressed || !event)
        return Taken;
    point_d d = m_cachedTransform.inverted().map(event->scenePosition()) - m_pressPoint;
    // Shift snaps the direction to the nearest multiple of 45 degrees and keeps the length. A drag
    // of (10, 6) points at about 31 degrees, which rounds to 45, and its length of 11.66 gives
    // about (8.25, 8.25).
    if (event->modifiers() & Qt::ShiftModifier) {
        const double length = std::hypot(d.x, d.y);
        const double angle = std::round(std::atan2(d.y, d.x) * kOverlayDegrees / 45.0) * 45.0 / kOverlayDegrees;
        d = point_d(length * std::cos(angle), length * std::sin(angle));
    }
    const double length = std::hypot(d.x, d.y);
    LayerTransform placement;
    placement.tx = m_pressPoint.x;
    placement.ty = m_pressPoint.y;
    // The drag length becomes the scale on both axes and its direction the rotation: (30, 40)
    // gives a scale of 50 and about 53.13 degrees. A drag of no length pressed exactly at (0, 0)
    // gives all zeros, which reads back as the default placement.
    placement.sx = length;
    placement.sy = length;
    placement.rot = std::atan2(d.y, d.x) * kOverlayDegrees;
    placement.px = 0.0;
    placement.py = 0.0;
    // Written before updateNode, because the layout reads the placement back from the node.
    setTransform(placement);
    updateNode();
    return Taken;
}

int BaseMaterialToolOverlay::mouseReleaseEvent(ViewportMouseEvent* event)
{
    const int result = GizmoLayer::mouseReleaseEvent(event);
    // Closes the capture opened by the press, after the base class has handled the release, so the
    // fill change and the dragged placement end together.
    if (UndoManager* undo = UndoManager::current())
        undo->endCapture();
    m_pressed = false;
    return result;
}

} // namespace krel::shapes
