#include "studio/evaluation/graph_cache.h"

#include "studio/core/logging.h"
#include "studio/graph/graph.h"

#include <QDebug>

namespace krel {

GraphCache::GraphCache(Graph* graph, NodeCache* parent) : NodeCache(graph, parent) {}

GraphCache::~GraphCache()
{
    qDeleteAll(m_members);
}

NodeCache* GraphCache::cacheForNode(Node* node, bool create) const
{
    if (!node)
        return nullptr;
    if (node == this->node())
        return const_cast<GraphCache*>(this);
    auto it = m_members.find(node);
    if (it != m_members.end()) {
        // A cache whose node went away does not answer for a new node
        // that happens to live at the same address.
        if ((*it)->node() == node)
            return *it;
        delete *it;
        m_members.erase(it);
    }
    if (!create || !this->node() || node->graph() != this->node())
        return nullptr;
    NodeCache* cache = node->createCache(const_cast<GraphCache*>(this));
    if (cache)
        m_members.insert(node, cache);
    return cache;
}

void* GraphCache::dataFromNode(Node* node, unsigned int port) const
{
    NodeCache* cache = cacheForNode(node, false);
    if (!cache) {
        qCDebug(lcEvaluation) << "No cache";
        return nullptr;
    }
    return cache->data(port, 0, 0);
}

} // namespace krel
