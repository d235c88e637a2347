#pragma once
// The cache of node kinds whose evaluation needs something of the document
// that only the GUI thread may read: the settings of a mask parameter, a
// material of the project library. The node copies what it needs when its
// step is added to a pass (on the GUI thread); the evaluation reads only
// that copy.
//
// Threading: `prepareForEvaluation` runs on the GUI thread; `prepared` may
// be called from the job that holds the cache. The copy is swapped under a
// lock and handed out as a shared pointer, so a pass keeps the copy it took
// even when the next one is prepared meanwhile.

#include "studio/evaluation/scene_node_cache.h"

#include <memory>
#include <mutex>

namespace krel {

class NodeCache;

// What a node copies of the document for one pass; kinds derive their own.
struct PreparedState
{
    virtual ~PreparedState() = default;
};

// Implemented by the node kinds that make a PreparedState.
class IPreparingNode
{
public:
    virtual ~IPreparingNode() = default;
    // GUI thread. May return null when there is nothing to copy.
    virtual std::shared_ptr<const PreparedState> prepareEvaluation(NodeCache* cache) const = 0;
};

class PreparedNodeCache : public SceneNodeCache
{
public:
    PreparedNodeCache(SceneNode* node, NodeCache* parent);
    ~PreparedNodeCache() override;

    // The base's refresh, then the node's copy of what it reads.
    void prepareForEvaluation() override;

    std::shared_ptr<const PreparedState> prepared() const;
    void setPrepared(std::shared_ptr<const PreparedState> state);
    bool isOwnerThread() const { return onOwnerThread(); }

private:
    mutable std::mutex m_preparedMutex;
    std::shared_ptr<const PreparedState> m_prepared;
};

// The state prepared for this pass, of the node's own kind. When the cache
// holds none (an evaluation called outside a pass) and the caller is on the
// cache's own thread, the node prepares it on the spot; elsewhere the
// answer is null and the caller falls back to defaults.
template <class State>
std::shared_ptr<const State> preparedState(NodeCache* cache, const IPreparingNode* node)
{
    auto* prepared = dynamic_cast<PreparedNodeCache*>(cache);
    std::shared_ptr<const PreparedState> state = prepared ? prepared->prepared() : nullptr;
    if (!state && node && (!prepared || prepared->isOwnerThread()))
        state = node->prepareEvaluation(cache);
    return std::dynamic_pointer_cast<const State>(state);
}

} // namespace krel
