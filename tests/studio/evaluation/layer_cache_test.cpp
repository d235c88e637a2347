/*
 * Checks the cache that stands for a layer during evaluation: what it takes from its parents, its
 * channel records, its child list and dirty marks, the data it stores when rendered, its stream
 * format and its thumbnails. Tests mostly build a LayerScene, add layers and nodes, call
 * makeCache() and look up each layer's cache; the order matters, since lookups need the cache
 * tree. Those that need evaluated output then run a pass, while others set values or data straight
 * on the cache. Channels are named by bits, so 1, 2 and 4 are separate channels and one record may
 * serve several. The stream tests write a record to a byte array and read it back whole, cut short
 * or with fields removed.
 */
#include "layer_scene_fixture.h"

#include "studio/evaluation/layer_rendering.h"
#include "studio/evaluation/layout_offset.h"
#include "studio/parameters/event_code.h"
#include "support/test_support.h"
#include "tests/kernel/render/render_fixtures.h"
#include "tests/studio/document/event_log.h"

#include "kernel/paint/material.h"
#include "kernel/raster/raster_utilities.h"

#include <gtest/gtest.h>

#include <QDataStream>

#include <functional>
#include <random>
#include <string>

namespace krel {
namespace layer_cache_test {

using test::LayerScene;
using test::PaintNode;

// Events carry their sender as void*. The cast to the base comes first because that base may lie
// at another address than the Layer itself, and a receiver could not correct this once the type is
// lost.
void* sender(Layer* layer)
{
    return static_cast<AbstractParameterModel*>(layer);
}

// The values are set on the caches, not on the layers, so no pass is needed for them to count.
TEST(LayerCache, FamilyOpacityMultipliesThroughParentsAndStopsAtZero)
{
    LayerScene s;
    Layer* parent = s.addLayer();
    Layer* child = s.addLayer(parent);
    s.makeCache();
    LayerCache* p = s.layerCache(parent);
    LayerCache* c = s.layerCache(child);
    ASSERT_EQ(c->parentLayerCache(), p);
    p->setValue(Layer::OpacityParameter, 50.0);
    c->setValue(Layer::OpacityParameter, 80.0);
    // Opacities are percentages: 50 of 80 is 50 * 80 / 100 = 40.
    EXPECT_DOUBLE_EQ(c->familyOpacity(), 40.0);
    for (double own : {0.0, -5.0}) {
        c->setValue(Layer::OpacityParameter, own);
        EXPECT_DOUBLE_EQ(c->familyOpacity(), 0.0);
    }
    // A negative parent gives 0 as well, not -1 from multiplying it with the child's full 100.
    p->setValue(Layer::OpacityParameter, -1.0);
    c->setValue(Layer::OpacityParameter, 100.0);
    EXPECT_DOUBLE_EQ(c->familyOpacity(), 0.0);
}

TEST(LayerCache, VisibilityInheritsOnlyForValueZero)
{
    LayerScene s;
    Layer* parent = s.addLayer();
    Layer* child = s.addLayer(parent);
    s.makeCache();
    LayerCache* p = s.layerCache(parent);
    LayerCache* c = s.layerCache(child);
    // The first two fields are the visibility values set on the parent and the child, the last two
    // the answers expected from each.
    struct Case
    {
        int parent;
        int child;
        bool rootVisible;
        bool childVisible;
    };
    // With 0 a layer asks its parent, and a root has none to ask and is visible. A 2 shows the
    // child even under a hidden parent, as in {1, 2}. Other values hide it: 1, and also the
    // unknown 7 under a visible parent.
    const Case cases[] = {
        {0, 0, true, true}, {1, 0, false, false}, {2, 0, true, true},
        {2, 1, true, false}, {1, 2, false, true}, {2, 7, true, false},
    };
    for (const Case& k : cases) {
        p->setValue(Layer::VisibilityParameter, k.parent);
        c->setValue(Layer::VisibilityParameter, k.child);
        EXPECT_EQ(p->isVisible(), k.rootVisible) << k.parent << " " << k.child;
        EXPECT_EQ(c->isVisible(), k.childVisible) << k.parent << " " << k.child;
    }
}

TEST(LayerCache, ALayerWithoutRenderNodesHasNoDataAndTakesItsChildrensBounds)
{
    LayerScene s;
    Layer* parent = s.addLayer();
    Layer* child = s.addLayer(parent);
    s.addPaint(child);
    s.makeCache();
    LayerCache* p = s.layerCache(parent);
    LayerCache* c = s.layerCache(child);
    // Records come from render nodes, and the parent has none, so each question about a channel
    // must be answered without one: null data, not renderable, invalid bounds.
    EXPECT_EQ(p->channelCount(), 0);
    EXPECT_EQ(p->dataCache(1), nullptr);
    EXPECT_FALSE(p->isRenderable(1));
    EXPECT_FALSE(p->localBounds(1).isValid());
    s.pass();
    ASSERT_NE(c->dataCache(1), nullptr);
    EXPECT_TRUE(c->isRenderable(1));
    // The child's family bounds, moved by its transform, are the parent's.
    c->setLocalTransform(trans_affine::translation(5, 7));
    // The child's 10 by 10 output at the origin, moved by (5, 7), spans (5, 7) to (15, 17). The
    // recalculation is called by hand because the transform was set outside a pass.
    p->recalcFamilyBounds(1);
    EXPECT_EQ(p->familyBounds(1), bounds_d(5, 7, 15, 17));
}

// The second node is in the layer before the caches are made, but its channel arrives only with
// the event, so the test decides the bits.
TEST(LayerCache, RenderNodeRemovalWalksTheRecordsByTheirBits)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    PaintNode* first = s.addPaint(layer, DataRaster, 3);
    auto* second = new PaintNode;
    s.scene.insertNode(second);
    layer->addNode(second);
    s.makeCache();
    LayerCache* lc = s.layerCache(layer);
    unsigned int two = 2;
    lc->receiveEvent(RenderNodeAdded, sender(layer), second, &two);
    ASSERT_EQ(lc->channelCount(), 2);
    // Two records now cover channel 2: the first node's with bits 3 and the second's with bits 2.
    // A lookup answers with the first that matches, hence 3.
    EXPECT_EQ(lc->channelBitsFor(2), 3u);

