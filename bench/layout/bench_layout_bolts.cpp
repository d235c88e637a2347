// The layout bolts' costs: a linear layout over 1,000 child layers (the
// hook alone, per child layer) and the clip bolt's pixel rewrite over 20
// full-HD rasters, beside pixman's IN composite of the same mask onto the
// same rasters.

#include "bench/studio/bench_application.h"
#include "tests/support/graph_pass.h"

#include "plugins/layout/clip_bolt.h"
#include "plugins/layout/layout_bolt_kinds.h"
#include "plugins/layout/linear_layout_bolt.h"

#include "studio/document/raster_scene.h"
#include "studio/evaluation/bolt_cache.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/value_types.h"

#include "kernel/raster/raster.h"

#include <benchmark/benchmark.h>

#ifdef KREL_HAVE_PIXMAN
#include <pixman.h>
#endif

#include <memory>
#include <vector>

namespace krel {
namespace bench_layout_bolts {

const QByteArray BoxKind = QByteArrayLiteral("krel.bench.layout.box");

// A small raster on output 1.
class BoxNode : public SceneNode
{
public:
    BoxNode() : SceneNode(BoxKind, 0)
    {
        init();
        // Port 1 is the number evaluate() stores its raster under and the one the benchmark passes
        // to setRenderNode; the three have to agree.
        addDataPort(new Port(nullptr, DataRaster, 1, QStringLiteral("Out"), OutputDirection));
    }
    void evaluate(NodeCache* cache, const EvaluationContext&) const override
    {
        cache->setData(1, new Raster(8, 6, RGBA8, Color(0.0, 0.2, 0.4, 0.6, 1.0)), true, 0);
    }
};

void registerKinds()
{
    // The benchmark library may call a benchmark function several times while it settles the
    // iteration count, so the registration has to survive repeated calls by doing its work once.
    static bool done = false;
    if (done)
        return;
    done = true;
    bench::ensureApplication();
    registerValueTypes();
    layout::registerLayoutBolts(*PluginFactory::current());
    NodeInformation box([] { return new BoxNode; });
    box.id = BoxKind;
    PluginFactory::current()->registerPluginNode(box);
}

// Only the bolt's hook is timed. One controller pass first evaluates the scene, then the loop
// calls evaluateAfterLayerChildren directly on the bolt's cache, which leaves the children's own
// evaluation out of the figure.
void LinearLayoutOfChildLayers(benchmark::State& state)
{
    registerKinds();
    const int count = int(state.range(0));
    RasterScene scene;
    scene.initGraph(2000, 2000, RGBA8);
    Layer* parent = scene.createLayer(nullptr);
    for (int i = 0; i < count; ++i) {
        Layer* child = scene.createLayer(nullptr);
        child->setParentLayer(parent, i);
        auto* node = new BoxNode;
        scene.insertNode(node);
        child->addNode(node);
        child->setRenderNode(node, 1);
    }
    auto* bolt = new layout::LinearLayoutBolt;
    bolt->init();
    bolt->setParameterValue(3, 2.0);
    bolt->setParameterValue(6, 2);
    parent->addBolt(bolt);
    // Declared after the scene, so it is deleted before it; destroy() is called first on both ways
    // out.
    std::unique_ptr<SceneCache> cache(static_cast<SceneCache*>(scene.createCache(nullptr)));
    test::runControllerPass(cache.get());
    cache->markClean();
    LayerCache* layer = cache->cacheForLayer(parent);
    auto* boltCache = dynamic_cast<BoltCache*>(layer ? layer->cacheForNode(bolt, false) : nullptr);
    // The order of the tests matters: a null layer gives a null boltCache, so childCount() is only
    // reached with a layer.
    if (!boltCache || layer->childCount() != count) {
        state.SkipWithError("the layout scene did not build");
        cache->destroy();
        return;
    }
    for (auto _ : state)
        bolt->evaluateAfterLayerChildren(boltCache);
    state.SetItemsProcessed(state.iterations() * count);
    // The rate flag divides iterations times layers by the measured seconds and the invert flag
    // turns that over, giving seconds per layer: 500 us for a round of 1,000 layers comes out as
    // 5e-7 s, or 0.5 us.
    state.counters["us_per_child_layer"] = benchmark::Counter(
        double(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::OneK::kIs1000);
    cache->destroy();
}
BENCHMARK(LinearLayoutOfChildLayers)->Arg(1000)->Unit(benchmark::kMicrosecond);

constexpr int Rasters = 20;
constexpr unsigned int Width = 1920;
constexpr unsigned int Height = 1080;

Raster circleMask()
{
    Raster mask(Width, Height, RGBA8, Color(false));
    for (unsigned int j = 0; j < Height; ++j)
        for (unsigned int i = 0; i < Width; ++i) {
            // Subtracting a double lets the left half go negative; in unsigned arithmetic it would
            // wrap.
            const double dx = i - Width / 2.0;
            const double dy = j - Height / 2.0;
            // Only the alpha byte is written. Inside a circle of radius 500 about (960, 540) it is
            // 255, outside it is 96, a partial value. The test is strict: at (960, 40) dy is -500
            // and 250,000 < 250,000 fails, giving 96, while (960, 41) gives 255.
            mask.pixelData()[j * mask.scanWidth() + i * 4 + 3] = dx * dx + dy * dy < 500.0 * 500.0 ? 255 : 96;
        }
    return mask;
}

std::vector<Raster> opaqueRasters()
{
    std::vector<Raster> out;
    for (int k = 0; k < Rasters; ++k) {
        out.emplace_back(Width, Height, RGBA8, Color(0.0, 0.3, 0.5, 0.7, 1.0));
        out.back().setIsPremultiplied(true);
    }
    return out;
}

void ClipBoltRewrite(benchmark::State& state)
{
    const Raster mask = circleMask();
    // Clipped in place and not rebuilt between rounds, so from the second round on the input is
    // the previous round's output.
    std::vector<Raster> rasters = opaqueRasters();
    for (auto _ : state) {
        for (Raster& r : rasters)
            layout::ClipBolt::clipRaster(mask, r);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(Rasters) * Width * Height * 4);
}
BENCHMARK(ClipBoltRewrite)->Unit(benchmark::kMillisecond);

#ifdef KREL_HAVE_PIXMAN
void PixmanInComposite(benchmark::State& state)
{
    Raster mask = circleMask();
    std::vector<Raster> rasters = opaqueRasters();
    // pixman uses the raster's memory in place and takes the stride in bytes, so the mask and the
    // rasters have to outlive the images made from them.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(Width), int(Height),
                                                   reinterpret_cast<uint32_t*>(mask.pixelData()),
                                                   int(mask.scanWidth()));
    std::vector<pixman_image_t*> targets;
    for (Raster& r : rasters)
        targets.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, int(Width), int(Height),
                                                   reinterpret_cast<uint32_t*>(r.pixelData()),
                                                   int(r.scanWidth())));
    for (auto _ : state) {
        for (pixman_image_t* dst : targets)
            pixman_image_composite32(PIXMAN_OP_IN, src, nullptr, dst, 0, 0, 0, 0, 0, 0, int(Width), int(Height));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(Rasters) * Width * Height * 4);
    // Releases only pixman's image objects; the pixels still belong to the rasters.
    for (pixman_image_t* dst : targets)
        pixman_image_unref(dst);
    pixman_image_unref(src);
}
BENCHMARK(PixmanInComposite)->Unit(benchmark::kMillisecond);
#endif

} // namespace bench_layout_bolts
} // namespace krel
