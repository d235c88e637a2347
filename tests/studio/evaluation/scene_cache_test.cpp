/*
 * Builds small layer scenes through the LayerScene fixture, makes a SceneCache for them and checks
 * that the caches stay in step with the layers. The usual path is to add layers and paint nodes,
 * call makeCache, run one or two passes to settle the dirty state, then edit the scene and read
 * the caches. Edits made between passes show in the caches at once, while edits made in the
 * callback given to pass show only after that pass has ended. Later tests drive both paths with
 * seeded random edits and named runs of moves, comparing the cache tree with the layer tree. The
 * stream tests write a cache, drop it and read the bytes into a new one made by the same scene.
 */
#include "layer_scene_fixture.h"

#include "studio/parameters/event_code.h"

#include <gtest/gtest.h>

#include <QDataStream>

#include <functional>
#include <memory>
#include <random>

namespace krel {
namespace scene_cache_test {

using test::LayerScene;
using test::PaintNode;

using Steps = QVector<QPair<NodeCache*, int>>;

// Reduces each step to its cache pointer and its mode as a number, so that a whole job, order
// included, can be compared with one EXPECT_EQ.
Steps stepsOf(const GraphEvaluationJob& job)
{
    Steps steps;
    for (const EvaluationData& s : job.steps())
        steps.append({s.cache, int(s.mode)});
    return steps;
}

TEST(SceneCacheJob, LayersBracketTheNodeGraphsThatRenderIntoThem)
{
    LayerScene s;
    // A new layer goes in front of its siblings, so l1, made after l2, is first among the roots.
    // The other tests that add layers back to front rely on the same rule.
    Layer* l2 = s.addLayer();
    Layer* l1 = s.addLayer();
    Layer* l1a = s.addLayer(l1);
    PaintNode* n1 = s.addPaint(l1a);
    PaintNode* n2 = s.addPaint(l2);
    s.makeCache();
    ASSERT_EQ(s.cache->rootLayers(), (QVector<LayerCache*>{s.layerCache(l1), s.layerCache(l2)}));
    s.cache->markWashing();
    GraphEvaluationJob job(QStringLiteral("steps"));
    s.cache->addEvaluationJob(nullptr, &job, nullptr);
    NodeCache* c1 = s.cache->cacheForNode(n1, false);
    NodeCache* c2 = s.cache->cacheForNode(n2, false);
    // The order in which the two paint nodes are evaluated is taken from nodes(), not from the
    // order of creation, so the test fixes where the node steps stand as a group but not which of
    // the two comes first.
    QVector<NodeCache*> members = s.cache->nodes();
    // Render steps follow the graph cache's order of the layer caches.
    Steps renderSteps;
    for (NodeCache* m : members)
        if (auto* layer = dynamic_cast<LayerCache*>(m))
            if (layer->renderCache(1))
                renderSteps.append({layer->renderCache(1), 3});
    // Three layers have caches, but l1 has no paint node of its own and so no render cache on
    // channel 1. That leaves one render step each for l1a and l2.
    ASSERT_EQ(renderSteps.size(), 2);
    Steps nodeSteps;
    for (NodeCache* m : members)
        if (m == c1 || m == c2)
            nodeSteps.append({m, 0});
    // The scene and the layers open in mode 1, parents before children: l1, l1a, l2. After the
    // node steps the layers close in mode 2, children before parents: l1a, l1, l2. The mode 3
    // steps come once all layers have closed, and the scene's own mode 2 step ends the job.
    Steps expected{{s.cache.get(), 1}, {s.layerCache(l1), 1}, {s.layerCache(l1a), 1}, {s.layerCache(l2), 1}};
    expected += nodeSteps;
    expected += Steps{{s.layerCache(l1a), 2}, {s.layerCache(l1), 2}, {s.layerCache(l2), 2}};
    expected += renderSteps;
    expected.append({s.cache.get(), 2});
    EXPECT_EQ(stepsOf(job), expected);
    // The steps are also run, and the pass is finished before the fixture goes away.
    job.run();
    s.cache->finishPass();
}

TEST(SceneCache, ANewSceneIsDirtyEverywhere)
{
    LayerScene s(300, 200);
    s.makeCache();
    EXPECT_EQ(s.cache->dirtyBounds(), s.scene.bounds());
    // Nothing washing: the whole scene, not an empty area.
    s.cache->markWashing();
    // Two rounds of washing and cleaning bring the dirty bounds down to an invalid rectangle,
    // which is how an empty dirty area shows. Tests further down repeat the two rounds to get the
    // same starting point.
    s.cache->markClean();
    s.cache->markWashing();
    s.cache->markClean();
    EXPECT_FALSE(s.cache->dirtyBounds().isValid());
    s.cache->recalculateDirtyBounds();
    EXPECT_EQ(s.cache->dirtyBounds(), s.scene.bounds());
}

// A request is weighed against the bits already waiting: it is dropped when all of its bits wait,
// and acted on in full when at least one is new.
TEST(SceneCache, MarkDirtyDropsOnlyRequestsWhollyPending)
{
    LayerScene s(300, 200);
    s.makeCache();
    s.pass();
    s.cache->markWashing();
    s.cache->markClean();
    s.cache->markWashing();
    s.cache->markClean();
    ASSERT_FALSE(s.cache->dirtyBounds().isValid());
    s.cache->markDirty(1);
    ASSERT_EQ(s.cache->dirtyType() & 1u, 1u);
    // A frame change while bit 1 waits still makes the whole scene dirty.
    s.cache->markDirty(0x8001);
    EXPECT_EQ(s.cache->dirtyBounds(), s.scene.bounds());
    // 0x8081 is 0x8000, 0x80 and 0x1 together. Neither request named 0x80, so the cache adds that
    // bit itself, and comparing dirtyType with just the requested bits would not hold.
    EXPECT_EQ(s.cache->dirtyType() & 0x8081u, 0x8081u);
    // A request whose bits all wait changes nothing.
    s.cache->markWashing();
    s.cache->markClean();
    s.cache->markWashing();
    s.cache->markClean();
    s.cache->markDirty(0x180);
    // The whole value is kept, not just 0x180, so that a repeated request that raised some further
    // bit would show as well.
    const unsigned int pending = s.cache->dirtyType();
    s.cache->markDirty(0x180);
    EXPECT_EQ(s.cache->dirtyType(), pending);
}

TEST(SceneCache, ChannelAndIsolation)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    s.makeCache();
    s.pass();
    // One pass is not relied on to leave the cache settled; the second is run before dirtyType is
    // required to be 0, so that bits seen later come from the setters under test.
    s.pass();
    ASSERT_EQ(s.cache->dirtyType(), 0u);
    // Channel 1 is the one a new cache starts with, so setting it again is no change and must not
    // cause a new evaluation. Channel 2 is a change and raises 0x100.
    s.cache->setChannelId(1);
    EXPECT_EQ(s.cache->dirtyType(), 0u);
    s.cache->setChannelId(2);
    EXPECT_EQ(s.cache->channelId(), 2u);
    EXPECT_TRUE(s.cache->dirtyType() & 0x100);
    EXPECT_EQ(s.cache->isolationMode(), IsolationHide);
    s.scene.isolateLayer(layer);
    // The scene is told about a layer, but the cache answers with that layer's cache, and with no
    // pass in between.
    EXPECT_EQ(s.cache->isolatedLayer(), s.layerCache(layer));
    s.scene.clearIsolatedLayer();
    EXPECT_EQ(s.cache->isolatedLayer(), nullptr);
}

TEST(SceneCache, RequestsDuringAPassActAfterIt)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    s.addPaint(layer);
    s.makeCache();
    s.pass();
    // Dirties the cache again after the first pass, so that the second one has something to
    // evaluate while the callback makes its edits. The other tests that edit during a pass do the
    // same.
    s.cache->markDirty(0x80);
    s.pass(EvaluationContext(), false, [&] {
        s.cache->setChannelId(4);
        s.scene.isolateLayer(layer);
        // Inside the callback the getters still give the old state, channel 1 and no isolated
        // layer, so the running pass works with one set of values from start to end.
        EXPECT_EQ(s.cache->channelId(), 1u);
        EXPECT_EQ(s.cache->isolatedLayer(), nullptr);
    });
    EXPECT_EQ(s.cache->channelId(), 4u);
    EXPECT_EQ(s.cache->isolatedLayer(), s.layerCache(layer));
}

