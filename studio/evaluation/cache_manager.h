#pragma once
// The evaluation caches by node. Scaffolding until caches exist: there is
// never a cache to find, and the memory hooks have nothing to give back.

#include <QObject>

namespace krel {

class Node;
class NodeCache;

class CacheManager : public QObject
{
    Q_OBJECT
public:
    CacheManager() = default;

    void init();
    void clearAll() {}
    NodeCache* cacheForNode(Node* node, bool search, bool create)
    {
        Q_UNUSED(node)
        Q_UNUSED(search)
        Q_UNUSED(create)
        return nullptr;
    }

public slots:
    void periodicMaintenance() {}
    void softLimitReached() {}
    void hardLimitReached() {}
};

} // namespace krel
