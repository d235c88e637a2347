// The graph sessions' way to their caches: the cache manager sits on this
// floor, above the sessions.
#include "studio/document/graph_session.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/graph_cache.h"

namespace krel {

namespace {
CacheManager* s_sessionCacheManager = nullptr;
} // namespace

void GraphSession::installCacheManager(CacheManager* manager)
{
    s_sessionCacheManager = manager;
}

void GraphSession::uninstallCacheManager(CacheManager* manager)
{
    if (s_sessionCacheManager == manager)
        s_sessionCacheManager = nullptr;
}

NodeCache* GraphSession::cacheForAddress(const GraphAddress& address)
{
    return s_sessionCacheManager ? s_sessionCacheManager->cacheForAddress(address) : nullptr;
}

bool GraphSession::isGraphCache(NodeCache* cache)
{
    return dynamic_cast<GraphCache*>(cache) != nullptr;
}

void GraphSession::saveAndDestroy(NodeCache* cache)
{
    if (!cache || !s_sessionCacheManager)
        return;
    s_sessionCacheManager->saveCache(cache);
    s_sessionCacheManager->destroyCache(cache);
}

} // namespace krel
