#include "studio/viewport/node_gizmo_layer.h"

#include "studio/evaluation/scene_node_cache.h"

namespace krel {

const QByteArray NodeGizmoLayer::LayerId = QByteArrayLiteral("krel.core.layer.node_gizmo_layer");

NodeGizmoLayer::NodeGizmoLayer(SceneNodeCache* cache, QObject* parent)
    : GizmoLayer(GizmoLayer::TypeName, parent), m_cache(cache), m_node(cache ? cache->node() : nullptr)
{
    // Gizmos of a node in a nested scene line up with its parents.
    setTransformSpace(HierarchyTransformSpace);
}

NodeGizmoLayer::~NodeGizmoLayer() = default;

QByteArray NodeGizmoLayer::layerId() const { return LayerId; }
SceneNodeCache* NodeGizmoLayer::cache() const { return m_cache; }
Node* NodeGizmoLayer::node() const { return m_node; }

} // namespace krel
