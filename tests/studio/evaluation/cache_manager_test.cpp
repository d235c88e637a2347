// The cache manager: caches over cache scratch files, lookups by node and by
// address, destruction that drains jobs first, and memory limits.

#include "evaluation_test_nodes.h"
#include "layer_scene_fixture.h"
#include "pool_thread.h"

#include "studio/core/memory.h"
#include "studio/core/program_version.h"
#include "studio/core/scratch_file.h"
#include "studio/evaluation/cache_scratch_file.h"
#include "studio/core/scratch_manager.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/raster_scene.h"
#include "studio/graph/layer.h"
#include "studio/document/project.h"
#include "studio/evaluation/cache_iterator.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/evaluation_job.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/node_library_item.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/node_scratch_file.h"
#include "studio/nodes/source_nodes.h"
#include "support/log_capture.h"
#include "support/pool_hold.h"
#include "support/raster_layer_scene.h"
#include "tests/studio/graph/record_test_kinds.h"

#include "kernel/graphic/graphic_builder.h"

#include <gtest/gtest.h>

#include <thread>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace krel::test {
namespace cache_manager_test {

struct ProjectFixture : ::testing::Test
{
    ProjectFixture()
    {
        project = std::make_unique<Project>();
        Project::setCurrent(project.get());
        project->scratchManager()->init();
        graph = new Graph("krel.test.graph", Node::GraphAttribute);
        graph->setName(QStringLiteral("Top"));
        for (int i = 0; i < 3; ++i) {
            auto* node = new ChainNode(QStringLiteral("Chain %1").arg(i));
            graph->insertNode(node);
            if (!members.isEmpty())
                graph->connectPorts(members.last()->defaultOutputPort(), node->defaultInputPort());
            members.append(node);
        }
        item = new NodeLibraryItem(graph, NodeLibraryItem::TypeId, QString());
        project->library()->addItem(item, project->library()->rootFolder());
    }
    ~ProjectFixture() override
    {
        manager.reset();
        Project::setCurrent(nullptr);
        project.reset();
    }

    std::unique_ptr<Project> project;
    std::unique_ptr<CacheManager> manager = std::make_unique<CacheManager>();
    Graph* graph = nullptr;
    QVector<ChainNode*> members;
    NodeLibraryItem* item = nullptr;
};

TEST_F(ProjectFixture, CreateCacheMakesAScratchFileAndAFreshCache)
{
    NodeCache* cache = manager->createCache(graph);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->node(), graph);
    EXPECT_TRUE(manager->containsCacheForNode(graph));
    EXPECT_EQ(manager->cacheCount(), 1);
    auto* file = dynamic_cast<CacheScratchFile*>(
        ScratchManager::current()->findScratchFile(graph->uniqueId(), ScratchFile::CacheFile));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->cache(), cache);
    EXPECT_TRUE(QFile::exists(file->path()));
    EXPECT_TRUE(file->path().endsWith(QStringLiteral(".cache")));
}

TEST_F(ProjectFixture, AFileEvaluatedBeforeTheNodeChangedGivesAFreshEmptyCache)
{
    NodeCache* first = manager->createCache(graph);
    ASSERT_NE(first, nullptr);
    first->setLastEvaluationTime(graph->lastModified().addSecs(-60));
    first->setValue(4242, 1.5);
    // Forget the entry but keep the file, as after a page-out.
    manager->saveCache(first);
    manager->destroyCache(first);
    EXPECT_EQ(manager->cacheCount(), 0);
    NodeCache* second = manager->createCache(graph);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->hasValue(4242));
    EXPECT_FALSE(second->lastEvaluationTime().isValid());
}

// A cache's evaluation time is its own instant in local time, whatever
// instants were asked for before (equal ones, ones that differ by a
// multiple of a small table's size, ones far apart, none).
TEST_F(ProjectFixture, EvaluationTimesAreEachTheirOwnInstant)
{
    NodeCache* cache = manager->createCache(graph);
    ASSERT_NE(cache, nullptr);
    const qint64 base = QDateTime(QDate(2026, 3, 29), QTime(0, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
    const qint64 offsets[] = {0, 0, 64, 128, 1, 65, -64, 3600000, 3600064, 0, 7 * 24 * 3600000LL, 1, -1};
    for (int round = 0; round < 2; ++round) {
        for (qint64 offset : offsets) {
            cache->setLastEvaluationTime(QDateTime::fromMSecsSinceEpoch(base + offset, Qt::UTC));
            const QDateTime seen = cache->lastEvaluationTime();
            EXPECT_EQ(seen.toMSecsSinceEpoch(), base + offset) << offset;
            EXPECT_EQ(seen.timeSpec(), Qt::LocalTime) << offset;
            EXPECT_EQ(seen.time(), QDateTime::fromMSecsSinceEpoch(base + offset).time()) << offset;
        }
        cache->setLastEvaluationTime(QDateTime());
        EXPECT_FALSE(cache->lastEvaluationTime().isValid());
    }
}

TEST_F(ProjectFixture, AFileEvaluatedAfterTheNodeChangedIsReadBack)
{
    NodeCache* first = manager->createCache(graph);
    ASSERT_NE(first, nullptr);
    first->setLastEvaluationTime(graph->lastModified().addSecs(60));
    manager->saveCache(first);
    manager->destroyCache(first);
    NodeCache* second = manager->createCache(graph);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->lastEvaluationTime().isValid());
    EXPECT_GE(second->lastEvaluationTime(), graph->lastModified());
}

TEST_F(ProjectFixture, LookupsByNodeSearchInsideOnlyWhenAsked)
{
    NodeCache* top = manager->cacheForNode(graph, false, true);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(manager->cacheForNode(graph, false, false), top);
    EXPECT_EQ(manager->cacheForNode(members[1], false, false), nullptr);
    NodeCache* inside = manager->cacheForNode(members[1], true, false);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->node(), members[1]);
    EXPECT_EQ(inside->parentCache(), top);
    EXPECT_EQ(manager->cacheForNode(nullptr, true, true), nullptr);
    EXPECT_EQ(manager->cacheCount(), 1);
}

