/*
 * Drives single NodeCache objects, and small graphs of them, through passes by hand, without an
 * evaluation job. markWashing takes the pending dirty bits into the pass, and markClean or
 * finishPass ends it, so what is asked of a cache between those calls shows what a running pass
 * holds back. Most tests first call settle, because exact bit values can be compared only from an
 * empty start. EventLog collects what a cache sends to its listeners, and cacheRecord gives the
 * bytes the record tests read back, cut short or compare.
 */
#include "evaluation_test_nodes.h"

#include "kernel/raster/raster.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/track.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDateTime>

#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace krel {
namespace node_cache_pass_test {

// Records the events a cache dispatches, with the bits of 96 and 97.
struct EventLog : IEventListener
{
    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        Q_UNUSED(sender)
        Q_UNUSED(b)
        codes.append(code);
        // For these two codes the first argument points to a qint32 with the dirty bits. Other
        // codes may pass something else there, so it is read only here. For that reason the two
        // lists do not run index by index: bits has entries for dirty and clean events alone.
        if ((code == CacheDirty || code == CacheClean) && a)
            bits.append(unsigned(*static_cast<const qint32*>(a)));
    }
    int count(int code) const { return int(codes.count(code)); }
    QVector<int> codes;
    QVector<unsigned int> bits;
};

// Empties both the pending and the washing bits.
void settle(NodeCache& cache)
{
    // The order matters: markWashing moves the pending bits into a pass and markClean drops the
    // bits of that pass. Called the other way round, the pending bits would end up washing, and
    // the cache would stay inside an open pass.
    cache.markWashing();
    cache.markClean();
}

// One upstream cache with two dependants, one linked through its data and one through a parameter,
// to compare what each link passes on.
struct ThreeCaches : ::testing::Test
{
    void SetUp() override
    {
        // All three are emptied before they are linked, and the log is attached last, so neither
        // settling nor linking shows up in a test's counts.
        settle(a);
        settle(data);
        settle(parameter);
        a.addDependent(&data, NodeCache::DependentData::Data);
        a.addDependent(&parameter, NodeCache::DependentData::Parameter);
        a.addEventListener(&log, "test");
    }
    EventLog log;
    // Nodes stand before the caches that point to them, since members are built in order of
    // declaration and destroyed in reverse: no cache outlives its node. The log stands first for
    // the same reason.
    Node na{"krel.test.a", 0}, nd{"krel.test.d", 0}, np{"krel.test.p", 0};
    NodeCache a{&na, nullptr}, data{&nd, nullptr}, parameter{&np, nullptr};
};

TEST_F(ThreeCaches, BitsAlreadyPendingChangeNothing)
{
    a.markDirty(0x80);
    ASSERT_EQ(log.count(CacheDirty), 1);
    // Only the dependants are emptied; a keeps 0x80 pending. Any bit found on a dependant after
    // the next call must therefore have come from that call.
    settle(data);
    settle(parameter);
    log.codes.clear();

    a.markDirty(0x80);
    EXPECT_EQ(log.count(CacheDirty), 0);
    EXPECT_EQ(data.dirtyType(), 0u);
    EXPECT_EQ(parameter.dirtyType(), 0u);

    // 0x82 holds one bit that is new to a, 0x02, and that is enough to send the event and tell the
    // dependants again. The data dependant ends with 0x80082: the bits themselves plus 0x80000.
    // The parameter dependant gets 0x80000 alone.
    a.markDirty(0x82);
    EXPECT_EQ(log.count(CacheDirty), 1);
    EXPECT_EQ(log.bits.last(), 0x82u);
    EXPECT_EQ(a.dirtyType(), 0x82u);
    EXPECT_EQ(data.dirtyType(), 0x82u | 0x80080u);
    EXPECT_EQ(parameter.dirtyType(), 0x80000u);
}