    // Bit 2 is taken from every record that has it, not just from the second node's. The first
    // record goes from 3 to 1 and stays, the second from 2 to 0 and is dropped.
    lc->receiveEvent(RenderNodeRemoved, sender(layer), second, &two);
    ASSERT_EQ(lc->channelCount(), 1);
    EXPECT_EQ(lc->channelBitsFor(1), 1u);
    EXPECT_EQ(lc->renderCache(1), s.cache->cacheForNode(first, false));

    // More bits than the record holds: 7 takes away the 1 that is left, and a record without bits
    // does not remain.
    unsigned int all = 7;
    lc->receiveEvent(RenderNodeRemoved, sender(layer), first, &all);
    EXPECT_EQ(lc->channelCount(), 0);
}

// A node that already has a record gets no second one. Its bits grow from 1 to 1 | 4 = 5, in the
// layer's record and in the render cache's own channels alike, and listeners hear of it once.
TEST(LayerCache, RenderNodeSetJoinsAnExistingRecordAndAnnouncesIt)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    PaintNode* node = s.addPaint(layer, DataRaster, 1);
    s.makeCache();
    LayerCache* lc = s.layerCache(layer);
    test::EventLog log;
    lc->addEventListener(&log, "log");
    unsigned int four = 4;
    lc->receiveEvent(RenderNodeAdded, sender(layer), node, &four);
    EXPECT_EQ(lc->channelCount(), 1);
    EXPECT_EQ(lc->channelBitsFor(4), 5u);
    auto* rc = static_cast<SceneNodeCache*>(s.cache->cacheForNode(node, false));
    EXPECT_EQ(rc->renderChannels(), 5u);
    EXPECT_EQ(log.count(RenderCacheAttached), 1);
    // True if either of the two bits is set; the test does not ask for both.
    EXPECT_TRUE(lc->dirtyType() & 0x180);
    // The log is destroyed before the scene, so it has to stop listening while the cache still
    // exists.
    lc->removeEventListener(&log);
}

TEST(LayerCache, DirtinessClimbsToEveryAncestorAndNeverDown)
{
    LayerScene s;
    Layer* top = s.addLayer();
    Layer* middle = s.addLayer(top);
    Layer* bottom = s.addLayer(middle);
    s.makeCache();
    // The first pass publishes values the parent links read: one more
    // settles them.
    s.pass();
    s.pass();
    for (Layer* l : {top, middle, bottom})
        ASSERT_EQ(s.layerCache(l)->dirtyType(), 0u);
    // The mark arrives with 0x80 added, on the layer itself and on its parent, so both are checked
    // against 0x10 + 0x80 = 0x90.
    s.layerCache(middle)->markDirty(0x10);
    // The child hears of it only through its parent link (upstream
    // parameters), never with the layer's own bits.
    EXPECT_EQ(s.layerCache(bottom)->dirtyType() & 0x10, 0u);
    EXPECT_EQ(s.layerCache(middle)->dirtyType() & 0x90, 0x90u);
    EXPECT_EQ(s.layerCache(top)->dirtyType() & 0x90, 0x90u);
}

TEST(LayerCache, ChildListKeepsIndicesInStep)
{
    LayerScene s;
    Layer* parent = s.addLayer();
    Layer* a = s.addLayer(parent);
    Layer* b = s.addLayer(parent);
    Layer* c = s.addLayer(parent);
    s.makeCache();
    LayerCache* p = s.layerCache(parent);
    LayerCache* ca = s.layerCache(a);
    LayerCache* cb = s.layerCache(b);
    LayerCache* cc = s.layerCache(c);
    // Each new child went to the front.
    EXPECT_EQ(p->children(), (QVector<LayerCache*>{cc, cb, ca}));
    // Adding a child that is already listed changes neither the count nor its place: the last one,
    // at reverse index 0, is still ca.
    p->addChild(cb);
    EXPECT_EQ(p->childCount(), 3);
    EXPECT_EQ(p->childAtReverseIndex(0), ca);
    // Three children have the indices 0 to 2. One past the end gives null instead of failing.
    EXPECT_EQ(p->childAtIndex(3), nullptr);
    // Taking away the front child closes the gap, so both remaining caches move down by one and
    // their stored indices must follow.
    p->removeChild(cc);
    EXPECT_EQ(p->children(), (QVector<LayerCache*>{cb, ca}));
    EXPECT_EQ(cb->index(), 0);
    EXPECT_EQ(ca->index(), 1);
    EXPECT_TRUE(ca->hasParentLayerCache(p));
    EXPECT_FALSE(p->hasParentLayerCache(ca));
    // The family starts with the cache itself, followed by its children in list order.
    QVector<LayerCache*> family;
    p->gatherFamily(family);
    EXPECT_EQ(family, (QVector<LayerCache*>{p, cb, ca}));
}