TEST_F(ProjectFixture, AddressesWalkIntoMemberCaches)
{
    // One step: the item's graph gets a cache of its own.
    GraphAddress itemAddress(graph);
    NodeCache* top = manager->cacheForAddress(itemAddress);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->node(), graph);
    EXPECT_EQ(manager->cacheForAddress(itemAddress), top);

    GraphAddress memberAddress(graph);
    memberAddress.append(GraphAddress::AddressNode{members[2]->uniqueId(), GraphAddress::NodeType});
    NodeCache* member = manager->cacheForAddress(memberAddress);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->node(), members[2]);
    EXPECT_EQ(member->parentCache(), top);

    LogCapture log;
    GraphAddress missing(graph);
    missing.append(GraphAddress::AddressNode{QUuid::createUuid(), GraphAddress::NodeType});
    EXPECT_EQ(manager->cacheForAddress(missing), nullptr);
    EXPECT_TRUE(log.containsPart(QStringLiteral("could not find")));
    EXPECT_EQ(manager->cacheForAddress(GraphAddress()), nullptr);
}

TEST_F(ProjectFixture, DestroyingTheNodeDropsItsCache)
{
    auto* loose = new ChainNode(QStringLiteral("Loose"));
    NodeCache* cache = manager->createCache(loose);
    ASSERT_NE(cache, nullptr);
    loose->destroy();
    EXPECT_FALSE(manager->containsCacheForNode(loose));
    EXPECT_EQ(manager->cacheCount(), 0);
    delete loose;
    // A pointer the manager let go of is ignored.
    manager->destroyCache(cache);
    manager->saveCache(cache);
}

TEST_F(ProjectFixture, SoftLimitKeepsRecentOutputsAndDropsOldOnes)
{
    auto* recent = new ChainNode(QStringLiteral("Recent"));
    auto* old = new ChainNode(QStringLiteral("Old"));
    std::unique_ptr<Node> recentOwner(recent), oldOwner(old);
    NodeCache* recentCache = manager->createCache(recent);
    NodeCache* oldCache = manager->createCache(old);
    for (NodeCache* c : {recentCache, oldCache}) {
        c->setData(1, new Raster(4, 4, Gray8, Color()), true, 0);
        c->markClean();
    }
    const QDateTime now = QDateTime::currentDateTime();
    recentCache->setLastEvaluationTime(now.addSecs(-200));
    oldCache->setLastEvaluationTime(now.addSecs(-301));
    Memory memory;
    manager->init(&memory);
    memory.simulate(SoftLimitReached);
    EXPECT_FALSE(recentCache->isEmpty());
    EXPECT_TRUE(oldCache->isEmpty());
    memory.simulate(HardLimitReached);
    EXPECT_TRUE(recentCache->isEmpty());
    manager->clearAll();
    EXPECT_EQ(manager->cacheCount(), 0);
}

TEST_F(ProjectFixture, AMemberIsNeverGivenATopLevelCacheOfItsOwn)
{
    // Asked for first, a member's cache is its place in the top graph's.
    NodeCache* member = manager->cacheForNode(members[1], false, true);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->node(), members[1]);
    NodeCache* top = manager->cacheForNode(graph, false, false);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(member->parentCache(), top);
    EXPECT_FALSE(manager->containsCacheForNode(members[1]));
    EXPECT_EQ(manager->cacheCount(), 1);

    // A node added while the graph's cache is in a pass has no cache until
    // the pass ends; asking for one makes none beside the graph's.
    top->markWashing();
    top->setIsEvaluating(true);
    auto* late = new ChainNode(QStringLiteral("Late"));
    graph->insertNode(late);
    EXPECT_EQ(manager->cacheForNode(late, true, true), nullptr);
    EXPECT_FALSE(manager->containsCacheForNode(late));
    EXPECT_EQ(manager->cacheCount(), 1);
    top->setIsEvaluating(false);
    top->finishPass();
    NodeCache* arrived = manager->cacheForNode(late, true, true);
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->parentCache(), top);
    EXPECT_EQ(manager->cacheCount(), 1);
}

// The cache files join the project's scratch index, which project files
// carry: a project holding them saves and loads back whole.
TEST(CacheManagerProjectFile, AProjectWithCacheFilesSavesAndLoads)
{
    ensureValueTypes();
    registerRecordKinds();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("with_caches.brv"));
    QUuid itemId, graphId;
    {
        auto project = std::make_unique<Project>();
        Project::setCurrent(project.get());
        project->scratchManager()->init();
        auto* graph = new Graph(GraphKind, 0);
        auto* member = new Node(PlainKind, 0);
        graph->insertNode(member);
        auto* item = new NodeLibraryItem(graph, NodeLibraryItem::TypeId, QStringLiteral("Cached"));
        project->library()->addItem(item, project->library()->rootFolder());
        itemId = item->uniqueId();
        graphId = graph->uniqueId();
        CacheManager caches;
        NodeCache* cache = caches.createCache(graph);
        ASSERT_NE(cache, nullptr);
        ASSERT_NE(project->scratchManager()->findScratchFile(graphId, ScratchFile::CacheFile), nullptr);
        ASSERT_TRUE(project->saveProjectAs(path));
        caches.clearAll();
        Project::setCurrent(nullptr);
    }
    std::unique_ptr<Project> back(Project::loadProject(path));
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back->library()->findItemById(itemId), nullptr);
    // The loaded index holds the cache file for the same node; nobody has
    // taken it over, so it goes with the project.
    ScratchFile* file = back->scratchManager()->findScratchFile(graphId, ScratchFile::CacheFile);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->type(), int(ScratchFile::CacheFile));
}