TEST(SceneCache, RenderNodesInsertedDuringAPassReachTheirLayersAfterIt)
{
    // One layer made during the pass with its render node (the layer's
    // cache is made first), and one existing layer whose render node is
    // replaced by a node made during the pass: both layers render the new
    // nodes once the pass has ended.
    LayerScene s;
    Layer* kept = s.addLayer();
    PaintNode* old = s.addPaint(kept);
    s.makeCache();
    s.pass();
    ASSERT_EQ(s.layerCache(kept)->renderCache(1), s.cache->cacheForNode(old, false));
    Layer* made = nullptr;
    PaintNode* madeRender = nullptr;
    PaintNode* replacement = nullptr;
    s.cache->markDirty(0x80);
    s.pass(EvaluationContext(), false, [&] {
        made = s.addLayer();
        madeRender = s.addPaint(made);
        replacement = s.addPaint(kept);
        // With false as its second argument the lookup does not make a cache that is missing,
        // which is what lets the test see that none exists yet.
        EXPECT_EQ(s.cache->cacheForNode(madeRender, false), nullptr) << "made when the pass ends";
    });
    LayerCache* madeCache = s.layerCache(made);
    ASSERT_NE(madeCache, nullptr);
    NodeCache* madeRenderCache = s.cache->cacheForNode(madeRender, false);
    ASSERT_NE(madeRenderCache, nullptr);
    EXPECT_EQ(madeCache->renderCache(1), madeRenderCache);
    EXPECT_EQ(madeCache->channelCount(), 1);
    NodeCache* replacementCache = s.cache->cacheForNode(replacement, false);
    ASSERT_NE(replacementCache, nullptr);
    EXPECT_EQ(s.layerCache(kept)->renderCache(1), replacementCache);
    // A count of 1 shows that the replacement took over the channel of the old node. Had it been
    // added beside it, the layer would have two.
    EXPECT_EQ(s.layerCache(kept)->channelCount(), 1);

    // The first pass ended before the new caches were linked to their layers, so it takes another
    // one to give the layers output on channel 1.
    s.pass();
    EXPECT_NE(madeCache->defaultOutputData(1), nullptr);
    EXPECT_NE(s.layerCache(kept)->defaultOutputData(1), nullptr);
}

