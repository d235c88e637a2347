// The canvas, placement, transform, wipe and edge kernels on a 1920 x 1080
// BGRA8 raster, beside what computes the same elsewhere: transform pixels
// beside pixman's bilinear affine composite and QImage's smooth transform,
// offset beside a memcpy of the same bytes, and pixelate, extract, wipe
// and the 3 x 3 edge pass beside plain single-threaded loops. Figures are
// pixels per second (Mpx/s in the "items_per_second" column).

#include "tests/plugins/pixels/pixel_scene_fixture.h"

#include "bench/pixels/pixel_bench.h"
#include "bench/studio/bench_application.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QTransform>

#ifdef KREL_HAVE_PIXMAN
#include <pixman.h>
#endif

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace krel {
namespace bench_pixel_placement {

using namespace krel::pixels;

// A tenth of each side in the smoke run.
const unsigned kW = bench::isSmokeRun() ? 192 : 1920;
// Like kW, this is set during static initialisation, before main runs, so isSmokeRun() has to give
// its answer without anything main sets up.
const unsigned kH = bench::isSmokeRun() ? 108 : 1080;

const Raster& frame()
{
    // Built on the first call and then shared by every benchmark here. Those that write pixels
    // work on their own copy, so the input stays the same whatever order they run in.
    static const std::unique_ptr<Raster> r(test::randomRaster(kW, kH, RGBA8, 77));
    return *r;
}

void processed(benchmark::State& state)
{
    // Counts pixels of the input, even where the output is larger, so the rows stay comparable.
    // The cast comes first to keep the whole product in 64 bits: at 2,073,600 pixels a pass, 32
    // bits would overflow after about 2,071 iterations.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kW * kH);
}

// range(0): 0 rotation 45 degrees, 1 scale 200 %.
void BM_TransformPixels(benchmark::State& state)
{
    bench::ensureApplication();
    const bool rotate = state.range(0) == 0;
    for (auto _ : state) {
        // Each pass returns a new raster that the unique_ptr frees at the end of the iteration, so
        // allocation and release are part of the measured time.
        std::unique_ptr<Raster> out(transformPixels(frame(), nullptr, point_d(0, 0), point_d(kW / 2.0, kH / 2.0),
                                                    rotate ? 45.0 : 0.0,
                                                    rotate ? point_d(100, 100) : point_d(200, 200)));
        benchmark::DoNotOptimize(out.get());
    }
    processed(state);
}
BENCHMARK(BM_TransformPixels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on a straight RGBA16 frame.
void BM_TransformPixelsWords(benchmark::State& state)
{
    bench::ensureApplication();
    // Static, so both arguments use the same frame, and made ahead of the loop, so its generation
    // is not timed.
    static const std::unique_ptr<Raster> words(test::randomRaster(kW, kH, RGBA16, 78));
    const bool rotate = state.range(0) == 0;
    for (auto _ : state) {
        std::unique_ptr<Raster> out(transformPixels(*words, nullptr, point_d(0, 0), point_d(kW / 2.0, kH / 2.0),
                                                    rotate ? 45.0 : 0.0,
                                                    rotate ? point_d(100, 100) : point_d(200, 200)));
        benchmark::DoNotOptimize(out.get());
    }
    processed(state);
}
BENCHMARK(BM_TransformPixelsWords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QImageSmoothTransformed(benchmark::State& state)
{
    bench::ensureApplication();
    // Converted once ahead of the loop, which leaves only the transform itself in the timing.
    const QImage image = frame().toQImage();
    // Only the linear part is needed: QImage::transformed sizes its result to hold the whole
    // mapped image and makes up for the translation itself.
    QTransform t;
    if (state.range(0) == 0)
        t.rotate(45.0);
    else
        t.scale(2.0, 2.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(image.transformed(t, Qt::SmoothTransformation));
    processed(state);
}
BENCHMARK(BM_QImageSmoothTransformed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef KREL_HAVE_PIXMAN
void BM_PixmanBilinearAffine(benchmark::State& state)
{
    const bool rotate = state.range(0) == 0;
    const Raster& in = frame();
    const double c = rotate ? std::cos(kPi / 4) : 2.0;
    const double s = rotate ? std::sin(kPi / 4) : 0.0;
    // The destination holds the mapped frame, as transform pixels sizes it.
    const int dw = rotate ? int(kW * c + kH * s) + 1 : int(kW) * 2;
    // For the rotation both sides come to int(3000 * 0.7071) + 1 = 2122, the bounding box of the
    // turned 1920 x 1080 frame; the + 1 keeps the fractional last pixel. The scale gives 3840 x
    // 2160.
    const int dh = rotate ? int(kW * s + kH * c) + 1 : int(kH) * 2;
    // Zeroed once, not per pass: from the second iteration on, OVER blends onto what the previous
    // pass left.
    std::vector<std::uint32_t> dst(std::size_t(dw) * dh);
    // pixman takes a non-const pointer even for an image that is only read, hence the const_cast.
    // It does not take over the pixels, so frame() and dst must outlive both images. The stride is
    // given in bytes.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(kW), int(kH),
                                                   reinterpret_cast<std::uint32_t*>(const_cast<unsigned char*>(in.pixelData())),
                                                   int(in.scanWidth()));
    pixman_image_t* out = pixman_image_create_bits(PIXMAN_a8r8g8b8, dw, dh, dst.data(), dw * 4);
    // Destination to source: the inverse of the forward map.
    pixman_transform_t t;
    // Each pixman call applies its step after those already in t, so a destination point is first
    // moved left by ox and then turned back. With ox = 1080 * 0.7071 = 763.7, destination (763.7,
    // 0) reads source (0, 0), and (0, 763.7) reads the bottom-left corner (0, 1080).
    if (rotate) {
        const double ox = kH * s;
        pixman_transform_init_identity(&t);
        pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(-ox), 0);
        pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(c), pixman_double_to_fixed(-s));
    } else {
        // Half, not double, because the map runs from destination to source: destination x 3840
        // reads source x 1920.
        pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    }
    pixman_image_set_transform(src, &t);
    // With no repeat mode set, samples outside the source are transparent, so the corners around
    // the turned frame leave the destination as it was.
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, out, 0, 0, 0, 0, 0, 0, dw, dh);
        benchmark::DoNotOptimize(dst.data());
    }
    // Releases only the image objects; the pixels still belong to dst and to the shared frame.
    pixman_image_unref(out);
    pixman_image_unref(src);
    processed(state);
}
BENCHMARK(BM_PixmanBilinearAffine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

void BM_OffsetRaster(benchmark::State& state)
{
    Raster in(frame());
    Raster out(frame());
    const auto vi = rasterView<bgra8_view>(in);
    const auto vo = rasterView<bgra8_view>(out);
    for (auto _ : state) {
        offsetRaster(vi, vo, 20, 20);
        benchmark::DoNotOptimize(out.pixelData());
    }
    processed(state);
}
BENCHMARK(BM_OffsetRaster)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpySameBytes(benchmark::State& state)
{
    const Raster& in = frame();
    // Sized by the scan width rather than kW * 4, so one memcpy covers all rows along with any
    // padding between them.
    std::vector<unsigned char> out(std::size_t(in.scanWidth()) * in.height());
    for (auto _ : state) {
        std::memcpy(out.data(), in.pixelData(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    processed(state);
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Pixelate(benchmark::State& state)
{
    Raster r(frame());
    const auto view = rasterView<bgra8_view>(r);
    for (auto _ : state) {
        pixelateView(view, 10, 10);
        benchmark::DoNotOptimize(r.pixelData());
    }
    processed(state);
}
BENCHMARK(BM_Pixelate)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every pixel takes the top-left pixel of its block.
void BM_PlainBlockLoop(benchmark::State& state)
{
    Raster r(frame());
    auto* p = reinterpret_cast<std::uint32_t*>(r.pixelData());
    // The stride in whole pixels, to match the 32-bit pointer; this relies on a scan width that is
    // a multiple of 4.
    const std::size_t stride = r.scanWidth() / 4;
    for (auto _ : state) {
        // Works in place because a block's top-left pixel is visited before the rest of the block
        // and is only assigned to itself. For example, x = 27, y = 13 reads from x = 20, y = 10.
        for (unsigned y = 0; y < kH; ++y)
            for (unsigned x = 0; x < kW; ++x)
                p[y * stride + x] = p[(y / 10 * 10) * stride + x / 10 * 10];
        benchmark::DoNotOptimize(r.pixelData());
    }
    processed(state);
}
BENCHMARK(BM_PlainBlockLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExtractPixels(benchmark::State& state)
{
    bench::ensureApplication();
    for (auto _ : state) {
        // The graph, the raster copy and the mask are made anew for every pass with the clock
        // stopped. The loop itself does not restart it; timeGraphPass receives the state along
        // with the graph.
        state.PauseTiming();
        auto g = std::make_unique<test::PixelGraph>(ExtractRasterNode::IdType, new Raster(frame()));
        test::feedPort(*g, ExtractRasterNode::MaskInputPort, test::randomRaster(kW, kH, Gray8, 5));
        bench::timeGraphPass(state, std::move(g));
    }
    processed(state);
}
BENCHMARK(BM_ExtractPixels)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both alphas of the split, in one pass.
void BM_PlainAlphaSplitLoop(benchmark::State& state)
{
    Raster a(frame());
    Raster b(frame());
    // Made with the same arguments as the mask fed to the node in BM_ExtractPixels, so both weigh
    // the alphas by the same values.
    const std::unique_ptr<Raster> mask(test::randomRaster(kW, kH, Gray8, 5));
    for (auto _ : state) {
        for (unsigned y = 0; y < kH; ++y) {
            unsigned char* pa = a.pixelData() + std::size_t(y) * a.scanWidth();
            unsigned char* pb = b.pixelData() + std::size_t(y) * b.scanWidth();
            // The mask has one byte per pixel, so it needs its own row stride and is indexed by x,
            // not x * 4.
            const unsigned char* m = mask->pixelData() + std::size_t(y) * mask->scanWidth();
            for (unsigned x = 0; x < kW; ++x) {
                // The casts truncate, so the two parts may sum to less than the original: alpha
                // 200 under mask 64 splits into 50 and 149. Results are written back in place, and
                // the next pass starts from them.
                pa[x * 4 + 3] = std::uint8_t(pa[x * 4 + 3] * (m[x] / 255.0));
                pb[x * 4 + 3] = std::uint8_t(pb[x * 4 + 3] * (m[x] / -255.0 + 1.0));
            }
        }
        benchmark::DoNotOptimize(a.pixelData());
    }
    processed(state);
}
BENCHMARK(BM_PlainAlphaSplitLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Wipe(benchmark::State& state)
{
    Raster a(frame());
    const std::unique_ptr<Raster> madeB(test::randomRaster(kW, kH, RGBA8, 6));
    Raster b(*madeB);
    Raster out(frame());
    for (auto _ : state) {
        wipeViews(rasterView<bgra8_view>(a), rasterView<bgra8_view>(b), rasterView<bgra8_view>(out), 40.0, 30.0, 20.0);
        benchmark::DoNotOptimize(out.pixelData());
    }
    processed(state);
}
BENCHMARK(BM_Wipe)->Unit(benchmark::kMillisecond)->UseRealTime();

// A lerp of every channel by a weight per column.
void BM_PlainLerpLoop(benchmark::State& state)
{
    Raster a(frame());
    const std::unique_ptr<Raster> madeB(test::randomRaster(kW, kH, RGBA8, 6));
    Raster b(*madeB);
    // Copied for its size and layout; the loop overwrites all four channels of every pixel.
    Raster out(frame());
    std::vector<double> t(kW);
    // The weights run from 0 in the first column to 1919/1920 in the last, never reaching 1.
    // Column 480 has 0.25, so a = 200 and b = 100 give 125.
    for (unsigned x = 0; x < kW; ++x)
        t[x] = double(x) / kW;
    for (auto _ : state) {
        for (unsigned y = 0; y < kH; ++y) {
            const unsigned char* pa = a.pixelData() + std::size_t(y) * a.scanWidth();
            const unsigned char* pb = b.pixelData() + std::size_t(y) * b.scanWidth();
            unsigned char* po = out.pixelData() + std::size_t(y) * out.scanWidth();
            for (unsigned i = 0; i < kW * 4; ++i)
                po[i] = std::uint8_t(int((pa[i] - pb[i]) * t[i / 4] + pb[i]));
        }
        benchmark::DoNotOptimize(out.pixelData());
    }
    processed(state);
}
BENCHMARK(BM_PlainLerpLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): the threads the strip rule plans for (1, 4, or 0 for the
// platform's figure).
void BM_FindEdges(benchmark::State& state)
{
    bench::ensureApplication();
    bench::useStripThreads(state);
    Raster in(frame());
    Raster out(frame());
    for (auto _ : state) {
        concurrentConvolveThreeChannel3X3(rasterView<bgra8_view>(in), rasterView<bgra8_view>(out),
                                          FindRasterEdgesNode::Laplacian);
        benchmark::DoNotOptimize(out.pixelData());
    }
    // Puts the thread setting back, so that the figure chosen for this run does not carry over to
    // later benchmarks.
    setStripThreadCount(-1);
    processed(state);
}
// Wall-clock time matters here: by default the library counts only the main thread's CPU time,
// which would leave out work done on other threads.
BENCHMARK(BM_FindEdges)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same Laplacian, written out, one thread.
void BM_PlainLaplacianLoop(benchmark::State& state)
{
    Raster in(frame());
    // A separate buffer is required, since each pixel reads neighbours that an in-place pass would
    // already have changed. Starting as a copy also gives the output the input's alpha, which the
    // three-channel loop never writes.
    Raster out(frame());
    const std::size_t s = in.scanWidth();
    for (auto _ : state) {
        for (unsigned y = 0; y < kH; ++y) {
            const unsigned char* r = in.pixelData() + y * s;
            unsigned char* o = out.pixelData() + y * s;
            for (unsigned x = 0; x < kW; ++x)
                for (int k = 0; k < 3; ++k) {
                    // Neighbours beyond the border are left out, which counts them as 0. A flat
                    // area of 100 sums to 0 inside, but to -400 + 300 = -100 along an edge.
                    int sum = -4 * r[x * 4 + k];
                    if (x > 0)
                        sum += r[x * 4 - 4 + k];
                    if (x + 1 < kW)
                        sum += r[x * 4 + 4 + k];
                    if (y > 0)
                        sum += (r - s)[x * 4 + k];
                    if (y + 1 < kH)
                        sum += (r + s)[x * 4 + k];
                    // The sum can lie anywhere from -1020 to 1020, so it is clamped before
                    // narrowing; without that, -100 would wrap to 156.
                    o[x * 4 + k] = std::uint8_t(std::clamp(sum, 0, 255));
                }
        }
        benchmark::DoNotOptimize(out.pixelData());
    }
    processed(state);
}
BENCHMARK(BM_PlainLaplacianLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_pixel_placement
} // namespace krel