TEST_F(ThreeCaches, BitsWithoutEvaluationTellDependantsAnUpstreamParameterChanged)
{
    // 0x4000 does not ask for evaluation, so even the data dependant gets no 0x80, unlike in the
    // test above.
    a.markDirty(0x4000);
    EXPECT_EQ(data.dirtyType(), 0x80000u);
    EXPECT_EQ(parameter.dirtyType(), 0x80000u);
}

TEST(NodeCacheDirt, ADependantCycleEnds)
{
    EventLog la, lb;
    Node na("krel.test.a", 0), nb("krel.test.b", 0);
    NodeCache a(&na, nullptr), b(&nb, nullptr);
    settle(a);
    settle(b);
    a.addDependent(&b, NodeCache::DependentData::Data);
    b.addDependent(&a, NodeCache::DependentData::Data);
    // A second link to the same cache is ignored even with another kind, and the first kind stays:
    // b later receives 0x80080, where a parameter link would have given it 0x80000 only.
    a.addDependent(&b, NodeCache::DependentData::Parameter); // listed once
    EXPECT_EQ(a.dependents().size(), 1);
    a.addEventListener(&la, "test");
    b.addEventListener(&lb, "test");
    // The trace: a takes 0x80 and sends its first event; b takes 0x80080 and sends one; back at a,
    // 0x80000 is new, so a sends a second; b then finds nothing new and the round stops. Hence two
    // events from a and one from b.
    a.markDirty(0x80);
    EXPECT_EQ(a.dirtyType(), 0x80080u);
    EXPECT_EQ(b.dirtyType(), 0x80080u);
    EXPECT_EQ(la.count(CacheDirty), 2);
    EXPECT_EQ(lb.count(CacheDirty), 1);
}

// Dependents added and taken out at random, across the length from which
// a cache keeps them in a set too: the list is what appending each new one
// and taking out the one named gives, in order, with each listed once.
TEST(NodeCacheDependents, AddsAndRemovalsKeepTheListAsAPlainList)
{
    // A fixed seed keeps the run repeatable, so a step number in a failure message can be reached
    // again.
    std::mt19937 random(29);
    Node owner("krel.test.owner", 0);
    NodeCache cache(&owner, nullptr);
    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<std::unique_ptr<NodeCache>> caches;
    for (int i = 0; i < 80; ++i) {
        nodes.push_back(std::make_unique<Node>("krel.test.d", 0));
        caches.push_back(std::make_unique<NodeCache>(nodes.back().get(), nullptr));
    }
    QVector<NodeCache*> expected;
    for (int step = 0; step < 4000; ++step) {
        NodeCache* c = caches[random() % caches.size()].get();
        // Mostly adds while short, mostly removals while long, so that the
        // list crosses the set's length both ways many times.
        const bool add = int(random() % 80) >= expected.size();
        if (add) {
            cache.addDependent(c, NodeCache::DependentData::Data);
            if (!expected.contains(c))
                expected.append(c);
        } else {
            // The cache picked may not be listed at all. Then the call must leave the list as it
            // is, just as removeOne does on the model.
            cache.removeDependent(c);
            expected.removeOne(c);
        }
        // Holds at steps 0, 997, 1994, 2991 and 3988, so the list also grows again from empty
        // after a full clear, which has to forget the set along with the list.
        if (step % 997 == 0) {
            cache.clearDependents();
            expected.clear();
        }
        // Comparing whole vectors checks the order and the absence of duplicates as well as the
        // membership.
        QVector<NodeCache*> listed;
        for (const NodeCache::DependentData& d : cache.dependents())
            listed.append(d.cache);
        ASSERT_EQ(listed, expected) << "step " << step;
    }
}

