// A scene pass on a worker thread while the GUI thread reads the layer and
// scene caches and changes the document: the thread checker holds the
// caches to their hand-over rules.

#include "layer_scene_fixture.h"

#include <gtest/gtest.h>

namespace krel {
namespace layer_cache_thread_test {

using test::LayerScene;
using test::PaintNode;

TEST(LayerCacheThreads, GuiReadersAndEditsDuringAWorkerPass)
{
    LayerScene s(200, 150);
    Layer* parent = s.addLayer();
    Layer* child = s.addLayer(parent);
    PaintNode* a = s.addPaint(parent);
    PaintNode* b = s.addPaint(child, DataGraphic);
    a->width = 40;
    b->graphic.bounds = bounds_d(1, 1, 30, 20);
    b->graphic.material.setStrokeFill(NoFill);
    Layer* other = s.addLayer();
    s.addPaint(other);
    s.makeCache();
    s.pass();
    for (int round = 0; round < 6; ++round) {
        parent->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(round, 2 * round)));
        child->setParameterValue(Layer::OpacityParameter, 40.0 + round);
        s.pass(EvaluationContext(bounds_d(), round % 2 ? DraftQuality : FullQuality, DefaultTarget), true, [&] {
            for (int i = 0; i < 20; ++i) {
                for (LayerCache* lc : s.cache->layers()) {
                    (void)lc->dataCache(1);
                    (void)lc->isVisible();
                    (void)lc->familyOpacity();
                    (void)lc->outlineColor();
                    lc->regenerateThumbnails();
                    (void)lc->dataCacheThumbnail(1);
                }
                (void)s.cache->dirtyBounds();
                (void)s.cache->localBounds();
            }
            // Edits that act at once or wait for the pass to end.
            other->setParameterValue(Layer::OpacityParameter, 50.0 + round);
            s.scene.isolateLayer(other);
            s.cache->setChannelId(round % 2 ? 2 : 1);
            s.scene.clearIsolatedLayer();
            s.scene.setParameterValue(RasterScene::GammaParameter, 1.0 + round);
            auto* bolt = new test::HookBolt;
            bolt->init();
            other->addBolt(bolt);
            s.scene.moveLayerToIndex(other, round % 2);
        });
        s.cache->setChannelId(1);
        EXPECT_NE(s.sceneRaster(), nullptr);
    }
    EXPECT_EQ(s.layerCache(other)->bolts().size(), 6);
    s.pass();
    ASSERT_NE(s.layerCache(parent)->dataCache(1), nullptr);
}

} // namespace layer_cache_thread_test
} // namespace krel