// The caches' layer tree follows the layers' through seeded moves: layers
// taken under other parents one at a time or many together (as a group
// takes its layers), moved among their siblings, taken to the root and
// back, and a parent's last child taken away before others are put in
// behind, and a parent emptied one child at a time from either end. After
// each step every cache lists its children as the layer does, each layer
// and cache with its position as index.
TEST(LayerCache, ChildListsFollowTheLayersThroughMoves)
{
    // Fixed seeds make a failing run repeatable; the trace names the seed and the messages name
    // the step.
    for (unsigned seed : {7u, 8u, 9u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        LayerScene s;
        QVector<Layer*> parents;
        QVector<Layer*> children;
        for (int i = 0; i < 4; ++i)
            parents.append(s.addLayer());
        // The children go to the first three parents only. The fourth starts out empty, so moves
        // into and out of an empty list occur too.
        for (int i = 0; i < 40; ++i)
            children.append(s.addLayer(parents.at(i % 3)));
        s.makeCache();
        auto pick = [&rng](const QVector<Layer*>& from) { return from.at(int(rng() % unsigned(from.size()))); };
        // Compares lists and indices for the four parents. An ASSERT inside a lambda leaves only
        // the lambda, so after a mismatch the loop goes on with its next step.
        auto expectInStep = [&](int step) {
            for (Layer* parent : qAsConst(parents)) {
                QVector<LayerCache*> expected;
                for (Layer* child : parent->children())
                    expected.append(s.layerCache(child));
                ASSERT_EQ(s.layerCache(parent)->children(), expected) << "step " << step;
                for (int k = 0; k < parent->childCount(); ++k) {
                    Layer* child = parent->childAtIndex(k);
                    ASSERT_EQ(child->index(), k) << "step " << step;
                    ASSERT_EQ(s.layerCache(child)->index(), k) << "step " << step;
                }
            }
        };
        // Step -1 stands for the state before any move.
        expectInStep(-1);
        for (int step = 0; step < 300; ++step) {
            // Out of 12 values, 0 to 3 put a child under a parent, 4 and 5 move it among its
            // siblings, 6 takes it to the root, 7 replaces a last child, 8 and 9 move many at
            // once, and 10 and 11 empty a parent.
            const int r = int(rng() % 12);
            if (r >= 10) {
                // A parent's children go to the root one at a time, from the
                // front (as undoing a group does) or from the back.
                Layer* parent = pick(parents);
                const bool front = r == 10;
                // Each turn takes one child away, so the loop ends. Both ways keep the order at
                // the root: from the front the children go to places 0, 1, 2, from the back each
                // goes to place 0 ahead of the one before it.
                for (int k = 0; parent->childCount() > 0; ++k) {
                    Layer* child = parent->childAtIndex(front ? 0 : parent->childCount() - 1);
                    child->setParentLayer(nullptr, front ? k : 0);
                }
            } else if (r < 4) {
                Layer* parent = pick(parents);
                // The place may equal the child count, which puts the layer behind the last one.
                pick(children)->setParentLayer(parent, int(rng() % unsigned(parent->childCount() + 1)));
            } else if (r < 6) {
                Layer* child = pick(children);
                Layer* parent = child->parentLayer();
                const int siblings = parent ? parent->childCount() : s.scene.rootLayerCount();
                // The place runs from -1 to one less than the number of siblings: with 3 siblings,
                // -1 to 2. The test asks only that layers and caches agree afterwards, not where
                // the layer ended up.
                s.scene.moveLayerToIndex(child, int(rng() % unsigned(siblings + 1)) - 1);
            } else if (r < 7) {
                Layer* child = pick(children);
                child->setParentLayer(nullptr, int(rng() % unsigned(s.scene.rootLayerCount() + 1)));
            } else if (r < 8) {
                // The last child goes; others come in behind the rest.
                Layer* parent = pick(parents);
                // An empty parent is asked for index -1 and gives null, so nothing is taken away.
                // The new parent may be the same one, in which case the last child moves to the
                // front.
                if (Layer* last = parent->childAtIndex(parent->childCount() - 1))
                    last->setParentLayer(rng() % 2 ? nullptr : pick(parents), 0);
                // One to three tries. A child already under this parent is passed over, so fewer
                // may come in.
                for (int k = 1 + int(rng() % 3); k > 0; --k) {
                    Layer* child = pick(children);
                    if (child->parentLayer() != parent)
                        child->setParentLayer(parent, parent->childCount());
                }
            } else {
                // Many layers under one parent in one go, at its end.
                Layer* parent = pick(parents);
                // The hold lasts to the end of this branch, so it is released before
                // expectInStep() looks at the lists.
                LinkPlacementHold hold(&s.scene);
                // From 0 to 11 layers; with 0 the hold is taken and released with nothing moved.
                for (int k = int(rng() % 12); k > 0; --k) {
                    Layer* child = pick(children);
                    if (child->parentLayer() != parent)
                        child->setParentLayer(parent, parent->childCount());
                }
            }
            expectInStep(step);
        }
    }
}

TEST(LayerCache, CacheForNodeAnswersForTheLayerAndItsBoltsOnly)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    auto* bolt = new test::HookBolt;
    bolt->init();
    layer->addBolt(bolt);
    PaintNode* node = s.addPaint(layer);
    s.makeCache();
    LayerCache* lc = s.layerCache(layer);
    EXPECT_EQ(lc->cacheForNode(layer, false), lc);
    ASSERT_EQ(lc->bolts().size(), 1);
    EXPECT_EQ(lc->cacheForNode(bolt, false), lc->bolts().first());
    // Even the deep lookup does not find the render node here. Its cache belongs to the scene's
    // cache, and the layer cache only refers to it.
    EXPECT_EQ(lc->cacheForNode(node, true), nullptr);
}

