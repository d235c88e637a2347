#include "studio/evaluation/cache_iterator.h"

#include "studio/evaluation/graph_cache.h"

namespace krel {

CacheIterator::CacheIterator(NodeCache* cache)
{
    if (cache)
        recursiveAdd(cache);
}

NodeCache* CacheIterator::next()
{
    return atEnd() ? nullptr : m_list.at(m_position++);
}

void CacheIterator::recursiveAdd(NodeCache* cache)
{
    m_list.append(cache);
    // Only a graph's cache has member caches.
    auto* graph = dynamic_cast<GraphCache*>(cache);
    if (!graph)
        return;
    for (NodeCache* child : graph->nodes())
        recursiveAdd(child);
}

} // namespace krel
