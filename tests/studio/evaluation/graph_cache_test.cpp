#include "evaluation_test_nodes.h"

#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/parameters/event_code.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QSet>

#include <random>

namespace krel {
namespace graph_cache_test {

struct Listener : IEventListener
{
    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        Q_UNUSED(sender)
        Q_UNUSED(b)
        codes.append(code);
        args.append(a);
    }
    QVector<int> codes;
    QVector<void*> args;
};

void settle(NodeCache* cache)
{
    cache->markWashing();
    cache->markClean();
}

using Steps = QVector<QPair<NodeCache*, int>>;

Steps stepsOf(const GraphEvaluationJob& job)
{
    Steps steps;
    for (const EvaluationData& s : job.steps())
        steps.append({s.cache, int(s.mode)});
    return steps;
}

TEST(GraphCacheJobs, AnEmptyGraphContributesItsBracketOnly)
{
    Graph graph("krel.test.graph", 0);
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
    GraphEvaluationJob job(QStringLiteral("test"));
    EXPECT_EQ(cache->addEvaluationJob(nullptr, &job, nullptr), &job);
    EXPECT_EQ(stepsOf(job), (Steps{{cache.get(), 1}, {cache.get(), 2}}));

    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    cache->writeToStream(out, NodeCache::WriteInfo{});
    QDataStream in(bytes);
    qint32 outputs = -1;
    in >> outputs; // the base record is always written with its data
    EXPECT_EQ(outputs, cache->outputRecordCount());
    EXPECT_TRUE(bytes.endsWith(QByteArray(4, '\0')));
}

TEST(GraphCacheJobs, WashingMembersRunBetweenTheBracketInDependencyOrder)
{
    Graph graph("krel.test.graph", 0);
    auto* c = new test::ChainNode("C");
    auto* a = new test::ChainNode("A");
    auto* b = new test::ChainNode("B");
    graph.insertNode(c);
    graph.insertNode(a);
    graph.insertNode(b);
    graph.connectPorts(a->defaultOutputPort(), b->defaultInputPort());
    graph.connectPorts(b->defaultOutputPort(), c->defaultInputPort());
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
    NodeCache* ca = cache->cacheForNode(a, false);
    NodeCache* cb = cache->cacheForNode(b, false);
    NodeCache* cc = cache->cacheForNode(c, false);
    // A member that holds data is not pulled into the pass by the one it
    // feeds; an empty one would be.
    ca->setData(1, new Raster(1, 1, Gray8, Color()), true, 0);
    settle(cache.get());
    cb->markDirty(0x80);
    cache->markWashing();
    EXPECT_FALSE(ca->isWashing());
    GraphEvaluationJob job(QStringLiteral("test"));
    cache->addEvaluationJob(nullptr, &job, nullptr);
    EXPECT_EQ(stepsOf(job), (Steps{{cache.get(), 1}, {cb, 0}, {cc, 0}, {cache.get(), 2}}));
    EXPECT_EQ(cb->evaluationJob(), &job);
    cache->markClean();
    cache->destroy();
}

TEST(GraphCacheEvents, MemberDirtBitsReachTheGraphCacheMasked)
{
    Graph graph("krel.test.graph", 0);
    auto* a = new test::ChainNode();
    graph.insertNode(a);
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
    NodeCache* child = cache->cacheForNode(a, false);
    const QVector<QPair<int, unsigned int>> cases{{0x1000000 | 0x80, 0x1000001u}, {0x8000, 0x8001u}, {0x80, 0x1u}};
    for (const auto& c : cases) {
        settle(cache.get());
        child->markDirty(c.first);
        EXPECT_EQ(cache->dirtyType(), c.second) << std::hex << c.first;
    }
    cache->destroy();
}

TEST(GraphCacheEvents, NodesAddedWhileEvaluatingWaitForTheEnd)
{
    Listener listener;
    Graph graph("krel.test.graph", 0);
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
    cache->addEventListener(&listener, "test");
    settle(cache.get());
    cache->setIsEvaluating(true);
    auto* a = new test::ChainNode();
    graph.insertNode(a);
    EXPECT_TRUE(cache->nodes().isEmpty());
    EXPECT_EQ(cache->queuedEventCount(), 1);
    cache->setIsEvaluating(false);
    ASSERT_EQ(cache->nodes().size(), 1);
    NodeCache* child = cache->cacheForNode(a, false);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(cache->dirtyType() & 1u);
    const int at = listener.codes.indexOf(CacheNodeAdded);
    ASSERT_GE(at, 0);
    EXPECT_EQ(listener.args.at(at), child);
    cache->destroy();
}

TEST(GraphCacheEvents, AQueuedLinkToARemovedNodeIsDropped)
{
    Listener listener;
    Graph graph("krel.test.graph", 0);
    auto* a = new test::ChainNode("A");
    auto* b = new test::ChainNode("B");
    graph.insertNode(a);
    graph.insertNode(b);
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
    cache->addEventListener(&listener, "test");
    cache->setIsEvaluating(true);
    graph.connectPorts(a->defaultOutputPort(), b->defaultInputPort());
    graph.removeNode(b);
    delete b;
    EXPECT_EQ(cache->nodes().size(), 2);
    cache->setIsEvaluating(false);
    ASSERT_EQ(cache->nodes().size(), 1);
    EXPECT_TRUE(cache->cacheForNode(a, false)->dependents().isEmpty());
    EXPECT_TRUE(listener.codes.contains(CacheNodeRemoved));
    cache->destroy();
}

// Members taken out while a pass runs are taken out of the cache when it
// ends, found by their ids: in a flat graph through the member index, and
// with a nested graph among the members by the walk through it.
TEST(GraphCacheEvents, MembersRemovedWhileEvaluatingGoAtTheEnd)
{
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "with a nested graph" : "flat");
        Graph graph("krel.test.graph", 0);
        QVector<Node*> members;
        for (int i = 0; i < 60; ++i) {
            members.append(new test::ChainNode(QStringLiteral("N%1").arg(i)));
            graph.insertNode(members.last());
        }
        Graph* inner = nullptr;
        if (nested) {
            inner = new Graph("krel.test.graph", 0);
            inner->insertNode(new test::ChainNode(QStringLiteral("Inner")));
            graph.insertNode(inner);
        }
        std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
        ASSERT_EQ(cache->nodes().size(), 60 + (nested ? 1 : 0));
        cache->setIsEvaluating(true);
        QSet<Node*> gone;
        for (int i = 0; i < 60; i += 3) {
            graph.removeNode(members.at(i));
            gone.insert(members.at(i));
        }
        EXPECT_EQ(cache->nodes().size(), 60 + (nested ? 1 : 0));
        cache->setIsEvaluating(false);
        EXPECT_EQ(cache->nodes().size(), 40 + (nested ? 1 : 0));
        for (Node* member : members) {
            EXPECT_EQ(cache->cacheForNode(member, false) == nullptr, gone.contains(member));
            EXPECT_EQ(cache->cacheForUniqueId(member->uniqueId(), true) == nullptr, gone.contains(member));
        }
        if (inner) {
            Node* innerNode = inner->nodes().first();
            NodeCache* found = cache->cacheForUniqueId(innerNode->uniqueId(), true);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->node(), innerNode);
            EXPECT_EQ(cache->cacheForUniqueId(innerNode->uniqueId(), false), nullptr);
        }
        cache->destroy();
        cache.reset();
        qDeleteAll(gone);
    }
}

