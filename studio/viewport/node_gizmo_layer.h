#pragma once
// The gizmo layer that edits one scene node on the canvas, bound to the
// node's cache: its gizmo-layer space is the node's own space, it follows
// the cache (and the cache's layer cache) as the node is evaluated or
// moved, it turns each gizmo drag into one parameter capture of the node
// (one undo step) with snapping to the node's own layer blocked, and it
// leaves its viewport and deletes itself later when the cache goes away.
// Plug-in node layers derive from it, make their gizmos in the constructor
// and place them in layoutGizmos.
//
// Ownership: the controller owns the layer while it is in its stack; the
// layer owns its gizmos and nothing else.
//
// Threading: GUI thread only.

#include "studio/viewport/gizmo_layer.h"

namespace krel {

class Node;
class NodeCache;
class SceneNodeCache;

class NodeGizmoLayer : public GizmoLayer
{
    Q_OBJECT
public:
    static const QByteArray LayerId;

    explicit NodeGizmoLayer(SceneNodeCache* cache, QObject* parent = nullptr);
    ~NodeGizmoLayer() override;

    // The node was evaluated again or its layer moved.
    virtual void cacheModified(NodeCache* cache);
    // The cache is going: stop listening, leave the viewport, delete later.
    virtual void cacheDestroyed(NodeCache* cache);

    QByteArray layerId() const override;
    // Null once the cache was destroyed.
    SceneNodeCache* cache() const;
    Node* node() const;

    // Node space to viewport pixels.
    trans_affine gizmoLayerTransform() const override;
    int mousePressEvent(ViewportMouseEvent* event) override;
    int mouseReleaseEvent(ViewportMouseEvent* event) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void interactionBegan(ToolGizmo* gizmo) override;
    void interactionFinished() override;

private:
    void stopListening();
    void blockLayerSnap(bool blocked);

    SceneNodeCache* m_cache = nullptr;
    NodeCache* m_layerCache = nullptr;
    Node* m_node = nullptr;
};

} // namespace krel