// A project read but never opened owns what its index made: the leak
// checker finds nothing left of the files or the caches read from them.
// One whose cache file a cache manager took over leaves the file to it.
TEST(CacheManagerProjectFile, AProjectReadButNeverOpenedLeavesNothingBehind)
{
    ensureValueTypes();
    registerRecordKinds();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("never_opened.brv"));
    QUuid itemId, graphId;
    {
        auto project = std::make_unique<Project>();
        Project::setCurrent(project.get());
        project->scratchManager()->init();
        auto* graph = new Graph(GraphKind, 0);
        graph->insertNode(new Node(PlainKind, 0));
        auto* item = new NodeLibraryItem(graph, NodeLibraryItem::TypeId, QStringLiteral("Cached"));
        project->library()->addItem(item, project->library()->rootFolder());
        itemId = item->uniqueId();
        graphId = graph->uniqueId();
        CacheManager caches;
        NodeCache* cache = caches.createCache(graph);
        ASSERT_NE(cache, nullptr);
        cache->setLastEvaluationTime(graph->lastModified().addSecs(60));
        ASSERT_TRUE(project->saveProjectAs(path));
        caches.clearAll();
        Project::setCurrent(nullptr);
    }
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<Project> read(Project::loadProject(path));
        ASSERT_NE(read, nullptr);
        ASSERT_NE(read->scratchManager()->findScratchFile(graphId, ScratchFile::CacheFile), nullptr);
    }

    // Opened this time: the cache manager adopts the file and deletes it;
    // the project's going first must not delete it a second time.
    std::unique_ptr<Project> opened(Project::loadProject(path));
    ASSERT_NE(opened, nullptr);
    Project::setCurrent(opened.get());
    auto caches = std::make_unique<CacheManager>();
    auto* item = dynamic_cast<NodeLibraryItem*>(opened->library()->findItemById(itemId));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->node(), nullptr);
    NodeCache* adopted = caches->createCache(item->node());
    ASSERT_NE(adopted, nullptr);
    Project::setCurrent(nullptr);
    opened.reset();
    EXPECT_EQ(caches->cacheCount(), 0) << "the node went with its project";
    caches.reset();
}

// Destroying one cache and clearing them all: either way a job that holds
// the cache is cancelled and drained before anything is deleted.
class DrainTest : public ProjectFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DrainTest, ACacheAJobHoldsIsDeletedOnlyAfterTheJobIsOut)
{
    PoolThread pools;
    manager->setEvaluationPool(&pools.pool);
    auto* top = static_cast<GraphCache*>(manager->createCache(graph));
    ASSERT_NE(top, nullptr);
    std::atomic<bool> entered{false};
    std::atomic<int> laterSteps{0};
    std::atomic<EvaluationJob*> job{nullptr};
    // The first step runs until the deletion cancels its job, however long
    // the GUI thread takes to get there.
    members[0]->hook = [&](NodeCache*) {
        entered = true;
        QElapsedTimer held;
        held.start();
        // Cancelling sends no notice: the step watches the flag itself,
        // giving the thread up between looks; the limit only ends a fault.
        while (!job.load()->isCancelled() && held.elapsed() < 10000)
            std::this_thread::yield();
    };
    members[2]->hook = [&](NodeCache*) { ++laterSteps; };
    top->markWashing();
    top->setIsEvaluating(true);
    job = pools.pool.createJob(top);
    pools.pool.beginJobs();
    ASSERT_TRUE(spinUntil([&] { return entered.load(); }));
    if (GetParam())
        manager->clearAll();
    else
        manager->destroyCache(top);
    // No run is left that could reach the deleted caches.
    EXPECT_TRUE(pools.pool.waitForIdle(0));
    EXPECT_EQ(manager->cacheCount(), 0);
    EXPECT_EQ(laterSteps.load(), 0);
    members[0]->hook = nullptr;
    members[2]->hook = nullptr;
}

INSTANTIATE_TEST_SUITE_P(DestroyOrClear, DrainTest, ::testing::Bool());

TEST(CacheIterator, ListsCachesDepthFirstParentsFirst)
{
    Graph g("krel.test.graph", Node::GraphAttribute);
    auto* a = new Graph("krel.test.graph", Node::GraphAttribute);
    auto* a1 = new ChainNode(QStringLiteral("A1"));
    auto* a2 = new ChainNode(QStringLiteral("A2"));
    auto* b = new ChainNode(QStringLiteral("B"));
    a->insertNode(a1);
    a->insertNode(a2);
    g.insertNode(a);
    g.insertNode(b);
    std::unique_ptr<NodeCache> cache(g.createCache(nullptr));
    QVector<Node*> order;
    CacheIterator it(cache.get());
    while (NodeCache* c = it.next())
        order.append(c->node());
    ASSERT_EQ(order.size(), 5);
    EXPECT_EQ(order[0], &g);
    EXPECT_EQ(order[1], a);
    EXPECT_EQ(order[2], a1);
    EXPECT_EQ(order[3], a2);
    EXPECT_EQ(order[4], b);
    cache->destroy();

    ChainNode single;
    std::unique_ptr<NodeCache> plain(single.createCache(nullptr));
    CacheIterator one(plain.get());
    EXPECT_EQ(one.next(), plain.get());
    EXPECT_TRUE(one.atEnd());
    EXPECT_EQ(one.next(), nullptr);
    plain->destroy();

    Graph empty("krel.test.graph", Node::GraphAttribute);
    std::unique_ptr<NodeCache> emptyCache(empty.createCache(nullptr));
    EXPECT_EQ(CacheIterator(emptyCache.get()).caches().size(), 1);
    emptyCache->destroy();
    EXPECT_TRUE(CacheIterator(nullptr).atEnd());
    EXPECT_FALSE(NodeConnectionIterator(&single).hasNext());
}

