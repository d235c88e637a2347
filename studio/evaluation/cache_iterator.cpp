/*
 * Walks a tree of caches or layers to the bottom in the constructor, after which `next` only steps
 * an index through the finished list. The list holds plain pointers and owns nothing, so what it
 * points at must stay alive while the iterator is in use.
 */
#include "studio/evaluation/cache_iterator.h"

#include "studio/document/scene.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/graph/layer.h"

namespace krel {

CacheIterator::CacheIterator(NodeCache* cache)
{
    if (cache)
        recursiveAdd(cache);
}

NodeCache* CacheIterator::next()
{
    // At the end the position stays put, so further calls keep giving null.
    return atEnd() ? nullptr : m_list.at(m_position++);
}

void CacheIterator::recursiveAdd(NodeCache* cache)
{
    // Added before its members: a graph G holding a graph A (with member C) and a node B gives G,
    // A, C, B.
    m_list.append(cache);
    // Only a graph's cache has member caches.
    auto* graph = dynamic_cast<GraphCache*>(cache);
    if (!graph)
        return;
    for (NodeCache* child : graph->nodes())
        recursiveAdd(child);
}

LayerIterator::LayerIterator(Layer* layer)
{
    if (layer)
        recursiveAdd(layer);
}

LayerIterator::LayerIterator(Scene* scene)
{
    if (!scene)
        return;
    const QVector<Layer*> roots = scene->rootLayers();
    for (Layer* layer : roots)
        recursiveAdd(layer);
}

Layer* LayerIterator::next()
{
    return atEnd() ? nullptr : m_list.at(m_position++);
}

void LayerIterator::recursiveAdd(Layer* layer)
{
    if (!layer)
        return;
    m_list.append(layer);
    const QVector<Layer*> children = layer->children();
    for (Layer* child : children)
        recursiveAdd(child);
}

} // namespace krel
