#include "studio/evaluation/cache_manager.h"

#include "studio/core/memory.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/graph/node.h"

namespace krel {

CacheManager::~CacheManager()
{
    clearAll();
}

void CacheManager::init(Memory* memory)
{
    if (!memory)
        return;
    connect(memory, &Memory::periodicMaintenance, this, &CacheManager::periodicMaintenance);
    connect(memory, &Memory::softLimitReached, this, &CacheManager::softLimitReached);
    connect(memory, &Memory::hardLimitReached, this, &CacheManager::hardLimitReached);
}

void CacheManager::clearAll()
{
    const QHash<Node*, NodeCache*> caches = m_caches;
    m_caches.clear();
    for (NodeCache* cache : caches) {
        cache->destroy();
        delete cache;
    }
}

NodeCache* CacheManager::cacheForNode(Node* node, bool search, bool create)
{
    if (!node)
        return nullptr;
    auto it = m_caches.find(node);
    if (it != m_caches.end()) {
        // A cache left behind by a deleted node is not the cache of a new
        // node at the same address.
        if ((*it)->node() == node)
            return *it;
        delete *it;
        m_caches.erase(it);
    }
    if (search) {
        for (NodeCache* top : qAsConst(m_caches)) {
            auto* graphCache = dynamic_cast<GraphCache*>(top);
            if (!graphCache)
                continue;
            if (NodeCache* found = graphCache->cacheForNode(node, true))
                return found;
        }
    }
    if (!create)
        return nullptr;
    NodeCache* cache = node->createCache(nullptr);
    if (cache)
        m_caches.insert(node, cache);
    return cache;
}

void CacheManager::destroyCache(NodeCache* cache)
{
    if (!cache)
        return;
    for (auto it = m_caches.begin(); it != m_caches.end(); ++it) {
        if (*it == cache) {
            m_caches.erase(it);
            cache->destroy();
            delete cache;
            return;
        }
    }
}

} // namespace krel