TEST(LayerIterator, ListsLayersDepthFirstParentsFirst)
{
    RasterScene scene;
    EXPECT_TRUE(LayerIterator(&scene).atEnd());
    // createLayer puts each new layer at the front of the root layers.
    Layer* l2 = scene.createLayer(nullptr);
    Layer* l1 = scene.createLayer(nullptr);
    Layer* l1b = scene.createLayer(nullptr);
    Layer* l1a = scene.createLayer(nullptr);
    scene.removeChildRelationship(nullptr, l1b);
    scene.removeChildRelationship(nullptr, l1a);
    scene.addChildRelationship(l1, l1a, 0);
    scene.addChildRelationship(l1, l1b, 1);
    ASSERT_EQ(scene.rootLayers(), (QVector<Layer*>{l1, l2}));
    LayerIterator all(&scene);
    EXPECT_EQ(all.layers(), (QVector<Layer*>{l1, l1a, l1b, l2}));
    QVector<Layer*> walked;
    while (Layer* layer = all.next())
        walked.append(layer);
    EXPECT_EQ(walked, all.layers());
    EXPECT_EQ(LayerIterator(l1).layers(), (QVector<Layer*>{l1, l1a, l1b}));
    EXPECT_EQ(LayerIterator(l2).layers(), QVector<Layer*>{l2});
    EXPECT_TRUE(LayerIterator(static_cast<Layer*>(nullptr)).atEnd());
}

// A cache file's record written straight into a device that can go back
// (its length set after its bytes) is the record gathered in memory first,
// byte for byte, and what follows it stays in place.
TEST_F(ProjectFixture, ACacheRecordWrittenInPlaceIsTheGatheredRecord)
{
    NodeCache* cache = manager->createCache(graph);
    ASSERT_NE(cache, nullptr);
    cache->setValue(4242, 1.5);
    auto* file = dynamic_cast<CacheScratchFile*>(
        ScratchManager::current()->findScratchFile(graph->uniqueId(), ScratchFile::CacheFile));
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->cache(), cache);

    QByteArray inPlace;
    {
        QBuffer device(&inPlace);
        device.open(QIODevice::WriteOnly);
        device.write("head");
        QDataStream stream(&device);
        file->writeToStream(stream);
        stream << qint32(7);
        ASSERT_EQ(stream.status(), QDataStream::Ok);
    }

    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        NodeCache::WriteInfo info;
        info.withData = false;
        cache->writeToStream(out, info);
    }
    ASSERT_FALSE(body.isEmpty());
    QByteArray gathered("head");
    {
        QDataStream stream(&gathered, QIODevice::Append);
        stream << graph->uniqueId() << qint32(ScratchFile::CacheFile) << body << qint32(7);
    }
    EXPECT_EQ(inPlace, gathered);
}

// A cache record read with the project's index, where the node it was
// written for was read before it, is read straight from the stream: the
// file holds the cache as soon as the index is read, and the stream goes on
// after the record whatever the cache took of it. A record that does not
// read keeps its bytes, to be written again as they were.
struct InPlaceCase
{
    const char* name;
    // The record from the cache's whole bytes.
    std::function<QByteArray(const QByteArray&)> record;
    bool cacheMade;
    // Whether the cache read the record and failed; an empty record is a
    // cache its writer left out, which nothing reads.
    bool refused;
};

class CacheRecordInPlace : public ProjectFixture, public ::testing::WithParamInterface<InPlaceCase>
{
};

TEST_P(CacheRecordInPlace, TheIndexReadsTheRecordAndGoesOnAfterIt)
{
    const InPlaceCase& c = GetParam();
    QByteArray body;
    {
        std::unique_ptr<NodeCache> made(graph->createCache(nullptr));
        ASSERT_NE(made, nullptr);
        made->setValue(4242, 1.5);
        QDataStream out(&body, QIODevice::WriteOnly);
        NodeCache::WriteInfo info;
        info.withData = false;
        made->writeToStream(out, info);
        made->destroy();
    }
    const QByteArray record = c.record(body);
    QByteArray index;
    {
        QDataStream out(&index, QIODevice::WriteOnly);
        out << quint32(0) << quint32(1) << graph->uniqueId() << programVersion() << qint32(ScratchFile::CacheFile)
            << graph->uniqueId() << qint32(ScratchFile::CacheFile) << record << qint32(7);
    }
    ScratchManager* scratch = ScratchManager::current();
    ASSERT_NE(scratch->findScratchFile(graph->uniqueId(), ScratchFile::NodeFile), nullptr);
    LogCapture log;
    QBuffer device(&index);
    device.open(QIODevice::ReadOnly);
    QDataStream in(&device);
    ASSERT_TRUE(scratch->readFromStream(in));
    qint32 after = 0;
    in >> after;
    EXPECT_EQ(after, 7);
    auto* file = dynamic_cast<CacheScratchFile*>(scratch->findScratchFile(graph->uniqueId(), ScratchFile::CacheFile));
    ASSERT_NE(file, nullptr);
    if (c.cacheMade) {
        ASSERT_NE(file->cache(), nullptr);
        EXPECT_EQ(file->cache()->node(), graph);
        EXPECT_EQ(file->cache()->value(4242).toDouble(), 1.5);
        return;
    }
    EXPECT_EQ(file->cache(), nullptr);
    QByteArray written;
    {
        QDataStream out(&written, QIODevice::WriteOnly);
        file->writeToStream(out);
    }
    QByteArray expected;
    {
        QDataStream out(&expected, QIODevice::WriteOnly);
        out << graph->uniqueId() << qint32(ScratchFile::CacheFile) << record;
    }
    EXPECT_EQ(written, expected);
}

