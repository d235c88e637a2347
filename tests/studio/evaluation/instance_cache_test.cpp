// The cache of an instance: the source cache it owns follows the instance's
// frame at the time offset and its dirty state, its steps sit inside the
// instance's steps, its outputs become the instance's, its record nests in
// the instance cache's, and a link change during a pass waits for the pass.

#include "evaluation_test_nodes.h"
#include "pool_thread.h"

#include "studio/core/scratch_manager.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/evaluation_pool.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/nodes/instance_cache.h"
#include "studio/nodes/instance_node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/variant_value.h"

#include "kernel/raster/raster.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <memory>

namespace krel::test {
namespace instance_cache_test {

// The link parameter takes a library address wrapped in a variant, not the item itself, so the
// item must already be in the library when this is called. An empty QVariant in its place takes
// the link away.
QVariant linkTo(const LibraryItem* item)
{
    return QVariant::fromValue(item->address());
}

// A node item holding a graph with one chain node, and an outer graph with
// an instance of it.
struct Linked : ::testing::Test
{
    // The project is made current and its scratch manager set up before any graph exists, and the
    // item joins the library before linkTo asks for its address. The link is set last, when the
    // instance already sits in the outer graph. A constructor cannot use ASSERT, so the outcome is
    // kept in linked for a test to check.
    Linked()
    {
        project = std::make_unique<Project>();
        Project::setCurrent(project.get());
        project->scratchManager()->init();
        ensureValueTypes();
        inner = new Graph("krel.test.graph", 0);
        member = new ChainNode(QStringLiteral("Member"));
        inner->insertNode(member);
        item = new NodeLibraryItem(inner, NodeLibraryItem::TypeId, QStringLiteral("Inner"));
        project->library()->addItem(item, project->library()->rootFolder());
        outer = std::make_unique<Graph>("krel.test.graph", 0);
        instance = new InstanceNode();
        instance->init();
        outer->insertNode(instance);
        linked = instance->setParameterValue(InstanceNode::LinkParameter, linkTo(item));
    }
    // Taken down against the order of building: the cache goes before the outer graph whose nodes
    // it stands for, and that graph before the project whose library holds the mirrored one.
    // destroy() has to come before the cache is deleted.
    ~Linked() override
    {
        if (cache) {
            cache->destroy();
            cache.reset();
        }
        outer.reset();
        Project::setCurrent(nullptr);
        project.reset();
    }

    // The fixture owns the result. Call it at most once in a test: a second call would delete the
    // earlier cache without the destroy() the destructor gives it. Nodes a test wants in the tree
    // are best inserted before it.
    GraphCache* makeCache()
    {
        cache.reset(static_cast<GraphCache*>(outer->createCache(nullptr)));
        return cache.get();
    }
    // Looked up afresh on each call and needs makeCache() first. The result is null if the outer
    // cache has nothing for the instance or something of another type.
    InstanceCache* instanceCache() const
    {
        return dynamic_cast<InstanceCache*>(cache->cacheForNode(instance, false));
    }
    // Goes through the source cache, because the member belongs to the inner graph. Null when the
    // instance has no source; the instance cache itself must exist.
    NodeCache* memberCache() const
    {
        NodeCache* source = instanceCache()->sourceCache();
        return source ? source->cacheForNode(member, false) : nullptr;
    }
    // One pass on the calling thread.
    void runPass(const std::function<void()>& duringPass = {})
    {
        // The evaluating flag goes up before the dirty state is taken over by markWashing() and
        // the steps are gathered. The callback runs when the job is done but the flag is still up,
        // so to the caches it is still inside the pass. Changes that were held back must have
        // acted by the time finishPass() returns.
        cache->setIsEvaluating(true);
        cache->markWashing();
        GraphEvaluationJob job(QStringLiteral("instance"));
        cache->addEvaluationJob(nullptr, &job, nullptr);
        job.run();
        if (duringPass)
            duringPass();
        cache->setIsEvaluating(false);
        cache->finishPass();
    }

