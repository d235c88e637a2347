/*
 * Covers scene nodes and what hangs on them: the render channels a node holds in its layer, the
 * records of channels and caches, the bounds and transforms a cache keeps, when it gives up its
 * data, and the bolts of a layer. Render channels are bits, so a node can hold several at once,
 * and they are normally given out by the layer. The cache tests build SceneNodeCache objects
 * directly on a DrawNode, without a scene, and set their state by hand. Streams are written to a
 * byte array and read back from it.
 */
#include "scene_test_kinds.h"

#include "studio/evaluation/bolt_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/scene_channel.h"
#include "studio/parameters/event_code.h"
#include "tests/studio/document/event_log.h"

#include "kernel/raster/raster.h"

#include <gtest/gtest.h>

#include <memory>

namespace krel {
namespace scene_node_test {

using test::DrawNode;

TEST(SceneNode, NewNodeIsARenderableSceneNodeWithoutChannels)
{
    DrawNode node;
    EXPECT_TRUE(node.attributes() & 0x100);
    EXPECT_TRUE(node.attributes() & 0x400);
    EXPECT_EQ(node.renderChannels(), 0u);
    // Asks for each channel alone and, with 15, for all four together.
    for (unsigned int c : {1u, 2u, 4u, 8u, 15u})
        EXPECT_FALSE(node.isRenderNode(c));
}

TEST(SceneNode, RenderableChangesAreAnnouncedOnce)
{
    test::EventLog log;
    DrawNode node;
    node.addEventListener(&log, "log");
    // A new node is renderable already, so this changes nothing and sends nothing. Of the two
    // calls with false below, only the first is a change.
    node.setIsRenderable(true);
    EXPECT_EQ(log.count(RenderableChanged), 0);
    node.setIsRenderable(false);
    node.setIsRenderable(false);
    EXPECT_EQ(log.count(RenderableChanged), 1);
    EXPECT_FALSE(node.isRenderable());
}

TEST(SceneNode, ToggleAndClearNeedALayerAndRenderability)
{
    DrawNode node;
    // There is no layer yet to render for, so the toggle does nothing.
    node.toggleRenderNode(1);
    EXPECT_EQ(node.renderChannels(), 0u);

    Layer layer(Layer::TypeName, 0);
    layer.addNode(&node);
    // Now there is a layer, but the node may not render; the toggle must still do nothing.
    node.setIsRenderable(false);
    node.toggleRenderNode(1);
    EXPECT_EQ(node.renderChannels(), 0u);
    node.setIsRenderable(true);
    node.toggleRenderNode(1);
    EXPECT_EQ(layer.renderNode(1), &node);
    // Adds channel 2 to the channel 1 held since the toggle: 1 + 2 = 3.
    layer.setRenderNode(&node, 2);
    EXPECT_EQ(node.renderChannels(), 3u);
    // Toggling one channel of a node that renders two drops both.
    node.toggleRenderNode(1);
    EXPECT_EQ(node.renderChannels(), 0u);
    EXPECT_TRUE(layer.renderNodes().isEmpty());
    layer.setRenderNode(&node, 4);
    // The node does not render channel 1, so clearing it must leave channel 4 in place.
    node.clearRenderNode(1);
    EXPECT_EQ(node.renderChannels(), 4u);
    node.clearRenderNode(4);
    EXPECT_EQ(node.renderChannels(), 0u);
}

TEST(SceneNode, BoilerplateKeepsTheChannelsAsStoredUntilRestored)
{
    test::registerSceneKinds();
    Layer layer(Layer::TypeName, 0);
    DrawNode node;
    layer.addNode(&node);
    // 9 is 8 + 1, two channels at once, so the record has to keep the whole mask and not just one
    // channel.
    layer.setRenderNode(&node, 9);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The cast picks the stream operator for Node pointers, which matches the `Node*` that is
        // read back below.
        out << static_cast<Node*>(&node);
    }
    QDataStream in(bytes);
    Node* read = nullptr;
    in >> read;
    // Takes ownership before the assertion, which would otherwise leave the test without deleting
    // the node.
    std::unique_ptr<Node> owned(read);
    auto* copy = dynamic_cast<SceneNode*>(read);
    ASSERT_NE(copy, nullptr);
    // The node that was read has no layer, so it renders nothing yet; the mask from the record
    // waits in storedRenderChannels().
    EXPECT_EQ(copy->renderChannels(), 0u);
    EXPECT_EQ(copy->storedRenderChannels(), 9u);
}

TEST(SceneNode, CopyTakesTheRenderChannels)
{
    Layer layer(Layer::TypeName, 0);
    DrawNode node;
    layer.addNode(&node);
    layer.setRenderNode(&node, 2);
    // The copy is in no layer, yet it takes over the mask 2 from the node.
    DrawNode copy;
    copy.copyFrom(node);
    EXPECT_EQ(copy.renderChannels(), 2u);
}

TEST(SceneNode, DestroyingALayerClearsItsOwnRoleForEveryChannel)
{
    // A layer is its own layer; whatever channel it renders, channel 8 too,
    // must not stay listed once it is gone.
    Layer layer(Layer::TypeName, 0);
    layer.setRenderNode(&layer, 8);
    ASSERT_EQ(layer.renderNode(8), &layer);
    // Called directly while the object still exists, so that its channels and its list can be read
    // afterwards.
    layer.destroy();
    EXPECT_EQ(layer.renderChannels(), 0u);
    EXPECT_TRUE(layer.renderNodes().isEmpty());
}

TEST(SceneNode, ModelLookupFindsTheNodeOfACache)
{
    DrawNode node;
    SceneNodeCache cache(&node, nullptr);
    Node plain("krel.test.plain", 0);
    EXPECT_EQ(SceneNode::sceneNodeFromModel(&node), &node);
    // A cache leads back to the node it was made for. A node that is not a scene node, and null,
    // both give null.
    EXPECT_EQ(SceneNode::sceneNodeFromModel(&cache), &node);
    EXPECT_EQ(SceneNode::sceneNodeFromModel(&plain), nullptr);
    EXPECT_EQ(SceneNode::sceneNodeFromModel(nullptr), nullptr);
    EXPECT_EQ(SceneNode::sceneNodesToNodes({&node}), QList<Node*>({&node}));
}

struct ChannelColor
{
    unsigned int id;
    QColor color;
};

class SceneChannelColor : public ::testing::TestWithParam<ChannelColor>
{
};

TEST_P(SceneChannelColor, FollowsTheId)
{
    const SceneChannel channel(QStringLiteral("c"), RGBA8, GetParam().id);
    EXPECT_EQ(channel.color(), GetParam().color);
}

// Each single channel has its own colour; 3, which is two channels at once, and 0, which is none,
// fall back to grey.
INSTANTIATE_TEST_SUITE_P(Ids, SceneChannelColor,
                         ::testing::Values(ChannelColor {1, QColor(Qt::green)}, ChannelColor {2, QColor(Qt::yellow)},
                                           ChannelColor {4, QColor(Qt::red)}, ChannelColor {8, QColor(Qt::blue)},
                                           ChannelColor {3, QColor(Qt::gray)}, ChannelColor {0, QColor(Qt::gray)}));

TEST(SceneChannel, RecordRoundTripsAndSkipsTheVersion)
{
    const SceneChannel channel(QStringLiteral("Depth"), Gray16, 4);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << channel;
    }
    SceneChannel read;
    QDataStream in(bytes);
    in >> read;
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(read, channel);
    EXPECT_EQ(read.fileSuffix(), QStringLiteral("Depth"));
    // "Depth" has five characters of two bytes each, 10 in all, on top of the size of the object.
    EXPECT_EQ(read.memoryUsage(), unsigned(2 * 5 + sizeof(SceneChannel)));
}