// A record the node's cache could not read is refused once: the cache the
// manager then makes for the node is a fresh one, made without reading the
// bytes again and without looking for a disk copy, which was never written.
TEST_P(CacheRecordInPlace, ARefusedRecordIsReadOnceAndNotLookedForOnDisk)
{
    const InPlaceCase& c = GetParam();
    QByteArray body;
    {
        std::unique_ptr<NodeCache> made(graph->createCache(nullptr));
        ASSERT_NE(made, nullptr);
        QDataStream out(&body, QIODevice::WriteOnly);
        NodeCache::WriteInfo info;
        info.withData = false;
        made->writeToStream(out, info);
        made->destroy();
    }
    QByteArray index;
    {
        QDataStream out(&index, QIODevice::WriteOnly);
        out << quint32(0) << quint32(1) << graph->uniqueId() << programVersion() << qint32(ScratchFile::CacheFile)
            << graph->uniqueId() << qint32(ScratchFile::CacheFile) << c.record(body);
    }
    LogCapture log;
    QBuffer device(&index);
    device.open(QIODevice::ReadOnly);
    QDataStream in(&device);
    ASSERT_TRUE(ScratchManager::current()->readFromStream(in));
    NodeCache* cache = manager->createCache(graph);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->node(), graph);
    const auto count = [&log](const QString& part) {
        return std::count_if(log.messages().begin(), log.messages().end(),
                             [&part](const QString& m) { return m.contains(part); });
    };
    EXPECT_EQ(count(QStringLiteral("could not read the cache of")), c.refused ? 1 : 0);
    EXPECT_EQ(count(QStringLiteral("could not load file from path")), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Records, CacheRecordInPlace,
    ::testing::Values(InPlaceCase{"Whole", [](const QByteArray& b) { return b; }, true, false},
                      InPlaceCase{"FollowedByBytesTheCacheDoesNotRead",
                                  [](const QByteArray& b) { return b + QByteArray(24, '\x5a'); }, true, false},
                      InPlaceCase{"CutShort", [](const QByteArray& b) { return b.left(b.size() / 2); }, false, true},
                      InPlaceCase{"NoCacheAtAll", [](const QByteArray&) { return QByteArray(64, '\xff'); }, false, true},
                      InPlaceCase{"LeftOut", [](const QByteArray&) { return QByteArray(""); }, false, false}),
    [](const ::testing::TestParamInfo<InPlaceCase>& info) { return std::string(info.param.name); });

// A project file read and saved again without being opened gives its bytes
// back, whether its cache record was read into a cache or (damaged) kept as
// bytes; either way the rest of the file reads.
TEST(CacheManagerProjectFile, AReadProjectSavesItsCacheRecordAsItWasRead)
{
    ensureValueTypes();
    registerRecordKinds();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in_place.brv"));
    const QString marker = QStringLiteral("a cached value that marks the record");
    QUuid itemId, graphId;
    {
        auto project = std::make_unique<Project>();
        Project::setCurrent(project.get());
        project->scratchManager()->init();
        auto* graph = new Graph(GraphKind, 0);
        graph->insertNode(new Node(PlainKind, 0));
        auto* item = new NodeLibraryItem(graph, NodeLibraryItem::TypeId, QStringLiteral("Cached"));
        project->library()->addItem(item, project->library()->rootFolder());
        itemId = item->uniqueId();
        graphId = graph->uniqueId();
        CacheManager caches;
        NodeCache* cache = caches.createCache(graph);
        ASSERT_NE(cache, nullptr);
        cache->setValue(4242, marker);
        ASSERT_TRUE(project->saveProjectAs(path));
        caches.clearAll();
        Project::setCurrent(nullptr);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray intact = file.readAll();
    file.close();
    // The marker's variant is its type, a null flag, its length and its
    // UTF-16 characters: an unknown type makes the cache record unreadable.
    QByteArray utf16;
    {
        QDataStream out(&utf16, QIODevice::WriteOnly);
        out << marker;
    }
    const int at = intact.indexOf(utf16.mid(4));
    ASSERT_GT(at, 9);
    ASSERT_EQ(intact.mid(at - 9, 4), QByteArray::fromHex("0000000a"));
    QByteArray damaged = intact;
    damaged.replace(at - 9, 4, QByteArray::fromHex("fffffffe"));

    for (const QByteArray& bytes : {intact, damaged}) {
        const bool whole = bytes == intact;
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(out.write(bytes), bytes.size());
        }
        LogCapture log;
        std::unique_ptr<Project> read(Project::loadProject(path));
        ASSERT_NE(read, nullptr) << whole;
        EXPECT_NE(read->library()->findItemById(itemId), nullptr) << whole;
        auto* cacheFile =
            dynamic_cast<CacheScratchFile*>(read->scratchManager()->findScratchFile(graphId, ScratchFile::CacheFile));
        ASSERT_NE(cacheFile, nullptr) << whole;
        if (whole) {
            ASSERT_NE(cacheFile->cache(), nullptr);
            EXPECT_EQ(cacheFile->cache()->value(4242).toString(), marker);
        } else {
            EXPECT_EQ(cacheFile->cache(), nullptr);
        }
        ASSERT_TRUE(read->saveProjectAs(path)) << whole;
        QFile again(path);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_TRUE(again.readAll() == bytes) << whole;
    }
}

