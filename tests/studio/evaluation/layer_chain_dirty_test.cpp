#include "layer_scene_fixture.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

#include <random>
#include <string>

namespace krel {
namespace layer_chain_dirty_test {

using test::LayerScene;

// The layers' tree as the test keeps it, next to the scene: each layer's
// parent, and which layers must wait for evaluation.
struct Model
{
    QHash<Layer*, Layer*> parentOf;
    QSet<Layer*> dirty;

    bool isUnder(Layer* layer, Layer* top) const
    {
        for (Layer* p = parentOf.value(layer); p; p = parentOf.value(p))
            if (p == top)
                return true;
        return false;
    }
    Layer* rootOf(Layer* layer) const
    {
        while (parentOf.value(layer))
            layer = parentOf.value(layer);
        return layer;
    }
    // A change marks the layer's cache and every cache above it; each cache
    // marked passes the change on to the caches of its children, which hold
    // it through their parent links: the whole tree from the root waits.
    void markTree(Layer* layer)
    {
        if (!layer)
            return;
        Layer* root = rootOf(layer);
        for (auto it = parentOf.constBegin(); it != parentOf.constEnd(); ++it)
            if (rootOf(it.key()) == root)
                dirty.insert(it.key());
    }
};

void expectSceneFollowsModel(LayerScene& s, const Model& model, const std::string& where)
{
    for (auto it = model.parentOf.constBegin(); it != model.parentOf.constEnd(); ++it) {
        Layer* layer = it.key();
        ASSERT_EQ(layer->parentLayer(), it.value()) << where;
        LayerCache* cache = s.layerCache(layer);
        ASSERT_NE(cache, nullptr) << where;
        ASSERT_EQ(cache->parentLayerCache(), it.value() ? s.layerCache(it.value()) : nullptr) << where;
        EXPECT_EQ(cache->isDirty(), model.dirty.contains(layer))
            << where << ", layer " << layer->name().toStdString() << " dirty bits " << cache->dirtyType();
    }
}

// Layers nested, moved, taken back to the root and edited, in runs between
// passes: after every step each layer's cache waits for evaluation exactly
// when a layer of its tree changed since the last pass (or the tree it was
// in when the change came), and a move under the layer itself or under one
// of its own family is refused by the layer and by its cache.
class LayerChainDirty : public ::testing::TestWithParam<unsigned>
{};

TEST_P(LayerChainDirty, EveryCacheWaitsExactlyWhenItsFamilyChanged)
{
    std::mt19937 random(GetParam());
    auto pick = [&](int size) { return std::uniform_int_distribution<int>(0, size - 1)(random); };
    LayerScene s;
    Model model;
    QVector<Layer*> layers;
    const int count = 6 + pick(10);
    for (int i = 0; i < count; ++i) {
        Layer* parent = i > 0 && pick(3) == 0 ? layers.at(pick(i)) : nullptr;
        Layer* layer = s.addLayer(parent);
        layer->setName(QStringLiteral("L%1").arg(i));
        layers.append(layer);
        model.parentOf.insert(layer, parent);
    }
    s.makeCache();
    test::SceneCacheService service(s);
    s.pass();
    for (Layer* layer : qAsConst(layers))
        ASSERT_FALSE(s.layerCache(layer)->isDirty());

    for (int step = 0; step < 400; ++step) {
        Layer* layer = layers.at(pick(count));
        Layer* other = layers.at(pick(count));
        const int what = pick(8);
        const std::string where = "seed " + std::to_string(GetParam()) + " step " + std::to_string(step) + " change "
                                  + std::to_string(what) + " of " + layer->name().toStdString() + " to "
                                  + other->name().toStdString();
        switch (what) {
        case 0:
        case 1: {
            // Under another layer, or under itself or its own family.
            Layer* was = model.parentOf.value(layer);
            const bool loop = other == layer || model.isUnder(other, layer);
            layer->setParentLayer(other, pick(other->childCount() + 1));
            if (loop || was == other)
                break;
            model.markTree(was);
            model.parentOf[layer] = other;
            model.markTree(layer);
            model.markTree(other);
            break;
        }
        case 2: {
            // Deep: the layer under the deepest layer outside its family.
            Layer* deepest = nullptr;
            int depth = -1;
            for (Layer* l : qAsConst(layers)) {
                int d = 0;
                for (Layer* p = model.parentOf.value(l); p; p = model.parentOf.value(p))
                    ++d;
                if (l != layer && !model.isUnder(l, layer) && d > depth) {
                    deepest = l;
                    depth = d;
                }
            }
            if (!deepest || model.parentOf.value(layer) == deepest)
                break;
            model.markTree(model.parentOf.value(layer));
            layer->setParentLayer(deepest, 0);
            model.parentOf[layer] = deepest;
            model.markTree(layer);
            break;
        }
        case 3: {
            Layer* was = model.parentOf.value(layer);
            layer->setParentLayer(nullptr, pick(s.scene.rootLayerCount() + 1));
            if (!was)
                break;
            model.markTree(was);
            model.parentOf[layer] = nullptr;
            model.markTree(layer);
            break;
        }
        case 4: {
            // The cache alone asked to close a loop: nothing changes.
            LayerCache* cache = s.layerCache(layer);
            LayerCache* under = s.layerCache(other);
            if (other == layer || model.isUnder(other, layer)) {
                LayerCache* before = cache->parentLayerCache();
                cache->setParentLayerCache(under);
                EXPECT_EQ(cache->parentLayerCache(), before) << where;
            }
            EXPECT_EQ(under->hasParentLayerCache(cache), model.isUnder(other, layer)) << where;
            EXPECT_EQ(other->hasParentLayer(layer), model.isUnder(other, layer)) << where;
            break;
        }
        case 5:
        case 6:
            layer->setPosition(point_d(pick(50), pick(50)));
            model.markTree(layer);
            break;
        default:
            if (pick(3) == 0) {
                s.pass();
                model.dirty.clear();
            }
            break;
        }
        expectSceneFollowsModel(s, model, where);
        if (::testing::Test::HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LayerChainDirty, ::testing::Range(1u, 41u));

} // namespace layer_chain_dirty_test
} // namespace krel