TEST(GraphCacheLinks, LinksFillPortRecordsAndDependants)
{
    Graph graph("krel.test.graph", 0);
    auto* a = new test::ChainNode("A");
    auto* b = new test::ChainNode("B");
    auto* free = new test::ChainNode("Free");
    free->defaultInputPort()->setIsIndependent(true);
    graph.insertNode(a);
    graph.insertNode(b);
    graph.insertNode(free);
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
    graph.connectPorts(a->defaultOutputPort(), b->defaultInputPort());
    graph.connectPorts(a->defaultOutputPort(), free->defaultInputPort());
    NodeCache* ca = cache->cacheForNode(a, false);
    NodeCache* cb = cache->cacheForNode(b, false);
    NodeCache* cf = cache->cacheForNode(free, false);
    ASSERT_EQ(ca->dependents().size(), 1);
    EXPECT_EQ(ca->dependents().first().cache, cb);
    EXPECT_EQ(ca->port(1)->connections, (QVector<NodeCache*>{cb, cf}));
    EXPECT_EQ(cf->port(0)->connections, (QVector<NodeCache*>{ca}));
    EXPECT_EQ(cb->port(0)->connectedPortIds, (QVector<unsigned int>{1}));

    graph.disconnectPorts(a->defaultOutputPort(), b->defaultInputPort());
    EXPECT_TRUE(ca->dependents().isEmpty());
    EXPECT_TRUE(cb->port(0)->connections.isEmpty());

    graph.connectPorts(a->defaultOutputPort(), b->defaultInputPort());
    // Rebuilding counts every linked data input, independent or not.
    cache->buildDependencies();
    EXPECT_EQ(ca->dependents().size(), 2);
    cache->destroy();
}

