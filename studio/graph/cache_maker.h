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

} // namespace krel
