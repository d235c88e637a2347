#pragma once
// The base of every node that draws into a scene: layers, instances and the
// vector and raster node kinds. It carries the scene-node and renderable
// bits and, per scene channel, the render-node role: for each channel one
// node of a layer is the node whose output the layer shows. The role is
// changed only through the layer (`Layer::setRenderNode`), so the layer's
// list of render nodes and the nodes' channel bits always agree.
//
// The class lives with the node model because a layer is a scene node;
// `scene` asks the graph that holds the node (Graph::asScene), which a scene
// answers; `createCache` and `sceneNodeFromModel` ask the maker and the
// cache readers the evaluation installs (cache_maker.h).
//
// Threading: GUI thread only, like every node.

#include "studio/graph/node.h"

#include <QList>

namespace krel {

class NodeGizmoLayer;
class Scene;
class SceneNodeCache;

class SceneNode : public Node
{
public:
    // The node's private record. `setIsRenderNode` is the layer's tool for
    // changing the role; nothing else calls it.
    struct Impl
    {
        SceneNode* owner = nullptr;
        quint32 renderChannels = 0;
        // Read from a record; applied when the layer restores its nodes.
        quint32 storedRenderChannels = 0;

        void setIsRenderNode(bool on, unsigned int channels);
    };

    // The given attributes with the scene-node and renderable bits.
    SceneNode(const QByteArray& type, int attributes);
    ~SceneNode() override;

    void destroy() override;
    // A new SceneNodeCache under the parent, not initialised: the graph
    // cache that takes it in does that.
    NodeCache* createCache(NodeCache* parent) override;
    unsigned int memoryUsage() const override;
    void copyFrom(const Node& other) override;
    // Node's header followed by the render channels (qint32). Reading
    // keeps them as stored channels and clears the live ones.
    void readBoilerplateFromStream(QDataStream& stream, const ReadInfo& info) override;
    void writeBoilerplateToStream(QDataStream& stream, const WriteInfo& info) override;

    // The editing gizmos of the node for the viewport, bound to the cache;
    // the caller owns the layer. The base has none.
    virtual NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache);

    bool isRenderable() const;
    // Dispatches 41 when the flag changes.
    void setIsRenderable(bool renderable);
    bool isRenderNode(unsigned int channels) const;
    unsigned int renderChannels() const;
    unsigned int storedRenderChannels() const;
    // Asks the layer to make this node the render node for the channel, or
    // to drop all of its channels when it already is one. Nothing happens
    // without a layer or when the node is not renderable.
    void toggleRenderNode(unsigned int channel);
    void clearRenderNode(unsigned int channel);

    // The graph that holds the node, when that is a scene.
    Scene* scene() const;

    // The model itself when it is a scene node, the node of a node cache
    // when that is one; otherwise null.
    static SceneNode* sceneNodeFromModel(AbstractParameterModel* model);
    static QList<Node*> sceneNodesToNodes(const QList<SceneNode*>& nodes);

private:
    friend class Layer;
    Impl* renderImpl() { return &m_impl; }

    Impl m_impl;
};

} // namespace krel