TEST(GraphCacheLookups, SearchesNestedGraphsOnlyWhenAsked)
{
    Graph outer("krel.test.graph", 0);
    auto* inner = new Graph("krel.test.inner", 0);
    auto* deep = new test::ChainNode("Deep");
    inner->insertNode(deep);
    outer.insertNode(inner);
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(outer.createCache(nullptr)));
    EXPECT_EQ(cache->cacheForNode(deep, false), nullptr);
    NodeCache* found = cache->cacheForNode(deep, true);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->node(), deep);
    EXPECT_EQ(cache->cacheForUniqueId(deep->uniqueId(), true), found);
    EXPECT_EQ(cache->cacheForUniqueId(deep->uniqueId(), false), nullptr);
    EXPECT_EQ(found->rootCache(), cache.get());
    EXPECT_EQ(cache->dataFromNode(deep, 1), nullptr); // not a direct member
    cache->destroy();
}

// A search of nested graphs answers as the walk of every member in order
// would, whether or not some members are graphs of their own (an index
// miss is final only without them), as members and nested graphs come and
// go, for members, nested members and nodes the graph does not hold.
class GraphCacheNestedLookups : public ::testing::TestWithParam<unsigned>
{};

NodeCache* walkedCacheFor(const GraphCache* cache, Node* node)
{
    if (node == cache->node())
        return const_cast<GraphCache*>(cache);
    for (NodeCache* member : cache->nodes())
        if (NodeCache* found = member->cacheForNode(node, true))
            return found;
    return nullptr;
}

TEST_P(GraphCacheNestedLookups, AnswerAsTheWalkOfEveryMember)
{
    std::mt19937 random(GetParam());
    Graph graph("krel.test.graph", 0);
    Graph elsewhere("krel.test.graph", 0);
    auto* stranger = new test::ChainNode("Stranger");
    elsewhere.insertNode(stranger);
    test::ChainNode loose("Loose");
    std::vector<Graph*> inners;
    for (int i = 0; i < 6; ++i)
        graph.insertNode(new test::ChainNode(QStringLiteral("N%1").arg(i)));
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
    auto nodesNow = [&] {
        std::vector<Node*> all{&graph, stranger, &loose, &elsewhere};
        for (int i = 0; i < graph.nodeCount(); ++i)
            all.push_back(graph.nodeAtIndex(i));
        for (Graph* inner : inners)
            for (int i = 0; i < inner->nodeCount(); ++i)
                all.push_back(inner->nodeAtIndex(i));
        return all;
    };
    int made = 0;
    bool sawNested = false;
    bool sawFlat = false;
    for (int step = 0; step < 120; ++step) {
        const unsigned what = random() % 8;
        if (what < 2) {
            graph.insertNode(new test::ChainNode(QStringLiteral("M%1").arg(++made)));
        } else if (what < 3) {
            auto* inner = new Graph("krel.test.inner", 0);
            inner->insertNode(new test::ChainNode(QStringLiteral("D%1").arg(++made)));
            graph.insertNode(inner);
            inners.push_back(inner);
        } else if (what < 4 && !inners.empty()) {
            Graph* inner = inners[random() % inners.size()];
            inner->insertNode(new test::ChainNode(QStringLiteral("D%1").arg(++made)));
        } else if (what < 6 && !inners.empty()) {
            const size_t at = random() % inners.size();
            Graph* inner = inners[at];
            inners.erase(inners.begin() + std::ptrdiff_t(at));
            graph.removeNode(inner);
            delete inner;
        } else if (graph.nodeCount() > 0) {
            Node* gone = graph.nodeAtIndex(int(random() % unsigned(graph.nodeCount())));
            if (!(gone->attributes() & Node::GraphAttribute)) {
                graph.removeNode(gone);
                delete gone;
            }
        }
        (inners.empty() ? sawFlat : sawNested) = true;
        for (Node* n : nodesNow())
            ASSERT_EQ(cache->cacheForNode(n, true), walkedCacheFor(cache.get(), n))
                << "step " << step << " node " << n->name().toStdString();
    }
    EXPECT_TRUE(sawNested);
    EXPECT_TRUE(sawFlat);
    cache->destroy();
}

INSTANTIATE_TEST_SUITE_P(Seeds, GraphCacheNestedLookups, ::testing::Values(1u, 2u, 3u, 4u));