TEST(SceneCache, ARootDetachedDuringAPassLeavesTheRootsAtReplay)
{
    LayerScene s;
    Layer* b = s.addLayer();
    Layer* a = s.addLayer();
    s.makeCache();
    s.pass();
    LayerCache* ca = s.layerCache(a);
    LayerCache* cb = s.layerCache(b);
    s.cache->markDirty(0x80);
    s.pass(EvaluationContext(), false, [&] {
        s.scene.removeChildRelationship(nullptr, a);
        // The scene has already let go of the layer here, but the running pass still sees both
        // roots. The list shrinks, and cb goes from index 1 to 0, only when the held event is
        // replayed.
        EXPECT_EQ(s.cache->rootLayers(), (QVector<LayerCache*>{ca, cb}));
    });
    EXPECT_EQ(s.cache->rootLayers(), QVector<LayerCache*>{cb});
    EXPECT_EQ(cb->index(), 0);
    EXPECT_TRUE(s.cache->dirtyType() & 0x400080);
}

TEST(SceneCache, RootsAreInsertedAndMovedByIndex)
{
    LayerScene s;
    Layer* c = s.addLayer();
    Layer* b = s.addLayer();
    Layer* a = s.addLayer();
    s.makeCache();
    LayerCache* ca = s.layerCache(a);
    LayerCache* cb = s.layerCache(b);
    LayerCache* cc = s.layerCache(c);
    ASSERT_EQ(s.cache->rootLayers(), (QVector<LayerCache*>{ca, cb, cc}));
    // From a, b, c the move gives b, a, c. The moved cache is not the only one to change its
    // index: a is pushed from 0 to 1.
    s.scene.moveLayerToIndex(b, 0);
    EXPECT_EQ(s.cache->rootLayers(), (QVector<LayerCache*>{cb, ca, cc}));
    EXPECT_EQ(ca->index(), 1);
    s.scene.removeChildRelationship(nullptr, c);
    // Only two roots are left when c returns, so index 9 lies past the end. The cache is put last,
    // at index 2, and no gap appears in the numbering.
    s.scene.addChildRelationship(nullptr, c, 9);
    EXPECT_EQ(s.cache->rootLayers(), (QVector<LayerCache*>{cb, ca, cc}));
    EXPECT_EQ(cc->index(), 2);
}