TEST(LayerCache, DirtyRectanglesKeepThePreviousChangeUntilTheNextClean)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    s.addPaint(layer);
    s.makeCache();
    LayerCache* lc = s.layerCache(layer);
    // The first rectangle is carried through a marking and a clean, which turns it into the
    // previous change. It is still reported, since what was drawn there has to be covered again.
    lc->setDirtyRect(bounds_d(0, 0, 4, 4), 1);
    lc->markWashing();
    lc->markClean();
    EXPECT_EQ(lc->dirtyRect(1), bounds_d(0, 0, 4, 4));
    lc->setDirtyRect(bounds_d(10, 10, 12, 12), 1);
    // The new change is joined with the previous one: (0, 0, 4, 4) and (10, 10, 12, 12) together
    // span (0, 0, 12, 12).
    EXPECT_EQ(lc->dirtyRect(1), bounds_d(0, 0, 12, 12));
    // Invalid bounds stand for the scene's last output.
    lc->setDirtyRect(bounds_d(), 1);
    // The latest rectangle replaces the one at (10, 10) instead of growing it. No pass has run, so
    // there is no scene output to add, and only the previous change is left.
    EXPECT_EQ(lc->dirtyRect(1), bounds_d(0, 0, 4, 4));
}

TEST(LayerCache, BoltCachesGoWithTheirBoltAndTheirLayerCache)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    auto* kept = new test::HookBolt;
    kept->init();
    layer->addBolt(kept);
    s.makeCache();
    LayerCache* lc = s.layerCache(layer);
    // This bolt arrives when the layer cache already exists, so its cache has to be made in answer
    // to the change rather than by makeCache().
    auto* added = new test::HookBolt;
    added->init();
    layer->addBolt(added);
    ASSERT_EQ(lc->bolts().size(), 2);
    layer->removeBolt(added);
    ASSERT_EQ(lc->bolts().size(), 1);
    EXPECT_TRUE(lc->dirtyType() & 0x100);
    // After removeBolt() the bolt belongs to the caller again, so the test deletes it. Its cache
    // is already gone by then, as the count above shows.
    delete added;
    // The remaining bolt cache is freed with the layer cache (the leak
    // checker holds the test to it).
}

TEST(LayerCache, DisabledBoltsRunNoHook)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    auto* on = new test::HookBolt;
    on->init();
    layer->addBolt(on);
    auto* off = new test::HookBolt;
    off->init();
    // Parameter 1 switches the bolt off. This is done before the caches are made, so the pass
    // never sees it switched on.
    off->setParameterValue(1, false);
    layer->addBolt(off);
    s.addPaint(layer);
    s.makeCache();
    s.pass();
    EXPECT_EQ(on->before.load(), 1);
    EXPECT_EQ(on->afterChildren.load(), 1);
    EXPECT_EQ(on->after.load(), 1);
    // The counters only go up, so a sum of 0 means that none of the four hooks ran.
    EXPECT_EQ(off->before.load() + off->afterChildren.load() + off->after.load() + off->evaluated.load(), 0);
}

// ---- Rendering ----

TEST(LayerRendering, AnIdentityLayerBorrowsTheRenderNodesRaster)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    s.addPaint(layer);
    s.makeCache();
    s.pass();
    LayerCache* lc = s.layerCache(layer);
    // The same pointer: with nothing to transform, the layer shows the node's own raster and makes
    // no copy. The layer therefore must not free it, and has to let go of it when the node's cache
    // drops its data.
    EXPECT_EQ(lc->dataCache(1), lc->renderCache(1)->defaultOutputData(1));
    EXPECT_EQ(lc->dataCacheType(1), int(DataRaster));
}

TEST(LayerRendering, ATranslatedLayerStoresAMovedCopy)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    PaintNode* node = s.addPaint(layer);
    node->position = point_d(1, 2);
    layer->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(10, 5)));
    s.makeCache();
    s.pass();
    LayerCache* lc = s.layerCache(layer);
    auto* source = static_cast<Raster*>(lc->renderCache(1)->defaultOutputData(1));
    auto* stored = static_cast<Raster*>(lc->dataCache(1));
    ASSERT_TRUE(source && stored);
    EXPECT_NE(source, stored);
    // The node's own position is added to the layer's: (1, 2) + (10, 5) = (11, 7). A pure shift
    // changes only the position, so the size stays the same.
    EXPECT_EQ(stored->position, point_d(11, 7));
    EXPECT_EQ(stored->width(), source->width());
}

TEST(LayerRendering, InteractiveQualityResamplesWithTheFastFilter)
{
    Raster source(9, 5, RGBA8, Color(0, 0, 0, 0, 0));
    // Each pixel has a single byte of its four set, and which one depends on (x + y) % 4.
    // Neighbours therefore always differ, and the two filters give results that can be told apart.
    for (unsigned int y = 0; y < 5; ++y)
        for (unsigned int x = 0; x < 9; ++x)
            source.pixelData()[y * source.scanWidth() + x * 4 + (x + y) % 4] = 255;
    LayerScene s;
    Layer* layer = s.addLayer();
    s.makeCache();
    LayerCache* lc = s.layerCache(layer);
    lc->setValue(Layer::FilterModeParameter, 2);
    // A quarter turn with a shift by fractions of a pixel cannot be done by moving the raster, so
    // it has to be resampled.
    const trans_affine m = trans_affine::rotation(kPi / 2) * trans_affine::translation(20.3, 0.4);
    const bounds_d clip(0, 0, 40, 40);
    for (EvaluationQuality quality : {DraftQuality, FullQuality}) {
        LayerRendering::renderRasterToCache(&source, lc, m, clip, 1,
                                            EvaluationContext(bounds_d(), quality, DefaultTarget));
        // No channel record: nothing is stored.
        EXPECT_EQ(lc->dataCache(1), nullptr);
    }
    // The node is added after makeCache(), and the layer cache gets its channel record from that
    // change. From here on the results have a place to be stored.
    PaintNode* node = s.addPaint(layer);
    Q_UNUSED(node)
    ASSERT_EQ(lc->channelCount(), 1);
    // In the order of the loop below: draft quality overrules the layer's filter mode 2 with the
    // fast filter, full quality keeps to it and uses the bilinear one.
    const RasterUtilities::RasterFilter expected[] = {RasterUtilities::Fast, RasterUtilities::Bilinear};
    int i = 0;
    for (EvaluationQuality quality : {DraftQuality, FullQuality}) {
        LayerRendering::renderRasterToCache(&source, lc, m, clip, 1,
                                            EvaluationContext(bounds_d(), quality, DefaultTarget));
        auto* stored = static_cast<Raster*>(lc->dataCache(1));
        // The reference is drawn by the same transform function with the filter named outright, so
        // equal pixels show which filter was chosen. The caller owns it.
        std::unique_ptr<Raster> reference(RasterUtilities::transformRaster(&source, m, bounds_i(0, 0, 40, 40),
                                                                           expected[i++]));
        ASSERT_TRUE(stored && reference);
        EXPECT_TRUE(*stored == *reference) << int(quality);
    }
}