TEST(NodeCacheDirt, ForcedBitsAddToThosePending)
{
    Node node("krel.test.node", 0);
    NodeCache cache(&node, nullptr);
    settle(cache);
    cache.markDirty(NodeCache::DirtyParameters | NodeCache::DirtyTracks);
    cache.forceDirty(NodeCache::DirtyEvaluate);
    // The parameters and tracks asked for earlier are still to be read.
    EXPECT_EQ(cache.dirtyType(), unsigned(NodeCache::DirtyParameters | NodeCache::DirtyTracks | NodeCache::DirtyEvaluate));
    // Forcing no bits must not act as a reset of what is pending.
    cache.forceDirty(0);
    EXPECT_NE(cache.dirtyType() & NodeCache::DirtyParameters, 0u);
    // The forced bits must not push the earlier ones out of the pass either: the track bit has to
    // arrive among the washing bits.
    cache.markWashing();
    EXPECT_NE(cache.washingDirtyType() & NodeCache::DirtyTracks, 0u);
    cache.markClean();
}

TEST(NodeCacheDirt, ParametersWithoutADirtyMaskChangeNothing)
{
    Node node("krel.test.node", 0);
    // The last argument is the mask of dirty bits that a change of the parameter raises: none for
    // parameter 2, 0x82 for parameter 3.
    node.addParameter(new DoubleParameter(2, QVariant(1.0), 0));
    node.addParameter(new DoubleParameter(3, QVariant(1.0), 0x82));
    NodeCache cache(&node, nullptr);
    settle(cache);
    node.setParameterValue(2, 4.0);
    EXPECT_EQ(cache.dirtyType(), 0u);
    node.setParameterValue(3, 4.0);
    EXPECT_EQ(cache.dirtyType(), 0x82u);
    EXPECT_EQ(cache.parameters().value(3).state, 0x82);
    // The table keeps the old value until the next pass refreshes it.
    EXPECT_EQ(cache.doubleValue(3), 1.0);
    // prepareForEvaluation belongs inside a pass, after markWashing. It copies the node's new
    // value into the table and resets the parameter's state to 0, so the next pass does not read
    // it again.
    cache.markWashing();
    cache.prepareForEvaluation();
    EXPECT_EQ(cache.doubleValue(3), 4.0);
    EXPECT_EQ(cache.parameters().value(3).state, 0);
}

TEST(NodeCacheFrames, APassTakesTrackValuesAtTheFrame)
{
    Node node("krel.test.node", 0);
    // The parameter's own value, 7, lies well away from the track's value at frame 5, about 5 on
    // the straight line from 0 to 10. The last check can thus tell which of the two the pass took.
    node.addParameter(new DoubleParameter(2, QVariant(7.0), 0x82));
    NodeCache cache(&node, nullptr);
    Track* track = node.createParameterTrack(2);
    ASSERT_NE(track, nullptr);
    track->insertKeyAtFrame(QVariant(0.0), 0, SplinePoint::Linear);
    track->insertKeyAtFrame(QVariant(10.0), 10, SplinePoint::Linear);
    settle(cache);
    cache.setFrame(5);
    // The frame change raises the parameter's mask 0x82 together with 0x8000. The test masks the
    // result, so other bits may be set too.
    EXPECT_EQ(cache.dirtyType() & 0x8082u, 0x8082u);
    cache.markWashing();
    ASSERT_EQ(cache.washingDirtyType() & 0x8002u, 0x8002u);
    cache.prepareForEvaluation();
    EXPECT_NEAR(cache.doubleValue(2), track->valueAtFrame(5).toDouble(), 1e-9);
    EXPECT_NE(cache.doubleValue(2), 7.0);
}

TEST(NodeCacheFrames, FuzzilyEqualFramesDoNothing)
{
    Node node("krel.test.node", NodeCache::FrameDependentAttribute);
    NodeCache cache(&node, nullptr);
    // Done before settling, so that the bits raised by this first change of frame are emptied and
    // only the later calls are measured.
    cache.setFrame(5);
    settle(cache);
    cache.setFrame(5 + 1e-13);
    // 5 + 1e-13 is a different double from 5, so the exact comparison shows that the stored frame
    // was not even replaced.
    EXPECT_EQ(cache.frame(), 5.0);
    EXPECT_EQ(cache.dirtyType(), 0u);
    cache.setFrame(6);
    // This node has no track; its frame-dependent attribute alone asks for the evaluation.
    EXPECT_EQ(cache.dirtyType(), 0x80u);

    // Without tracks or time dependence the frame is only stored.
    Node plain("krel.test.plain", 0);
    NodeCache still(&plain, nullptr);
    settle(still);
    still.setFrame(12);
    EXPECT_EQ(still.frame(), 12.0);
    EXPECT_EQ(still.dirtyType(), 0u);
}

