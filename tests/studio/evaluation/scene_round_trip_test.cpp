#include "layer_scene_fixture.h"

#include <gtest/gtest.h>

#include <QDataStream>

namespace krel {
namespace scene_round_trip_test {

using test::LayerScene;

QByteArray nodeRecord(Node* node)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << node;
    return bytes;
}

QByteArray cacheRecord(NodeCache* cache)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    cache->writeToStream(out, NodeCache::WriteInfo{});
    return bytes;
}

QByteArray pixels(const Raster* raster)
{
    return QByteArray(reinterpret_cast<const char*>(raster->pixelData()),
                      int(raster->scanWidth() * raster->height()));
}

void settle(SceneCache* cache)
{
    cache->markWashing();
    GraphEvaluationJob job(QStringLiteral("again"));
    cache->addEvaluationJob(nullptr, &job, nullptr);
    cache->setIsEvaluating(true);
    job.run();
    cache->finishPass();
    cache->setIsEvaluating(false);
}

TEST(SceneRoundTrip, AReopenedRasterSceneCacheResavesIdenticallyAndPaintsTheSamePicture)
{
    LayerScene s(80, 60);
    s.scene.setIsTransparent(false);
    Layer* parent = s.addLayer();
    Layer* child = s.addLayer(parent);
    Layer* other = s.addLayer();
    s.addPaint(parent);
    s.addPaint(child);
    s.addPaint(other);
    parent->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(10, 5)));
    child->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(4, 4)));
    child->setParameterValue(Layer::OpacityParameter, 60.0);
    other->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(30, 30)));
    parent->addBolt(dynamic_cast<Bolt*>(PluginFactory::current()->createNode(test::HookBoltKind, true)));
    s.makeCache();
    s.pass();
    s.pass();
    const QByteArray picture = pixels(s.sceneRaster());
    const QByteArray sceneBytes = nodeRecord(&s.scene);
    const QByteArray cacheBytes = cacheRecord(s.cache.get());

    QDataStream in(sceneBytes);
    Node* read = nullptr;
    in >> read;
    std::unique_ptr<Node> owner(read);
    auto* reopened = dynamic_cast<RasterScene*>(read);
    ASSERT_NE(reopened, nullptr);
    std::unique_ptr<SceneCache> cache(static_cast<SceneCache*>(reopened->createCache(nullptr)));
    QDataStream cacheIn(cacheBytes);
    NodeCache::ReadInfo info;
    info.version = QVersionNumber(1, 2, 25);
    cache->readFromStream(cacheIn, info);
    ASSERT_EQ(cacheIn.status(), QDataStream::Ok);
    EXPECT_TRUE(cacheIn.atEnd());
    ASSERT_EQ(cache->layerCount(), 3);
    ASSERT_EQ(cache->rootLayers().size(), 2);
    auto* readParent = dynamic_cast<Layer*>(reopened->findNodeByUniqueId(parent->uniqueId()));
    LayerCache* parentCache = cache->cacheForLayer(readParent);
    ASSERT_NE(parentCache, nullptr);
    EXPECT_EQ(parentCache->children().size(), 1);
    EXPECT_EQ(parentCache->bolts().size(), 1);
    EXPECT_EQ(parentCache->localTransform(), s.layerCache(parent)->localTransform());
    const auto* restored = static_cast<const Raster*>(cache->data(1, 0));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(pixels(restored), picture);

    // Evaluated anew, the reopened scene paints the same picture.
    cache->markAllDirty(0x182);
    settle(cache.get());
    settle(cache.get());
    EXPECT_EQ(pixels(static_cast<const Raster*>(cache->data(1, 0))), picture);
    cache->destroy();
}

} // namespace scene_round_trip_test
} // namespace krel
