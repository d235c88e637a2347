/*
 * Takes a node's copy of document state when an evaluation is prepared and guards it with a mutex,
 * so that a job can read one copy while the next is stored.
 */
#include "studio/nodes/prepared_node_cache.h"

#include "studio/graph/scene_node.h"

namespace krel {

PreparedNodeCache::PreparedNodeCache(SceneNode* node, NodeCache* parent) : SceneNodeCache(node, parent) {}

PreparedNodeCache::~PreparedNodeCache() = default;

void PreparedNodeCache::prepareForEvaluation()
{
    SceneNodeCache::prepareForEvaluation();
    // A null answer also replaces the former copy, so stale state does not survive into this pass.
    if (auto* preparing = dynamic_cast<const IPreparingNode*>(node()))
        setPrepared(preparing->prepareEvaluation(this));
}

std::shared_ptr<const PreparedState> PreparedNodeCache::prepared() const
{
    std::lock_guard<std::mutex> lock(m_preparedMutex);
    return m_prepared;
}

void PreparedNodeCache::setPrepared(std::shared_ptr<const PreparedState> state)
{
    std::lock_guard<std::mutex> lock(m_preparedMutex);
    m_prepared = std::move(state);
}

} // namespace krel