QByteArray recordOf(GraphCache* cache)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    cache->writeToStream(out, NodeCache::WriteInfo{});
    return bytes;
}

TEST(GraphCacheRecord, RoundTripRestoresEveryMember)
{
    test::ChainGraph chain(3);
    for (int i = 0; i < 3; ++i)
        chain.cacheOf(i)->setValue(2, 10.0 + i);
    chain.cache->setFrame(3);
    const QByteArray bytes = recordOf(chain.cache.get());
    for (int i = 0; i < 3; ++i)
        chain.cacheOf(i)->setValue(2, 0.0);
    QDataStream in(bytes);
    chain.cache->readFromStream(in, NodeCache::ReadInfo{QVersionNumber(1, 2, 0), false});
    ASSERT_EQ(in.status(), QDataStream::Ok);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chain.cacheOf(i)->doubleValue(2), 10.0 + i);
        EXPECT_EQ(chain.cacheOf(i)->frame(), 3.0);
    }
}

TEST(GraphCacheRecord, AnEntryNamingNoMemberEndsTheMembers)
{
    test::ChainGraph chain(3);
    QByteArray bytes = recordOf(chain.cache.get());
    // Replace the id of the second member with one no member has.
    const QByteArray second = test::toBytes(chain.cacheOf(1)->nodeUniqueId());
    const int at = bytes.indexOf(second);
    ASSERT_GT(at, 0);
    bytes.replace(at, second.size(), test::toBytes(QUuid::createUuid()));
    // Member 0 holds data, so the members marked after it leave it alone.
    chain.cacheOf(0)->setData(1, new Raster(1, 1, Gray8, Color()), true, 0);
    for (int i = 0; i < 3; ++i)
        settle(chain.cacheOf(i));
    QDataStream in(bytes);
    chain.cache->readFromStream(in, NodeCache::ReadInfo{QVersionNumber(1, 2, 0), false});
    EXPECT_EQ(in.status(), QDataStream::ReadCorruptData);
    EXPECT_EQ(chain.cacheOf(0)->dirtyType(), 0u);
    EXPECT_TRUE(chain.cacheOf(1)->dirtyType() & 0x80u);
    EXPECT_TRUE(chain.cacheOf(2)->dirtyType() & 0x80u);
}

TEST(GraphCacheMemory, UnusedSceneMembersLoseTheirData)
{
    Graph graph("krel.test.graph", 0);
    auto* plain = new Node("krel.test.scene.member", Node::SceneNodeAttribute);
    auto* layer = new Node("krel.test.layer", Node::SceneNodeAttribute | Node::LayerAttribute);
    for (Node* n : {plain, layer})
        n->addDataPort(new Port(nullptr, DataRaster, 0, "Out", OutputDirection));
    graph.insertNode(plain);
    graph.insertNode(layer);
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
    for (Node* n : {plain, layer}) {
        NodeCache* c = cache->cacheForNode(n, false);
        c->setData(0, new Raster(2, 2, Gray8, Color()), true, 0);
        c->setLastEvaluationTime(QDateTime::currentDateTime().addSecs(-100));
    }
    cache->removeUnused(200);
    EXPECT_FALSE(cache->cacheForNode(plain, false)->isEmpty());
    cache->removeUnused(100);
    EXPECT_TRUE(cache->cacheForNode(plain, false)->isEmpty());
    EXPECT_FALSE(cache->cacheForNode(layer, false)->isEmpty());
    cache->destroy();
}

// Whatever references members hold to each other (links, dependants the
// graph makes, dependants added as a layer cache adds them), a member that
// goes is left in no remaining member's dependants or port links. Checked
// right after each removal, before a new cache could take the address.
class GraphCacheRemoval : public ::testing::TestWithParam<unsigned>
{};

