// Graph sessions: opening and re-activating them for library items, the
// order of the activation signals, closing, re-targeting, the project's
// closing and giving caches back under memory pressure.

#include "studio/core/memory.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/nodes/node_library_item.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

namespace krel::test {
namespace graph_session_test {

// One kind serves each graph the fixture makes, so the tests tell graphs apart by pointer and
// never by kind.
const QByteArray kGraphKind = QByteArrayLiteral("krel.test.session_graph");

// The three signals of one change, in the order they came.
struct Announcements
{
    // Each handler writes to the shared log and to a list of its own: the log gives the order
    // across the three signals, the lists give the arguments. The handlers hold this, so a record
    // must stay where it was built while the manager can still emit.
    explicit Announcements(GraphSessionManager& manager)
    {
        QObject::connect(&manager, &GraphSessionManager::activeSessionChanged, &context,
                         [this](GraphSession* s, GraphSession* previous) {
                             log << QStringLiteral("session");
                             sessions.append(qMakePair(s, previous));
                         });
        QObject::connect(&manager, &GraphSessionManager::activeAddressChanged, &context,
                         [this](const GraphAddress& a, const GraphAddress& previous) {
                             log << QStringLiteral("address");
                             addresses.append(qMakePair(a, previous));
                         });
        QObject::connect(&manager, &GraphSessionManager::activeGraphChanged, &context, [this](Graph* g, Graph* previous) {
            log << QStringLiteral("graph");
            graphs.append(qMakePair(g, previous));
        });
    }
    // The connections end with the record.
    QObject context;
    QStringList log;
    QList<QPair<GraphSession*, GraphSession*>> sessions;
    QList<QPair<GraphAddress, GraphAddress>> addresses;
    QList<QPair<Graph*, Graph*>> graphs;
};

// Most tests call editLibraryItem() on the manager directly and so never announce the project as
// opened. Only a test that goes through an item's edit() has to call projectDidOpenSlot() first.
struct SessionFixture : ::testing::Test
{
    SessionFixture()
    {
        // Held by pointer so that the destructor can end the project at a chosen step, before the
        // manager members go.
        project = std::make_unique<Project>();
        Project::setCurrent(project.get());
        itemA = addItem(QStringLiteral("A"), &graphA);
        itemB = addItem(QStringLiteral("B"), &graphB);
        inner = new Graph(kGraphKind, Node::GraphAttribute);
        inner->setName(QStringLiteral("Inner"));
        // With inner inside graphA there is an address two steps long, graphA and then inner, for
        // the test that moves a session.
        graphA->insertNode(inner);
    }
    ~SessionFixture() override
    {
        // The order matters: sessions let go of their caches and graphs first, then the caches are
        // cleared while their nodes still exist, and only then does the project go. Sessions
        // closed in a test may still wait for deletion, and no event loop runs here, so the last
        // step delivers those deletes by hand.
        sessions.projectWillCloseSlot(project.get());
        caches.clearAll();
        Project::setCurrent(nullptr);
        project.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    NodeLibraryItem* addItem(const QString& name, Graph** graph)
    {
        *graph = new Graph(kGraphKind, Node::GraphAttribute);
        (*graph)->setName(name);
        // The graph goes back through the out parameter because the fixture needs both pointers.
        // It deletes neither, as the item joins the project's library just below.
        auto* item = new NodeLibraryItem(*graph, NodeLibraryItem::TypeId, QString());
        project->library()->addItem(item, project->library()->rootFolder());
        return item;
    }

    std::unique_ptr<Project> project;
    CacheManager caches;
    GraphSessionManager sessions;
    Graph* graphA = nullptr;
    Graph* graphB = nullptr;
    Graph* inner = nullptr;
    NodeLibraryItem* itemA = nullptr;
    NodeLibraryItem* itemB = nullptr;
};

TEST_F(SessionFixture, EditingAnItemTwiceOpensOneSession)
{
    // Without this the manager would not hear the item's edit() on the next line.
    sessions.projectDidOpenSlot(project.get());
    itemA->edit();
    ASSERT_EQ(sessions.sessions().size(), 1);
    GraphSession* session = sessions.activeSession();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->graph(), graphA);
    EXPECT_NE(session->cache(), nullptr);
    EXPECT_TRUE(session->isActive());
    // The second edit takes the direct way into the manager. It still reports success, but it
    // finds the open session instead of making another.
    EXPECT_TRUE(sessions.editLibraryItem(itemA));
    EXPECT_EQ(sessions.sessions().size(), 1);
    EXPECT_EQ(sessions.activeSession(), session);
}

TEST_F(SessionFixture, OnlyNodeItemsAreEdited)
{
    auto* colour = new ColorItem();
    // The colour is in the library like any other item, so its type is the only ground left for
    // refusing it.
    project->library()->addItem(colour, project->library()->rootFolder());
    EXPECT_FALSE(sessions.editLibraryItem(colour));
    EXPECT_FALSE(sessions.editLibraryItem(nullptr));
    EXPECT_TRUE(sessions.sessions().isEmpty());
}

TEST_F(SessionFixture, ActivationOrderAndClosingFollowTheMostRecent)
{
    ASSERT_TRUE(sessions.editLibraryItem(itemA));
    GraphSession* a = sessions.activeSession();
    ASSERT_TRUE(sessions.editLibraryItem(itemB));
    GraphSession* b = sessions.activeSession();
    // The list runs from the least to the most recently active: after the two edits it is {a, b},
    // and activating a moves it to the end, giving {b, a}. Closing a then falls back to b.
    a->makeActive();
    EXPECT_EQ(sessions.sessions(), (QList<GraphSession*>{b, a}));
    EXPECT_TRUE(a->isActive());
    EXPECT_FALSE(b->isActive());

    Announcements heard(sessions);
    QPointer<GraphSession> closed(a);
    a->close();
    EXPECT_EQ(sessions.activeSession(), b);
    EXPECT_TRUE(b->isActive());
    EXPECT_EQ(heard.log, (QStringList{"session", "address", "graph"}));
    // value(0) gives a default pair when the list is empty, so a signal that never came fails the
    // check instead of ending the run.
    EXPECT_EQ(heard.sessions.value(0).first, b);
    EXPECT_EQ(heard.graphs.value(0), qMakePair(static_cast<Graph*>(graphB), static_cast<Graph*>(graphA)));
    // close() leaves the session object to a deferred delete, so it is gone only once those events
    // are delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
}

TEST_F(SessionFixture, ClosingTheOnlySessionAnnouncesNoSession)
{
    ASSERT_TRUE(sessions.editLibraryItem(itemA));
    GraphSession* a = sessions.activeSession();
    // Copied before the close, since afterwards the session is no longer there to be asked.
    const GraphAddress address = a->address();
    Announcements heard(sessions);
    a->close();
    EXPECT_EQ(sessions.activeSession(), nullptr);
    EXPECT_EQ(heard.log, (QStringList{"session", "address", "graph"}));
    // With no session left, the new value is null or a default address, and the previous value
    // still names what was closed. The old session is only compared as a pointer here.
    EXPECT_EQ(heard.sessions.value(0), qMakePair(static_cast<GraphSession*>(nullptr), a));
    EXPECT_EQ(heard.addresses.value(0), qMakePair(GraphAddress(), address));
    EXPECT_EQ(heard.graphs.value(0), qMakePair(static_cast<Graph*>(nullptr), static_cast<Graph*>(graphA)));
    // The cache went back to the manager.
    EXPECT_FALSE(caches.containsCacheForNode(graphA));
}

TEST_F(SessionFixture, ASessionWithoutACacheStaysInactive)
{
    ASSERT_TRUE(sessions.editLibraryItem(itemA));
    GraphSession* a = sessions.activeSession();
    LogCapture log;
    // A fresh random id names no node in the project, so no cache can be found. The session is
    // created all the same and simply has none.
    GraphSession* lost = sessions.createSession(GraphAddress(QUuid::createUuid(), GraphAddress::NodeType));
    EXPECT_EQ(lost->cache(), nullptr);
    // A refused activation must leave the current session untouched, not merely fail for the new
    // one.
    lost->makeActive();
    EXPECT_TRUE(log.contains(QStringLiteral("Could not find cache")));
    EXPECT_FALSE(lost->isActive());
    EXPECT_EQ(sessions.activeSession(), a);
}

TEST_F(SessionFixture, ProjectClosingDeactivatesBeforeDeletingSessions)
{
    ASSERT_TRUE(sessions.editLibraryItem(itemA));
    QPointer<GraphSession> a(sessions.activeSession());
    bool aliveWhenAnnounced = false;
    // This goes out of scope at the end of the test and takes the connection with it. The
    // fixture's destructor closes the project again, and by then the locals the handler refers to
    // are gone.
    QObject context;
    QObject::connect(&sessions, &GraphSessionManager::activeSessionChanged, &context,
                     [&](GraphSession* s, GraphSession* previous) {
                         // A QPointer turns null when its object is destroyed, so a non-null one
                         // inside the handler proves that the signal came before the deletion.
                         aliveWhenAnnounced = s == nullptr && previous == a.data() && !a.isNull();
                     });
    sessions.projectWillCloseSlot(project.get());
    EXPECT_TRUE(aliveWhenAnnounced);
    // No deferred deletes were delivered in between, so unlike close() this slot has destroyed the
    // session by the time it returns.
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(sessions.sessions().isEmpty());
    EXPECT_EQ(sessions.activeSession(), nullptr);
    // No longer an edit listener of the library.
    itemA->edit();
    EXPECT_TRUE(sessions.sessions().isEmpty());
}

TEST_F(SessionFixture, HardLimitTakesInactiveCachesAndActivationFetchesThemAgain)
{
    Memory memory;
    sessions.followMemory(&memory);
    ASSERT_TRUE(sessions.editLibraryItem(itemA));
    GraphSession* a = sessions.activeSession();
    ASSERT_TRUE(sessions.editLibraryItem(itemB));
    GraphSession* b = sessions.activeSession();
    // B is active and A is not, so only A loses its cache, and the manager drops it as well.
    memory.simulate(HardLimitReached);
    EXPECT_EQ(a->cache(), nullptr);
    EXPECT_NE(b->cache(), nullptr);
    EXPECT_FALSE(caches.containsCacheForNode(graphA));
    a->makeActive();
    EXPECT_TRUE(a->isActive());
    ASSERT_NE(a->cache(), nullptr);
    EXPECT_EQ(a->cache()->node(), graphA);
    // Periodic maintenance never takes a session's cache.
    memory.simulate(PeriodicMaintenance);
    // B is the inactive session by now, the very kind that lost its cache at the hard limit.
    EXPECT_NE(b->cache(), nullptr);
}

TEST_F(SessionFixture, MovingIntoASubGraphAndDeletingItClosesTheSession)
{
    ASSERT_TRUE(sessions.editLibraryItem(itemA));
    GraphSession* a = sessions.activeSession();
    GraphAddress into(graphA);
    // The address now reads graphA, then inner, and still starts at the item the session was
    // opened for.
    into.append(GraphAddress::AddressNode{inner->uniqueId(), GraphAddress::NodeType});
    Announcements heard(sessions);
    a->moveToAddress(into);
    EXPECT_EQ(a->address(), into);
    EXPECT_EQ(a->graph(), inner);
    ASSERT_NE(a->cache(), nullptr);
    EXPECT_EQ(a->cache()->node(), inner);
    // A move keeps the session, so both sides of the pair are a. The graph pair reads inner on
    // both sides too, not graphA and then inner.
    EXPECT_EQ(heard.sessions.value(0), qMakePair(a, a));
    EXPECT_EQ(heard.graphs.value(0), qMakePair(static_cast<Graph*>(inner), static_cast<Graph*>(inner)));

    // Another item's address is ignored.
    a->moveToAddress(GraphAddress(graphB));
    EXPECT_EQ(a->address(), into);

    QPointer<GraphSession> watched(a);
    // Once out of graphA, inner belongs to the test, which must destroy and delete it. The pointer
    // is cleared so that nothing uses it later.
    graphA->removeNode(inner);
    inner->destroy();
    delete inner;
    inner = nullptr;
    EXPECT_TRUE(sessions.sessions().isEmpty());
    EXPECT_EQ(sessions.activeSession(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

TEST_F(SessionFixture, TheControllerFollowsOnlyGraphCaches)
{
    CacheController controller;
    controller.init(&sessions);
    ASSERT_TRUE(sessions.editLibraryItem(itemA));
    EXPECT_EQ(controller.cache(), sessions.activeSession()->cache());
    EXPECT_EQ(controller.graph(), graphA);

    // An item whose node is not a graph has no graph cache to drive.
    auto* plain = new Node("krel.test.session_node", 0);
    auto* plainItem = new NodeLibraryItem(plain, NodeLibraryItem::TypeId, QStringLiteral("Plain"));
    project->library()->addItem(plainItem, project->library()->rootFolder());
    GraphCache* before = controller.cache();
    ASSERT_TRUE(sessions.editLibraryItem(plainItem));
    // A session does open for the plain node, yet the controller keeps the cache it had instead of
    // falling to null.
    EXPECT_EQ(controller.cache(), before);

    // Called here while the controller is still alive to hear it. The destructor calls it again
    // with no session left, which the slot has to bear.
    sessions.projectWillCloseSlot(project.get());
    EXPECT_EQ(controller.cache(), nullptr);
}

} // namespace graph_session_test
} // namespace krel::test