    // Only the smart pointers are freed here. The raw ones are borrowed: inner, member and item go
    // with the project's library, instance goes with the outer graph.
    std::unique_ptr<Project> project;
    Graph* inner = nullptr;
    ChainNode* member = nullptr;
    NodeLibraryItem* item = nullptr;
    std::unique_ptr<Graph> outer;
    InstanceNode* instance = nullptr;
    bool linked = false;
    std::unique_ptr<GraphCache> cache;
};

// The checks compare pointers: the source is the very graph held by the library item, not a copy
// of it, so an edit to that graph concerns the instance as well.
TEST_F(Linked, TheInstanceCacheOwnsACacheOfTheMirroredNode)
{
    ASSERT_TRUE(linked);
    ASSERT_EQ(instance->containedNode(), inner);
    makeCache();
    InstanceCache* own = instanceCache();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->sourceNode(), inner);
    ASSERT_NE(own->sourceCache(), nullptr);
    EXPECT_EQ(own->sourceCache()->node(), inner);
    EXPECT_NE(memberCache(), nullptr);
    // The outer graph's lookup reaches through the instance.
    EXPECT_EQ(cache->cacheForNode(member, true), memberCache());
}

// The offset counts for the source only once a pass has stored it in the cache. Until then frame 3
// on the instance is frame 3 on the source, although the node's parameter already says 10.
TEST_F(Linked, TheSourceFrameFollowsTheStoredTimeOffset)
{
    makeCache();
    instance->setParameterValue(InstanceNode::TimeOffsetParameter, 10.0);
    InstanceCache* own = instanceCache();
    own->setFrame(3);
    // Nothing stored the offset yet.
    EXPECT_DOUBLE_EQ(own->sourceCache()->frame(), 3.0);
    runPass();
    EXPECT_DOUBLE_EQ(own->frameOffset(), 10.0);
    // The frame is set again so that the source's is worked out with the stored offset: 3 + 10 =
    // 13. The instance's own frame stays 3.
    own->setFrame(3);
    EXPECT_DOUBLE_EQ(own->frame(), 3.0);
    EXPECT_DOUBLE_EQ(own->sourceCache()->frame(), 13.0);
}

// A pass and clearDirty() on both caches come first, because the masks are compared whole and a
// bit left over would fail them.
TEST_F(Linked, MarkingDirtyMarksBothCaches)
{
    makeCache();
    runPass();
    InstanceCache* own = instanceCache();
    NodeCache* source = own->sourceCache();
    own->clearDirty();
    source->clearDirty();
    own->markDirty(0x2);
    // The given bit 0x2 arrives on both sides, but each adds another of its own: 0x2 + 0x80 = 0x82
    // on the instance, 0x2 + 0x100 = 0x102 on the source.
    EXPECT_EQ(own->dirtyType(), 0x82u);
    EXPECT_EQ(source->dirtyType(), 0x102u);
}

// The opposite direction: a parameter changes on a node inside the mirrored graph, and the mark
// has to climb from there through the source cache to the instance, with no pass in between. Only
// the one bit is looked at, others may be set with it.
TEST_F(Linked, ADirtySourceMarksTheInstanceDirty)
{
    makeCache();
    runPass();
    InstanceCache* own = instanceCache();
    own->clearDirty();
    member->setParameterValue(2, 4.0);
    EXPECT_NE(own->dirtyType() & NodeCache::DirtyEvaluate, 0u);
}

// The jobs are filled but never run; what matters is the order of their steps. At least four steps
// means the source gave at least one, since the instance adds three.
TEST_F(Linked, TheSourceStepsSitInsideTheInstanceSteps)
{
    makeCache();
    InstanceCache* own = instanceCache();
    NodeCache* source = own->sourceCache();
    own->markWashing();
    GraphEvaluationJob job(QStringLiteral("steps"));
    own->addEvaluationJob(nullptr, &job, nullptr);
    const QVector<EvaluationData> steps = job.steps();
    ASSERT_GE(steps.size(), 4);
    EXPECT_EQ(steps.first().cache, own);
    EXPECT_EQ(steps.first().mode, EvaluationData::BeforeChildren);

    // The source's steps gathered alone serve as the reference. This happens before
    // own->finishPass(), while the marking begun by markWashing() still stands.
    GraphEvaluationJob alone(QStringLiteral("source"));
    source->addEvaluationJob(nullptr, &alone, nullptr);
    const QVector<EvaluationData> sourceSteps = alone.steps();
    ASSERT_EQ(steps.size(), sourceSteps.size() + 3);
    // Shifted by one for the instance's BeforeChildren step. With n source steps they take places
    // 1 to n, then come Evaluate at n + 1 and AfterChildren at n + 2, which makes n + 3 in all.
    for (int i = 0; i < sourceSteps.size(); ++i) {
        EXPECT_EQ(steps[i + 1].cache, sourceSteps[i].cache) << i;
        EXPECT_EQ(steps[i + 1].mode, sourceSteps[i].mode) << i;
    }
    EXPECT_EQ(steps[steps.size() - 2].cache, own);
    EXPECT_EQ(steps[steps.size() - 2].mode, EvaluationData::Evaluate);
    EXPECT_EQ(steps.last().cache, own);
    EXPECT_EQ(steps.last().mode, EvaluationData::AfterChildren);
    // No job ran, but the marking has to be closed before the fixture takes the cache down.
    own->finishPass();
}

// The parameter is added to the inner graph after the link was made, so the instance must pick it
// up late. Its id is 1000 in the source cache and 1005 on the instance: mirrored ids are shifted
// by 5.
TEST_F(Linked, ParameterValuesReachTheSourceCache)
{
    inner->addUserParameter(new DoubleParameter(0, QVariant(1.0), 0x82));
    ASSERT_NE(instance->parameterData(1005, Parameter::NameRole), QVariant());
    makeCache();
    instance->setParameterValue(1005, 9.0);
    runPass();
    EXPECT_DOUBLE_EQ(instanceCache()->sourceCache()->doubleValue(1000), 9.0);
}

TEST_F(Linked, InputsGoInAndOutputsComeOut)
{
    // An item holding a chain node itself: the instance gets its input 0
    // and output 1, and its parameter 2 as 7.
    auto* chain = new ChainNode(QStringLiteral("Mirrored"));
    auto* chainItem = new NodeLibraryItem(chain, NodeLibraryItem::TypeId, QStringLiteral("Chain"));
    project->library()->addItem(chainItem, project->library()->rootFolder());
    auto* feed = new ChainNode(QStringLiteral("Feed"));
    outer->insertNode(feed);
    auto* shown = new InstanceNode();
    shown->init();
    outer->insertNode(shown);
    ASSERT_TRUE(shown->setParameterValue(InstanceNode::LinkParameter, linkTo(chainItem)));
    ASSERT_EQ(shown->dataPortCount(), 2);
    // Port 1 is the feed's output and port 0 the instance's input; both of the instance's ports
    // exist only because the link succeeded.
    ASSERT_TRUE(outer->connectPorts(feed->dataPort(1), shown->dataPort(0)));
    shown->setParameterValue(7, 5.0);
    makeCache();
    runPass();
    auto* shownCache = dynamic_cast<InstanceCache*>(cache->cacheForNode(shown, false));
    ASSERT_NE(shownCache, nullptr);
    const auto* out = static_cast<const Raster*>(shownCache->data(1, 0));
    ASSERT_NE(out, nullptr);
    // The feed's raster is 1 wide; the mirrored chain adds one.
    EXPECT_EQ(out->width(), 2u);
    // The 5.0 set as parameter 7 on the instance reaches parameter 2 of the mirrored chain (2 + 5
    // = 7), which gives the height.
    EXPECT_EQ(out->height(), 5u);
    // The same pointer, not an equal raster: the instance lends the feed's output as its input
    // without copying it.
    EXPECT_EQ(shownCache->data(0, 0), cache->cacheForNode(feed, false)->data(1, 0));
}

TEST_F(Linked, ALinkChangeDuringAPassActsAfterIt)
{
    makeCache();
    InstanceCache* own = instanceCache();
    NodeCache* before = own->sourceCache();
    ASSERT_NE(before, nullptr);
    bool keptDuringPass = false;
    // The callback clears the link while the evaluating flag is up. The steps of a pass refer to
    // the source cache, so it must neither be replaced nor lose its node until the pass is over.
    runPass([&] {
        instance->setParameterValue(InstanceNode::LinkParameter, QVariant());
        keptDuringPass = own->sourceCache() == before && own->sourceNode() == inner;
    });
    EXPECT_TRUE(keptDuringPass);
    EXPECT_EQ(instance->containedNode(), nullptr);
    EXPECT_EQ(own->sourceCache(), nullptr);
    EXPECT_EQ(own->sourceNode(), nullptr);

    // Linking again outside a pass acts at once.
    ASSERT_TRUE(instance->setParameterValue(InstanceNode::LinkParameter, linkTo(item)));
    // The same instance cache serves throughout, only its source is swapped. The new source is not
    // compared with the old pointer, which may no longer be valid.
    EXPECT_EQ(own->sourceNode(), inner);
    EXPECT_NE(own->sourceCache(), nullptr);
}

TEST_F(Linked, AnInstanceOfItsOwnContainerIsRefused)
{
    // The instance sits in the graph of a second item; that graph cannot be
    // what the instance shows, directly or through the first item.
    auto* self = new Graph("krel.test.graph", 0);
    auto* nested = new InstanceNode();
    nested->init();
    self->insertNode(nested);
    auto* selfItem = new NodeLibraryItem(self, NodeLibraryItem::TypeId, QStringLiteral("Self"));
    project->library()->addItem(selfItem, project->library()->rootFolder());

    // A refused link returns false and leaves the node as it was: nothing contained, no ports, and
    // an empty address rather than the refused one.
    EXPECT_FALSE(nested->setParameterValue(InstanceNode::LinkParameter, linkTo(selfItem)));
    EXPECT_EQ(nested->containedNode(), nullptr);
    EXPECT_EQ(nested->dataPortCount(), 0);
    EXPECT_TRUE(variantAs(nested->parameterValue(InstanceNode::LinkParameter), GraphAddress()).isEmpty());

    // Through another instance: the first item's graph gets an instance of
    // the second item, whose graph holds an instance of the first.
    auto* bridge = new InstanceNode();
    bridge->init();
    inner->insertNode(bridge);
    // This link is allowed, since nested shows nothing yet. With it in place, linking nested to
    // the first item would close the ring self, nested, inner, bridge, self.
    ASSERT_TRUE(bridge->setParameterValue(InstanceNode::LinkParameter, linkTo(selfItem)));
    EXPECT_FALSE(nested->setParameterValue(InstanceNode::LinkParameter, linkTo(item)));
    EXPECT_EQ(nested->containedNode(), nullptr);
    // Nor can a cache recurse through what was refused.
    makeCache();
    // The inner graph now holds the bridge, so building the cache goes down through inner, bridge
    // and self and has to end at nested, which is empty.
    EXPECT_NE(instanceCache()->sourceCache(), nullptr);
}

TEST_F(Linked, TheRecordCarriesTheSourceCache)
{
    makeCache();
    member->setParameterValue(2, 3.0);
    runPass();
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        instanceCache()->writeToStream(out, NodeCache::WriteInfo());
    }
    NodeCache::ReadInfo info;
    // The reader chooses the fields it expects by this version, so it has to be set before any of
    // the reads below.
    info.version = QVersionNumber(1, 2, 25);
    {
        // This cache stands apart from the outer graph's tree and has the source node as its third
        // argument. It lives on the stack, so destroy() has to be called before the block ends.
        InstanceCache copy(instance, nullptr, inner);
        copy.init();
        QDataStream in(bytes);
        copy.readFromStream(in, info);
        EXPECT_EQ(in.status(), QDataStream::Ok);
        ASSERT_NE(copy.sourceCache(), nullptr);
        EXPECT_EQ(copy.sourceCache()->node(), inner);
        copy.destroy();
    }
    {
        // No source node: the source part cannot be read.
        InstanceCache blind(instance, nullptr, nullptr);
        // Cleared first, so that being dirty afterwards can only come from the failed read.
        blind.clearDirty();
        QDataStream in(bytes);
        blind.readFromStream(in, info);
        EXPECT_NE(in.status(), QDataStream::Ok);
        EXPECT_TRUE(blind.isDirty());
        EXPECT_EQ(blind.sourceCache(), nullptr);
        blind.destroy();
    }
    {
        // A damaged source part leaves the cache dirty too.
        InstanceCache copy(instance, nullptr, inner);
        copy.init();
        copy.clearDirty();
        // Three bytes are missing at the end of the record, so the stream runs out during the read
        // and its status is no longer Ok.
        QDataStream in(bytes.left(bytes.size() - 3));
        copy.readFromStream(in, info);
        EXPECT_NE(in.status(), QDataStream::Ok);
        EXPECT_TRUE(copy.isDirty());
        copy.destroy();
    }
}

