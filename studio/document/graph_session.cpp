/*
 * Keeps one graph address tied to its node and its evaluation cache, and carries that session
 * through activation, re-targeting and closing. Cache work goes through process-wide hooks; until
 * they are installed, lookups give null and saving does nothing. makeActive hands over to the
 * manager, which sets the active flag and calls back into activated and deactivated. Events from
 * the node close the session when the node goes away.
 */
#include "studio/document/graph_session.h"

#include "studio/core/logging.h"
#include "studio/document/graph_session_manager.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/parameters/event_code.h"

#include <QDebug>

namespace krel {

namespace {

struct InstalledHooks
{
    const void* owner = nullptr;
    GraphSession::CacheHooks hooks;
};

// Built on first use, so a caller that runs during static initialization still finds a constructed
// object.
InstalledHooks& installedHooks()
{
    static InstalledHooks installed;
    return installed;
}

} // namespace

void GraphSession::installCacheHooks(const void* owner, CacheHooks hooks)
{
    installedHooks() = InstalledHooks{owner, std::move(hooks)};
}

void GraphSession::uninstallCacheHooks(const void* owner)
{
    if (installedHooks().owner == owner)
        installedHooks() = InstalledHooks();
}

NodeCache* GraphSession::cacheForAddress(const GraphAddress& address)
{
    const CacheHooks& hooks = installedHooks().hooks;
    return hooks.cacheForAddress ? hooks.cacheForAddress(address) : nullptr;
}

bool GraphSession::isGraphCache(NodeCache* cache)
{
    const CacheHooks& hooks = installedHooks().hooks;
    return cache && hooks.isGraphCache && hooks.isGraphCache(cache);
}

void GraphSession::saveAndDestroy(NodeCache* cache)
{
    const CacheHooks& hooks = installedHooks().hooks;
    if (cache && hooks.saveAndDestroy)
        hooks.saveAndDestroy(cache);
}

GraphSession::GraphSession(const GraphAddress& address) : m_address(address)
{
    m_graph = m_address.toNode();
    m_cache = cacheForAddress(m_address);
    listenTo(m_graph);
}

GraphSession::~GraphSession()
{
    // Leaving the manager can call deactivated on this session, which uses m_graph, so it comes
    // before the listener is taken off.
    if (m_manager)
        m_manager->removeSession(this);
    if (m_graph)
        m_graph->removeEventListener(this);
}

void GraphSession::listenTo(Node* graph)
{
    if (graph)
        graph->addEventListener(this, QByteArrayLiteral("GraphSession"));
}

Graph* GraphSession::graph() const
{
    return dynamic_cast<Graph*>(m_graph);
}

void GraphSession::makeActive()
{
    if (m_active)
        return;
    // reduceMemory may have given the cache back, so it is fetched again here; without one the
    // session stays inactive.
    if (!m_cache) {
        m_cache = cacheForAddress(m_address);
        if (!m_cache) {
            qCWarning(lcDocument) << "Could not find cache";
            return;
        }
    }
    if (m_manager)
        m_manager->activate(this);
}

void GraphSession::moveToAddress(const GraphAddress& address)
{
    if (address.isEmpty() || m_address.isEmpty() || address.nodes().first() != m_address.nodes().first())
        return;
    const GraphAddress previous = m_address;
    m_address = address;
    Node* graph = m_address.toNode();
    if (m_graph)
        m_graph->removeEventListener(this);
    m_graph = graph;
    listenTo(m_graph);
    NodeCache* cache = cacheForAddress(m_address);
    m_cache = isGraphCache(cache) ? cache : nullptr;
    if (m_manager)
        m_manager->emitChanged(this, this, previous, this->graph());
}

void GraphSession::close()
{
    if (m_manager)
        m_manager->removeSession(this);
    // The member is cleared before the hook runs, so nothing reached from the hook finds a cache
    // that is being destroyed.
    NodeCache* cache = m_cache;
    m_cache = nullptr;
    saveAndDestroy(cache);
    deleteLater();
}

void GraphSession::reduceMemory(MemoryHealth health)
{
    // The active session keeps its cache; an inactive one gets a new one in makeActive, or in
    // removeSession when it is next in line.
    if (m_active)
        return;
    const int h = int(health);
    if (h != 0 && h != SoftLimitReached && h != HardLimitReached)
        return;
    NodeCache* cache = m_cache;
    m_cache = nullptr;
    saveAndDestroy(cache);
}

void GraphSession::activated()
{
    if (m_graph)
        m_graph->activate();
}

void GraphSession::deactivated()
{
    if (m_graph)
        m_graph->deactivate();
}

void GraphSession::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(a)
    Q_UNUSED(b)
    if (!m_graph || sender != m_graph)
        return;
    if (code == ModelWillBeDestroyed) {
        close();
        // close only schedules the deletion with deleteLater, so the members can still be used
        // here.
        m_graph->removeEventListener(this);
        m_graph = nullptr;
    } else if (code == ModelDeleted) {
        // Deleted without a destroy request: the node is going, so the
        // session must never reach it again.
        close();
        m_graph = nullptr;
    }
}

} // namespace krel
