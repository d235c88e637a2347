// A tree of layers thousands deep, each layer under the one before: the
// scene evaluates to a graphic nested as deep as the tree, every layer's
// graphic under its parent's, and the caches follow each layer's parent.
#include "layer_scene_fixture.h"

#include "studio/nodes/graphic_scene.h"

#include <gtest/gtest.h>

#include <memory>

namespace krel::test {
namespace deep_layer_tree_test {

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
    cache->markWashing();
    GraphEvaluationJob job(QStringLiteral("deep"));
    cache->addEvaluationJob(nullptr, &job, nullptr);
    cache->setIsEvaluating(true);
    job.run();
    cache->finishPass();
    cache->setIsEvaluating(false);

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

} // namespace deep_layer_tree_test
} // namespace krel::test
