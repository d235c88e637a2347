#pragma once
// One open graph of the user's work: the library item (or a graph inside
// it) being edited, the node its address resolves to and that node's
// evaluation cache. Its manager makes at most one session active.
//
// The caches come from the cache manager, which sits above this floor and
// installs itself here when it is made; without one a session has no cache.
//
// Threading: GUI thread only.

#include "studio/core/event_dispatcher.h"
#include "studio/core/memory.h"
#include "studio/parameters/graph_address.h"

#include <QObject>

#include <functional>

namespace krel {

class Graph;
class GraphSessionManager;
class Node;
class NodeCache;

class GraphSession : public QObject, public IEventListener
{
    Q_OBJECT
public:
    // Resolves the graph, asks the cache manager for its cache and listens
    // to the graph; not yet in a manager and not active.
    explicit GraphSession(const GraphAddress& address);
    ~GraphSession() override;

    const GraphAddress& address() const { return m_address; }
    // The node the address resolves to, and the same as a graph (null when
    // the node is not one).
    Node* graphNode() const { return m_graph; }
    Graph* graph() const;
    NodeCache* cache() const { return m_cache; }
    bool isActive() const { return m_active; }
    GraphSessionManager* manager() const { return m_manager; }

    void makeActive();
    // Re-targets the session to another graph of the same library item;
    // an address of another item is ignored.
    void moveToAddress(const GraphAddress& address);
    // Leaves the manager, saves and destroys the cache, deletes itself later.
    void close();
    // An inactive session gives its cache back under pressure (0, 2, 3).
    void reduceMemory(MemoryHealth health);
    void activated();
    void deactivated();
    void receiveEvent(int code, void* sender, void* a, void* b) override;

    // What the sessions ask of the caches, which sit above this floor.
    struct CacheHooks
    {
        std::function<NodeCache*(const GraphAddress&)> cacheForAddress;
        // Whether the cache is a graph's, the only kind a session keeps.
        std::function<bool(NodeCache*)> isGraphCache;
        // Saves the cache and destroys it.
        std::function<void(NodeCache*)> saveAndDestroy;
    };
    // Installed by the cache manager while it lives; taking them down names
    // the same owner, so a later manager's hooks are not lost.
    static void installCacheHooks(const void* owner, CacheHooks hooks);
    static void uninstallCacheHooks(const void* owner);

private:
    friend class GraphSessionManager;
    static NodeCache* cacheForAddress(const GraphAddress& address);
    static bool isGraphCache(NodeCache* cache);
    static void saveAndDestroy(NodeCache* cache);
    void listenTo(Node* graph);

    bool m_active = false;
    GraphAddress m_address;
    GraphSessionManager* m_manager = nullptr;
    Node* m_graph = nullptr;
    NodeCache* m_cache = nullptr;
};

} // namespace krel