TEST_P(GraphCacheRemoval, LeavesNoMemberHoldingTheCacheThatWent)
{
    std::mt19937 random(GetParam());
    Graph graph("krel.test.graph", 0);
    for (int i = 0; i < 12; ++i)
        graph.insertNode(new test::ChainNode(QStringLiteral("N%1").arg(i)));
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
    auto pick = [&]() -> Node* {
        return graph.nodeCount() == 0 ? nullptr : graph.nodeAtIndex(int(random() % unsigned(graph.nodeCount())));
    };
    int made = 12;
    int removals = 0;
    for (int step = 0; step < 500; ++step) {
        const unsigned what = random() % 10;
        if (what < 4) {
            Node* a = pick();
            Node* b = pick();
            if (a && b && a != b)
                graph.connectPorts(a->defaultOutputPort(), b->defaultInputPort());
        } else if (what < 5) {
            Node* a = pick();
            if (a && a->defaultInputPort()->isConnected())
                graph.disconnectPort(a->defaultInputPort());
        } else if (what < 7) {
            NodeCache* holder = cache->cacheForNode(pick(), false);
            NodeCache* held = cache->cacheForNode(pick(), false);
            if (holder && held && holder != held)
                holder->addDependent(held, NodeCache::DependentData::Data);
        } else if (what < 8) {
            graph.insertNode(new test::ChainNode(QStringLiteral("N%1").arg(++made)));
        } else if (Node* gone = pick()) {
            NodeCache* goneCache = cache->cacheForNode(gone, false);
            ASSERT_NE(goneCache, nullptr);
            graph.removeNode(gone);
            ++removals;
            for (NodeCache* member : cache->nodes()) {
                ASSERT_NE(member, goneCache);
                for (const NodeCache::DependentData& d : member->dependents())
                    ASSERT_NE(d.cache, goneCache) << "step " << step;
                for (const PortCache* p : member->ports())
                    ASSERT_FALSE(p->connections.contains(goneCache)) << "step " << step;
            }
            delete gone;
        }
    }
    EXPECT_GT(removals, 20);
    cache->destroy();
}

INSTANTIATE_TEST_SUITE_P(Seeds, GraphCacheRemoval, ::testing::Values(5u, 19u, 777u));

// Members taken out one after another, in the orders a batch deletion and
// its undo take them, with links, a re-sort and new members in between: the
// list keeps the others in their order and drops exactly the one that went.
enum class RemovalOrder { EverySecondFromTheFront, EverySecondFromTheBack, Random };

class GraphCacheRemovalOrder : public ::testing::TestWithParam<RemovalOrder>
{};

TEST_P(GraphCacheRemovalOrder, KeepsTheOtherMembersInTheirOrder)
{
    std::mt19937 random(11);
    Graph graph("krel.test.graph", 0);
    for (int i = 0; i < 40; ++i)
        graph.insertNode(new test::ChainNode(QStringLiteral("N%1").arg(i)));
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
    auto order = [&]() {
        QVector<Node*> nodes;
        for (NodeCache* member : cache->nodes())
            nodes.append(member->node());
        return nodes;
    };
    auto removeAt = [&](int at) {
        QVector<Node*> expected = order();
        Node* gone = expected.at(at);
        expected.remove(at);
        graph.removeNode(gone);
        delete gone;
        ASSERT_EQ(order(), expected);
    };
    int made = 40;
    for (int round = 0; round < 3; ++round) {
        const int n = cache->nodes().size();
        switch (GetParam()) {
        case RemovalOrder::EverySecondFromTheFront:
            for (int at = 0; at < n / 2; ++at)
                removeAt(at);
            break;
        case RemovalOrder::EverySecondFromTheBack:
            for (int at = n - 2; at >= 0; at -= 2)
                removeAt(at);
            break;
        case RemovalOrder::Random:
            for (int k = 0; k < n / 2; ++k)
                removeAt(int(random() % unsigned(cache->nodes().size())));
            break;
        }
        // Links may sort the list anew; new members go to its end.
        for (int k = 0; k < 6; ++k) {
            Node* a = graph.nodeAtIndex(int(random() % unsigned(graph.nodeCount())));
            Node* b = graph.nodeAtIndex(int(random() % unsigned(graph.nodeCount())));
            if (a != b)
                graph.connectPorts(a->defaultOutputPort(), b->defaultInputPort());
        }
        for (int k = 0; k < 30; ++k)
            graph.insertNode(new test::ChainNode(QStringLiteral("N%1").arg(++made)));
        ASSERT_EQ(cache->nodes().size(), graph.nodeCount());
    }
    cache->destroy();
}

INSTANTIATE_TEST_SUITE_P(Orders, GraphCacheRemovalOrder,
                         ::testing::Values(RemovalOrder::EverySecondFromTheFront,
                                           RemovalOrder::EverySecondFromTheBack, RemovalOrder::Random));