TEST(NodeCachePass, CleaningOutsideAPassSendsNothing)
{
    EventLog log;
    Node node("krel.test.node", 0);
    NodeCache cache(&node, nullptr);
    settle(cache);
    cache.addEventListener(&log, "test");
    // No markWashing came before, so there is no pass to end and listeners must not hear of one.
    cache.markClean();
    EXPECT_TRUE(log.codes.isEmpty());
    cache.markDirty(0x80);
    cache.markWashing();
    cache.markClean();
    EXPECT_EQ(log.count(CacheClean), 1);
    EXPECT_EQ(log.bits.last(), 0x80u);
}

TEST(NodeCacheData, DefaultOutputWithoutAPortIsNull)
{
    Node node("krel.test.node", 0);
    NodeCache cache(&node, nullptr);
    EXPECT_EQ(cache.defaultOutputData(0), nullptr);
    EXPECT_EQ(cache.selectionData(0), nullptr);
}

TEST(NodeCacheData, TheDefaultOutputShowsTheConnectedInputUntilEvaluated)
{
    test::ChainNode up, down;
    NodeCache upstream(&up, nullptr), cache(&down, nullptr);
    Raster raster(2, 2, Gray8, Color());
    // Passing false leaves the raster with the test: it lives on the stack, and a cache that owned
    // it would delete it.
    upstream.setData(1, &raster, false, 0);
    cache.connectInput(&upstream, up.defaultOutputPort(), down.defaultInputPort());
    // Nothing was ever stored on output 1 of this cache. It shows the raster its input received,
    // and as a borrowed object, which the next check confirms.
    EXPECT_EQ(cache.data(1, 0), &raster);
    EXPECT_FALSE(cache.outputRecord(1)->data(0)->isOwned());
}

TEST(NodeCacheData, ASingleRasterInputGetsAnEmptyRasterWhenDisconnected)
{
    Graph graph("krel.test.graph", 0);
    auto* up = new test::ChainNode();
    auto* down = new test::ChainNode();
    auto* many = new Node("krel.test.many", 0);
    many->addDataPort(new Port(nullptr, DataRaster, 0, "In", InputDirection, Port::AllowMultiple));
    for (Node* n : {static_cast<Node*>(up), static_cast<Node*>(down), many})
        graph.insertNode(n);
    graph.connectPorts(up->defaultOutputPort(), down->defaultInputPort());
    graph.connectPorts(up->defaultOutputPort(), many->dataPort(0));
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
    NodeCache* downCache = cache->cacheForNode(down, false);
    NodeCache* manyCache = cache->cacheForNode(many, false);
    int marker = 1;
    // An int stands in for the object because only its address is compared. It is stored as not
    // owned, so the cache never deletes it.
    manyCache->setData(0, &marker, false, 0);

    graph.disconnectPorts(up->defaultOutputPort(), down->defaultInputPort());
    graph.disconnectPorts(up->defaultOutputPort(), many->dataPort(0));
    auto* fresh = static_cast<Raster*>(downCache->data(0, 0));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->width(), 0u);
    EXPECT_TRUE(downCache->outputRecord(0)->data(0)->isOwned());
    // A port that allows several links keeps its data when one is cut; only the single raster
    // input is refilled with an empty raster.
    EXPECT_EQ(manyCache->data(0, 0), &marker);
    // Called while the graph and its nodes still exist. The unique_ptr then frees the cache
    // object, before the graph, which was declared earlier.
    cache->destroy();
}