// ---- The scene-node cache ----

TEST(SceneNodeCache, DirtyRectFallsBackToTheLocalBounds)
{
    DrawNode node;
    SceneNodeCache cache(&node, nullptr);
    cache.setLocalBounds(bounds_d(0, 0, 10, 10));
    EXPECT_EQ(cache.dirtyRect(1), bounds_d(0, 0, 10, 10));
    cache.setDirtyRect(bounds_d(2, 3, 4, 5), 1);
    EXPECT_EQ(cache.dirtyRect(1), bounds_d(2, 3, 4, 5));
    // The right and bottom edges lie before the left and top ones, so this is not a real area and
    // must not change the rectangle.
    cache.setDirtyRect(bounds_d(9, 9, 1, 1), 1);
    EXPECT_EQ(cache.dirtyRect(1), bounds_d(2, 3, 4, 5));
    // Areas add up to the box around both: left is min(2, -1) = -1, top 3, right max(4, 0) = 4 and
    // bottom max(5, 8) = 8.
    cache.setDirtyRect(bounds_d(-1, 3, 0, 8), 1);
    EXPECT_EQ(cache.dirtyRect(1), bounds_d(-1, 3, 4, 8));
    // Goes through dirty, washing and clean in that order. Once clean, the collected rectangle is
    // gone and the local bounds answer again.
    cache.markDirty(0x80);
    cache.markWashing();
    cache.markClean();
    EXPECT_EQ(cache.dirtyRect(1), bounds_d(0, 0, 10, 10));
}

