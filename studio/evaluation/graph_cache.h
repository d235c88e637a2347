#pragma once
// The evaluation cache of a graph node, holding the caches of its members.
//
// Scaffolding: member caches are made on request and found by node; the
// evaluation order, jobs and structural events come with caches proper.
//
// Threading: as NodeCache.

#include "studio/evaluation/node_cache.h"

#include <QHash>

namespace krel {

class Graph;

class GraphCache : public NodeCache
{
public:
    GraphCache(Graph* graph, NodeCache* parent);
    ~GraphCache() override;

    // A member's cache; with create, one is made for a node of this graph.
    NodeCache* cacheForNode(Node* node, bool create) const override;
    // What the cache of a member holds for a port (index 0).
    void* dataFromNode(Node* node, unsigned int port) const;

private:
    mutable QHash<Node*, NodeCache*> m_members;
};

} // namespace krel
