// Rendering a graph outside the interactive cycle: one raster per selected
// channel per frame, delivered in order through the callback and signals,
// fitted to the renderer's bounds, and cancellation that ends the render
// without touching anyone else's evaluation.

#include "layer_scene_fixture.h"
#include "pool_thread.h"

#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/graph_render_waiter.h"
#include "studio/evaluation/graph_renderer.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/plugins/process_raster_plugin.h"

#include <gtest/gtest.h>

#include <QThread>

namespace krel::test {
namespace graph_renderer_test {

// Plain values taken from one delivery, so they can be checked after the raster is gone.
// `sequence` tells which signal brought it, and a size of 0 x 0 stands for a null raster.
struct Delivery
{
    bool sequence = false;
    double frame = 0.0;
    unsigned int channel = 0;
    unsigned int width = 0;
    unsigned int height = 0;
};

// Records what a renderer delivers, copying during the call.
struct Recorder
{
    // Direct connections run the lambdas inside the emission, while the raster can still be read.
    // They hold `this`, so a recorder must not be copied or moved and has to exist whenever the
    // renderer emits.
    explicit Recorder(GraphRenderer& renderer)
    {
        QObject::connect(&renderer, &GraphRenderer::renderRasterComplete, &renderer,
                         [this](RasterPtr r, const GraphRenderer::RenderContext& c) { take(r, c, false); },
                         Qt::DirectConnection);
        QObject::connect(&renderer, &GraphRenderer::renderFrameComplete, &renderer,
                         [this](RasterPtr r, const GraphRenderer::RenderContext& c) { take(r, c, true); },
                         Qt::DirectConnection);
        QObject::connect(&renderer, &GraphRenderer::renderComplete, &renderer, [this] { ++completes; },
                         Qt::DirectConnection);
    }
    // A null raster is still recorded as a delivery, but `last` then keeps the raster from the one
    // before.
    void take(Raster* r, const GraphRenderer::RenderContext& c, bool sequence)
    {
        deliveries.append(Delivery{sequence, c.frame, c.channel, r ? r->width() : 0, r ? r->height() : 0});
        if (r)
            last = *r;
    }
    QVector<Delivery> deliveries;
    Raster last;
    int completes = 0;
};

// A raster scene whose one layer paints a raster of the given size.
struct RasterSceneRender
{
    // The painted raster has the scene's own size, so an unbounded render must give exactly w x h.
    explicit RasterSceneRender(double w = 40, double h = 30) : s(w, h)
    {
        Layer* layer = s.addLayer();
        paint = s.addPaint(layer, DataRaster, 0xF);
        paint->width = unsigned(w);
        paint->height = unsigned(h);
    }
    // Declared before the scene and so destroyed after it, which keeps the pool's thread there
    // while the scene is taken down.
    PoolThread pools;
    LayerScene s;
    PaintNode* paint = nullptr;
};

// Without setRenderChannels only channel 1 is rendered. The raster arrives through
// renderRasterComplete, not through the signal used for sequences, and totalFrames stays 0 because
// no range was set.
TEST(GraphRenderer, ASingleFrameDeliversOneRasterThenCompletes)
{
    RasterSceneRender f;
    GraphRenderer renderer(&f.s.scene, &f.pools.pool);
    Recorder rec(renderer);
    renderer.setFrame(3);
    renderer.render();
    ASSERT_TRUE(spinUntil([&] { return rec.completes == 1; }));
    ASSERT_EQ(rec.deliveries.size(), 1);
    EXPECT_FALSE(rec.deliveries.at(0).sequence);
    EXPECT_EQ(rec.deliveries.at(0).channel, 1u);
    EXPECT_DOUBLE_EQ(rec.deliveries.at(0).frame, 3.0);
    EXPECT_EQ(rec.deliveries.at(0).width, 40u);
    EXPECT_EQ(rec.deliveries.at(0).height, 30u);
    EXPECT_EQ(renderer.progress(), 1);
    EXPECT_EQ(renderer.totalFrames(), 0);
    // The frame is left one step past the rendered one.
    EXPECT_DOUBLE_EQ(renderer.frame(), 4.0);
}

// The channel setting is a bit mask: 5 is 1 + 4, so each frame gives channel 1 and then channel 4.
// Three frames with two channels make the six deliveries that progress() counts.
TEST(GraphRenderer, ASequenceDeliversEveryChannelOfEveryFrameInOrder)
{
    RasterSceneRender f;
    GraphRenderer renderer(&f.s.scene, &f.pools.pool);
    Recorder rec(renderer);
    int callbacks = 0;
    renderer.setRenderChannels(5);
    renderer.renderSequence(0, 2, 1);
    ASSERT_TRUE(spinUntil([&] { return rec.completes == 1; }));
    QVector<std::pair<double, unsigned int>> order;
    for (const Delivery& d : rec.deliveries) {
        EXPECT_TRUE(d.sequence);
        order.append({d.frame, d.channel});
    }
    EXPECT_EQ(order, (QVector<std::pair<double, unsigned int>>{{0, 1}, {0, 4}, {1, 1}, {1, 4}, {2, 1}, {2, 4}}));
    EXPECT_EQ(renderer.progress(), 6);
    // The callback form renders the same range again.
    // The callback form keeps the range as the last render left it: the
    // frame past its end is rendered once, then the loop ends.
    QVector<double> frames;
    // The range 0 to 2 with step 1 has left the frame at 3. Both channels of that frame are
    // rendered, which is why the callback sees 3 twice.
    renderer.render([&](Raster* r, GraphRenderer::RenderContext c) {
        callbacks += r ? 1 : 0;
        frames.append(c.frame);
    });
    ASSERT_TRUE(spinUntil([&] { return rec.completes == 2; }));
    EXPECT_EQ(callbacks, 2);
    EXPECT_EQ(frames, (QVector<double>{3, 3}));
}

// With `completes` at 0 the sequence is expected never to start, so the test can only wait a fixed
// time and find nothing.
struct SequenceCase
{
    double start, end, step;
    int deliveries;
    int completes;
};

class Sequences : public ::testing::TestWithParam<SequenceCase>
{
};

// A sequence that should finish is awaited through its completion. One that should not has no
// event to wait for, hence the fixed 100.
TEST_P(Sequences, StepAndEndDecideTheFrames)
{
    const SequenceCase c = GetParam();
    RasterSceneRender f;
    GraphRenderer renderer(&f.s.scene, &f.pools.pool);
    Recorder rec(renderer);
    renderer.renderSequence(c.start, c.end, c.step);
    if (c.completes)
        ASSERT_TRUE(spinUntil([&] { return rec.completes == c.completes; }));
    else
        spinFor(100);
    EXPECT_EQ(rec.deliveries.size(), c.deliveries);
    EXPECT_EQ(rec.completes, c.completes);
}

// A step of zero or below renders nothing and does not even complete. With step 1 and end 0.5 only
// frame 0 fits; with step 0.5 and end 1 the frames are 0, 0.5 and 1, so the end itself is
// included.
INSTANTIATE_TEST_SUITE_P(GraphRenderer, Sequences,
                         ::testing::Values(SequenceCase{0, 1, 0, 0, 0}, SequenceCase{0, 1, -1, 0, 0},
                                           SequenceCase{0, 0.5, 1, 1, 1}, SequenceCase{0, 1, 0.5, 3, 1}));

// Mask 3 selects two channels, and the range from 0 to 10 has ten steps, so 2 * 10 = 20. The value
// is there as soon as renderSequence returns.
TEST(GraphRenderer, TotalFramesCountsChannelsTimesSteps)
{
    RasterSceneRender f;
    GraphRenderer renderer(&f.s.scene, &f.pools.pool);
    Recorder rec(renderer);
    EXPECT_EQ(renderer.totalFrames(), 0);
    renderer.setRenderChannels(3);
    renderer.renderSequence(0, 10, 1);
    EXPECT_EQ(renderer.totalFrames(), 20);
    // Cancelling saves rendering the whole range, and completion is still awaited so that no
    // render is running when the fixture is torn down.
    renderer.cancel();
    ASSERT_TRUE(spinUntil([&] { return rec.completes == 1; }));
}

// 0x30 sets only bits for which the renderer has no channel. Completion then comes from inside
// render(), so a caller must be ready for the signal before the call returns.
TEST(GraphRenderer, NoKnownChannelCompletesAtOnce)
{
    RasterSceneRender f;
    GraphRenderer renderer(&f.s.scene, &f.pools.pool);
    Recorder rec(renderer);
    renderer.setRenderChannels(0x30);
    renderer.render();
    EXPECT_EQ(rec.completes, 1);
    EXPECT_TRUE(rec.deliveries.isEmpty());
}

// The two later calls come before any event has run, so the first render is still under way. They
// are neither queued nor allowed to change the range: only frames 0 and 1 arrive, and there is one
// completion.
TEST(GraphRenderer, ARenderCallDuringARenderIsIgnored)
{
    RasterSceneRender f;
    GraphRenderer renderer(&f.s.scene, &f.pools.pool);
    Recorder rec(renderer);
    renderer.renderSequence(0, 1, 1);
    renderer.render();
    renderer.renderSequence(5, 9, 1);
    ASSERT_TRUE(spinUntil([&] { return rec.completes == 1; }));
    spinFor(50);
    EXPECT_EQ(rec.completes, 1);
    ASSERT_EQ(rec.deliveries.size(), 2);
    EXPECT_DOUBLE_EQ(rec.deliveries.at(1).frame, 1.0);
}

// The scale is the smaller of 100 / 400 and 50 / 400, that is 0.125, so 400 x 400 becomes 50 x 50.
// The result is not widened to the bounds.
TEST(GraphRenderer, BoundsFitARasterOutput)
{
    RasterSceneRender f(400, 400);
    GraphRenderer renderer(&f.s.scene, &f.pools.pool);
    Recorder rec(renderer);
    renderer.setBounds(bounds_d(0, 0, 100, 50));
    renderer.render();
    ASSERT_TRUE(spinUntil([&] { return rec.completes == 1; }));
    ASSERT_EQ(rec.deliveries.size(), 1);
    EXPECT_EQ(rec.deliveries.at(0).width, 50u);
    EXPECT_EQ(rec.deliveries.at(0).height, 50u);
}

// A graphic scene with one layer drawing a red rectangle over `rect`.
struct VectorSceneRender
{
    // `rect` is in scene coordinates and may start below zero. The red raster takes its size from
    // the rectangle and is placed at its top left corner. No cache is made here, since the
    // renderer is given the scene itself.
    VectorSceneRender(double w, double h, const bounds_d& rect, qint32 alignment = 0)
    {
        ensureValueTypes();
        registerLayerCacheKinds();
        scene.initGraph(w, h, RGBA8);
        scene.setSceneAlignment(SceneAlignment{alignment});
        scene.setIsTransparent(true);
        Layer* layer = scene.createLayer(nullptr);
        auto* node = new PaintNode(DataGraphic);
        Raster red(unsigned(rect.width()), unsigned(rect.height()), RGBA8, Color(1.0, 0.0, 0.0, 0.0, 1.0));
        node->graphic.addRaster(red, point_d(rect.x1, rect.y1));
        scene.insertNode(node);
        layer->addNode(node);
        layer->setRenderNode(node, 1);
    }
    PoolThread pools;
    GraphicScene scene;
};

// Only for rasters with four bytes per pixel, where alpha is the last byte. The position is not
// checked against the size.
int alphaAt(const Raster& r, int x, int y)
{
    return r.pixelData()[std::size_t(y) * r.scanWidth() + std::size_t(x) * 4 + 3];
}

// 100 / 200 and 50 / 100 are both 0.5, so the scene fills the bounds exactly. The pixels near two
// opposite corners are opaque only if the drawing itself was scaled and not just the raster's
// size.
TEST(GraphRenderer, AVectorSceneIsDrawnAtTheScaleThatFitsTheBounds)
{
    VectorSceneRender f(200, 100, bounds_d(0, 0, 200, 100));
    GraphRenderer renderer(&f.scene, &f.pools.pool);
    Recorder rec(renderer);
    renderer.setBounds(bounds_d(0, 0, 100, 50));
    renderer.render();
    ASSERT_TRUE(spinUntil([&] { return rec.completes == 1; }));
    ASSERT_EQ(rec.deliveries.size(), 1);
    EXPECT_EQ(rec.deliveries.at(0).width, 100u);
    EXPECT_EQ(rec.deliveries.at(0).height, 50u);
    EXPECT_GT(alphaAt(rec.last, 2, 2), 200);
    EXPECT_GT(alphaAt(rec.last, 97, 47), 200);
}

TEST(GraphRenderer, AnOffsetSceneRendersInPlace)
{
    // Centre alignment: the scene spans (-50, -25) to (50, 25); the
    // rectangle covers its top-left quarter.
    VectorSceneRender f(100, 50, bounds_d(-50, -25, 0, 0), 4);
    // The offset moves scene point (-50, -25) to pixel (0, 0). The rectangle then covers pixels 0
    // to 50 across and 0 to 25 down.
    ASSERT_EQ(f.scene.offset(), point_d(50, 25));
    GraphRenderer renderer(&f.scene, &f.pools.pool);
    Recorder rec(renderer);
    renderer.render();
    ASSERT_TRUE(spinUntil([&] { return rec.completes == 1; }));
    ASSERT_EQ(rec.deliveries.size(), 1);
    EXPECT_EQ(rec.deliveries.at(0).width, 100u);
    EXPECT_EQ(rec.deliveries.at(0).height, 50u);
    // Two points inside the moved rectangle, then one to its right and one below it. Drawing
    // without the offset would leave at most a corner pixel of red, as the rectangle ends at the
    // scene's origin.
    EXPECT_GT(alphaAt(rec.last, 5, 5), 200);
    EXPECT_GT(alphaAt(rec.last, 45, 20), 200);
    EXPECT_EQ(alphaAt(rec.last, 55, 5), 0);
    EXPECT_EQ(alphaAt(rec.last, 5, 30), 0);
}

// Adds its tag to the raster's position so the order of application shows.
class TagPlugin : public ProcessRasterPlugin
{
public:
    TagPlugin(double tag, bool enabled) : ProcessRasterPlugin("krel.test.tag"), m_tag(tag)
    {
        setIsEnabled(enabled);
    }
    // Multiplying by ten before adding the tag turns the position into a record of the order, one
    // digit for each plugin. A missing value 1 counts as 0. The source is const, so the change is
    // made on a copy.
    Raster process(const Raster& source, const QHash<unsigned int, QVariant>& values) override
    {
        Raster out(source);
        out.position.x = out.position.x * 10 + m_tag + values.value(1).toDouble();
        return out;
    }
    double m_tag;
};

// Starting from x = 0, the first plugin gives 1, the disabled one is skipped, and the last gives 1
// * 10 + 2 + 0.5 = 12.5. In the opposite order the result would be 2.5 * 10 + 1 = 26.
TEST(GraphRenderer, EnabledProcessPluginsApplyInTheOrderAdded)
{
    RasterSceneRender f;
    GraphRenderer renderer(&f.s.scene, &f.pools.pool);
    Recorder rec(renderer);
    renderer.addProcessPlugin(new TagPlugin(1, true), {});
    renderer.addProcessPlugin(new TagPlugin(7, false), {});
    renderer.addProcessPlugin(new TagPlugin(2, true), {{1u, QVariant(0.5)}});
    renderer.render();
    ASSERT_TRUE(spinUntil([&] { return rec.completes == 1; }));
    EXPECT_DOUBLE_EQ(rec.last.position.x, 12.5);
}

// Cancelling after the first delivery catches the render in mid-sequence. Completion is still
// signalled once, and nothing may follow it. The full range would have been 101 frames, 0 to 100.
TEST(GraphRenderer, CancelEndsTheRenderWithoutAPartialRaster)
{
    RasterSceneRender f;
    GraphRenderer renderer(&f.s.scene, &f.pools.pool);
    Recorder rec(renderer);
    renderer.renderSequence(0, 100, 1);
    ASSERT_TRUE(spinUntil([&] { return !rec.deliveries.isEmpty(); }));
    renderer.cancel();
    ASSERT_TRUE(spinUntil([&] { return rec.completes == 1; }));
    const int delivered = rec.deliveries.size();
    spinFor(50);
    EXPECT_EQ(rec.deliveries.size(), delivered);
    EXPECT_LT(delivered, 101);
    EXPECT_FALSE(renderer.waiter()->isRendering());
    EXPECT_FALSE(renderer.waiter()->cache()->isEvaluating());
}

// A controller and a renderer share one pool, and the renderer is cancelled while the controller's
// pass is held inside a node. The pass must then run to its end as if nothing had happened.
TEST(GraphRenderer, CancellingLeavesTheControllersPassAlone)
{
    RasterSceneRender f;
    ChainGraph chain(4);
    // Atomic because the hook may read and write them on the pool's thread while the test thread
    // does the same.
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
    chain.nodes[2]->hook = [&](NodeCache*) {
        entered = true;
        while (!released.load())
            QThread::usleep(100);
    };
    CacheController controller;
    controller.setEvaluationPool(&f.pools.pool);
    int controllerDone = 0;
    QObject::connect(&controller, &CacheController::evalComplete, [&] { ++controllerDone; });
    controller.setCache(chain.cache.get());
    // The renderer starts only once the pass is known to be stuck in node 2, so the cancellation
    // certainly falls within that pass.
    ASSERT_TRUE(spinUntil([&] { return entered.load(); }));

    GraphRenderer renderer(&f.s.scene, &f.pools.pool);
    Recorder rec(renderer);
    renderer.renderSequence(0, 100, 1);
    spinFor(20);
    renderer.cancel();
    // Set only after cancel(), since releasing earlier could let the pass finish before the
    // cancellation is tested.
    released = true;
    ASSERT_TRUE(spinUntil([&] { return rec.completes == 1 && controllerDone == 1; }));
    EXPECT_FALSE(chain.cache->isDirty());
    EXPECT_NE(chain.output(3), nullptr);
    // Node 3 comes after the blocked one. Exactly one evaluation shows that the pass went on from
    // where it was and was not started again.
    EXPECT_EQ(chain.nodes[3]->evaluations.load(), 1);
    controller.setCache(nullptr);
}

} // namespace graph_renderer_test
} // namespace krel::test