// A cache that shows its upstream's object until it is evaluated must stop
// showing it when the object's node goes or the link breaks: the object is
// freed with its owner, and the next link from the cache reads what it
// shows.
TEST(NodeCacheData, WhatAnOutputShowsOfAnUpstreamGoesWithTheUpstream)
{
    for (const bool deleteUpstream : {true, false}) {
        SCOPED_TRACE(deleteUpstream ? "upstream deleted" : "link broken");
        Graph graph("krel.test.graph", 0);
        auto* up = new test::ChainNode();
        auto* mid = new test::ChainNode();
        auto* down = new test::ChainNode();
        auto* next = new test::ChainNode();
        for (Node* n : {up, mid, down, next})
            graph.insertNode(n);
        std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
        NodeCache* upCache = cache->cacheForNode(up, false);
        NodeCache* midCache = cache->cacheForNode(mid, false);
        NodeCache* downCache = cache->cacheForNode(down, false);
        upCache->setData(1, new Raster(4, 4, Gray8, Color()), true, 0);
        const void* shown = upCache->data(1, 0);
        // Linked from the top down, so the second link passes on what mid already shows: one
        // raster, owned by upCache, visible through two caches.
        graph.connectPorts(up->defaultOutputPort(), mid->defaultInputPort());
        graph.connectPorts(mid->defaultOutputPort(), down->defaultInputPort());
        ASSERT_EQ(midCache->data(1, 0), shown);
        ASSERT_EQ(downCache->data(1, 0), shown);

        if (deleteUpstream) {
            // A node taken out of the graph belongs to the caller, hence the delete.
            graph.removeNode(up);
            delete up;
        } else {
            // Here the raster lives on in upCache, yet the chain must drop it all the same.
            graph.disconnectPorts(up->defaultOutputPort(), mid->defaultInputPort());
        }
        // The change has to travel: down is not linked to up, but must let go as well. Each of the
        // two ends with an empty raster of its own. The old pointer is only compared, never read,
        // since its object may be gone.
        for (NodeCache* c : {midCache, downCache}) {
            EXPECT_NE(c->data(1, 0), shown);
            ASSERT_NE(c->data(1, 0), nullptr);
            EXPECT_EQ(static_cast<Raster*>(c->data(1, 0))->width(), 0u);
            EXPECT_TRUE(c->outputRecord(1)->data(0)->isOwned());
        }
        // A link from the chain reads what its end shows.
        graph.connectPorts(down->defaultOutputPort(), next->defaultInputPort());
        EXPECT_EQ(cache->cacheForNode(next, false)->data(1, 0), downCache->data(1, 0));
        cache->destroy();
    }
}

TEST(NodeCacheMemory, ErasingFollowsTheAgeOfTheLastEvaluation)
{
    test::ChainNode node;
    NodeCache cache(&node, nullptr);
    cache.setData(1, new Raster(3, 3, Gray8, Color()), true, 0);
    cache.reduceMemory(PeriodicMaintenance);
    EXPECT_FALSE(cache.isEmpty()); // never evaluated: only the hard limit erases
    // Exactly 3000 seconds is still kept and 3001 is erased: the age has to exceed the limit.
    cache.setLastEvaluationTime(QDateTime::currentDateTime().addSecs(-3000));
    cache.reduceMemory(PeriodicMaintenance);
    EXPECT_FALSE(cache.isEmpty());
    cache.setLastEvaluationTime(QDateTime::currentDateTime().addSecs(-3001));
    cache.reduceMemory(PeriodicMaintenance);
    EXPECT_TRUE(cache.isEmpty());
    // Erasing leaves an empty raster on the port, not null, so isEmpty is true while data still
    // returns an object.
    ASSERT_NE(cache.data(1, 0), nullptr);
    EXPECT_EQ(static_cast<Raster*>(cache.data(1, 0))->width(), 0u);

    NodeCache fresh(&node, nullptr);
    fresh.setData(1, new Raster(3, 3, Gray8, Color()), true, 0);
    // Without an evaluation time there is no age to judge by, so the soft limit spares the data
    // too.
    fresh.reduceMemory(SoftLimitReached);
    EXPECT_FALSE(fresh.isEmpty());
    fresh.reduceMemory(HardLimitReached);
    EXPECT_TRUE(fresh.isEmpty());
}