TEST_F(Linked, PassesRunOnPoolWorkers)
{
    makeCache();
    PoolThread pools;
    std::atomic<int> finishedCount{0};
    // A direct connection runs the lambda on the thread that emits the signal, without an event
    // loop here. The counter is atomic for that reason.
    QObject::connect(&pools.pool, &EvaluationPool::jobFinished, &pools.pool,
                     [&finishedCount](QUuid, bool) { finishedCount.fetch_add(1); }, Qt::DirectConnection);
    for (int round = 0; round < 20; ++round) {
        member->setParameterValue(2, double(1 + round % 5));
        instance->setParameterValue(InstanceNode::TimeOffsetParameter, double(round));
        // Read before the job is created, so that a job finishing at once is still seen as one
        // more than before.
        const int before = finishedCount.load();
        cache->setIsEvaluating(true);
        cache->markWashing();
        pools.pool.createJob(cache.get());
        pools.pool.beginJobs();
        ASSERT_TRUE(spinUntil([&] { return finishedCount.load() > before; })) << round;
        // The worker has reported the job finished, so the pass is closed here on the test's
        // thread, in the same order as in runPass().
        cache->setIsEvaluating(false);
        cache->finishPass();
        const Raster* out = static_cast<const Raster*>(memberCache()->data(1, 0));
        ASSERT_NE(out, nullptr) << round;
        // Both values change from round to round, so a result left from an earlier pass shows. In
        // round 7 the height is 1 + 7 % 5 = 3 and the source frame 1 + 7 = 8.
        EXPECT_EQ(out->height(), unsigned(1 + round % 5)) << round;
        instanceCache()->setFrame(1);
        EXPECT_DOUBLE_EQ(instanceCache()->sourceCache()->frame(), 1.0 + round) << round;
    }
}