TEST(SceneCache, MovingAChildReordersItsParentsList)
{
    LayerScene s;
    Layer* parent = s.addLayer();
    Layer* z = s.addLayer(parent);
    Layer* y = s.addLayer(parent);
    Layer* x = s.addLayer(parent);
    s.makeCache();
    LayerCache* p = s.layerCache(parent);
    ASSERT_EQ(p->children(), (QVector<LayerCache*>{s.layerCache(x), s.layerCache(y), s.layerCache(z)}));
    // The same call as for roots, but the index counts within the list of the layer's own parent.
    // From x, y, z it gives y, x, z.
    s.scene.moveLayerToIndex(y, 0);
    EXPECT_EQ(p->children(), (QVector<LayerCache*>{s.layerCache(y), s.layerCache(x), s.layerCache(z)}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p->childAtIndex(i)->index(), i);
}

TEST(SceneCache, DetachingAddsTheLayersSceneAreaToTheDirtyBounds)
{
    LayerScene s(400, 400);
    Layer* parent = s.addLayer();
    Layer* child = s.addLayer(parent);
    PaintNode* node = s.addPaint(child);
    node->position = point_d(10, 10);
    parent->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(100, 50)));
    s.makeCache();
    s.pass();
    s.cache->markWashing();
    s.cache->markClean();
    s.cache->markWashing();
    s.cache->markClean();
    // The bounds must be empty before the detach, or the area left by the creation of the scene
    // would hide what the detach adds.
    ASSERT_FALSE(s.cache->dirtyBounds().isValid());
    s.scene.removeChildRelationship(parent, child);
    // The area is in scene coordinates: the node's position (10, 10) plus the parent's (100, 50)
    // gives the corner (110, 60), and the node covers 10 by 10 from there. The parent's offset has
    // to be applied although the child is leaving that parent.
    EXPECT_EQ(s.cache->dirtyBounds(), bounds_d(110, 60, 120, 70));
    EXPECT_TRUE(s.layerCache(parent)->children().isEmpty());
}

TEST(SceneCache, GammaChangesRedirtyLayersWithoutTheirOwnGamma)
{
    LayerScene s;
    Layer* own = s.addLayer();
    Layer* shared = s.addLayer();
    // Set before the caches are made, so both layers start settled and differ only in whether they
    // follow the scene's gamma.
    own->setParameterValue(Layer::UseCustomGammaParameter, true);
    s.makeCache();
    s.pass();
    s.pass();
    ASSERT_EQ(s.layerCache(own)->dirtyType(), 0u);
    s.scene.setParameterValue(RasterScene::GammaParameter, 2.0);
    EXPECT_FALSE(s.layerCache(own)->dirtyType() & 0x100);
    EXPECT_TRUE(s.layerCache(shared)->dirtyType() & 0x100);
}

TEST(SceneCache, StreamCarriesTheBoundsAndMarksTheSceneDirty)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    s.addPaint(layer);
    s.makeCache();
    s.pass();
    QByteArray bytes;
    {
        // The inner scope ends the writing stream before the bytes are read.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        s.cache->writeToStream(out, NodeCache::WriteInfo{});
    }
    const bounds_d local = s.cache->localBounds();
    EXPECT_EQ(local, s.scene.bounds());
    // The scene makes the second cache while the first still exists; the first is then destroyed
    // and deleted before reading starts, so the new cache has only the bytes and the scene to work
    // from.
    std::unique_ptr<SceneCache> back(static_cast<SceneCache*>(s.scene.createCache(nullptr)));
    s.cache->destroy();
    s.cache.reset();
    QDataStream in(bytes);
    NodeCache::ReadInfo info;
    info.version = QVersionNumber(1, 2, 5);
    back->readFromStream(in, info);
    EXPECT_EQ(in.status(), QDataStream::Ok);
    // The reader has to take exactly what the writer wrote. Bytes left over would mean that the
    // two disagree on the format even though the status is Ok.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(back->localBounds(), local);
    // Comparing with 0x110 requires both 0x100 and 0x10, where a plain test of the masked value
    // would accept either.
    EXPECT_EQ(back->dirtyType() & 0x110, 0x110u);
    LayerCache* lc = back->cacheForLayer(layer);
    ASSERT_NE(lc, nullptr);
    EXPECT_NE(lc->renderCache(1), nullptr);
    EXPECT_NE(lc->dataCache(1), nullptr);
    // Cuts the data near its start, in the middle and five bytes before its end. Each cut must
    // leave the stream with an error status, and the half-read cache must still take destroy().
    for (int cut : {10, int(bytes.size()) / 2, int(bytes.size()) - 5}) {
        std::unique_ptr<SceneCache> partial(static_cast<SceneCache*>(s.scene.createCache(nullptr)));
        QDataStream part(bytes.left(cut));
        partial->readFromStream(part, info);
        EXPECT_NE(part.status(), QDataStream::Ok);
        partial->destroy();
    }
    back->destroy();
}

