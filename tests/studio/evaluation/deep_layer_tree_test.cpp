// A tree of layers thousands deep, each layer under the one before: the
// scene evaluates to a graphic nested as deep as the tree, every layer's
// graphic under its parent's, and the caches follow each layer's parent.
#include "layer_scene_fixture.h"

#include "studio/nodes/graphic_scene.h"

#include <gtest/gtest.h>

#include <QHash>

#include <memory>
#include <random>
#include <vector>

namespace krel::test {
namespace deep_layer_tree_test {

// One pass over whatever the scene's caches hold dirty, on this thread.
void runPass(SceneCache& cache, const QString& name)
{
    cache.markWashing();
    GraphEvaluationJob job(name);
    cache.addEvaluationJob(nullptr, &job, nullptr);
    cache.setIsEvaluating(true);
    job.run();
    cache.finishPass();
    cache.setIsEvaluating(false);
}

TEST(DeepLayerTree, EvaluatesToAGraphicNestedAsDeepAsTheLayers)
{
    ensureValueTypes();
    registerLayerCacheKinds();
    GraphicScene scene;
    scene.initGraph(100, 80, RGBA8);
    // Deeper than the stack would hold one call per layer.
    const int depth = 4000;
    QVector<Layer*> layers;
    for (int i = 0; i < depth; ++i) {
        Layer* layer = scene.createLayer(nullptr);
        if (!layers.isEmpty())
            layer->setParentLayer(layers.last(), 0);
        layers.append(layer);
    }
    ASSERT_EQ(scene.rootLayers().size(), 1);

    std::unique_ptr<SceneCache> cache(static_cast<SceneCache*>(scene.createCache(nullptr)));
    for (int i = 1; i < depth; i += depth / 7)
        ASSERT_EQ(cache->cacheForLayer(layers.at(i))->parentLayerCache(), cache->cacheForLayer(layers.at(i - 1)));
    runPass(*cache, QStringLiteral("deep"));

    const auto* graphic = static_cast<const Graphic*>(cache->data(1, 0));
    ASSERT_NE(graphic, nullptr);
    int levels = 0;
    for (const Graphic* g = graphic; !g->children.empty(); g = &g->children.front()) {
        ASSERT_EQ(g->children.size(), 1u) << "level " << levels;
        const Graphic& child = g->children.front();
        ASSERT_EQ(child.id.uuid, layers.at(levels)->uniqueId()) << "level " << levels;
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    cache->destroy();
}

// Every layer's graphic holds its render node's drawing exactly when the
// layer is visible as its cache answers by asking up its parents, whatever
// mix of hidden, shown and parent-following layers the tree holds: the
// scene passes each parent's visibility down instead of asking for it.
class DeepLayerVisibility : public ::testing::TestWithParam<unsigned>
{};

void collectById(const Graphic& g, QHash<QUuid, const Graphic*>& out)
{
    std::vector<const Graphic*> pending{&g};
    while (!pending.empty()) {
        const Graphic* at = pending.back();
        pending.pop_back();
        out.insert(at->id.uuid, at);
        for (const Graphic& child : at->children)
            pending.push_back(&child);
    }
}

TEST_P(DeepLayerVisibility, EachLayerDrawsExactlyWhenVisible)
{
    ensureValueTypes();
    registerLayerCacheKinds();
    std::mt19937 random(GetParam());
    auto pick = [&](int size) { return std::uniform_int_distribution<int>(0, size - 1)(random); };
    GraphicScene scene;
    scene.initGraph(100, 80, RGBA8);
    // A deep chain with branches off it.
    QVector<Layer*> layers;
    for (int i = 0; i < 60; ++i) {
        Layer* layer = scene.createLayer(nullptr);
        if (!layers.isEmpty())
            layer->setParentLayer(pick(4) == 0 ? layers.at(pick(layers.size())) : layers.last(), 0);
        layers.append(layer);
        auto* paint = new PaintNode(DataGraphic);
        paint->graphic.points.push_back(point_d(1.0, 2.0));
        scene.insertNode(paint);
        layer->addNode(paint);
        layer->setRenderNode(paint, 1);
    }
    std::unique_ptr<SceneCache> cache(static_cast<SceneCache*>(scene.createCache(nullptr)));
    for (int round = 0; round < 4; ++round) {
        for (Layer* layer : qAsConst(layers))
            if (pick(3) == 0)
                layer->setVisibility(Layer::LayerVisibility(pick(3)));
        runPass(*cache, QStringLiteral("visibility"));

        const auto* graphic = static_cast<const Graphic*>(cache->data(1, 0));
        ASSERT_NE(graphic, nullptr);
        QHash<QUuid, const Graphic*> byId;
        collectById(*graphic, byId);
        for (int i = 0; i < layers.size(); ++i) {
            LayerCache* layerCache = cache->cacheForLayer(layers.at(i));
            const Graphic* placed = byId.value(layers.at(i)->uniqueId());
            ASSERT_NE(placed, nullptr) << "layer " << i;
            EXPECT_EQ(!placed->points.empty(), layerCache->isVisible()) << "round " << round << ", layer " << i;
        }
    }
    cache->destroy();
}

INSTANTIATE_TEST_SUITE_P(Seeds, DeepLayerVisibility, ::testing::Range(1u, 5u));

// A layer's own drawing that lives in child graphics (the copies a clone
// makes, the raster of a raster-drawn layer) stays when the layer gains or
// loses a child layer: only the child layers are placed again.
TEST(LayerStructureChange, KeepsTheLayersOwnChildGraphics)
{
    ensureValueTypes();
    registerLayerCacheKinds();
    for (const DataType type : {DataGraphic, DataRaster}) {
        GraphicScene scene;
        scene.initGraph(100, 80, RGBA8);
        Layer* parent = scene.createLayer(nullptr);
        auto* paint = new PaintNode(type);
        Graphic copy;
        copy.points.push_back(point_d(3.0, 4.0));
        paint->graphic.addChild(copy, trans_affine());
        scene.insertNode(paint);
        parent->addNode(paint);
        parent->setRenderNode(paint, 1);
        std::unique_ptr<SceneCache> cache(static_cast<SceneCache*>(scene.createCache(nullptr)));
        const auto pass = [&] { runPass(*cache, QStringLiteral("structure")); };
        // Children of the parent's placed graphic other than child layers.
        // Whether the parent's placed graphic holds the child layer's.
        const auto holds = [&](Layer* childLayer) {
            const auto* graphic = static_cast<const Graphic*>(cache->data(1, 0));
            if (!graphic)
                return false;
            for (const Graphic& placed : graphic->children)
                if (placed.id.uuid == parent->uniqueId())
                    for (const Graphic& c : placed.children)
                        if (c.id.uuid == childLayer->uniqueId())
                            return true;
            return false;
        };
        const auto ownChildren = [&](const QVector<Layer*>& childLayers) {
            const auto* graphic = static_cast<const Graphic*>(cache->data(1, 0));
            if (!graphic)
                return -1;
            for (const Graphic& placed : graphic->children) {
                if (placed.id.uuid != parent->uniqueId())
                    continue;
                int own = 0;
                for (const Graphic& c : placed.children) {
                    bool layer = false;
                    for (Layer* l : childLayers)
                        layer = layer || c.id.uuid == l->uniqueId();
                    own += layer ? 0 : 1;
                }
                return own;
            }
            return -1;
        };
        pass();
        ASSERT_EQ(ownChildren({}), 1) << "type " << int(type);

        Layer* child = scene.createLayer(nullptr);
        child->setParentLayer(parent, 0);
        pass();
        EXPECT_TRUE(holds(child)) << "type " << int(type);
        EXPECT_EQ(ownChildren({child}), 1) << "a child layer came, type " << int(type);
        child->setParentLayer(nullptr, 0);
        pass();
        EXPECT_FALSE(holds(child)) << "type " << int(type);
        EXPECT_EQ(ownChildren({child}), 1) << "the child layer went, type " << int(type);
        cache->destroy();
    }
}

} // namespace deep_layer_tree_test
} // namespace krel::test