// Links, unlinks, new members, removals and sort indices written from
// outside the graph (as a record read back writes them), in random order:
// after each link the member list is what a stable sort of the list before
// it by the members' sort indices gives, and a removal afterwards takes out
// exactly the member that went. So it is for each of a run of links the
// graph holds and places together.
// Seeded edits on a graph of chain nodes and its cache: the cache's list
// of members, the stable sort by sort index it must come out as, and a
// member picked at random.
class SeededGraphCache : public ::testing::TestWithParam<unsigned>
{
protected:
    void makeCache() { cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr))); }
    QVector<Node*> order() const
    {
        QVector<Node*> nodes;
        for (NodeCache* member : cache->nodes())
            nodes.append(member->node());
        return nodes;
    }
    static QVector<Node*> stableSorted(QVector<Node*> nodes)
    {
        std::stable_sort(nodes.begin(), nodes.end(),
                         [](const Node* x, const Node* y) { return x->sortIndex() < y->sortIndex(); });
        return nodes;
    }
    Node* pick() { return graph.nodeAtIndex(int(random() % unsigned(graph.nodeCount()))); }
    // The members other than `except` whose input is free.
    QVector<Node*> freeMembers(const Node* except) const
    {
        QVector<Node*> free;
        for (Node* n : graph.nodes())
            if (n != except && !n->defaultInputPort()->isConnected())
                free.append(n);
        return free;
    }

    std::mt19937 random {GetParam()};
    Graph graph {"krel.test.graph", 0};
    std::unique_ptr<GraphCache> cache;
};

class GraphCacheLinkOrder : public SeededGraphCache
{};

TEST_P(GraphCacheLinkOrder, EqualsAStableSortOfTheListBefore)
{
    for (int i = 0; i < 30; ++i)
        graph.insertNode(new test::ChainNode(QStringLiteral("N%1").arg(i)));
    makeCache();
    // Links two members at random; true when the link was made, the cache's
    // list then being a stable sort of what it was by sort index.
    auto linkTwo = [&](int step, const char* where) {
        Node* a = pick();
        Node* b = pick();
        if (a == b || b->defaultInputPort()->isLinkedTo(a->defaultOutputPort()))
            return false;
        const QVector<Node*> before = order();
        graph.connectPorts(a->defaultOutputPort(), b->defaultInputPort());
        if (!b->defaultInputPort()->isLinkedTo(a->defaultOutputPort()))
            return false;
        const QVector<Node*> expected = stableSorted(before);
        EXPECT_EQ(order(), expected) << "step " << step << where;
        return before != expected;
    };
    int made = 30;
    int sorted = 0;
    int released = 0;
    for (int step = 0; step < 1500; ++step) {
        const unsigned what = random() % 20;
        if (what < 9) {
            sorted += linkTwo(step, "");
            ASSERT_FALSE(::testing::Test::HasFailure());
        } else if (what < 11) {
            Node* a = pick();
            if (a->defaultInputPort()->isConnected())
                graph.disconnectPort(a->defaultInputPort());
        } else if (what < 12) {
            QVector<Node*> beforeRelease;
            QList<Node*> membersBefore;
            {
                LinkPlacementHold hold(&graph);
                for (int k = int(random() % 8); k > 0; --k) {
                    linkTwo(step, ", held");
                    ASSERT_FALSE(::testing::Test::HasFailure());
                }
                beforeRelease = order();
                membersBefore = graph.nodes();
            }
            // Where the links placed together move the graph's members, the
            // cache follows as the stable sort.
            if (graph.nodes() != membersBefore) {
                QVector<Node*> expected = beforeRelease;
                std::stable_sort(expected.begin(), expected.end(),
                                 [](const Node* x, const Node* y) { return x->sortIndex() < y->sortIndex(); });
                ASSERT_EQ(order(), expected) << "step " << step << ", released";
                ++released;
            }
        } else if (what < 14) {
            // A few equal indices among them.
            pick()->setSortIndex(int(random() % unsigned(graph.nodeCount() + 5)) - 2);
        } else if (what < 17) {
            graph.insertNode(new test::ChainNode(QStringLiteral("N%1").arg(++made)));
        } else if (graph.nodeCount() > 5) {
            Node* gone = pick();
            QVector<Node*> expected = order();
            expected.removeOne(gone);
            graph.removeNode(gone);
            delete gone;
            ASSERT_EQ(order(), expected) << "step " << step;
        }
    }
    // The links did reorder the list, not only keep it.
    EXPECT_GT(sorted, 20);
    EXPECT_GT(released, 0);
    cache->destroy();
}

INSTANTIATE_TEST_SUITE_P(Seeds, GraphCacheLinkOrder, ::testing::Values(3u, 41u, 2024u));