// ---- A scene nested deeper than a graphic record holds ----

QByteArray graphicRecord(const Graphic& g)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << g;
    return bytes;
}

int nesting(const Graphic& g)
{
    int levels = 0;
    for (const Graphic* at = &g; !at->children.empty(); at = &at->children.front())
        ++levels;
    return levels;
}

const Graphic* sceneOutput(SceneCache* cache)
{
    return static_cast<const Graphic*>(cache->data(1, 0));
}

// Layers each inside the one before, `depth` of them, every one moved a
// little from its parent and every tenth drawing a rectangle: the scene
// evaluates to a graphic nested as deep as its layers.
GraphicScene* nestedScene(int depth)
{
    ensureValueTypes();
    registerLayerCacheKinds();
    static const bool registered = [] {
        registerNodeKind(GraphicScene::TypeName, [] { return new GraphicScene(); });
        registerNodeKind(StaticVirudiNode::IdType, [] { return new StaticVirudiNode(); });
        return true;
    }();
    Q_UNUSED(registered)
    auto* scene = new GraphicScene();
    scene->initGraph(400, 300, RGBA8);
    Layer* parent = nullptr;
    for (int i = 0; i < depth; ++i) {
        Layer* layer = scene->createLayer(nullptr);
        if (parent)
            layer->setParentLayer(parent, 0);
        layer->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(0.5 + i % 3, 0.25)));
        if (i % 10 == 0) {
            auto* rectangle = new Graphic();
            GraphicBuilder builder(rectangle);
            builder.drawRect(2.0 * (i % 7), 3.0, 12.0 + i % 5, 8.0, 1, 0.0);
            builder.endGraphic();
            auto* source = new StaticVirudiNode(rectangle);
            source->init();
            scene->insertNode(source);
            layer->addNode(source);
            layer->setRenderNode(source, 1);
        }
        parent = layer;
    }
    return scene;
}

GraphicScene* projectGraphicScene(Project* project)
{
    for (LibraryItem* item : project->library()->rootFolder()->children())
        if (auto* nodeItem = dynamic_cast<NodeLibraryItem*>(item))
            if (auto* scene = dynamic_cast<GraphicScene*>(nodeItem->node()))
                return scene;
    return nullptr;
}

// A project holding a scene nested deeper than the graphic record's reader
// takes a hierarchy opens again without a cache it refuses, and the scene
// evaluates to the graphic it evaluated to before; one within that depth
// gives its evaluated graphic back from its cache.
class NestedSceneReopening : public ::testing::TestWithParam<int>
{
};