TEST(SceneNodeCache, BoundsWithoutExtentAreEmptyInEverySpace)
{
    DrawNode node;
    SceneNodeCache cache(&node, nullptr);
    cache.setLocalTransform(trans_affine::translation(5, 5));
    // No width and no height. Merely moving it by (5, 5) would give (8, 8, 8, 8), but each global
    // form must answer with default bounds instead.
    cache.setLocalBounds(bounds_d(3, 3, 3, 3));
    cache.setLayoutBounds(bounds_d(3, 3, 3, 3));
    EXPECT_EQ(cache.globalBounds(1), bounds_d());
    EXPECT_EQ(cache.globalLayoutBounds(1), bounds_d());
    EXPECT_EQ(cache.globalSceneBounds(1), bounds_d());
    // With a real extent the same transform applies: (0, 0, 2, 1) moved by (5, 5) is (5, 5, 7, 6).
    cache.setLocalBounds(bounds_d(0, 0, 2, 1));
    EXPECT_EQ(cache.globalBounds(1), bounds_d(5, 5, 7, 6));
    EXPECT_EQ(cache.globalSceneBounds(1), bounds_d(5, 5, 7, 6));
}

TEST(SceneNodeCache, TransformsChainThroughTheTransformParent)
{
    DrawNode node;
    DrawNode other;
    SceneNodeCache cache(&node, nullptr);
    SceneNodeCache parent(&other, nullptr);
    cache.setLocalTransform(trans_affine::scaling(2));
    // Without a transform parent there is nothing to chain, so both global forms equal the local
    // transform.
    EXPECT_EQ(cache.globalTransform(), cache.localTransform());
    EXPECT_EQ(cache.globalSceneTransform(), cache.localTransform());
    parent.setLocalTransform(trans_affine::translation(10, 0));
    cache.setTransformParent(&parent);
    // Local first, then the parent: (1, 1) -> (2, 2) -> (12, 2).
    EXPECT_EQ(cache.globalTransform().map(point_d(1, 1)), point_d(12, 2));
    EXPECT_EQ(cache.globalSceneTransform().map(point_d(1, 1)), point_d(12, 2));
}