// A new member linked, under a hold, to more earlier members than the
// graph names one by one (as a new group takes a hundred layers), in seeded
// rounds with single links and new members between: the cache's list is
// then placed from the stretch the graph renumbered, and is each time the
// stable sort of the list before by sort index, and the graph's order.
class GraphCacheManyHeldLinks : public SeededGraphCache
{};

TEST_P(GraphCacheManyHeldLinks, EqualsAStableSortOfTheListBefore)
{
    int made = 0;
    for (int i = 0; i < 600; ++i)
        graph.insertNode(new test::ChainNode(QStringLiteral("N%1").arg(++made)));
    makeCache();
    int moved = 0;
    for (int round = 0; round < 6; ++round) {
        auto* group = new test::ChainNode(QStringLiteral("G%1").arg(round));
        graph.insertNode(group);
        // Members whose input is free, taken at random or as one run.
        QVector<Node*> free = freeMembers(group);
        const int take = std::min(int(free.size()), 70 + int(random() % 50));
        QVector<Node*> chosen;
        if (round % 2 == 0) {
            std::shuffle(free.begin(), free.end(), random);
            chosen = free.mid(0, take);
        } else {
            chosen = free.mid(int(random() % unsigned(free.size() - take + 1)), take);
        }
        ASSERT_GT(chosen.size(), 64) << "round " << round;
        const QVector<Node*> before = order();
        const QList<Node*> membersBefore = graph.nodes();
        {
            LinkPlacementHold hold(&graph);
            for (Node* n : chosen)
                graph.connectPorts(group->defaultOutputPort(), n->defaultInputPort());
        }
        moved += graph.nodes() != membersBefore;
        ASSERT_EQ(order(), stableSorted(before)) << "round " << round;
        ASSERT_EQ(order(), graph.nodes().toVector()) << "round " << round;
        // Single links and new members between the rounds.
        for (int k = 0; k < 20; ++k) {
            Node* a = pick();
            Node* b = pick();
            if (a == b || b->defaultInputPort()->isConnected())
                continue;
            const QVector<Node*> linkedBefore = order();
            graph.connectPorts(a->defaultOutputPort(), b->defaultInputPort());
            ASSERT_EQ(order(), stableSorted(linkedBefore)) << "round " << round << ", link " << k;
        }
        for (int k = int(random() % 5); k > 0; --k)
            graph.insertNode(new test::ChainNode(QStringLiteral("N%1").arg(++made)));
    }
    EXPECT_GT(moved, 0);
    cache->destroy();
}

INSTANTIATE_TEST_SUITE_P(Seeds, GraphCacheManyHeldLinks, ::testing::Values(5u, 77u, 1009u));

// Groups made one after another out of a long list, each a new member
// linked under a hold to a run of tens of earlier members (as layers are
// grouped a hundred at a time), for more rounds than the cache keeps runs
// of shifted members apart: the members taken are placed by name and the
// long runs between them left shifted. With removals, new members and
// single links between the rounds, the list is each time the stable sort
// of the list before and the graph's order, and a removal takes out
// exactly the member that went.
class GraphCacheGroupsInTurn : public SeededGraphCache
{};

TEST_P(GraphCacheGroupsInTurn, EqualsAStableSortOfTheListBefore)
{
    int made = 0;
    for (int i = 0; i < 2400; ++i)
        graph.insertNode(new test::ChainNode(QStringLiteral("N%1").arg(++made)));
    makeCache();
    int moved = 0;
    for (int round = 0; round < 16; ++round) {
        auto* group = new test::ChainNode(QStringLiteral("G%1").arg(round));
        graph.insertNode(group);
        QVector<Node*> free = freeMembers(group);
        // A run from near the front of what is left, now and then one with
        // gaps; more members than the graph names one by one.
        const int take = std::min(int(free.size()), 65 + int(random() % 20));
        const int from = int(random() % 20u);
        QVector<Node*> chosen;
        for (int k = from; k < free.size() && chosen.size() < take; ++k)
            if (round % 3 != 2 || random() % 4 != 0)
                chosen.append(free.at(k));
        const QVector<Node*> before = order();
        const QList<Node*> membersBefore = graph.nodes();
        {
            LinkPlacementHold hold(&graph);
            for (Node* n : chosen)
                graph.connectPorts(group->defaultOutputPort(), n->defaultInputPort());
        }
        moved += graph.nodes() != membersBefore;
        ASSERT_EQ(order(), stableSorted(before)) << "round " << round;
        ASSERT_EQ(order(), graph.nodes().toVector()) << "round " << round;
        // Removals and a single link after a few rounds and after many,
        // new members between some; the others follow one another
        // straight.
        if (round == 2 || round == 13) {
            for (int k = 0; k < 3; ++k) {
                Node* gone = pick();
                QVector<Node*> expected = order();
                expected.removeOne(gone);
                graph.removeNode(gone);
                delete gone;
                ASSERT_EQ(order(), expected) << "round " << round << ", removal " << k;
            }
            Node* a = pick();
            Node* b = pick();
            if (a != b && !b->defaultInputPort()->isConnected()) {
                const QVector<Node*> linkedBefore = order();
                graph.connectPorts(a->defaultOutputPort(), b->defaultInputPort());
                ASSERT_EQ(order(), stableSorted(linkedBefore)) << "round " << round << ", link";
            }
        }
        if (round % 5 == 1)
            graph.insertNode(new test::ChainNode(QStringLiteral("N%1").arg(++made)));
    }
    // Every member is still found where it stands.
    while (graph.nodeCount() > 2300) {
        Node* gone = pick();
        QVector<Node*> expected = order();
        expected.removeOne(gone);
        graph.removeNode(gone);
        delete gone;
        ASSERT_EQ(order(), expected);
    }
    EXPECT_GT(moved, 12);
    cache->destroy();
}