TEST(InstanceEdit, EditOpensTheMirroredGraphInTheActiveSession)
{
    ensureValueTypes();
    auto project = std::make_unique<Project>();
    Project::setCurrent(project.get());
    project->scratchManager()->init();
    {
        // The managers live in a block of their own so that they are gone before the project is.
        CacheManager caches;
        GraphSessionManager sessions;
        InstanceCache::installSessions(&sessions);
        auto* inner = new Graph("krel.test.graph", Node::GraphAttribute);
        inner->insertNode(new ChainNode(QStringLiteral("Member")));
        auto* innerItem = new NodeLibraryItem(inner, NodeLibraryItem::TypeId, QStringLiteral("Inner"));
        project->library()->addItem(innerItem, project->library()->rootFolder());
        auto* outer = new Graph("krel.test.graph", Node::GraphAttribute);
        auto* instance = new InstanceNode();
        instance->init();
        outer->insertNode(instance);
        auto* outerItem = new NodeLibraryItem(outer, NodeLibraryItem::TypeId, QStringLiteral("Outer"));
        project->library()->addItem(outerItem, project->library()->rootFolder());

        sessions.projectDidOpenSlot(project.get());
        outerItem->edit();
        GraphSession* session = sessions.activeSession();
        ASSERT_NE(session, nullptr);
        ASSERT_EQ(session->graph(), outer);

        // Without a mirrored node Edit is disabled and changes nothing.
        EXPECT_FALSE(instance->parameterData(InstanceNode::EditParameter, Parameter::EnabledRole).toBool());
        // Setting the parameter is what triggers Edit. With nothing mirrored it must leave the
        // session on the outer graph.
        instance->setParameterValue(InstanceNode::EditParameter, 1);
        EXPECT_EQ(session->graph(), outer);

        ASSERT_TRUE(instance->setParameterValue(InstanceNode::LinkParameter, QVariant::fromValue(innerItem->address())));
        // The value differs from the 1 set above, so it is a change again. The active session is
        // kept and only moves on to the inner graph.
        instance->setParameterValue(InstanceNode::EditParameter, 2);
        EXPECT_EQ(sessions.activeSession(), session);
        EXPECT_EQ(session->graph(), inner);
        EXPECT_EQ(session->address().size(), 3);
        // The viewport shows the session's cache: the step through the
        // instance must reach the cache of the graph it stands for.
        ASSERT_NE(session->cache(), nullptr);
        EXPECT_EQ(session->cache()->node(), inner);

        // The project's sessions close first, then the caches are cleared. The installed pointer
        // is taken back last, before the session manager it points to goes out of scope.
        sessions.projectWillCloseSlot(project.get());
        caches.clearAll();
        InstanceCache::installSessions(nullptr);
    }
    Project::setCurrent(nullptr);
    project.reset();
    // No event loop runs in the test, so objects waiting for their deferred delete are freed by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An instance holding its graph itself, as Layers to Graph makes one
// without a library item: Edit opens that graph with its cache.
TEST(InstanceEdit, EditOpensTheContainedGraphWithItsCache)
{
    ensureValueTypes();
    auto project = std::make_unique<Project>();
    Project::setCurrent(project.get());
    project->scratchManager()->init();
    {
        CacheManager caches;
        GraphSessionManager sessions;
        InstanceCache::installSessions(&sessions);
        auto* outer = new Graph("krel.test.graph", Node::GraphAttribute);
        auto* instance = new InstanceNode();
        instance->init();
        outer->insertNode(instance);
        auto* held = new Graph("krel.test.graph", Node::GraphAttribute);
        held->insertNode(new ChainNode(QStringLiteral("Held")));
        // The graph is given to the instance directly, with no library address to find it by. It
        // is in place before the outer item is opened, so the session's cache is built with it.
        instance->setContainedNode(held);
        auto* outerItem = new NodeLibraryItem(outer, NodeLibraryItem::TypeId, QStringLiteral("Outer"));
        project->library()->addItem(outerItem, project->library()->rootFolder());

        sessions.projectDidOpenSlot(project.get());
        outerItem->edit();
        GraphSession* session = sessions.activeSession();
        ASSERT_NE(session, nullptr);
        ASSERT_EQ(session->graph(), outer);
        instance->setParameterValue(InstanceNode::EditParameter, 2);
        EXPECT_EQ(session->graph(), held);
        ASSERT_NE(session->cache(), nullptr);
        EXPECT_EQ(session->cache()->node(), held);

        sessions.projectWillCloseSlot(project.get());
        caches.clearAll();
        InstanceCache::installSessions(nullptr);
    }
    Project::setCurrent(nullptr);
    project.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace instance_cache_test
} // namespace krel::test