// A stroke thickness and the rectangle the stored raster must then cover, in whole pixels.
struct ShapeCase
{
    double thickness;
    bounds_d raster;
};

class ShapeRendering : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P(ShapeRendering, VectorContentCoversItsBoundsGrownByTwiceTheStroke)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    s.addPaint(layer, DataGraphic);
    s.makeCache();
    LayerCache* lc = s.layerCache(layer);
    Material material;
    Stroke stroke;
    stroke.setThickness(GetParam().thickness);
    material.setStroke(stroke);
    // The stroke comes from the layer's material, set as a cache value. prepareForEvaluation()
    // follows it and comes before the rendering.
    lc->setValue(Layer::MaterialParameterId, QVariant::fromValue(material));
    lc->prepareForEvaluation();
    Graphic graphic;
    graphic.material.setStrokeFill(NoFill);
    // Uneven bounds show the rounding: outward to whole pixels, so without a stroke they become
    // (0, 0, 11, 11). A stroke of 2 first grows them by 4 on each side to (-3.5, -3.5, 14.2,
    // 14.7), which rounds to (-4, -4, 15, 15).
    const bounds_d bounds(0.5, 0.5, 10.2, 10.7);
    LayerRendering::renderShapeToCache(&graphic, lc, trans_affine(), bounds, trans_affine(), 1, EvaluationContext());
    auto* raster = static_cast<Raster*>(lc->dataCache(1));
    ASSERT_NE(raster, nullptr);
    const bounds_d expected = GetParam().raster;
    EXPECT_EQ(raster->width(), unsigned(expected.width()));
    EXPECT_EQ(raster->height(), unsigned(expected.height()));
    EXPECT_EQ(raster->position, point_d(expected.x1, expected.y1));
    EXPECT_TRUE(raster->isPremultiplied());
}

INSTANTIATE_TEST_SUITE_P(Strokes, ShapeRendering,
                         ::testing::Values(ShapeCase{0.0, bounds_d(0, 0, 11, 11)},
                                           ShapeCase{2.0, bounds_d(-4, -4, 15, 15)}));

TEST(LayerRendering, MissingGraphicsAndBoundsGiveEmptyOrNullRasters)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    s.addPaint(layer, DataGraphic);
    s.makeCache();
    LayerCache* lc = s.layerCache(layer);
    // Without a graphic the size is cut down, 6.7 by 3.2 to 6 by 3, unlike the outward rounding
    // for drawn content.
    LayerRendering::renderShapeToCache(nullptr, lc, trans_affine(), bounds_d(0, 0, 6.7, 3.2), trans_affine(), 1,
                                       EvaluationContext());
    auto* empty = static_cast<Raster*>(lc->dataCache(1));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->width(), 6u);
    EXPECT_EQ(empty->height(), 3u);
    // Invalid bounds leave no size to allocate. The channel still gets a raster object, but a null
    // one, and having a graphic makes no difference to that.
    LayerRendering::renderShapeToCache(nullptr, lc, trans_affine(), bounds_d(), trans_affine(), 1, EvaluationContext());
    EXPECT_TRUE(static_cast<Raster*>(lc->dataCache(1))->isNull());
    Graphic graphic;
    LayerRendering::renderShapeToCache(&graphic, lc, trans_affine(), bounds_d(), trans_affine(), 1, EvaluationContext());
    EXPECT_TRUE(static_cast<Raster*>(lc->dataCache(1))->isNull());
}

// ---- Mends ----

TEST(LayerCacheMends, AnErasedRenderCacheLeavesNoDanglingPointerAndIsRepainted)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    PaintNode* node = s.addPaint(layer);
    s.makeCache();
    s.pass();
    LayerCache* lc = s.layerCache(layer);
    ASSERT_NE(lc->dataCache(1), nullptr);
    ASSERT_EQ(lc->dataCache(1), lc->renderCache(1)->defaultOutputData(1));
    const int before = node->evaluations.load();
    // Kept only to compare addresses. What it points to may be freed by the next call, so it must
    // not be read through.
    void* borrowed = lc->dataCache(1);
    // The hard limit: every cache drops its data.
    s.cache->reduceMemory(HardLimitReached);
    EXPECT_NE(lc->renderCache(1)->defaultOutputData(1), borrowed);
    EXPECT_EQ(lc->dataCache(1), nullptr);
    EXPECT_TRUE(lc->isDirty());
    // Called while the channel has no data, which it has to cope with before the next pass brings
    // new data.
    lc->regenerateThumbnails();
    s.pass();
    // The count must rise: the node was painted again, and the layer did not go back to an old
    // pointer.
    EXPECT_GT(node->evaluations.load(), before);
    ASSERT_NE(lc->dataCache(1), nullptr);
    EXPECT_EQ(lc->dataCache(1), lc->renderCache(1)->defaultOutputData(1));
}

