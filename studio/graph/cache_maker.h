#pragma once
// A node's cache is the evaluation's, floors above the node model. The
// evaluation installs one maker for each class whose `createCache` makes a
// cache of its own (studio/evaluation/cache_makers.cpp) when the library
// loads; `createCache` asks it. With none installed there is no cache.

#include "studio/core/installed_hook.h"

#include "kernel/geometry/trans_affine.h"

namespace krel {

class AbstractParameterModel;
class Node;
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

// The few things the node model reads of a cache, on the GUI thread and
// outside the passes' steps. Installed with the makers; each answers
// nothing (null, the identity) before.
struct CacheReaders
{
    // `NodeCache::dataOutsidePass`: a node a person adds takes its default
    // link's data from it while a pass may be running.
    void* (*dataOutsidePass)(const NodeCache* cache, unsigned int port, unsigned int index) = nullptr;
    // The cache's transform into scene space; the identity for a cache of
    // no scene node.
    trans_affine (*sceneTransform)(NodeCache* cache) = nullptr;
    // The node of a model that is a cache; null for any other model.
    Node* (*nodeOfCache)(AbstractParameterModel* model) = nullptr;
};

inline CacheReaders& installedCacheReaders()
{
    return installedHook<NodeCache, CacheReaders>();
}

inline void installCacheReaders(const CacheReaders& readers)
{
    installedCacheReaders() = readers;
}

inline void* cacheDataOutsidePass(const NodeCache* cache, unsigned int port, unsigned int index)
{
    const CacheReaders& readers = installedCacheReaders();
    return readers.dataOutsidePass && cache ? readers.dataOutsidePass(cache, port, index) : nullptr;
}

} // namespace krel
