#pragma once
// The evaluation caches by node: the top-level cache of each node that has
// one, owned here.
//
// Scaffolding: top-level caches are made, found (also inside graph caches)
// and cleared; cache addresses, saving to scratch files and giving memory
// back come with caches proper.
//
// Threading: GUI thread only.

#include <QHash>
#include <QObject>

namespace krel {

class Memory;
class Node;
class NodeCache;

class CacheManager : public QObject
{
    Q_OBJECT
public:
    CacheManager() = default;
    ~CacheManager() override;

    // Follows the memory limits of `memory` (may be null).
    void init(Memory* memory);
    // Destroys every cache and empties the table.
    void clearAll();
    // The node's top-level cache; else, with search, the first cache of the
    // node inside a top-level graph cache; else, with create, a new
    // top-level cache made by the node.
    NodeCache* cacheForNode(Node* node, bool search, bool create);
    void destroyCache(NodeCache* cache);

public slots:
    void periodicMaintenance() {}
    void softLimitReached() {}
    void hardLimitReached() {}

private:
    QHash<Node*, NodeCache*> m_caches;
};

} // namespace krel
