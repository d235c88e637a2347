#pragma once
// The evaluation cache of a scene node. Besides what every node cache
// keeps it holds the node's local transform, its local bounds, layout
// bounds and dirty rectangle and a copy of the node's render channels, and
// computes the node's transform and bounds in its layer's space and in
// scene space. Layer caches and instance caches derive from it.
//
// Threading: like every node cache (see node_cache.h). During a pass the
// job that holds the cache writes the transform, the bounds and the dirty
// rectangle. markClean, which resets the dirty rectangle, runs on the GUI
// thread after the job. The local transform, the bounds and the dirty
// rectangle are kept under a lock of their own: the GUI thread reads
// layers' transforms while a pass may be rewriting them (a layer moved
// under another keeps the placement its cache shows), and the selection
// gizmos read the bounds of what is selected whenever the selection
// changes; during a pass a reader gets the last whole value written.

#include "studio/evaluation/node_cache.h"

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"

#include <mutex>

namespace krel {

class SceneNode;

class SceneNodeCache : public NodeCache
{
public:
    SceneNodeCache(SceneNode* node, NodeCache* parent);
    ~SceneNodeCache() override;

    // The dpi of the scene whose graph cache holds this cache.
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void init() override;
    // A raster or graphic written to an output port sets the bounds.
    void setData(unsigned int port, void* data, bool owned, unsigned int index) override;
    // Resets the dirty rectangle.
    void markClean() override;
    // Render nodes of any channel keep their data short of the hard limit.
    void reduceMemory(MemoryHealth health) override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
    void writeToStream(QDataStream& stream, const WriteInfo& info) override;
    bool recordReadsBack(const WriteInfo& info) const override;

    virtual void setLocalTransform(const trans_affine& transform);
    // Node space to the space of the node's layer.
    virtual trans_affine globalTransform() const;
    // Node space to scene space.
    virtual trans_affine globalSceneTransform() const;
    // This class keeps one set of bounds for every channel.
    virtual bounds_d localBounds(unsigned int channel) const;
    virtual bounds_d layoutBounds(unsigned int channel) const;
    // Grows the dirty rectangle by valid bounds; others change nothing.
    virtual void setDirtyRect(const bounds_d& bounds, unsigned int channel);
    // The local bounds while nothing was marked dirty since the last pass.
    virtual bounds_d dirtyRect(unsigned int channel) const;

    trans_affine localTransform() const;
    SceneNodeCache* transformParent() const { return m_transformParent; }
    virtual void setTransformParent(SceneNodeCache* parent) { m_transformParent = parent; }
    // Whether this class's globalTransform is the local transform alone:
    // no transform parent, no layer above and no scene node holding it.
    bool placedByLocalTransform() const;
    void setLocalBounds(const bounds_d& bounds);
    void setLayoutBounds(const bounds_d& bounds);
    bool isRenderNode(unsigned int channels) const { return m_renderChannels & channels; }
    unsigned int renderChannels() const { return m_renderChannels; }
    // Kept up to date by the layer cache of the node's layer.
    void setRenderChannels(unsigned int channels) { m_renderChannels = channels; }
    SceneNode* sceneNode() const { return m_sceneNode; }

    // Canonical empty bounds when the getter's bounds have no extent in
    // either direction; otherwise the bounds through the transform.
    bounds_d globalBounds(unsigned int channel) const;
    bounds_d globalLayoutBounds(unsigned int channel) const;
    bounds_d globalSceneBounds(unsigned int channel) const;

private:
    // The layer cache to chain through, never this cache itself.
    SceneNodeCache* ownLayerCache() const;

    // Guards the local transform, the bounds and the dirty rectangle.
    mutable std::mutex m_transformMutex;
    trans_affine m_localTransform;
    bounds_d m_localBounds;
    bounds_d m_layoutBounds;
    bounds_d m_dirtyRect;
    SceneNodeCache* m_transformParent = nullptr;
    SceneNode* m_sceneNode = nullptr;
    unsigned int m_renderChannels = 0;
};

} // namespace krel