TEST(LayerCacheMends, ReplacedDataLivesUntilThePassEnds)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    s.addPaint(layer);
    // With a position the layer stores a copy of its own instead of borrowing the node's raster,
    // so the second pass has something of the layer's to replace.
    layer->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(3, 0)));
    s.makeCache();
    s.pass();
    LayerCache* lc = s.layerCache(layer);
    auto* first = static_cast<Raster*>(lc->dataCache(1));
    ASSERT_NE(first, nullptr);
    layer->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(4, 0)));
    // A reader on the GUI thread holds the first raster while the job
    // replaces it; it must stay readable until the pass has ended.
    unsigned int widthSeen = 0;
    // The callback reads the first raster while the pass is under way. Once pass() has returned,
    // first may be freed and is not used again.
    s.pass(EvaluationContext(), true, [&] { widthSeen = first->width(); });
    EXPECT_EQ(widthSeen, 10u);
    EXPECT_NE(lc->dataCache(1), nullptr);
    EXPECT_EQ(static_cast<Raster*>(lc->dataCache(1))->position, point_d(4, 0));
}

// ---- Streams ----

TEST(LayerCacheStreams, LayoutOffsetRoundTrips)
{
    const LayoutOffset offset(1, 2, 3, 4);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << offset;
    // Two leading bytes and four doubles of 8 bytes each, 34 in all. The tail computed for the
    // layer record further down counts on this size.
    EXPECT_EQ(bytes.size(), 2 + 4 * 8);
    QDataStream in(bytes);
    LayoutOffset back;
    in >> back;
    EXPECT_EQ(back, offset);
}

TEST(LayerCacheStreams, AVersionOneChannelRecordTakesTheFamilyBoundsForLayout)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The record is written by hand, field by field, as version 1 has it. The twelve doubles are
    // three rectangles of four, and the last of them, (3, 4, 5, 6), holds the family bounds.
    out << qint16(1) << qint32(2) << QImage();
    for (double v : {0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 2.0, 2.0, 3.0, 4.0, 5.0, 6.0})
        out << v;
    out << QUuid() << qint32(1);
    out << Graphic();
    QDataStream in(bytes);
    LayerCacheChannel channel;
    in >> channel;
    ASSERT_EQ(in.status(), QDataStream::Ok);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(channel.familyBounds, bounds_d(3, 4, 5, 6));
    // Version 1 has no field for the layout bounds, so they take the family bounds instead of
    // staying empty.
    EXPECT_EQ(channel.familyLayoutBounds, bounds_d(3, 4, 5, 6));
    // Type 2 without data reads back as an empty graphic it owns.
    ASSERT_NE(channel.data, nullptr);
    EXPECT_TRUE(channel.ownsData);
    EXPECT_TRUE(static_cast<Graphic*>(channel.data)->isEmpty());
}

TEST(LayerCacheStreams, ChannelRecordsRoundTripAndACutListIsDropped)
{
    // The channel lives on the stack and is told to own its raster, so the raster goes with it.
    // The list only points to the channel and must not delete it.
    LayerCacheChannel channel(nullptr, 5);
    channel.dataType = DataRaster;
    channel.data = new Raster(3, 2, RGBA8, Color(0, 1, 0, 0, 1));
    channel.ownsData = true;
    channel.dirtyRect = bounds_d(1, 2, 3, 4);
    channel.familyLayoutBounds = bounds_d(-1, -1, 1, 1);
    QVector<LayerCacheChannel*> list{&channel};
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << list;
    QVector<LayerCacheChannel*> back;
    {
        QDataStream in(bytes);
        in >> back;
        ASSERT_EQ(back.size(), 1);
        EXPECT_EQ(back.first()->channelBits, 5u);
        EXPECT_EQ(back.first()->dirtyRect, bounds_d(1, 2, 3, 4));
        EXPECT_EQ(back.first()->familyLayoutBounds, bounds_d(-1, -1, 1, 1));
        ASSERT_NE(back.first()->data, nullptr);
        EXPECT_TRUE(*static_cast<Raster*>(back.first()->data) == *static_cast<Raster*>(channel.data));
    }
    // The cuts fall right at the start, inside the record and one byte before its end. In each
    // case the whole list is dropped rather than left with a half-read channel, and so is what
    // back held before.
    for (int cut : {3, 40, bytes.size() - 1}) {
        QDataStream in(bytes.left(cut));
        in >> back;
        EXPECT_TRUE(back.isEmpty()) << cut;
    }
    qDeleteAll(back);
}

// A record holds the preview made so far: none when no panel asked for one
// before it was written. Read back with its data, the channel makes one
// when asked; a record's own preview, or one without data, is kept.
TEST(LayerCacheStreams, AChannelReadWithoutItsPreviewMakesOneWhenAsked)
{
    struct Case
    {
        bool withPreview;
        bool withData;
        bool stale;
    };
    // Only a channel with data and no preview is stale. With a preview there is nothing to make,
    // and without data there is nothing to make one from.
    for (const Case& c : {Case{false, true, true}, Case{true, true, false}, Case{false, false, false}}) {
        SCOPED_TRACE(testing::Message() << "preview " << c.withPreview << " data " << c.withData);
        LayerCacheChannel channel(nullptr, 1);
        channel.dataType = c.withData ? DataGraphic : 0;
        if (c.withData) {
            Graphic shape = test::rectangle(0, 0, 20, 10);
            test::paintFill(shape, Color(0, 0, 1, 0, 1));
            channel.data = new Graphic(shape);
            channel.ownsData = true;
        }
        if (c.withPreview) {
            channel.thumbnail = QImage(100, 50, QImage::Format_ARGB32);
            channel.thumbnail.fill(Qt::blue);
        }
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << channel;
        QDataStream in(bytes);
        LayerCacheChannel back;
        in >> back;
        ASSERT_EQ(in.status(), QDataStream::Ok);
        EXPECT_EQ(back.thumbnailStale, c.stale);
        EXPECT_EQ(back.thumbnail.isNull(), !c.withPreview);
    }
}

