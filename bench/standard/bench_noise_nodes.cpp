// The noise kinds of the standard plug-in: the raster noise fill in
// megapixels per second with 1, 2 and all strips beside its floors (the
// noise fields alone sampled over the same pixels in the same strips, and
// memset of the buffer); the noise deform through AGG beside a plain
// bilinear remap loop with the same displacements and weights; and the
// vector deformer on many points.

#include "bench/studio/bench_application.h"
#include "tests/support/graph_pass.h"

#include "plugins/standard/nodes/noise_deform_node.h"
#include "plugins/standard/nodes/raster_noise_deform_node.h"
#include "plugins/standard/nodes/raster_noise_node.h"

#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/nodes/noise_node_features.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_mask.h"
#include "kernel/noise/noise_generator.h"
#include "kernel/raster/raster.h"
#include "kernel/raster/strips.h"

#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace krel {
using namespace krel::standard;
namespace bench_noise_nodes {

// One node of a kind in a graph, evaluated once so that its cache holds
// the parameter values the hooks read.
struct CachedNode {
    // Takes a bare node pointer and puts it in the graph. The application is made before init()
    // because node set-up may need the registry and widgets it serves. Parameters can still be set
    // afterwards, as the cache is not built until evaluated() is called.
    explicit CachedNode(Node* made) : node(made)
    {
        bench::ensureApplication();
        node->init();
        graph.insertNode(node);
    }
    // Calls destroy() while the graph still exists. The cache member is declared after the graph,
    // so it is also released before it.
    ~CachedNode()
    {
        if (cache)
            cache->destroy();
    }
    // Builds the graph's cache on the first call, runs one pass over it and returns the entry for
    // the node. Set parameters before calling this, since the benchmarks read their values from
    // the returned cache. The pointer belongs to the cache and must not outlive this struct.
    NodeCache* evaluated()
    {
        if (!cache)
            cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
        test::runGraphPass(cache.get());
        return cache->cacheForNode(node, false);
    }
    Graph graph {"krel.bench.noise", 0};
    std::unique_ptr<GraphCache> cache;
    Node* node;
};

// Zero means a full run, which sideOf() reads as "use the benchmark's own argument".
int smallSide()
{
    return bench::isSmokeRun() ? 64 : 0;
}

// In a smoke run each row uses 64 pixels a side whatever its argument says, so the row names still
// show the large sizes.
int sideOf(const benchmark::State& state)
{
    return smallSide() ? smallSide() : int(state.range(0));
}

// Strips: 1, 2 or every hardware thread.
struct Strips {
    // Zero or less selects the hardware thread count, held to at least 1. One is passed on
    // unchanged and larger counts are passed with 2 added: a request for 2 sets 4, and a request
    // for 0 on 8 threads sets 10.
    explicit Strips(int count)
    {
        const int all = std::max(1, QThread::idealThreadCount());
        const int n = count <= 0 ? all : count;
        setStripThreadCount(n <= 1 ? 1 : n + 2);
    }
    // The count is set through a free function and not kept in this object, so it is put to -1 on
    // leaving the scope and one row's choice does not carry over to the next.
    ~Strips() { setStripThreadCount(-1); }
};

void setPixels(benchmark::State& state, int side)
{
    // kIsRate divides the total by the elapsed time. A side of 2048 is about 4.19 megapixels per
    // iteration, so 10 ms per iteration reads as roughly 419 MP/s. Call it after the loop, when
    // the iteration count is final.
    state.counters["MP/s"] = benchmark::Counter(double(side) * side * 1e-6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

void RasterNoiseFill(benchmark::State& state)
{
    const int side = sideOf(state);
    const bool grey = state.range(1) != 0;
    Strips strips(int(state.range(2)));
    CachedNode kind(new RasterNoiseNode());
    // Set before evaluated(), so that the pass carries the mode into the cache. NoiseFieldsAlone
    // sets the same mode, which keeps the two comparable.
    kind.node->setParameterValue(RasterNoiseNode::NoiseBase + NoiseNodeFeatures::Mode, 3);
    NodeCache* cache = kind.evaluated();
    auto* node = static_cast<RasterNoiseNode*>(kind.node);
    Raster raster(static_cast<unsigned>(side), static_cast<unsigned>(side), grey ? Gray8 : RGBA8, Color());
    const bounds_i region(0, 0, side, side);
    const EvaluationContext context;
    for (auto _ : state) {
        if (grey) {
            // The hook takes a source and a destination view. The fill has no input, so a
            // default-constructed view stands for the source, and the region covers the whole
            // raster for both.
            gray8_view view = rasterView<gray8_view>(raster);
            gray8_view none;
            node->evaluateGRAY8(cache, none, region, view, region, context);
        } else {
            bgra8_view view = rasterView<bgra8_view>(raster);
            bgra8_view none;
            node->evaluateBGRA8(cache, none, region, view, region, context);
        }
        benchmark::ClobberMemory();
    }
    setPixels(state, side);
}

// The floor: the same noise values, summed instead of stored.
void NoiseFieldsAlone(benchmark::State& state)
{
    const int side = sideOf(state);
    Strips strips(int(state.range(2)));
    CachedNode kind(new RasterNoiseNode());
    kind.node->setParameterValue(RasterNoiseNode::NoiseBase + NoiseNodeFeatures::Mode, 3);
    NodeCache* cache = kind.evaluated();
    NoiseGenerator generator(NoiseGenerator::NodeMode);
    // The generator gets its settings from the evaluated cache, as the node's parameters give
    // them, so this must follow evaluated().
    NoiseNodeFeatures::initGenerator(RasterNoiseNode::NoiseBase, cache, &generator);
    // The raster only gives concurrentViewTransform something to cut into strips; no pixel is
    // written. It is Gray8 for both values of range 1, so those rows do the same work.
    Raster raster(static_cast<unsigned>(side), static_cast<unsigned>(side), Gray8, Color());
    for (auto _ : state) {
        concurrentViewTransform(rasterView<gray8_view>(raster), bounds_i(0, 0, side, side),
                                [&generator](const gray8_view& strip, const bounds_i& b) {
                                    // Each strip keeps its own sum, so strips share no written
                                    // state. DoNotOptimize makes the sum count as used; without it
                                    // the compiler could drop the sampling. Adding b.x1 and b.y1
                                    // turns strip positions into raster positions: row 3 of a
                                    // strip starting at y 512 samples y 515.
                                    double sum = 0.0;
                                    for (std::ptrdiff_t i = 0; i < strip.height(); ++i)
                                        for (std::ptrdiff_t j = 0; j < strip.width(); ++j)
                                            sum += generator.noise1D(b.x1 + double(j), b.y1 + double(i));
                                    benchmark::DoNotOptimize(sum);
                                });
    }
    setPixels(state, side);
}

void MemsetFloor(benchmark::State& state)
{
    const int side = sideOf(state);
    const bool grey = state.range(1) != 0;
    Raster raster(static_cast<unsigned>(side), static_cast<unsigned>(side), grey ? Gray8 : RGBA8, Color());
    for (auto _ : state) {
        // The length is whole scan lines times height, so any padding at the row ends is written
        // too. This is one call on one thread, and the strip argument is not read.
        std::memset(raster.pixelData(), 0x7f, std::size_t(raster.scanWidth()) * raster.height());
        benchmark::ClobberMemory();
    }
    setPixels(state, side);
}

void fillArgs(benchmark::internal::Benchmark* b)
{
    // Gives 3 x 2 x 3 = 18 rows, read back as range 0 (side), range 1 (grey) and range 2 (strips,
    // where 0 means every hardware thread).
    for (int side : {2048, 4096, 8192})
        for (int grey : {0, 1})
            for (int strips : {1, 2, 0})
                b->Args({side, grey, strips});
    // Wall time is needed because work done on other threads does not show in the main thread's
    // CPU time.
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(RasterNoiseFill)->Apply(fillArgs);
BENCHMARK(NoiseFieldsAlone)->Apply(fillArgs);
BENCHMARK(MemsetFloor)->Apply(fillArgs);

// The caller owns the result. The channel values wrap at 256, so x = 40 stores 280 - 256 = 24 in
// the first byte.
Raster* opaqueNoise(int side)
{
    auto* r = new Raster(unsigned(side), unsigned(side), RGBA8, Color());
    for (int y = 0; y < side; ++y) {
        unsigned char* row = r->pixelData() + std::size_t(y) * r->scanWidth();
        for (int x = 0; x < side; ++x) {
            row[4 * x] = std::uint8_t(x * 7);
            row[4 * x + 1] = std::uint8_t(y * 3);
            row[4 * x + 2] = std::uint8_t(x ^ y);
            row[4 * x + 3] = 255;
        }
    }
    // With alpha at 255 premultiplied and straight colours are equal, so the flag can be set
    // without converting a pixel.
    r->setIsPremultiplied(true);
    return r;
}

void NoiseDeform(benchmark::State& state)
{
    const int side = sideOf(state);
    const double amount = double(state.range(1));
    const bool masked = state.range(2) != 0;
    CachedNode kind(new RasterNoiseDeformNode());
    // The amount reaches the generator by way of the cache, so it is set before the pass and
    // initGenerator() comes after it.
    kind.node->setParameterValue(RasterNoiseDeformNode::NoiseBase + NoiseNodeFeatures::Amount, amount);
    NodeCache* cache = kind.evaluated();
    NoiseGenerator generator(NoiseGenerator::NodeMode);
    NoiseNodeFeatures::initGenerator(RasterNoiseDeformNode::NoiseBase, cache, &generator);
    std::unique_ptr<Raster> source(opaqueNoise(side));
    Raster destination(*source);
    std::unique_ptr<Raster> mask;
    // Without a mask the pointer stays null and that is what evalNoiseColor receives. With one,
    // each mask byte is 200, neither empty nor full.
    if (masked) {
        mask = std::make_unique<Raster>(static_cast<unsigned>(side), static_cast<unsigned>(side), Gray8, Color());
        std::memset(mask->pixelData(), 200, std::size_t(mask->scanWidth()) * mask->height());
    }
    for (auto _ : state) {
        evalNoiseColor(&destination, source.get(), mask.get(), cache, generator);
        benchmark::ClobberMemory();
    }
    setPixels(state, side);
}

// The same displacements and unnormalised bilinear weights in a plain
// loop over the pixels, one thread.
void PlainBilinearRemap(benchmark::State& state)
{
    const int side = sideOf(state);
    const double amount = double(state.range(1));
    NoiseGenerator generator(NoiseGenerator::NodeMode);
    generator.setFrequency(0.02);
    generator.setAmount(amount);
    std::unique_ptr<Raster> source(opaqueNoise(side));
    Raster destination(*source);
    int table[512];
    for (int k = 0; k < 512; ++k) {
        const int i = k >= 256 ? k - 256 : 256 - k;
        // A tent of weights in 1/16384 units with its peak at entry 256: entry 256 holds 16384,
        // entries 128 and 384 hold 8192. Entry 0 would come out as 0 but is set to 64, so the
        // weights of a pixel can add up to more than 16384.
        table[k] = k == 0 ? 64 : int(std::lround(16384.0 * (1.0 - i / 256.0)));
    }
    for (auto _ : state) {
        for (int j = 0; j < side; ++j) {
            unsigned char* out = destination.pixelData() + std::size_t(j) * destination.scanWidth();
            for (int i = 0; i < side; ++i) {
                const double x = i + 0.5;
                const double y = j + 0.5;
                const point_d d = generator.noise(x, y);
                // Source position in 1/256 pixel. Subtracting 128 moves from pixel centres to
                // pixel indices: x = 10.5 with no displacement gives 2688 - 128 = 2560, which is
                // index 10 and fraction 0. The clamp bounds the value before the conversion to
                // int, yet leaves far positions outside the raster, where no neighbour counts.
                const int sx = int(std::lround(std::clamp(x + d.x, -2.0, side + 2.0) * 256.0)) - 128;
                const int sy = int(std::lround(std::clamp(y + d.y, -2.0, side + 2.0) * 256.0)) - 128;
                const int xl = sx >> 8;
                const int yl = sy >> 8;
                unsigned sum[4] = {0, 0, 0, 0};
                for (int b = 0; b < 2; ++b)
                    for (int a = 0; a < 2; ++a) {
                        const int px = xl + a;
                        const int py = yl + b;
                        // Neighbours outside the raster add nothing, so the result fades to
                        // transparent at the edges.
                        if (px < 0 || py < 0 || px >= side || py >= side)
                            continue;
                        // For a fraction of 64 the near pixel takes entry 320 (12288) and the far
                        // one entry 64 (4096). Adding 8192 rounds the product before the shift
                        // back to 14 bits.
                        const int w = (table[(sx & 255) + (a ? 0 : 256)] * table[(sy & 255) + (b ? 0 : 256)] + 8192) >> 14;
                        const unsigned char* p = source->pixelData() + std::size_t(py) * source->scanWidth() + 4 * std::size_t(px);
                        for (int c = 0; c < 4; ++c)
                            sum[c] += unsigned(w) * p[c];
                    }
                // The limit is needed because the weights are not normalised. At fraction 0 on
                // both axes they total 16384 + 64 + 64 + 0 = 16512, and a channel of 255 gives
                // 256, which would wrap to 0 in a byte.
                for (int c = 0; c < 4; ++c)
                    out[4 * i + c] = std::uint8_t(std::min(255u, sum[c] >> 14));
            }
        }
        benchmark::ClobberMemory();
    }
    setPixels(state, side);
}

void deformArgs(benchmark::internal::Benchmark* b)
{
    for (int side : {2048, 4096})
        for (int amount : {1, 200})
            for (int masked : {0, 1})
                b->Args({side, amount, masked});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void remapArgs(benchmark::internal::Benchmark* b)
{
    // The third argument is always 0 and not read by the remap; it makes the row names line up
    // with the unmasked rows of NoiseDeform.
    for (int side : {2048, 4096})
        for (int amount : {1, 200})
            b->Args({side, amount, 0});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(NoiseDeform)->Apply(deformArgs);
BENCHMARK(PlainBilinearRemap)->Apply(remapArgs);

void NoiseDeformer(benchmark::State& state)
{
    const int count = bench::isSmokeRun() ? 1000 : int(state.range(0));
    CachedNode kind(new NoiseDeformNode());
    // evaluateGraphic() is given a SceneNodeCache, so the cast is checked and the benchmark ends
    // with an error before the loop if the cache is of another type.
    auto* cache = dynamic_cast<SceneNodeCache*>(kind.evaluated());
    if (!cache) {
        state.SkipWithError("no scene-node cache");
        return;
    }
    auto* node = static_cast<NoiseDeformNode*>(kind.node);
    Graphic points;
    // Points lie on a unit grid, 1000 to a row: point 2345 is at (345, 2).
    for (int i = 0; i < count; ++i)
        points.addPoint(point_d(i % 1000, i / 1000));
    points.recalculate();
    const EvaluationContext context;
    for (auto _ : state) {
        // Each iteration deforms a fresh copy, so displacements do not pile up, and the copy and
        // the masks are made off the clock. The input mask is filled from that copy with every
        // point on.
        state.PauseTiming();
        Graphic graphic(points);
        GraphicMask input(PointComponent);
        input.fill(&graphic, true);
        GraphicMask output(PointComponent);
        state.ResumeTiming();
        node->evaluateGraphic(&graphic, cache, input, output, context);
        benchmark::DoNotOptimize(graphic.points.data());
    }
    state.counters["points/s"] = benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(NoiseDeformer)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace bench_noise_nodes
} // namespace krel