TEST(SceneNodeCache, OnlyOutputRastersSetTheBounds)
{
    DrawNode node;
    SceneNodeCache cache(&node, nullptr);
    auto* input = new Raster(4, 4, RGBA8, Color());
    // Data slot 0 holds an input here and must not touch the bounds; slot 1 below is the output
    // that sets them.
    cache.setData(0, input, true, 0);
    EXPECT_EQ(cache.localBounds(1), bounds_d());
    EXPECT_EQ(cache.layoutBounds(1), bounds_d());
    auto* output = new Raster(10, 20, RGBA8, Color());
    // The bounds start at the raster's position and add its size: 1 + 10 = 11 and 2 + 20 = 22.
    output->position = point_d(1, 2);
    cache.setData(1, output, true, 0);
    EXPECT_EQ(cache.localBounds(1), bounds_d(1, 2, 11, 22));
    EXPECT_EQ(cache.layoutBounds(1), bounds_d(1, 2, 11, 22));
    // Dropping the output keeps the last known bounds; they are not reset along with the data.
    cache.setData(1, nullptr, false, 0);
    EXPECT_EQ(cache.localBounds(1), bounds_d(1, 2, 11, 22));
}

// Writes one cache with default settings, so two records differ only by what the caches hold.
QByteArray cacheRecord(SceneNodeCache& cache)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    cache.writeToStream(out, NodeCache::WriteInfo());
    return bytes;
}

TEST(SceneNodeCache, RecordRoundTripsAndOldStreamsTakeLayoutFromLocal)
{
    DrawNode node;
    SceneNodeCache cache(&node, nullptr);
    cache.setLocalTransform(trans_affine(1, 2, 3, 4, 5, 6));
    cache.setLocalBounds(bounds_d(0, 0, 8, 9));
    cache.setLayoutBounds(bounds_d(1, 1, 2, 2));
    cache.setDirtyRect(bounds_d(3, 3, 4, 4), 1);
    cache.setRenderChannels(2);
    const QByteArray bytes = cacheRecord(cache);

    // The same bytes are read twice and only the stated version differs. From 1.2.2 on the layout
    // bounds come from the record; before that they are copied from the local bounds, here (0, 0,
    // 8, 9). The other fields must come out equal both times.
    for (const auto& version : {QVersionNumber(1, 2, 2), QVersionNumber(1, 2, 1)}) {
        SceneNodeCache read(&node, nullptr);
        NodeCache::ReadInfo info;
        info.version = version;
        QDataStream in(bytes);
        read.readFromStream(in, info);
        EXPECT_EQ(read.localTransform(), cache.localTransform());
        EXPECT_EQ(read.localBounds(1), bounds_d(0, 0, 8, 9));
        EXPECT_EQ(read.dirtyRect(1), bounds_d(3, 3, 4, 4));
        EXPECT_EQ(read.renderChannels(), 2u);
        if (version >= QVersionNumber(1, 2, 2))
            EXPECT_EQ(read.layoutBounds(1), bounds_d(1, 1, 2, 2));
        else
            EXPECT_EQ(read.layoutBounds(1), bounds_d(0, 0, 8, 9));
    }
}

TEST(SceneNodeCache, RenderDataOfEveryChannelTravelsWithTheRecord)
{
    DrawNode node;
    for (unsigned int channels : {0u, 1u, 2u, 4u, 8u}) {
        SceneNodeCache cache(&node, nullptr);
        cache.setRenderChannels(channels);
        const QByteArray bytes = cacheRecord(cache);
        ASSERT_FALSE(bytes.isEmpty());
        // The first byte is zero exactly when the node renders no channel. The check runs over
        // each channel, so that none of them is treated as not rendering.
        EXPECT_EQ(bytes.at(0) != 0, channels != 0) << channels;
    }
}

class SceneNodeCacheMemory : public ::testing::TestWithParam<unsigned int>
{
};