TEST(NodeCacheMemory, ACacheInAPassIsLeftAlone)
{
    test::ChainNode node;
    NodeCache cache(&node, nullptr);
    cache.setData(1, new Raster(3, 3, Gray8, Color()), true, 0);
    // An open pass may still read the data, so even the hard limit must not erase it.
    cache.markWashing();
    cache.reduceMemory(HardLimitReached);
    EXPECT_FALSE(cache.isEmpty());
    cache.markClean();
}

TEST(NodeCachePass, ClearingOnTheJobsThreadKeepsPublishedDataUntilClean)
{
    test::ChainNode node;
    NodeCache cache(&node, nullptr);
    cache.setData(1, new Raster(4, 1, Gray8, Color()), true, 0);
    // This first pass publishes the raster: selectionData returns it from here on.
    cache.markWashing();
    cache.markClean();
    void* published = cache.outputRecord(1)->selectionData(0)->data();
    ASSERT_NE(published, nullptr);

    cache.markDirty(0x80);
    cache.markWashing();
    // On the job's thread clearData acts at once on the data of the pass, while the published
    // object stays readable for the GUI thread. The join makes the worker's writes visible here
    // before the checks.
    std::thread worker([&cache] {
        cache.clearData();
        cache.releaseToOwner();
    });
    worker.join();
    EXPECT_EQ(cache.outputRecord(1)->selectionData(0)->data(), published);
    EXPECT_TRUE(cache.isEmpty());
    // Publishing happens here: selectionData changes over to the empty raster that clearData left.
    cache.markClean();
    auto* now = static_cast<Raster*>(cache.outputRecord(1)->selectionData(0)->data());
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->width(), 0u);
}

TEST(NodeCachePass, ClearingFromTheGuiThreadWaitsForTheEndOfThePass)
{
    test::ChainNode node;
    NodeCache cache(&node, nullptr);
    cache.setData(1, new Raster(4, 1, Gray8, Color()), true, 0);
    cache.markWashing();
    // The same call as in the test above, but from the thread that opened the pass. It is only
    // noted, so the pass keeps its 4-wide raster, and markClean carries it out.
    cache.clearData();
    EXPECT_FALSE(cache.isEmpty());
    EXPECT_EQ(static_cast<Raster*>(cache.data(1, 0))->width(), 4u);
    cache.markClean();
    EXPECT_TRUE(cache.isEmpty());
}

TEST(NodeCachePass, PortsAddedDuringAPassAppearWhenItEnds)
{
    test::ChainNode node;
    NodeCache cache(&node, nullptr);
    cache.markWashing();
    node.addDataPort(new Port(nullptr, DataGraphic, 2, "Extra", OutputDirection));
    // Still the chain node's input 0 and output 1: the records must not change under a running
    // pass. The request waits as the pending bit 0x1000, and markClean adds the record without
    // needing another pass.
    EXPECT_EQ(cache.outputRecordCount(), 2);
    EXPECT_EQ(cache.port(2), nullptr);
    EXPECT_EQ(cache.dirtyType() & 0x1000u, 0x1000u);
    cache.markClean();
    EXPECT_EQ(cache.outputRecordCount(), 3);
    ASSERT_NE(cache.port(2), nullptr);
    EXPECT_EQ(cache.outputRecord(2)->dataType(), DataGraphic);
}

TEST(NodeCachePass, APassCutShortPutsItsBitsBack)
{
    EventLog log;
    test::ChainNode node;
    NodeCache cache(&node, nullptr);
    cache.addEventListener(&log, "test");
    cache.markWashing();
    // The cache is not settled here, so the bits it starts with are what this pass takes.
    const unsigned int bits = cache.washingDirtyType();
    // Announces a step that never runs. finishPass then finds the pass incomplete, returns the
    // washing bits to the pending ones and sends a dirty event in place of a clean one.
    cache.noteStepAdded();
    cache.finishPass();
    EXPECT_FALSE(cache.isWashing());
    EXPECT_EQ(cache.dirtyType(), bits);
    EXPECT_EQ(log.count(CacheDirty), 1);
    EXPECT_EQ(log.count(CacheClean), 0);
}

