// What a pass on a worker thread and the GUI thread both read while the
// pass runs: a layer's transform, which the GUI thread reads to keep a
// moved layer in place, and the links of a modifier's mask, which the pass
// reads to place a mask that comes from another layer. The thread checker
// holds both sides to the caches' rules.

#include "layer_scene_fixture.h"

#include "studio/nodes/raster_modifier_node.h"
#include "studio/nodes/source_nodes.h"

#include "kernel/raster/strips.h"

#include <gtest/gtest.h>

#include <cstring>

namespace krel {
namespace layer_reads_thread_test {

using test::LayerScene;
using test::SceneCacheService;

point_d positionOf(const Layer* layer)
{
    return layer->parameterValue(Layer::PositionParameter).value<point_d>();
}

TEST(LayerReadsThreads, ALayerMovedUnderAnotherDuringAWorkerPassKeepsItsPlace)
{
    LayerScene s(200, 150);
    Layer* target = s.addLayer();
    Layer* moved = s.addLayer();
    s.addPaint(target);
    s.addPaint(moved);
    target->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(30, 10)));
    moved->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(50, 40)));
    s.makeCache();
    s.pass();
    SceneCacheService service(s);

    // Both layers are evaluated again, their transforms rewritten, while
    // the layer moves.
    target->setParameterValue(Layer::OpacityParameter, 40.0);
    moved->setParameterValue(Layer::OpacityParameter, 60.0);
    s.pass(EvaluationContext(), true, [&] { moved->setParentLayer(target, 0); });
    EXPECT_EQ(moved->parentLayer(), target);
    EXPECT_DOUBLE_EQ(positionOf(moved).x, 20.0);
    EXPECT_DOUBLE_EQ(positionOf(moved).y, 30.0);
}

// Inverts a grey raster where the mask lets it.
class MaskedInvertNode : public RasterModifierNode
{
public:
    MaskedInvertNode() : RasterModifierNode("krel.test.layerreads.invert", 0, StraightAlpha, MaskBlend) {}
    void evaluateGRAY8(NodeCache*, boost::gil::gray8_view_t& s, const bounds_i&, boost::gil::gray8_view_t& d,
                       const bounds_i&, const EvaluationContext&) const override
    {
        for (std::ptrdiff_t y = 0; y < std::min(s.height(), d.height()); ++y)
            for (std::ptrdiff_t x = 0; x < std::min(s.width(), d.width()); ++x)
                d(x, y)[0] = std::uint8_t(255 - s(x, y)[0]);
    }
};

Raster* grey(unsigned w, unsigned h, int value)
{
    auto* r = new Raster(w, h, Gray8, Color(false));
    for (unsigned y = 0; y < h; ++y)
        std::memset(r->pixelData() + std::size_t(y) * r->scanWidth(), value, w);
    return r;
}

int greyAt(const Raster& r, unsigned x, unsigned y)
{
    return r.pixelData()[std::size_t(y) * r.scanWidth() + std::size_t(x) * r.pitch()];
}

StaticRasterNode* addHeld(LayerScene& s, Layer* layer, Raster* raster)
{
    auto* node = new StaticRasterNode(raster);
    node->init();
    s.scene.insertNode(node);
    layer->addNode(node);
    return node;
}

TEST(LayerReadsThreads, AMaskFromAnotherLayerIsPlacedByTheLinksThePassHolds)
{
    LayerScene s(40, 20);
    Layer* own = s.addLayer();
    Layer* other = s.addLayer();
    other->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(5, 0)));
    StaticRasterNode* input = addHeld(s, own, grey(40, 20, 100));
    auto* invert = new MaskedInvertNode;
    invert->init();
    s.scene.insertNode(invert);
    own->addNode(invert);
    own->setRenderNode(invert, 1);
    ASSERT_TRUE(s.scene.connectPorts(input->defaultOutputPort(), invert->dataPort(RasterModifierNode::InputPort)));
    StaticRasterNode* mask = addHeld(s, other, grey(20, 20, 255));
    Port* maskInput = invert->dataPort(RasterModifierNode::MaskInputPort);
    ASSERT_TRUE(s.scene.connectPorts(mask->defaultOutputPort(), maskInput));
    s.makeCache();

    // The link is cut and made again on this thread while the pass runs.
    s.pass(EvaluationContext(), true, [&] {
        s.scene.disconnectPorts(mask->defaultOutputPort(), maskInput);
        s.scene.connectPorts(mask->defaultOutputPort(), maskInput);
    });
    s.pass();

    NodeCache* cache = s.cache->cacheForNode(invert, true);
    ASSERT_NE(cache, nullptr);
    const auto* out = static_cast<const Raster*>(cache->data(RasterModifierNode::OutputPort, 0));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->width(), 40u);
    // The mask is moved 5 to the right, where the other layer puts it, and
    // kept within its own bounds.
    EXPECT_EQ(greyAt(*out, 4, 10), 100);
    EXPECT_EQ(greyAt(*out, 5, 10), 155);
    EXPECT_EQ(greyAt(*out, 19, 10), 155);
    EXPECT_EQ(greyAt(*out, 20, 10), 100);
    EXPECT_EQ(greyAt(*out, 35, 15), 100);
}

// The GUI thread looks a bolt's cache up (as the viewport does when the
// selection changes) while the pass walks the layer's bolts.
TEST(LayerReadsThreads, LookingUpABoltCacheDuringAWorkerPassLeavesTheBoltListAlone)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    auto* bolt = new test::HookBolt;
    bolt->init();
    layer->addBolt(bolt);
    s.addPaint(layer);
    s.makeCache();
    s.pass();
    LayerCache* lc = s.layerCache(layer);
    for (int round = 0; round < 4; ++round) {
        layer->setParameterValue(Layer::OpacityParameter, 40.0 + round);
        s.pass(EvaluationContext(), true, [&] {
            for (int i = 0; i < 50; ++i) {
                EXPECT_EQ(lc->cacheForNode(bolt, false), lc->bolts().first());
                (void)lc->memoryUsage();
            }
        });
    }
    EXPECT_GT(bolt->before.load(), 0);
}

} // namespace layer_reads_thread_test
} // namespace krel