// Read back, every layer's channel leads to the cache of its own render
// node in the new scene cache, never to another layer's or the old cache's.
TEST(SceneCache, ReadLayersFindTheirOwnRenderCaches)
{
    LayerScene s;
    QVector<QPair<Layer*, PaintNode*>> layers;
    for (int i = 0; i < 6; ++i) {
        Layer* layer = s.addLayer();
        layers.append({layer, s.addPaint(layer)});
    }
    s.makeCache();
    for (const auto& entry : qAsConst(layers))
        ASSERT_EQ(s.layerCache(entry.first)->renderCache(1), s.cache->cacheForNode(entry.second, false));
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        s.cache->writeToStream(out, NodeCache::WriteInfo{});
    }
    std::unique_ptr<SceneCache> back(static_cast<SceneCache*>(s.scene.createCache(nullptr)));
    // With the old cache gone before the read, a render cache has to be found in the new one. Six
    // layers with a node each make a mix-up between layers visible.
    s.cache->destroy();
    s.cache.reset();
    QDataStream in(bytes);
    NodeCache::ReadInfo info;
    info.version = QVersionNumber(1, 2, 5);
    back->readFromStream(in, info);
    ASSERT_EQ(in.status(), QDataStream::Ok);
    for (const auto& entry : qAsConst(layers)) {
        LayerCache* lc = back->cacheForLayer(entry.first);
        ASSERT_NE(lc, nullptr);
        EXPECT_EQ(lc->renderCache(1), back->cacheForNode(entry.second, false));
    }
    back->destroy();
}

TEST(SceneCache, ACacheOutlivingItsSceneNoLongerReadsIt)
{
    // An undo may delete an instance's content while a pass holds the
    // content's cache; the pass's end still marks that cache dirty.
    auto* scene = new RasterScene();
    scene->initGraph(40, 30, RGBA8);
    std::unique_ptr<NodeCache> cache(scene->createCache(nullptr));
    auto* sceneCache = dynamic_cast<SceneCache*>(cache.get());
    ASSERT_NE(sceneCache, nullptr);
    EXPECT_EQ(sceneCache->scene(), scene);
    scene->destroy();
    delete scene;
    EXPECT_EQ(sceneCache->scene(), nullptr);
    // With no scene left to ask, marking dirty must still record the request.
    sceneCache->markDirty(0x100);
    EXPECT_NE(sceneCache->dirtyType(), 0u);

    // Destroyed first (the instance that held it went), its scene deleted
    // after, the pass ending last.
    auto* content = new RasterScene();
    content->initGraph(40, 30, RGBA8);
    std::unique_ptr<NodeCache> held(content->createCache(nullptr));
    held->destroy();
    content->destroy();
    delete content;
    EXPECT_EQ(static_cast<SceneCache*>(held.get())->scene(), nullptr);
    // No value is checked afterwards: the call only has to return, on a cache that has been
    // destroyed and whose scene is gone.
    held->markDirty(0x100);
}

// The root caches' indices are kept relative to a number the scene cache
// shares with them. Whatever the edits (layers put in front, taken out
// anywhere, moved, sent under another layer and back), the root list is
// the scene's and every root cache's index is its place in it, as
// renumbering the list would make it; one that left keeps its index.
class SceneCacheRootIndices : public ::testing::TestWithParam<unsigned>
{};

