#pragma once
// The gizmo layer of the single selected node, bound to the node's cache;
// the controller makes it through the node and owns it. Least version: it
// knows its node and cache and lines up with nested scenes.
//
// Threading: GUI thread only.

#include "studio/viewport/gizmo_layer.h"

namespace krel {

class Node;
class SceneNodeCache;

class NodeGizmoLayer : public GizmoLayer
{
    Q_OBJECT
public:
    static const QByteArray LayerId;

    explicit NodeGizmoLayer(SceneNodeCache* cache, QObject* parent = nullptr);
    ~NodeGizmoLayer() override;

    QByteArray layerId() const override;
    SceneNodeCache* cache() const;
    Node* node() const;

private:
    SceneNodeCache* m_cache = nullptr;
    Node* m_node = nullptr;
};

} // namespace krel