QByteArray layerRecord(LayerCache* cache)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    cache->writeToStream(out, NodeCache::WriteInfo{});
    return bytes;
}

TEST(LayerCacheStreams, OlderStreamVersionsLackTheLaterFields)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    s.makeCache();
    LayerCache* lc = s.layerCache(layer);
    lc->setPadding(LayoutOffset(1, 2, 3, 4));
    lc->setZDepth(2.5);
    lc->setIsClipping(true);
    lc->setPosition(point_d(7, 8));
    const QByteArray full = layerRecord(lc);
    QByteArray base;
    {
        // The qualified call skips the layer's override and writes only the scene-node part. The
        // layer record starts with that part, so its size tells where the layer's own fields
        // begin.
        QDataStream out(&base, QIODevice::WriteOnly);
        lc->SceneNodeCache::writeToStream(out, NodeCache::WriteInfo{});
    }
    // The outline colour is 45 bytes, the layout bounds 32.
    const int tail = 2 + 32 + 8 + 4 + 1;
    // The positions are counted from the end, where the sizes are fixed. The tail is 2 + 32 + 8 +
    // 4 + 1 = 47 bytes, so the colour starts 92 bytes before the end and the layout bounds 124. A
    // field added to the record's end changes these numbers.
    const int colorAt = full.size() - tail - 45;
    const int layoutAt = colorAt - 32;
    struct Case
    {
        QVersionNumber version;
        QByteArray bytes;
    };
    // Older records are made by cutting fields from the current one. For 1.2.4 only the outline
    // colour is left out.
    const QByteArray v124 = full.left(colorAt) + full.mid(colorAt + 45);
    // The scene-node record before 1.2.2 lacks its own layout bounds too.
    const int baseEnd = base.size();
    // Three pieces are left out: the last 32 bytes of the scene-node part, the layer's layout
    // bounds and the colour.
    const QByteArray v121 = full.left(baseEnd - 32) + full.mid(baseEnd, layoutAt - baseEnd) + full.mid(colorAt + 45);
    for (const Case& k : {Case{QVersionNumber(1, 2, 5), full}, Case{QVersionNumber(1, 2, 4), v124},
                          Case{QVersionNumber(1, 2, 1), v121}}) {
        // A new scene for each version, so the values checked below can only have come from the
        // stream.
        LayerScene t;
        Layer* other = t.addLayer();
        t.makeCache();
        LayerCache* back = t.layerCache(other);
        QDataStream in(k.bytes);
        NodeCache::ReadInfo info;
        info.version = k.version;
        back->readFromStream(in, info);
        ASSERT_EQ(in.status(), QDataStream::Ok) << k.version.toString().toStdString();
        // Being at the end matters as much as the status: a reader that expected one field too few
        // would leave bytes behind and shift whatever follows.
        EXPECT_TRUE(in.atEnd()) << k.version.toString().toStdString();
        EXPECT_EQ(back->padding(), LayoutOffset(1, 2, 3, 4));
        EXPECT_DOUBLE_EQ(back->zDepth(), 2.5);
        EXPECT_TRUE(back->isClipping());
        EXPECT_EQ(back->position(), point_d(7, 8));
        EXPECT_EQ(back->familyLayoutBounds(1), back->familyBounds(1));
    }
}

// ---- Thumbnails ----

// The cache of a vector layer drawn at full opacity.
LayerCache* thumbnailLayerCache(LayerScene& s)
{
    Layer* layer = s.addLayer();
    // The node gives the layer cache its record for channel 1, which setDataCache() needs later.
    // It is added before makeCache(), so the record is there from the start.
    s.addPaint(layer, DataGraphic);
    s.makeCache();
    LayerCache* lc = s.layerCache(layer);
    lc->setValue(Layer::OpacityParameter, 100.0);
    return lc;
}

// The layer's first channel shows a blue rectangle of w by h.
void showBlueRectangle(LayerCache* lc, double w, double h)
{
    // The cache is told to own the graphic, so it is not freed here.
    auto* graphic = new Graphic(test::rectangle(0, 0, w, h));
    test::paintFill(*graphic, Color(0, 0, 1, 0, 1));
    lc->setDataCache(DataGraphic, graphic, true, 1);
}

TEST(LayerCacheThumbnails, AWideGraphicFillsTheTopOfATransparentSquare)
{
    LayerScene s;
    LayerCache* lc = thumbnailLayerCache(s);
    showBlueRectangle(lc, 20, 10);
    lc->regenerateThumbnails();
    const QImage thumbnail = lc->dataCacheThumbnail(1);
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.size(), QSize(100, 100));
    EXPECT_EQ(thumbnail.format(), QImage::Format_ARGB32);
    // A 20 by 10 shape is scaled by 5 to fit 100 pixels across, which gives 100 by 50. It fills
    // rows 0 to 49, so row 25 is painted and row 75 is empty.
    EXPECT_GT(qAlpha(thumbnail.pixel(50, 25)), 0);
    EXPECT_EQ(qAlpha(thumbnail.pixel(50, 75)), 0);
}

