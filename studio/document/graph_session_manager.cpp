/*
 * Holds the open graph sessions and moves the active mark between them. Edit requests from the
 * library arrive in editLibraryItem, which reuses the session of the same item or makes one; that
 * session then asks to be activated through activate. Opening a project ties the manager to its
 * library, and closing it ends the activation first and deletes the sessions afterwards. The hard
 * memory limit is passed on to the sessions, of which the inactive ones give their caches back.
 */
#include "studio/document/graph_session_manager.h"
#include "studio/core/project_events.h"

#include "studio/document/library_item.h"
#include "studio/document/project.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"

namespace krel {

namespace {
// The node library item's type: sessions edit only graphs of node items.
const QByteArray kNodeItemType = QByteArrayLiteral("krel.core.library.node");
} // namespace

GraphSessionManager::GraphSessionManager(QObject* parent) : QObject(parent) {}

GraphSessionManager::~GraphSessionManager()
{
    // Each session loses its manager before it is deleted, since its destructor would otherwise
    // call removeSession and send signals from a manager that is going away.
    const QList<GraphSession*> sessions = m_sessions;
    m_sessions.clear();
    m_active = nullptr;
    for (GraphSession* session : sessions) {
        session->m_manager = nullptr;
        delete session;
    }
    if (m_library)
        m_library->removeEditListener(this);
}

void GraphSessionManager::init()
{
    QObject* app = parent();
    if (!app)
        return;
    if (ProjectEvents* events = ProjectEvents::current()) {
        connect(events, &ProjectEvents::projectDidOpen, this, &GraphSessionManager::projectDidOpenSlot);
        connect(events, &ProjectEvents::projectWillClose, this, &GraphSessionManager::projectWillCloseSlot);
    }
    followMemory(app->findChild<Memory*>(QString(), Qt::FindDirectChildrenOnly));
}

void GraphSessionManager::followMemory(Memory* memory)
{
    // UniqueConnection keeps a second call with the same monitor from running hardLimitReached
    // twice for one signal.
    if (memory)
        connect(memory, &Memory::hardLimitReached, this, &GraphSessionManager::hardLimitReached, Qt::UniqueConnection);
}

GraphSession* GraphSessionManager::createSession(const GraphAddress& address)
{
    auto* session = new GraphSession(address);
    addSession(session);
    return session;
}

void GraphSessionManager::addSession(GraphSession* session)
{
    if (!session || session->m_manager)
        return;
    session->m_manager = this;
    m_sessions.append(session);
}

void GraphSessionManager::emitChanged(GraphSession* session, GraphSession* previous,
                                      const GraphAddress& previousAddress, Graph* previousGraph)
{
    emit activeSessionChanged(session, previous);
    emit activeAddressChanged(session ? session->address() : GraphAddress(), previousAddress);
    emit activeGraphChanged(session ? session->graph() : nullptr, previousGraph);
}

void GraphSessionManager::activate(GraphSession* session)
{
    if (session == m_active)
        return;
    GraphSession* previous = m_active;
    // Read before any callback runs, so the signals report the state from before the switch.
    const GraphAddress previousAddress = previous ? previous->address() : GraphAddress();
    Graph* previousGraph = previous ? previous->graph() : nullptr;
    if (previous) {
        previous->m_active = false;
        previous->deactivated();
    }
    m_active = session;
    if (session) {
        // Moving the session to the end is what keeps the list in order of use: with A, B, C,
        // activating A gives B, C, A.
        m_sessions.removeAll(session);
        m_sessions.append(session);
        session->m_active = true;
        session->activated();
    }
    emitChanged(session, previous, previousAddress, previousGraph);
}

void GraphSessionManager::removeSession(GraphSession* session)
{
    if (!session || session->m_manager != this)
        return;
    // Taken out before the successor is chosen, or last() could return this very session. With A,
    // B, C and C active, removing C makes B active.
    m_sessions.removeAll(session);
    if (m_active == session) {
        GraphSession* next = m_sessions.isEmpty() ? nullptr : m_sessions.last();
        // The next one may have given its cache back: it fetches one first,
        // and when none can be had no session stays active.
        if (next && !next->m_cache)
            next->m_cache = GraphSession::cacheForAddress(next->m_address);
        activate(next && next->m_cache ? next : nullptr);
    }
    session->m_active = false;
    // With no manager set, the destructor that follows a close does not come back here.
    session->m_manager = nullptr;
}

bool GraphSessionManager::editLibraryItem(LibraryItem* item)
{
    if (!item || item->type() != kNodeItemType)
        return false;
    // Read in place: this runs for every item opened, over every session.
    const QUuid id = item->uniqueId();
    for (GraphSession* session : qAsConst(m_sessions)) {
        const GraphAddress& address = session->address();
        // Only the first entry of the path is compared, so a session that has moved to an inner
        // graph of the item is found as well.
        if (!address.isEmpty() && address.nodes().first().id == id) {
            session->makeActive();
            return true;
        }
    }
    // A node item shares its node's id, so the item's address names its node.
    Node* node = GraphAddress(item->uniqueId(), GraphAddress::NodeType).toNode();
    GraphSession* session = createSession(node ? GraphAddress(node) : GraphAddress(item->uniqueId(), GraphAddress::NodeType));
    session->makeActive();
    return true;
}

void GraphSessionManager::projectDidOpenSlot(Project* project)
{
    Library* library = project ? project->library() : nullptr;
    if (!library)
        return;
    if (m_library && m_library != library)
        m_library->removeEditListener(this);
    m_library = library;
    // The library skips a listener it already has, so opening the same project again adds no
    // second entry.
    library->addEditListener(this);
}

void GraphSessionManager::projectWillCloseSlot(Project* project)
{
    // Deactivating comes first, while the sessions still exist, so the signals can name the
    // previous one. After that the sessions are detached one by one and deleted without further
    // signals.
    activate(nullptr);
    const QList<GraphSession*> sessions = m_sessions;
    m_sessions.clear();
    for (GraphSession* session : sessions) {
        session->m_active = false;
        session->m_manager = nullptr;
        delete session;
    }
    Library* library = project ? project->library() : m_library;
    if (library)
        library->removeEditListener(this);
    if (m_library == library)
        m_library = nullptr;
}

void GraphSessionManager::hardLimitReached()
{
    // The loop runs over a copy, so it holds even if the list changes while caches are saved.
    const QList<GraphSession*> sessions = m_sessions;
    for (GraphSession* session : sessions)
        session->reduceMemory(HardLimitReached);
}

} // namespace krel