// ---- Records ----

QByteArray cacheRecord(NodeCache& cache, bool withData)
{
    QByteArray bytes;
    // The stream keeps its default version, as do the streams that read the records in these
    // tests; both sides have to agree for the bytes to match.
    QDataStream out(&bytes, QIODevice::WriteOnly);
    NodeCache::WriteInfo info;
    info.withData = withData;
    cache.writeToStream(out, info);
    return bytes;
}

TEST(NodeCacheRecord, RoundTripWithData)
{
    test::ChainNode node;
    NodeCache cache(&node, nullptr);
    cache.setValue(2, 3.5);
    cache.setData(1, new Raster(7, 2, Gray8, Color()), true, 0);
    cache.markWashing();
    cache.markClean();
    cache.setFrame(4);
    cache.setLastEvaluationTime(QDateTime::fromMSecsSinceEpoch(1700000000000));

    NodeCache back(&node, nullptr);
    // The stream holds its own copy of the bytes, so the temporary array may go.
    QDataStream in(cacheRecord(cache, true));
    // Version 1.2.0 is late enough for every field, the frame and the evaluation time included.
    back.readFromStream(in, NodeCache::ReadInfo{QVersionNumber(1, 2, 0), true});
    ASSERT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(back.doubleValue(2), 3.5);
    EXPECT_EQ(back.frame(), 4.0);
    EXPECT_EQ(back.lastEvaluationTime(), cache.lastEvaluationTime());
    // A restored cache has nothing pending; otherwise opening a document would evaluate it all
    // again.
    EXPECT_EQ(back.dirtyType(), 0u);
    EXPECT_FALSE(back.isEmpty());
    ASSERT_NE(back.data(1, 0), nullptr);
    EXPECT_EQ(static_cast<Raster*>(back.data(1, 0))->width(), 7u);
    // The input record had no object: a raster port gets an empty raster.
    ASSERT_NE(back.data(0, 0), nullptr);
    EXPECT_TRUE(back.outputRecord(0)->data(0)->isOwned());
}

TEST(NodeCacheRecord, TheParameterTableIsWrittenInIdOrderWhateverTheHashSeed)
{
    // Each process seeds its hashes differently; a record of the same state
    // must not depend on it, or a reopened project re-saves other bytes.
    // Qt takes 0 (fixed) or -1 (a fresh random seed).
    QByteArray records[2];
    const int seeds[2] = {0, -1};
    test::ChainNode node;
    for (int i = 0; i < 2; ++i) {
        // Set before the cache exists, because a hash takes up the seed when its table is made.
        qSetGlobalQHashSeed(seeds[i]);
        NodeCache cache(&node, nullptr);
        // 57 entries, so two differently seeded tables are very unlikely to agree in order by
        // chance.
        for (unsigned int id = 3; id < 60; ++id)
            cache.setValue(id, double(id) / 4.0);
        // The same fixed time in both rounds; the clock would make the records differ.
        cache.setLastEvaluationTime(QDateTime::fromMSecsSinceEpoch(1700000000000));
        records[i] = cacheRecord(cache, false);
    }
    EXPECT_EQ(records[0], records[1]);
}