// A preview is made when asked for after its data changed, with no refresh
// of every layer first: panels ask only for the rows they show.
TEST(LayerCacheThumbnails, APreviewAskedForAfterAChangeShowsTheNewData)
{
    LayerScene s;
    LayerCache* lc = thumbnailLayerCache(s);
    showBlueRectangle(lc, 20, 10);
    QImage thumbnail = lc->dataCacheThumbnail(1);
    ASSERT_EQ(thumbnail.size(), QSize(100, 100));
    EXPECT_GT(qAlpha(thumbnail.pixel(50, 25)), 0);
    EXPECT_EQ(qAlpha(thumbnail.pixel(50, 75)), 0);
    EXPECT_EQ(qAlpha(thumbnail.pixel(75, 20)), 255);

    showBlueRectangle(lc, 10, 20);
    thumbnail = lc->dataCacheThumbnail(1);
    ASSERT_EQ(thumbnail.size(), QSize(100, 100));
    // The 10 by 20 shape now becomes 50 by 100 and fills the left half: column 25 is painted and
    // column 75 empty, where the first preview was opaque.
    EXPECT_GT(qAlpha(thumbnail.pixel(25, 75)), 0);
    EXPECT_EQ(qAlpha(thumbnail.pixel(75, 50)), 0);
    EXPECT_EQ(lc->dataCacheThumbnail(1), thumbnail) << "asked again, it is the same preview";
}

TEST(LayerCacheThumbnails, RastersOfOtherFormatsGetNoneButTurnFresh)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    s.addPaint(layer, DataRaster, 1);
    s.addPaint(layer, DataRaster, 2);
    s.makeCache();
    LayerCache* lc = s.layerCache(layer);
    ASSERT_EQ(lc->channelCount(), 2);
    // The two channels differ only in pixel format. The grey one gets no preview, the RGBA one
    // does, and one must not hold up the other.
    lc->setDataCache(DataRaster, new Raster(40, 20, Gray8, Color(1, 1, 1, 0, 1)), true, 1);
    lc->setDataCache(DataRaster, new Raster(40, 20, RGBA8, Color(1, 1, 1, 0, 1)), true, 2);
    lc->regenerateThumbnails();
    EXPECT_TRUE(lc->dataCacheThumbnail(1).isNull());
    // A raster's preview keeps the shape of the raster, 40 by 20 scaled to 100 by 50, without the
    // square a graphic is placed in.
    EXPECT_EQ(lc->dataCacheThumbnail(2).size(), QSize(100, 50));
    // A graphic without extent gets none (nothing to scale by).
    Graphic flat = test::rectangle(5, 5, 5, 5);
    test::paintFill(flat, Color(0, 0, 1, 0, 1));
    lc->setDataCache(DataGraphic, new Graphic(flat), true, 1);
    lc->regenerateThumbnails();
    EXPECT_TRUE(lc->dataCacheThumbnail(1).isNull());
}

// An empty result shows no preview, whatever the layer's kind: not the
// preview of what it showed before.
struct EmptyResultCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    int dataType;
    // The result that empties the layer.
    std::function<void(LayerCache*)> empty;
};

class LayerCacheEmptyResult : public ::testing::TestWithParam<EmptyResultCase>
{
};

// The preview is first shown to exist, since otherwise its absence later would prove nothing. Then
// the empty result must clear it, and new data must bring it back.
TEST_P(LayerCacheEmptyResult, ClearsThePreview)
{
    const EmptyResultCase& c = GetParam();
    LayerScene s;
    Layer* layer = s.addLayer();
    s.addPaint(layer, DataType(c.dataType));
    s.makeCache();
    LayerCache* lc = s.layerCache(layer);
    lc->setValue(Layer::OpacityParameter, 100.0);
    if (c.dataType == DataGraphic)
        showBlueRectangle(lc, 20, 10);
    else
        lc->setDataCache(DataRaster, new Raster(40, 20, RGBA8, Color(0, 0, 1, 0, 1)), true, 1);
    lc->regenerateThumbnails();
    ASSERT_FALSE(lc->dataCacheThumbnail(1).isNull());

    c.empty(lc);
    lc->regenerateThumbnails();
    EXPECT_TRUE(lc->dataCacheThumbnail(1).isNull());
    // Drawn again, it shows again.
    if (c.dataType == DataGraphic)
        showBlueRectangle(lc, 20, 10);
    else
        lc->setDataCache(DataRaster, new Raster(40, 20, RGBA8, Color(0, 0, 1, 0, 1)), true, 1);
    // No refresh is called this time: asking for the preview is enough to have it made from the
    // new data.
    EXPECT_FALSE(lc->dataCacheThumbnail(1).isNull());
}

// Both kinds are emptied in both ways: by an object with nothing in it and by no object at all. In
// the second case the ownership flag is still true, with a null pointer to own.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LayerCacheEmptyResult,
    ::testing::Values(
        EmptyResultCase{"EmptyGraphic", DataGraphic,
                        [](LayerCache* lc) { lc->setDataCache(DataGraphic, new Graphic(), true, 1); }},
        EmptyResultCase{"NullRaster", DataRaster,
                        [](LayerCache* lc) { lc->setDataCache(DataRaster, new Raster(), true, 1); }},
        EmptyResultCase{"NoGraphic", DataGraphic, [](LayerCache* lc) { lc->setDataCache(DataGraphic, nullptr, true, 1); }},
        EmptyResultCase{"NoRaster", DataRaster, [](LayerCache* lc) { lc->setDataCache(DataRaster, nullptr, true, 1); }}),
    [](const ::testing::TestParamInfo<EmptyResultCase>& info) { return std::string(info.param.name); });

} // namespace layer_cache_test
} // namespace krel
