// Deleting many layers in one step, and undoing and redoing that step, in a
// seeded run mixed with layers added anywhere and members given new ids.
// The scene's cache follows every step; after each one the scene and its
// cache are what building them again from the scene gives: every root
// layer's index is its place, the cache's root list, its layers' parents,
// children and indices match a cache made afresh, a member's cache is found
// by its present id and a gone or replaced id finds nothing.

#include "node_records_support.h"

#include "studio/commands/delete_node_undo.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace krel::test {
namespace batch_deletion_test {

struct CacheDeleter
{
    void operator()(SceneCache* cache) const
    {
        cache->destroy();
        delete cache;
    }
};
using SceneCachePtr = std::unique_ptr<SceneCache, CacheDeleter>;

SceneCachePtr cacheOf(Scene* scene)
{
    return SceneCachePtr(static_cast<SceneCache*>(scene->createCache(nullptr)));
}

krel::Layer* layerOf(const LayerCache* cache)
{
    return cache ? cache->layerNode() : nullptr;
}

QVector<krel::Layer*> layersOf(const QVector<LayerCache*>& caches)
{
    QVector<krel::Layer*> out;
    for (const LayerCache* c : caches)
        out.append(layerOf(c));
    return out;
}

// The scene and the cache kept through the run against the scene's own
// lists and a cache made from the scene now.
void expectRebuilt(Scene* scene, SceneCache* kept, const QVector<QUuid>& goneIds, int step)
{
    const QVector<krel::Layer*> roots = scene->rootLayers();
    for (int k = 0; k < roots.size(); ++k)
        ASSERT_EQ(roots.at(k)->index(), k) << "step " << step;

    SceneCachePtr fresh = cacheOf(scene);
    ASSERT_EQ(layersOf(kept->rootLayers()), roots) << "step " << step;
    ASSERT_EQ(layersOf(fresh->rootLayers()), roots) << "step " << step;
    ASSERT_EQ(kept->layerCount(), fresh->layerCount()) << "step " << step;
    for (LayerCache* freshLayer : fresh->layers()) {
        krel::Layer* layer = layerOf(freshLayer);
        LayerCache* keptLayer = kept->cacheForLayer(layer);
        ASSERT_NE(keptLayer, nullptr) << "step " << step;
        EXPECT_EQ(keptLayer->index(), freshLayer->index()) << "step " << step;
        EXPECT_EQ(layerOf(keptLayer->parentLayerCache()), layerOf(freshLayer->parentLayerCache())) << "step " << step;
        EXPECT_EQ(layersOf(keptLayer->children()), layersOf(freshLayer->children())) << "step " << step;
        for (LayerCache* child : keptLayer->children())
            EXPECT_NE(kept->cacheForLayer(layerOf(child)), nullptr) << "a child cache that went, step " << step;
    }
    for (Node* member : scene->nodes()) {
        NodeCache* found = kept->cacheForUniqueId(member->uniqueId(), false);
        ASSERT_NE(found, nullptr) << "step " << step;
        EXPECT_EQ(found->node(), member) << "step " << step;
    }
    for (const QUuid& id : goneIds)
        EXPECT_EQ(kept->cacheForUniqueId(id, false), nullptr) << "step " << step;
}

class BatchDeletion : public ::testing::TestWithParam<unsigned>
{};

TEST_P(BatchDeletion, LeavesTheSceneAndItsCacheAsRebuildingThemWould)
{
    std::mt19937 random(GetParam());
    auto pick = [&](int size) { return std::uniform_int_distribution<int>(0, size - 1)(random); };
    RecordFixture f;
    Scene* scene = f.scene();
    int made = 0;
    auto addLayer = [&] {
        krel::Layer* layer = f.layer(QStringLiteral("L%1").arg(++made));
        DrawNode* node = f.draw(layer, QStringLiteral("N%1").arg(made));
        layer->setRenderNode(node, 1);
        return layer;
    };
    for (int i = 0; i < 40; ++i)
        addLayer();
    // A few families, so that parents and children go and come back too.
    for (int i = 0; i < 4; ++i) {
        const QVector<krel::Layer*> roots = scene->rootLayers();
        roots.at(2 * i + 1)->setParentLayer(roots.at(2 * i), 0);
    }
    SceneCachePtr cache = cacheOf(scene);

    std::vector<std::unique_ptr<DeleteNodeUndo>> done;
    std::vector<std::unique_ptr<DeleteNodeUndo>> undone;
    QVector<QUuid> goneIds;
    for (int step = 0; step < 60; ++step) {
        const QVector<krel::Layer*> roots = scene->rootLayers();
        const int what = roots.size() < 6 ? 0 : pick(6);
        if (what == 0) {
            // A layer put anywhere among the roots, as a paste does.
            krel::Layer* layer = addLayer();
            scene->moveLayerToIndex(layer, pick(scene->rootLayerCount()));
        } else if (what <= 2) {
            // Every root layer with its shape by a coin each (every second
            // one on the first step), families whole, in one step, taken in
            // the roots' order or shuffled.
            QList<Node*> doomed;
            for (int k = 0; k < roots.size(); ++k) {
                if (step == 0 ? k % 2 != 0 : pick(2) != 0)
                    continue;
                QVector<krel::Layer*> family{roots.at(k)};
                for (int at = 0; at < family.size(); ++at)
                    family += family.at(at)->children();
                for (krel::Layer* layer : family) {
                    doomed.append(layer);
                    doomed += layer->nodes();
                }
            }
            if (doomed.isEmpty())
                continue;
            if (step > 0 && pick(2) == 0)
                std::shuffle(doomed.begin(), doomed.end(), random);
            for (Node* n : doomed)
                goneIds.append(n->uniqueId());
            done.push_back(std::make_unique<DeleteNodeUndo>(doomed));
            done.back()->redo();
            undone.clear();
        } else if (what == 3 && !done.empty()) {
            done.back()->undo();
            undone.push_back(std::move(done.back()));
            done.pop_back();
        } else if (what == 4 && !undone.empty()) {
            undone.back()->redo();
            done.push_back(std::move(undone.back()));
            undone.pop_back();
        } else {
            // A member given a new id: its cache is found by that one only.
            const QList<Node*> members = scene->nodes();
            Node* member = members.at(pick(members.size()));
            goneIds.append(member->uniqueId());
            member->regenUniqueId();
        }
        // Ids that came back with an undo are members again.
        QVector<QUuid> gone;
        for (const QUuid& id : qAsConst(goneIds))
            if (!scene->findNodeByUniqueId(id))
                gone.append(id);
        goneIds = gone;
        expectRebuilt(scene, cache.get(), goneIds, step);
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, BatchDeletion, ::testing::Values(5u, 23u, 808u));

} // namespace batch_deletion_test
} // namespace krel::test