TEST(NodeCacheRecord, OlderWritersLackTheFrameVersionAndTime)
{
    test::ChainNode node;
    node.setVersion(3);
    NodeCache cache(&node, nullptr);
    cache.setFrame(9);
    QByteArray bytes;
    {
        // A 1.0.6 record: no node version, no frame, no time.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint32(0) << QString("Old") << QByteArray("krel.test.chain") << QUuid::createUuid()
            << qint32(0) << qint32(1) << qint32(0) << qint32(1);
    }
    NodeCache back(&node, nullptr);
    // A frame other than 0, so that the check below shows that reading a record without a frame
    // resets it to 0. A missing time, by contrast, leaves the cache's own time alone, and the node
    // version comes from the node.
    back.setFrame(2);
    const QDateTime before = QDateTime::fromMSecsSinceEpoch(1600000000000);
    back.setLastEvaluationTime(before);
    QDataStream in(bytes);
    back.readFromStream(in, NodeCache::ReadInfo{QVersionNumber(1, 0, 6), false});
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(back.frame(), 0.0);
    EXPECT_EQ(back.nodeVersion(), 3);
    EXPECT_EQ(back.nodeName(), QStringLiteral("Old"));
    EXPECT_EQ(back.lastEvaluationTime(), before);

    // 1.1.6 has the frame but not the time.
    NodeCache mid(&node, nullptr);
    mid.setLastEvaluationTime(before);
    QByteArray record = cacheRecord(cache, false);
    // The time is the last field of a record without data, so cutting it off gives the older
    // layout. The cache was never evaluated, so an empty QDateTime has the size to remove.
    record.chop(int(test::toBytes(QDateTime()).size()));
    QDataStream in2(record);
    mid.readFromStream(in2, NodeCache::ReadInfo{QVersionNumber(1, 1, 6), false});
    EXPECT_EQ(in2.status(), QDataStream::Ok);
    EXPECT_EQ(mid.frame(), 9.0);
    EXPECT_EQ(mid.lastEvaluationTime(), before);
}

TEST(NodeCacheRecord, AnOlderNodeVersionReseedsEveryParameter)
{
    test::ChainNode node;
    NodeCache cache(&node, nullptr);
    cache.setValue(2, 8.0);
    settle(cache);
    const QByteArray bytes = cacheRecord(cache, false);
    // Raised after the record was written, so the record now comes from an older version of the
    // node.
    node.setVersion(node.version() + 1);
    NodeCache back(&node, nullptr);
    QDataStream in(bytes);
    back.readFromStream(in, NodeCache::ReadInfo{QVersionNumber(1, 2, 0), false});
    // State 2 marks every parameter to be read from the node again, whatever value the record
    // held.
    for (auto it = node.constBegin(); it != node.constEnd(); ++it)
        EXPECT_EQ(back.parameters().value(it.key()).state, 2) << it.key();
    EXPECT_EQ(back.nodeVersion(), int(node.version()));
    // The pass reads parameters only when asked by this bit. Afterwards parameter 2 has the node's
    // own 1.0, and the recorded 8.0 is gone.
    back.markDirty(2);
    back.markWashing();
    back.prepareForEvaluation();
    EXPECT_EQ(back.doubleValue(2), 1.0);
}

TEST(NodeCacheRecord, DamagedRecordsFailWithoutCrashing)
{
    test::ChainNode node;
    NodeCache cache(&node, nullptr);
    const QByteArray whole = cacheRecord(cache, true);
    // Every cut is shorter than the whole record, so each read must run out of bytes and leave the
    // stream failed. The steps of 3 fall at the borders of fields as well as inside them.
    for (int cut = 0; cut < whole.size(); cut += 3) {
        NodeCache back(&node, nullptr);
        QDataStream in(whole.left(cut));
        back.readFromStream(in, NodeCache::ReadInfo{QVersionNumber(1, 2, 0), true});
        EXPECT_NE(in.status(), QDataStream::Ok) << cut;
    }
    QByteArray huge;
    QDataStream out(&huge, QIODevice::WriteOnly);
    // The largest qint32 as the first field, with nothing after it: the reader has to stop at the
    // end of the stream, whatever amount the field announces.
    out << qint32(0x7FFFFFFF);
    NodeCache back(&node, nullptr);
    QDataStream in(huge);
    back.readFromStream(in, NodeCache::ReadInfo{QVersionNumber(1, 2, 0), true});
    EXPECT_NE(in.status(), QDataStream::Ok);
}

} // namespace node_cache_pass_test
} // namespace krel