TEST_P(SceneCacheRootIndices, AreThePlacesInTheRootListAfterEveryEdit)
{
    std::mt19937 random(GetParam());
    LayerScene s;
    for (int i = 0; i < 4; ++i)
        s.addLayer();
    s.makeCache();
    // Gives a number from 0 to size - 1, so size must be at least 1.
    auto pick = [&](int size) { return std::uniform_int_distribution<int>(0, size - 1)(random); };
    for (int step = 0; step < 300; ++step) {
        const QVector<Layer*> roots = s.scene.rootLayers();
        // With fewer than three roots a layer is added whatever the dice say, so the later
        // branches have roots to pick from. Otherwise adding has two chances in five, which lets
        // the list grow over the 300 steps.
        const int what = roots.size() < 3 ? 0 : pick(5);
        if (what <= 1) {
            s.addLayer();
        } else if (what == 2) {
            Layer* gone = roots.at(pick(roots.size()));
            LayerCache* goneCache = s.layerCache(gone);
            ASSERT_NE(goneCache, nullptr);
            s.scene.removeChildRelationship(nullptr, gone);
            // The index is read after the removal and compared after a layer has been put in
            // front. That insertion changes the numbering of the remaining roots, and a cache
            // still tied to the shared number would drift with it.
            const int kept = goneCache->index();
            s.addLayer();
            ASSERT_EQ(goneCache->index(), kept) << "step " << step;
            // Back at a place of its own.
            s.scene.addChildRelationship(nullptr, gone, pick(roots.size()));
        } else if (what == 3) {
            s.scene.moveLayerToIndex(roots.at(pick(roots.size())), pick(roots.size()));
        } else {
            Layer* child = roots.at(pick(roots.size()));
            Layer* parent = roots.at(pick(roots.size()));
            if (child != parent && child->childCount() == 0) {
                // The child goes under the other root and comes back within the same step, so the
                // checks below find all layers at the root again, with the child possibly at a new
                // place.
                child->setParentLayer(parent, 0);
                child->setParentLayer(nullptr, pick(roots.size()));
            }
        }
        const QVector<Layer*> now = s.scene.rootLayers();
        const QVector<LayerCache*> caches = s.cache->rootLayers();
        ASSERT_EQ(caches.size(), now.size()) << "step " << step;
        for (int k = 0; k < caches.size(); ++k) {
            ASSERT_EQ(caches.at(k), s.layerCache(now.at(k))) << "step " << step;
            ASSERT_EQ(caches.at(k)->index(), k) << "step " << step;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SceneCacheRootIndices, ::testing::Values(4u, 17u, 321u));

// The caches list the layers' children and the roots as the layers do,
// each cache's index its place and its parent the cache of its layer's
// parent.
void expectCachesFollowLayers(const LayerScene& s, const QVector<Layer*>& layers, const std::string& where)
{
    QVector<LayerCache*> roots;
    for (Layer* root : s.scene.rootLayers())
        roots.append(s.layerCache(root));
    EXPECT_EQ(s.cache->rootLayers(), roots) << where;
    for (int k = 0; k < roots.size(); ++k)
        EXPECT_EQ(roots.at(k)->index(), k) << where;
    for (Layer* layer : layers) {
        QVector<LayerCache*> children;
        for (Layer* child : layer->children())
            children.append(s.layerCache(child));
        // A failed ASSERT leaves only this helper, not the test that called it. It stands before
        // the first use of the pointer, which the lines below follow.
        ASSERT_NE(s.layerCache(layer), nullptr) << where;
        EXPECT_EQ(s.layerCache(layer)->children(), children) << where;
        for (int k = 0; k < children.size(); ++k)
            EXPECT_EQ(children.at(k)->index(), k) << where;
        // A root layer has no parent layer, and its cache must then have no parent cache either.
        LayerCache* parent = layer->parentLayer() ? s.layerCache(layer->parentLayer()) : nullptr;
        EXPECT_EQ(s.layerCache(layer)->parentLayerCache(), parent) << where;
    }
}

// Layers moved among their siblings, sent under other layers and back to
// the root while a pass runs: the events wait for the pass to end, and
// then the caches list the layers' children and the roots as the layers
// do, each cache's index its place.
class SceneCacheMovesDuringAPass : public ::testing::TestWithParam<unsigned>
{};

TEST_P(SceneCacheMovesDuringAPass, EndWithTheLayersTree)
{
    std::mt19937 random(GetParam());
    auto pick = [&](int size) { return std::uniform_int_distribution<int>(0, size - 1)(random); };
    for (int round = 0; round < 6; ++round) {
        LayerScene s;
        QVector<Layer*> layers;
        const int count = 4 + pick(12);
        // A parent is picked only among layers already made, so the tree cannot contain a loop.
        // The test for i > 0 comes first because pick(0) would have no number to give. About half
        // of the later layers stay at the root.
        for (int i = 0; i < count; ++i)
            layers.append(s.addLayer(i > 0 && pick(2) == 0 ? layers.at(pick(i)) : nullptr));
        s.makeCache();
        s.pass();
        const int moves = 1 + pick(6);
        s.cache->markDirty(0x80);
        s.pass(EvaluationContext(), false, [&] {
            for (int m = 0; m < moves; ++m) {
                Layer* layer = layers.at(pick(count));
                Layer* parent = layer->parentLayer();
                // The layers themselves change at once during the pass, so counts read here are
                // current for each move even though the caches lag behind. The count includes the
                // layer itself, which makes 0 to siblings - 1 its possible places.
                const int siblings = parent ? parent->childCount() : s.scene.rootLayerCount();
                Layer* other = layers.at(pick(count));
                switch (pick(3)) {
                case 0:
                    s.scene.moveLayerToIndex(layer, pick(siblings));
                    break;
                case 1:
                    // A layer may not go under itself or under one of its own descendants. Such a
                    // draw is skipped, so a round can make fewer moves than it drew. The + 1
                    // admits the place after the last child.
                    if (other != layer && !other->hasParentLayer(layer))
                        layer->setParentLayer(other, pick(other->childCount() + 1));
                    break;
                default:
                    layer->setParentLayer(nullptr, pick(s.scene.rootLayerCount() + 1));
                    break;
                }
            }
        });
        expectCachesFollowLayers(s, layers, "round " + std::to_string(round));
    }
}

// Range leaves out its end, so the seeds are 1 to 199, and with six rounds each that makes 1194
// trees.
INSTANTIATE_TEST_SUITE_P(Seeds, SceneCacheMovesDuringAPass, ::testing::Range(1u, 200u));

// The same, for the runs of moves whose replay one by one went wrong: each
// replayed move met the layers' tree as it stood at the end of the pass.
// The layers are made at the root, the last made in front; `build` then
// arranges them before the first pass, `moves` runs during the second.
struct HeldMoves
{
    const char* name;
    int count;
    // Both functions address layers by order of creation: l[0] is the first made and so starts as
    // the last root. The scene is passed to `moves` because moving by index is a call on the
    // scene, while changing parent is one on the layer.
    std::function<void(QVector<Layer*>&)> build;
    std::function<void(Scene&, QVector<Layer*>&)> moves;
};

TEST(SceneCacheHeldMoves, NamedRunsEndWithTheLayersTree)
{
    const std::vector<HeldMoves> cases = {
        {"a parent sent under the child that left it", 3,
         [](QVector<Layer*>& l) { l[1]->setParentLayer(l[0], 0); },
         [](Scene&, QVector<Layer*>& l) {
             // The child has to leave first, since l[0] cannot go under a layer it still holds.
             // The roots go from l2, l0 with l1 under l0, to l1, l2 with l0 under l1.
             l[1]->setParentLayer(nullptr, 0);
             l[0]->setParentLayer(l[1], 0);
         }},
        {"a chain turned upside down", 4,
         [](QVector<Layer*>& l) {
             l[1]->setParentLayer(l[0], 0);
             l[2]->setParentLayer(l[1], 0);
             l[3]->setParentLayer(l[2], 0);
         },
         [](Scene&, QVector<Layer*>& l) {
             // Works from the deepest layer up, so each layer has already lost its child when it
             // goes under its former one. l0 > l1 > l2 > l3 becomes l3 > l2 > l1 > l0.
             l[3]->setParentLayer(nullptr, 0);
             l[2]->setParentLayer(l[3], 0);
             l[1]->setParentLayer(l[2], 0);
             l[0]->setParentLayer(l[1], 0);
         }},
        {"two layers that trade parents", 4,
         [](QVector<Layer*>& l) {
             l[2]->setParentLayer(l[0], 0);
             l[3]->setParentLayer(l[1], 0);
         },
         [](Scene&, QVector<Layer*>& l) {
             // l[2] goes in at index 1, behind l[3], but ends at index 0 once l[3] has left. The
             // index given with a move can thus differ from the place the layer has when the pass
             // ends.
             l[2]->setParentLayer(l[1], 1);
             l[3]->setParentLayer(l[0], 0);
         }},
        {"a run of moves among the roots", 5, [](QVector<Layer*>&) {},
         [](Scene& scene, QVector<Layer*>& l) {
             // The roots start as l4, l3, l2, l1, l0, so this first move leaves l[0] where it is.
             // The others then give l1, l0, l4, l2, l3, with l[0] moved twice in one run.
             scene.moveLayerToIndex(l[0], 4);
             scene.moveLayerToIndex(l[1], 0);
             scene.moveLayerToIndex(l[2], 2);
             scene.moveLayerToIndex(l[0], 1);
         }},
        {"a run of moves among one layer's children", 5,
         [](QVector<Layer*>& l) {
             for (int i = 1; i < 5; ++i)
                 l[i]->setParentLayer(l[0], 0);
         },
         [](Scene& scene, QVector<Layer*>& l) {
             // Each child was put in at index 0, so they start as l4, l3, l2, l1 and l[1] is
             // already at 3.
             scene.moveLayerToIndex(l[1], 3);
             scene.moveLayerToIndex(l[2], 0);
             scene.moveLayerToIndex(l[4], 2);
         }},
        {"a child moved, sent to the root and moved there", 4,
         [](QVector<Layer*>& l) {
             l[1]->setParentLayer(l[0], 0);
             l[2]->setParentLayer(l[0], 1);
         },
         [](Scene& scene, QVector<Layer*>& l) {
             // The first index counts among the children of l[0], the later one among the roots,
             // as l[2] has changed lists in between. l[3] then leaves the roots, which shifts the
             // places there once more.
             scene.moveLayerToIndex(l[2], 0);
             l[2]->setParentLayer(nullptr, 0);
             scene.moveLayerToIndex(l[2], 2);
             l[3]->setParentLayer(l[0], 1);
         }},
    };
    for (const HeldMoves& c : cases) {
        LayerScene s;
        QVector<Layer*> layers;
        for (int i = 0; i < c.count; ++i)
            layers.append(s.addLayer());
        // The layers are arranged before the caches exist, so only the calls in `moves` go through
        // the replay.
        c.build(layers);
        s.makeCache();
        s.pass();
        s.cache->markDirty(0x80);
        s.pass(EvaluationContext(), false, [&] { c.moves(s.scene, layers); });
        expectCachesFollowLayers(s, layers, c.name);
        // The next pass walks the tree the caches now hold.
        s.cache->markDirty(0x80);
        s.pass();
        expectCachesFollowLayers(s, layers, std::string(c.name) + ", after one more pass");
    }
}

// A layer cache never takes a parent from under itself: the loop would be
// followed for ever by marking dirty and by the global transform.
TEST(LayerCacheParent, RefusesAParentUnderItself)
{
    LayerScene s;
    Layer* top = s.addLayer();
    Layer* middle = s.addLayer(top);
    Layer* bottom = s.addLayer(middle);
    s.makeCache();
    LayerCache* topCache = s.layerCache(top);
    for (Layer* below : {middle, bottom}) {
        // Calls the cache directly, past the scene, so the layers keep their tree and only the
        // cache's own check stands in the way. It is tried with a direct child and with one two
        // levels down.
        topCache->setParentLayerCache(s.layerCache(below));
        EXPECT_EQ(topCache->parentLayerCache(), nullptr);
    }
    topCache->setParentLayerCache(topCache);
    EXPECT_EQ(topCache->parentLayerCache(), nullptr);
    // This has to come to an end, which it would not if one of the refused parents had been taken.
    // The two lower links are then checked to be as they were.
    topCache->markDirty(0x80);
    EXPECT_EQ(s.layerCache(bottom)->parentLayerCache(), s.layerCache(middle));
    EXPECT_EQ(s.layerCache(middle)->parentLayerCache(), topCache);
}

} // namespace scene_cache_test
} // namespace krel