TEST_P(NestedSceneReopening, OpensWithoutARefusedCacheAndEvaluatesAlike)
{
    const int depth = GetParam();
    const bool deeperThanARecord = depth > GraphicRecordMaxDepth;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(ScratchManager::scratchPath());
    const QString path = dir.filePath(QStringLiteral("nested.brv"));
    CacheManager caches;
    QByteArray evaluated;
    {
        auto project = std::make_unique<Project>();
        Project::setCurrent(project.get());
        GraphicScene* scene = nestedScene(depth);
        project->library()->addItem(new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QString()),
                                    project->library()->rootFolder());
        auto* cache = dynamic_cast<SceneCache*>(caches.createCache(scene));
        ASSERT_NE(cache, nullptr);
        runScenePass(cache);
        ASSERT_NE(sceneOutput(cache), nullptr);
        ASSERT_EQ(nesting(*sceneOutput(cache)), depth);
        ASSERT_FALSE(sceneOutput(cache)->children.front().points.empty()) << "the first layer draws";
        EXPECT_EQ(withinRecordDepth(*sceneOutput(cache)), !deeperThanARecord);
        evaluated = graphicRecord(*sceneOutput(cache));
        ASSERT_TRUE(project->saveProjectAs(path));
        caches.clearAll();
        Project::setCurrent(nullptr);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    LogCapture log;
    std::unique_ptr<Project> back(Project::loadProject(path));
    ASSERT_TRUE(back);
    Project::setCurrent(back.get());
    GraphicScene* reopened = projectGraphicScene(back.get());
    ASSERT_NE(reopened, nullptr);
    auto* cache = dynamic_cast<SceneCache*>(caches.createCache(reopened));
    ASSERT_NE(cache, nullptr);
    EXPECT_FALSE(log.containsPart(QStringLiteral("could not read the cache of")));
    EXPECT_FALSE(log.containsPart(QStringLiteral("could not load file from path")));
    EXPECT_EQ(cache->layerCount(), depth);
    if (!deeperThanARecord) {
        ASSERT_NE(sceneOutput(cache), nullptr);
        EXPECT_TRUE(graphicRecord(*sceneOutput(cache)) == evaluated) << "the cache read back";
    }

    cache->markAllDirty(0x182);
    runScenePass(cache);
    ASSERT_NE(sceneOutput(cache), nullptr);
    EXPECT_EQ(nesting(*sceneOutput(cache)), depth);
    EXPECT_TRUE(graphicRecord(*sceneOutput(cache)) == evaluated) << "evaluated again";
    caches.clearAll();
    Project::setCurrent(nullptr);
    back.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What the scene's cache says of its record is what reading the record
// back into another cache of the scene finds.
TEST_P(NestedSceneReopening, TheCacheSaysWhetherItsRecordReadsBack)
{
    const int depth = GetParam();
    std::unique_ptr<GraphicScene> scene(nestedScene(depth));
    std::unique_ptr<SceneCache> cache(static_cast<SceneCache*>(scene->createCache(nullptr)));
    runScenePass(cache.get());
    ASSERT_NE(sceneOutput(cache.get()), nullptr);
    ASSERT_EQ(nesting(*sceneOutput(cache.get())), depth);
    NodeCache::WriteInfo info;
    info.withData = false;
    QByteArray record;
    {
        QDataStream out(&record, QIODevice::WriteOnly);
        cache->writeToStream(out, info);
    }
    std::unique_ptr<SceneCache> back(static_cast<SceneCache*>(scene->createCache(nullptr)));
    QDataStream in(record);
    NodeCache::ReadInfo readInfo;
    readInfo.version = programVersion();
    back->readFromStream(in, readInfo);
    EXPECT_EQ(cache->recordReadsBack(info), in.status() == QDataStream::Ok);
    EXPECT_EQ(cache->recordReadsBack(info), depth <= GraphicRecordMaxDepth);
    back->destroy();
    cache->destroy();
}

INSTANTIATE_TEST_SUITE_P(Depths, NestedSceneReopening,
                         ::testing::Values(40, GraphicRecordMaxDepth, GraphicRecordMaxDepth + 1, 300));

// ---- Saving a closed cache in the background ----

// The writes of SlowWriteCache records wait at this gate while it is
// armed, so that a test sees where and when the record is written.
struct WriteGate
{
    std::mutex lock;
    std::condition_variable changed;
    bool armed = false;
    bool entered = false;
    bool released = false;
    QThread* writer = nullptr;
    std::atomic<int> deleted{0};
    std::atomic<int> written{0};

    void arm()
    {
        std::lock_guard<std::mutex> guard(lock);
        armed = true;
        entered = false;
        released = false;
        writer = nullptr;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            released = true;
        }
        changed.notify_all();
    }
    // Where the record is written; null when no write came to the gate.
    QThread* waitEntered()
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait_for(guard, std::chrono::seconds(20), [this] { return entered; });
        return entered ? writer : nullptr;
    }
    // Inside a write: waits for the release. A write on the waiting thread
    // itself would never be released; it gives up after a while, so that a
    // test of that fault fails instead of hanging.
    void pass()
    {
        std::unique_lock<std::mutex> guard(lock);
        if (!armed)
            return;
        entered = true;
        writer = QThread::currentThread();
        changed.notify_all();
        changed.wait_for(guard, std::chrono::seconds(5), [this] { return released; });
        armed = false;
    }
};

WriteGate& writeGate()
{
    static WriteGate gate;
    return gate;
}

class SlowWriteCache : public NodeCache
{
public:
    SlowWriteCache(Node* node, NodeCache* parent) : NodeCache(node, parent) {}
    ~SlowWriteCache() override { writeGate().deleted.fetch_add(1); }
    void writeToStream(QDataStream& stream, const WriteInfo& info) override
    {
        writeGate().pass();
        writeGate().written.fetch_add(1);
        NodeCache::writeToStream(stream, info);
    }
};

class SlowWriteNode : public Node
{
public:
    SlowWriteNode() : Node("krel.test.slow_write", 0)
    {
        ensureValueTypes();
        init();
        addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("Out"), OutputDirection));
    }
    NodeCache* createCache(NodeCache* parent) override
    {
        auto* cache = new SlowWriteCache(this, parent);
        cache->init();
        return cache;
    }
};

struct BackgroundSave : ProjectFixture
{
    BackgroundSave()
    {
        // A cache is read back for a node its scratch file finds.
        nodeFile = std::make_unique<NodeScratchFile>(&node);
        cache = manager->createCache(&node);
        if (!cache)
            return;
        evaluated = node.lastModified().addSecs(60);
        cache->setLastEvaluationTime(evaluated);
        file = dynamic_cast<CacheScratchFile*>(
            ScratchManager::current()->findScratchFile(node.uniqueId(), ScratchFile::CacheFile));
    }
    ~BackgroundSave() override
    {
        // Nothing may stay at the gate for the next test.
        writeGate().release();
        manager.reset();
    }
    SlowWriteNode& node = *new SlowWriteNode();
    std::unique_ptr<NodeScratchFile> nodeFile;
    QDateTime evaluated;
    NodeCache* cache = nullptr;
    CacheScratchFile* file = nullptr;
};

