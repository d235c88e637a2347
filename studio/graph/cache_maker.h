#pragma once
// A node's cache is the evaluation's, floors above the node model. The
// evaluation installs one maker for each class whose `createCache` makes a
// cache of its own (studio/evaluation/cache_makers.cpp) when the library
// loads; `createCache` asks it. With none installed there is no cache.

#include "studio/core/installed_hook.h"

namespace krel {

class NodeCache;

template <class Kind>
using CacheMaker = NodeCache* (*)(Kind* node, NodeCache* parent);

template <class Kind>
void installCacheMaker(CacheMaker<Kind> maker)
{
    installedHook<Kind, CacheMaker<Kind>>() = maker;
}

template <class Kind>
NodeCache* makeInstalledCache(Kind* node, NodeCache* parent)
{
    const CacheMaker<Kind> maker = installedHook<Kind, CacheMaker<Kind>>();
    return maker ? maker(node, parent) : nullptr;
}

// What the node model reads of a cache on the GUI thread, where a pass may
// be running (`NodeCache::dataOutsidePass`): a node a person adds takes its
// default link's data from it. Installed with the makers; null before.
using CacheDataReader = void* (*)(const NodeCache* cache, unsigned int port, unsigned int index);

inline void installCacheDataReader(CacheDataReader reader)
{
    installedHook<NodeCache, CacheDataReader>() = reader;
}

inline void* cacheDataOutsidePass(const NodeCache* cache, unsigned int port, unsigned int index)
{
    const CacheDataReader reader = installedHook<NodeCache, CacheDataReader>();
    return reader && cache ? reader(cache, port, index) : nullptr;
}

} // namespace krel
