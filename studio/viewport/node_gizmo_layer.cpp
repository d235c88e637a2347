#include "studio/viewport/node_gizmo_layer.h"

#include "studio/commands/undo_manager.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/layer.h"
#include "studio/parameters/event_code.h"
#include "studio/viewport/viewport_controller.h"

namespace krel {

const QByteArray NodeGizmoLayer::LayerId = QByteArrayLiteral("krel.core.layer.node_gizmo_layer");

namespace {

const QByteArray kNodeGizmoListenerKey = QByteArrayLiteral("NodeGizmoLayer");

double nodeGizmoRotation(const trans_affine& m) { return static_cast<const agg::trans_affine&>(m).rotation(); }

} // namespace

NodeGizmoLayer::NodeGizmoLayer(SceneNodeCache* cache, QObject* parent)
    : GizmoLayer(GizmoLayer::TypeName, parent), m_cache(cache), m_node(cache ? cache->node() : nullptr)
{
    if (m_cache) {
        m_cache->addEventListener(this, kNodeGizmoListenerKey);
        // The layer cache is remembered as it was when the layer bound
        // itself, so that the listener is removed from the same object.
        m_layerCache = m_cache->layerCache();
        if (m_layerCache && m_layerCache != m_cache)
            m_layerCache->addEventListener(this, kNodeGizmoListenerKey);
        setInvertedRotation(-nodeGizmoRotation(m_cache->globalTransform()));
    }
    // Gizmos of a node in a nested scene line up with its parents.
    setTransformSpace(HierarchyTransformSpace);
}

NodeGizmoLayer::~NodeGizmoLayer() { stopListening(); }

QByteArray NodeGizmoLayer::layerId() const { return LayerId; }
SceneNodeCache* NodeGizmoLayer::cache() const { return m_cache; }
Node* NodeGizmoLayer::node() const { return m_node; }

void NodeGizmoLayer::stopListening()
{
    if (!m_cache)
        return;
    m_cache->removeEventListener(this);
    if (m_layerCache && m_layerCache != m_cache)
        m_layerCache->removeEventListener(this);
    m_cache = nullptr;
    m_layerCache = nullptr;
}

trans_affine NodeGizmoLayer::gizmoLayerTransform() const
{
    trans_affine m = m_cache ? m_cache->globalTransform() : trans_affine();
    m.multiply(sceneTransform());
    return m;
}

void NodeGizmoLayer::receiveEvent(int code, void* sender, void* a, void* b)
{
    GizmoLayer::receiveEvent(code, sender, a, b);
    if (!m_cache)
        return;
    if (code == CacheClean)
        cacheModified(m_cache);
    else if (code == ModelWillBeDestroyed)
        cacheDestroyed(m_cache);
    else if (code == CacheDeleted && (sender == static_cast<AbstractParameterModel*>(m_cache)
                                      || sender == static_cast<AbstractParameterModel*>(m_layerCache)))
        // A cache deleted without being asked to go first: the layer must
        // not keep a pointer to it either way.
        cacheDestroyed(m_cache);
}

void NodeGizmoLayer::cacheModified(NodeCache*)
{
    if (!m_cache)
        return;
    sceneTransformUpdated(gizmoLayerTransform());
    setInvertedRotation(-nodeGizmoRotation(m_cache->globalTransform()));
    layoutGizmos();
    updateAllGizmos();
}

void NodeGizmoLayer::cacheDestroyed(NodeCache*)
{
    stopListening();
    if (ViewportController* controller = viewport())
        controller->removeLayer(this);
    deleteLater();
}

int NodeGizmoLayer::mousePressEvent(ViewportMouseEvent* event)
{
    // The press itself already writes the pressed position into the node,
    // so the capture opens first: otherwise a press beside a handle's
    // centre changed the node outside the drag's undo step.
    UndoManager* undo = m_node ? UndoManager::current() : nullptr;
    if (undo)
        undo->startParameterCapture(m_node);
    const int result = GizmoLayer::mousePressEvent(event);
    if (undo && result == NotTaken)
        undo->cancelCapture();
    return result;
}

int NodeGizmoLayer::mouseReleaseEvent(ViewportMouseEvent* event)
{
    const int result = GizmoLayer::mouseReleaseEvent(event);
    if (result != NotTaken) {
        if (UndoManager* undo = UndoManager::current())
            undo->endCapture();
    }
    return result;
}

void NodeGizmoLayer::blockLayerSnap(bool blocked)
{
    auto* layerCache = dynamic_cast<LayerCache*>(m_cache ? m_cache->layerCache() : nullptr);
    if (Layer* layer = layerCache ? layerCache->layerNode() : nullptr)
        layer->setTempBlockSnap(blocked);
}

void NodeGizmoLayer::interactionBegan(ToolGizmo* gizmo)
{
    GizmoLayer::interactionBegan(gizmo);
    blockLayerSnap(true);
}

void NodeGizmoLayer::interactionFinished()
{
    GizmoLayer::interactionFinished();
    blockLayerSnap(false);
}

} // namespace krel