// Closing a graph gives its cache to its file, which writes it on a worker:
// the caller goes on while the rasters are encoded, and the cache is
// deleted only once it is written, with its record on disk to read back.
TEST_F(BackgroundSave, AClosedCacheIsWrittenOnAWorkerAfterTheCallReturns)
{
    ASSERT_NE(cache, nullptr);
    ASSERT_NE(file, nullptr);
    const int deleted = writeGate().deleted.load();
    writeGate().arm();
    manager->saveAndDestroy(cache);
    EXPECT_FALSE(manager->containsCacheForNode(&node));
    EXPECT_EQ(manager->cacheCount(), 0);
    EXPECT_EQ(file->cache(), nullptr);
    QThread* writer = writeGate().waitEntered();
    ASSERT_NE(writer, nullptr) << "the record was written";
    EXPECT_NE(writer, QThread::currentThread()) << "the record is written on a worker";
    EXPECT_TRUE(file->isSavingInBackground());
    EXPECT_EQ(writeGate().deleted.load(), deleted) << "the worker still reads the cache";
    writeGate().release();
    ASSERT_TRUE(spinUntil([&] { return !file->isSavingInBackground(); }));
    EXPECT_EQ(writeGate().deleted.load(), deleted + 1);

    NodeCache* back = manager->createCache(&node);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->lastEvaluationTime(), evaluated) << "the written record is read back";
}

// What asks for the file while it is being written waits for the write:
// reopening the graph reads the written cache back; saving the project
// writes the file's record after it; closing the project (the program
// quitting) deletes the cache and leaves no file behind.
TEST_F(BackgroundSave, ReopeningSavingOrClosingWhileTheWriteRunsWaitsForIt)
{
    ASSERT_NE(cache, nullptr);
    ASSERT_NE(file, nullptr);
    writeGate().arm();
    manager->saveAndDestroy(cache);
    ASSERT_NE(writeGate().waitEntered(), nullptr);
    writeGate().release();
    NodeCache* back = manager->createCache(&node);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->lastEvaluationTime(), evaluated);

    file = dynamic_cast<CacheScratchFile*>(
        ScratchManager::current()->findScratchFile(node.uniqueId(), ScratchFile::CacheFile));
    ASSERT_NE(file, nullptr);
    // Saving the project writes the file's record once its write is done.
    writeGate().arm();
    manager->saveAndDestroy(back);
    ASSERT_NE(writeGate().waitEntered(), nullptr);
    writeGate().release();
    QByteArray index;
    {
        QDataStream stream(&index, QIODevice::WriteOnly);
        ScratchManager::current()->writeToStream(stream);
        EXPECT_EQ(stream.status(), QDataStream::Ok);
    }
    EXPECT_FALSE(file->isSavingInBackground());
    back = manager->createCache(&node);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->lastEvaluationTime(), evaluated);

    const QString path = file->path();
    const int deleted = writeGate().deleted.load();
    writeGate().arm();
    manager->saveAndDestroy(back);
    ASSERT_NE(writeGate().waitEntered(), nullptr);
    writeGate().release();
    manager->clearAll();
    EXPECT_EQ(writeGate().deleted.load(), deleted + 1);
    EXPECT_FALSE(QFile::exists(path));
}

// A file asked for while every thread of the pool is taken by other work
// and no worker has started its write writes the record itself, on the
// thread that asks, instead of waiting for the pool; the worker, started
// once the pool is free, writes nothing.
TEST_F(BackgroundSave, AWriteNoWorkerHasStartedIsWrittenByTheFileThatAsks)
{
    ASSERT_NE(cache, nullptr);
    ASSERT_NE(file, nullptr);
    const int deleted = writeGate().deleted.load();
    const int written = writeGate().written.load();
    // Opened and released at once: the gate only notes where the write is.
    writeGate().arm();
    writeGate().release();
    NodeCache* back = nullptr;
    {
        PoolHold hold;
        manager->saveAndDestroy(cache);
        EXPECT_TRUE(file->isSavingInBackground());
        back = manager->createCache(&node);
        EXPECT_FALSE(file->isSavingInBackground());
        hold.release();
        QThreadPool::globalInstance()->waitForDone();
    }
    // The worker's hand-back, which finds the write ended.
    QCoreApplication::sendPostedEvents();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->lastEvaluationTime(), evaluated) << "the written record is read back";
    EXPECT_EQ(writeGate().writer, QThread::currentThread());
    EXPECT_EQ(writeGate().written.load(), written + 1);
    EXPECT_EQ(writeGate().deleted.load(), deleted + 1);
}

// The record written in the background is the one written at once: a raster
// scene's cache, its layer's channel and its output, byte for byte.
TEST_F(ProjectFixture, ASceneCacheWrittenInTheBackgroundIsTheRecordWrittenAtOnce)
{
    RasterScene scene;
    scene.initGraph(48, 32, RGBA8);
    Layer* layer = scene.createLayer(nullptr);
    auto* source = new StaticRasterNode(new Raster(40, 24, RGBA8, Color(0.2, 0.4, 0.8, 0, 1)));
    source->init();
    scene.insertNode(source);
    layer->addNode(source);
    layer->setRenderNode(source, 1);
    auto* cache = dynamic_cast<SceneCache*>(manager->createCache(&scene));
    ASSERT_NE(cache, nullptr);
    runScenePass(cache);
    auto* file = dynamic_cast<CacheScratchFile*>(
        ScratchManager::current()->findScratchFile(scene.uniqueId(), ScratchFile::CacheFile));
    ASSERT_NE(file, nullptr);
    auto bytesOnDisk = [&] {
        QFile f(file->path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    ASSERT_TRUE(file->saveToDisk());
    const QByteArray atOnce = bytesOnDisk();
    ASSERT_GT(atOnce.size(), 1000) << "the record holds the rasters";
    ASSERT_TRUE(QFile::remove(file->path()));
    manager->saveAndDestroy(cache);
    ASSERT_TRUE(spinUntil([&] { return !file->isSavingInBackground(); }));
    EXPECT_EQ(bytesOnDisk(), atOnce);
}

} // namespace cache_manager_test
} // namespace krel::test