INSTANTIATE_TEST_SUITE_P(Seeds, GraphCacheGroupsInTurn, ::testing::Values(7u, 123u, 4099u));

// Each member linked into the next, newer one listed before it (some with
// unlinked members between), as layers are each moved into the one
// before, with seeded other edits between: after each link the list is the
// stable sort of the list before, and a removal takes out exactly the
// member that went, also while members the links moved stand shifted.
class GraphCacheNestedLinks : public SeededGraphCache
{};

TEST_P(GraphCacheNestedLinks, EqualsAStableSortOfTheListBefore)
{
    std::vector<Node*> nested;
    int made = 0;
    for (int i = 0; i < 120; ++i)
        nested.push_back(new test::ChainNode(QStringLiteral("L%1").arg(i)));
    for (int i = int(nested.size()); i-- > 0;) {
        graph.insertNode(nested[std::size_t(i)]);
        if (random() % 3 == 0)
            graph.insertNode(new test::ChainNode(QStringLiteral("N%1").arg(++made)));
    }
    graph.insertNode(new test::ChainNode(QStringLiteral("N%1").arg(++made)));
    makeCache();
    auto link = [&](Node* a, Node* b, int step) {
        if (a == b || b->defaultInputPort()->isLinkedTo(a->defaultOutputPort()))
            return;
        const QVector<Node*> before = order();
        graph.connectPorts(a->defaultOutputPort(), b->defaultInputPort());
        if (b->defaultInputPort()->isLinkedTo(a->defaultOutputPort())) {
            ASSERT_EQ(order(), stableSorted(before)) << "step " << step;
        }
    };
    QSet<Node*> gone;
    for (int step = 1; step < int(nested.size()); ++step) {
        Node* parent = nested[std::size_t(step) - 1];
        Node* child = nested[std::size_t(step)];
        if (!gone.contains(parent) && !gone.contains(child))
            link(parent, child, step);
        ASSERT_FALSE(::testing::Test::HasFailure());
        const unsigned what = random() % 20;
        if (what < 12)
            continue;
        if (what < 14) {
            link(pick(), pick(), step);
            ASSERT_FALSE(::testing::Test::HasFailure());
        } else if (what < 16 && graph.nodeCount() > 5) {
            Node* member = pick();
            QVector<Node*> expected = order();
            expected.removeOne(member);
            graph.removeNode(member);
            gone.insert(member);
            delete member;
            ASSERT_EQ(order(), expected) << "step " << step;
        } else if (what < 18) {
            graph.insertNode(new test::ChainNode(QStringLiteral("N%1").arg(++made)));
        } else {
            pick()->setSortIndex(int(random() % unsigned(graph.nodeCount())));
        }
    }
    // Every member still found where it stands.
    while (graph.nodeCount() > 0) {
        Node* member = pick();
        QVector<Node*> expected = order();
        expected.removeOne(member);
        graph.removeNode(member);
        delete member;
        ASSERT_EQ(order(), expected);
    }
    cache->destroy();
}

INSTANTIATE_TEST_SUITE_P(Seeds, GraphCacheNestedLinks, ::testing::Values(3u, 41u, 2024u));

} // namespace graph_cache_test
} // namespace krel
