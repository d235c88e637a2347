// The perspective deform on a 1920 x 1080 BGRA8 raster as the identity, as
// a strong keystone and under a grey8 mask, beside pixman's projective
// transform with its bilinear filter on the same pixels (where pixman is
// installed); the lens and polar deforms in Mpx/s; and one gizmo drag step
// on a 3840 x 2160 raster: a parameter change evaluated to a clean cache.

#include "bench/pixels/pixel_bench.h"

#include "plugins/pixels/deforms/lens_raster_deform_node.h"
#include "plugins/pixels/deforms/polar_raster_deform_node.h"

#include "bench/studio/bench_application.h"

#include <benchmark/benchmark.h>

#ifdef KREL_HAVE_PIXMAN
#include <pixman.h>
#endif

#include <memory>

namespace krel {
namespace bench_deform {

using namespace krel::pixels;

// A tenth of each side in the smoke run.
const unsigned kWidth = bench::isSmokeRun() ? 192 : 1920;
const unsigned kHeight = bench::isSmokeRun() ? 108 : 1080;

QVariant at(double x, double y)
{
    return QVariant::fromValue(point_d(x, y));
}

// range(0): 0 identity, 1 keystone, 2 keystone under a grey8 mask.
void BM_Perspective_BGRA8(benchmark::State& state)
{
    bench::ensureApplication();
    const std::unique_ptr<Raster> source(test::randomRaster(kWidth, kHeight, RGBA8, 42));
    const double w = kWidth;
    const double h = kHeight;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<test::PixelGraph>(PerspectiveRasterDeformNode::IdType, new Raster(*source));
        g->set(PerspectiveRasterDeformNode::SourceBParameter, at(w, h));
        g->set(PerspectiveRasterDeformNode::TargetBParameter, at(w, 0));
        g->set(PerspectiveRasterDeformNode::TargetCParameter, at(w, h));
        g->set(PerspectiveRasterDeformNode::TargetDParameter, at(0, h));
        if (state.range(0) >= 1) {
            g->set(PerspectiveRasterDeformNode::TargetAParameter, at(w * 0.3, h * 0.1));
            g->set(PerspectiveRasterDeformNode::TargetBParameter, at(w * 0.7, h * 0.1));
        }
        if (state.range(0) == 2) {
            auto* mask = new StaticRasterNode(test::randomRaster(kWidth, kHeight, Gray8, 7));
            mask->init();
            g->graph.insertNode(mask);
            g->graph.connectPorts(mask->defaultOutputPort(), g->node->dataPort(2));
        }
        bench::timeGraphPass(state, std::move(g));
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_Perspective_BGRA8)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef KREL_HAVE_PIXMAN
// The same keystone (range(0) 1) or identity (0) through pixman: the
// projective transform from destination to source that the node uses,
// bilinear filter, premultiplied a8r8g8b8 (BGRA in memory) over a cleared
// destination.
void BM_PixmanProjective_BGRA8(benchmark::State& state)
{
    const std::unique_ptr<Raster> source(test::randomRaster(kWidth, kHeight, RGBA8, 42, true));
    Raster destination(kWidth, kHeight, RGBA8, Color());
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(kWidth), int(kHeight),
                                                   reinterpret_cast<uint32_t*>(source->pixelData()),
                                                   int(source->scanWidth()));
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(kWidth), int(kHeight),
                                                   reinterpret_cast<uint32_t*>(destination.pixelData()),
                                                   int(destination.scanWidth()));
    // Destination to source for the keystone: the inverse of the square to
    // trapezoid map, computed by pixman from the forward homography.
    struct pixman_f_transform forward;
    pixman_f_transform_init_identity(&forward);
    if (state.range(0) == 1) {
        // The quad (0.3w, 0.1h), (0.7w, 0.1h), (w, h), (0, h) as a
        // homography of the unit box, scaled to the raster.
        const double w = kWidth;
        const double h = kHeight;
        const double x0 = 0.3 * w, y0 = 0.1 * h, x1 = 0.7 * w, y1 = 0.1 * h, x2 = w, y2 = h, x3 = 0, y3 = h;
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
        const double den = dx1 * dy2 - dx2 * dy1;
        const double g = (sx * dy2 - dx2 * sy) / den;
        const double hh = (dx1 * sy - sx * dy1) / den;
        const double m[3][3] = {{x1 - x0 + g * x1, x3 - x0 + hh * x3, x0},
                                {y1 - y0 + g * y1, y3 - y0 + hh * y3, y0},
                                {g, hh, 1.0}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                forward.m[r][c] = m[r][c];
        struct pixman_f_transform scale;
        pixman_f_transform_init_scale(&scale, 1.0 / w, 1.0 / h);
        pixman_f_transform_multiply(&forward, &forward, &scale);
    }
    struct pixman_f_transform inverse;
    pixman_f_transform_invert(&inverse, &forward);
    struct pixman_transform fixed;
    pixman_transform_from_pixman_f_transform(&fixed, &inverse);
    pixman_image_set_transform(src, &fixed);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, int(kWidth), int(kHeight));
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_PixmanProjective_BGRA8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// The distortions are not registered: the kind maker learns them here,
// beside the plug-in's registered kinds.
void ensureDistortionKinds()
{
    static const bool done = [] {
        test::ensurePixelKinds();
        Node::setKindMaker([](const QByteArray& kind, bool init) -> Node* {
            Node* node = nullptr;
            if (kind == StaticRasterNode::IdType)
                node = new StaticRasterNode();
            else if (kind == LensRasterDeformNode::IdType)
                node = new LensRasterDeformNode();
            else if (kind == PolarRasterDeformNode::IdType)
                node = new PolarRasterDeformNode();
            for (const NodeInformation& info : test::pixelKinds())
                if (!node && info.id == kind)
                    node = info.factory();
            if (node && init)
                node->init();
            return node;
        });
        return true;
    }();
    (void)done;
}

void runDistortion(benchmark::State& state, const QByteArray& id, unsigned int centre)
{
    bench::ensureApplication();
    ensureDistortionKinds();
    const std::unique_ptr<Raster> source(test::randomRaster(kWidth, kHeight, RGBA8, 42));
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<test::PixelGraph>(id, new Raster(*source));
        g->set(centre, at(kWidth / 2.0, kHeight / 2.0));
        bench::timeGraphPass(state, std::move(g));
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}

void BM_Lens_BGRA8(benchmark::State& state)
{
    runDistortion(state, LensRasterDeformNode::IdType, LensRasterDeformNode::CenterParameter);
}
BENCHMARK(BM_Lens_BGRA8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Polar_BGRA8(benchmark::State& state)
{
    runDistortion(state, PolarRasterDeformNode::IdType, PolarRasterDeformNode::CenterParameter);
}
BENCHMARK(BM_Polar_BGRA8)->Unit(benchmark::kMillisecond)->UseRealTime();

// One drag step: the corner moves by a pixel and the node evaluates again
// on a 3840 x 2160 raster, as the gizmo's parameter write does.
void BM_PerspectiveDragStep_4K(benchmark::State& state)
{
    bench::ensureApplication();
    const unsigned w = bench::isSmokeRun() ? 384 : 3840;
    const unsigned h = bench::isSmokeRun() ? 216 : 2160;
    test::PixelGraph g(PerspectiveRasterDeformNode::IdType, test::randomRaster(w, h, RGBA8, 42));
    g.set(PerspectiveRasterDeformNode::SourceBParameter, at(w, h));
    g.set(PerspectiveRasterDeformNode::TargetBParameter, at(w, 0));
    g.set(PerspectiveRasterDeformNode::TargetCParameter, at(w, h));
    g.set(PerspectiveRasterDeformNode::TargetDParameter, at(0, h));
    g.run();
    double x = 0.0;
    for (auto _ : state) {
        x = x > 100.0 ? 0.0 : x + 1.0;
        g.set(PerspectiveRasterDeformNode::TargetAParameter, at(x, x * 0.5));
        benchmark::DoNotOptimize(g.run());
    }
}
BENCHMARK(BM_PerspectiveDragStep_4K)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_deform
} // namespace krel