TEST_P(SceneNodeCacheMemory, RenderNodesKeepTheirDataShortOfTheHardLimit)
{
    DrawNode node;
    SceneNodeCache cache(&node, nullptr);
    cache.setRenderChannels(GetParam());
    cache.setData(1, new Raster(2, 2, RGBA8, Color()), true, 0);
    // 1000 seconds is past the fifteen minutes (900 seconds) that maintenance waits, so age alone
    // would let the data go. Only the render channels can keep it.
    cache.setLastEvaluationTime(QDateTime::currentDateTime().addSecs(-1000));
    cache.reduceMemory(PeriodicMaintenance);
    EXPECT_EQ(cache.isEmpty(), GetParam() == 0);
    // At the hard limit rendering no longer protects the data, so the cache ends up empty for
    // every row.
    cache.reduceMemory(HardLimitReached);
    EXPECT_TRUE(cache.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Channels, SceneNodeCacheMemory, ::testing::Values(0u, 1u, 2u, 4u, 8u));

TEST(SceneNodeCache, PeriodicMaintenanceWaitsFifteenMinutes)
{
    DrawNode node;
    SceneNodeCache cache(&node, nullptr);
    cache.setData(1, new Raster(2, 2, RGBA8, Color()), true, 0);
    // 600 seconds is short of the 900 needed, so maintenance leaves the data alone. The soft limit
    // does not wait and empties the cache at the same age.
    cache.setLastEvaluationTime(QDateTime::currentDateTime().addSecs(-600));
    cache.reduceMemory(PeriodicMaintenance);
    EXPECT_FALSE(cache.isEmpty());
    cache.reduceMemory(SoftLimitReached);
    EXPECT_TRUE(cache.isEmpty());
}

// ---- Bolts ----

TEST(Bolt, IndicesFollowTheListAndAttachingTwiceCountsOnce)
{
    test::EventLog log;
    test::registerSceneKinds();
    Layer layer(Layer::TypeName, 0);
    auto* first = test::made<test::CountingBolt>(test::BoltKind);
    auto* second = test::made<test::CountingBolt>(test::BoltKind);
    EXPECT_TRUE(first->attributes() & 0x20000);
    layer.addEventListener(&log, "log");
    layer.addBolt(first);
    // A second attach of the same bolt must change nothing: one entry in `added`, and two
    // BoltAdded events for the three calls.
    layer.addBolt(first);
    layer.addBolt(second);
    EXPECT_EQ(first->added.size(), 1);
    EXPECT_EQ(first->index(), 0);
    EXPECT_EQ(second->index(), 1);
    EXPECT_EQ(log.count(BoltAdded), 2);
    layer.removeBolt(first);
    // Indices are positions in the layer's list, so second moves from 1 to 0 once first is gone.
    EXPECT_EQ(second->index(), 0);
    EXPECT_EQ(first->removed, QVector<Layer*>({&layer}));
    EXPECT_EQ(log.count(BoltRemoved), 1);
    EXPECT_EQ(layer.boltAtIndex(-1), nullptr);
    // One bolt is left, at 0, so 1 is past the end; indices outside the list on either side give
    // null.
    EXPECT_EQ(layer.boltAtIndex(1), nullptr);
    EXPECT_EQ(layer.boltById(second->uniqueId()), second);
    // After removal the bolt belongs to the test again and is deleted here.
    delete first;
}

TEST(Bolt, AChangedParameterOfAnAttachedBoltMarksItsLayerDirty)
{
    test::EventLog log;
    test::registerSceneKinds();
    Layer layer(Layer::TypeName, 0);
    auto* bolt = test::made<test::CountingBolt>(test::BoltKind);
    // Set while the bolt has no layer: the write must succeed without one.
    EXPECT_TRUE(bolt->setParameterValue(5, 2.0));
    layer.addBolt(bolt);
    layer.addEventListener(&log, "log");
    EXPECT_TRUE(bolt->setParameterValue(5, 3.0));
    EXPECT_EQ(log.count(NodeDirty), 1);
    // Writing the value it already has reports false and must not mark the layer dirty a second
    // time.
    EXPECT_FALSE(bolt->setParameterValue(5, 3.0));
    EXPECT_EQ(log.count(NodeDirty), 1);
}

TEST(Bolt, AddressIsTheLayersWithOneBoltStep)
{
    test::registerSceneKinds();
    std::unique_ptr<test::CountingBolt> bolt(test::made<test::CountingBolt>(test::BoltKind));
    // On its own the bolt is addressed like any node, in a single step with its own id.
    EXPECT_EQ(bolt->address().nodes(),
              QVector<GraphAddress::AddressNode>({{bolt->uniqueId(), GraphAddress::NodeType}}));
    Layer layer(Layer::TypeName, 0);
    layer.addBolt(bolt.get());
    // Once attached, the address is the layer's with one more step, and that step is marked as a
    // bolt and not as a node.
    GraphAddress expected = layer.address();
    expected.append(GraphAddress::AddressNode {bolt->uniqueId(), GraphAddress::BoltType});
    EXPECT_EQ(bolt->address().nodes(), expected.nodes());
    // The unique_ptr owns the bolt, so it is taken off before the layer goes and no longer appears
    // in the layer's list.
    layer.removeBolt(bolt.get());
}

TEST(Bolt, ARemovedBoltOutlivesItsLayerAndKeepsOnlyTheLayersId)
{
    test::registerSceneKinds();
    std::unique_ptr<test::CountingBolt> bolt(test::made<test::CountingBolt>(test::BoltKind));
    auto layer = std::make_unique<Layer>(Layer::TypeName, 0);
    // Read now, because the layer is gone by the time the id is compared.
    const QUuid layerId = layer->uniqueId();
    layer->addBolt(bolt.get());
    layer->removeBolt(bolt.get());
    layer.reset();
    // The pointers to the layer are cleared on removal and only the id stays, so the bolt can be
    // used after the layer is destroyed. Its address falls back to the single node step.
    EXPECT_EQ(bolt->layer(), nullptr);
    EXPECT_EQ(bolt->parent(), nullptr);
    EXPECT_EQ(bolt->storedParentId(), layerId);
    EXPECT_EQ(bolt->address().nodes(),
              QVector<GraphAddress::AddressNode>({{bolt->uniqueId(), GraphAddress::NodeType}}));
}

TEST(Bolt, BaseHooksLeaveTheLayerAlone)
{
    Bolt bolt("krel.test.plain_bolt", 0);
    // Starts as true, so the test shows that the hook itself writes false.
    bool handled = true;
    EXPECT_FALSE(bolt.layerParameterData(3, Parameter::NameRole, &handled).isValid());
    EXPECT_FALSE(handled);
    EXPECT_FALSE(bolt.setLayerParameterValue(3, 1));
    // The plain bolt hands the bounds back unchanged and needs no cache to do so.
    EXPECT_EQ(bolt.layoutBounds(nullptr, bounds_d(1, 2, 3, 4)), bounds_d(1, 2, 3, 4));
}

TEST(BoltCache, MarkingTheBoltCacheLeavesItsLayerCacheClean)
{
    Layer layer(Layer::TypeName, 0);
    Bolt bolt("krel.test.plain_bolt", 0);
    SceneNodeCache layerCache(&layer, nullptr);
    std::unique_ptr<NodeCache> made(bolt.createCache(&layerCache));
    // createCache() returns the base type, so the cast checks that a bolt really makes a
    // BoltCache; `made` keeps the ownership.
    auto* cache = dynamic_cast<BoltCache*>(made.get());
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->bolt(), &bolt);
    EXPECT_EQ(cache->layerCache(), &layerCache);
    // Both caches are cleared first, so that the checks below see only what markDirty() does.
    layerCache.clearDirty();
    cache->clearDirty();
    cache->markDirty(0x2);
    EXPECT_TRUE(cache->isDirty());
    EXPECT_FALSE(layerCache.isDirty());
    cache->clearDirty();
    // Marking the layer through the bolt cache must leave the bit 0x2 in the bolt cache's own
    // dirty type.
    cache->markLayerDirty(0x2);
    EXPECT_TRUE(cache->dirtyType() & 0x2);
}

} // namespace scene_node_test
} // namespace krel
