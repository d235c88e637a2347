// The raster plug-in's kinds evaluated as nodes on a 3840 x 2160 raster,
// uncut (one strip), cut as for a four-thread machine and cut for every
// hardware thread, beside a plain single-threaded loop of the same
// arithmetic and, where Qt computes the same thing, beside QImage. Figures are pixels per second (Mpx/s in the
// "items_per_second" column).

#include "bench/pixels/pixel_bench.h"
#include "bench/studio/bench_application.h"

#include "kernel/paint/gradient.h"
#include "kernel/raster/premultiply.h"

#include <benchmark/benchmark.h>

#include <QColorSpace>
#include <QColorTransform>
#include <QImage>

#include <map>
#include <memory>

namespace krel {
namespace bench_pixel_nodes {

using namespace krel::pixels;

// A tenth of each side in the smoke run.
const unsigned kWidth = bench::isSmokeRun() ? 384 : 3840;
// Both sides shrink by ten, so the smoke run keeps the 16:9 shape and works on 82,944 pixels
// instead of 8,294,400.
const unsigned kHeight = bench::isSmokeRun() ? 216 : 2160;

// A new copy of one random raster per format, made once.
Raster* sourceRaster(PixelFormat format)
{
    static std::map<int, std::unique_ptr<Raster>> made;
    // Indexing the map adds an empty pointer for a format not met before, and the reference lets
    // the reset below fill that slot in place. The map keeps the raster until the program ends.
    std::unique_ptr<Raster>& r = made[format];
    if (!r)
        r.reset(test::randomRaster(kWidth, kHeight, format, 42));
    // The caller owns the copy. Loops that write in place must work on it and not on the cached
    // raster, which later benchmarks start from.
    return new Raster(*r);
}

// range(0): the threads the strip rule plans for (1, 4, or 0 for the
// platform's figure). Each pass builds its graph outside the timing, so
// every timed run evaluates the node.
void runNode(benchmark::State& state, const QByteArray& id, PixelFormat format)
{
    bench::ensureApplication();
    bench::useStripThreads(state);
    const std::unique_ptr<Raster> source(sourceRaster(format));
    for (auto _ : state) {
        // The clock stops before the graph and its raster copy are built as arguments of the next
        // call. Nothing here starts it again: timeGraphPass has to resume it around the evaluation
        // and return with it running, because the next PauseTiming expects a running timer.
        state.PauseTiming();
        bench::timeGraphPass(state, std::make_unique<test::PixelGraph>(id, new Raster(*source)));
    }
    // The strip count outlives this function, so it is reset here, or the next benchmark would run
    // under the count chosen from range(0).
    setStripThreadCount(-1);
    // The product starts from a 64-bit value. At 8,294,400 pixels a pass, 518 passes already
    // exceed what 32 bits can hold.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}

// Defines the benchmark function and registers it with the three thread plans. Wall-clock time is
// needed because the main thread's CPU time would leave out work done on other threads.
#define KREL_NODE_BENCH(name, id, format)                                                                         \
    void name(benchmark::State& state) { runNode(state, id, format); }                                            \
    BENCHMARK(name)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()

// BGRA8 in these names is the byte order in memory of the RGBA8 format: blue at offset 0, then
// green, red and alpha.
KREL_NODE_BENCH(BM_BlackAndWhite_BGRA8, BlackAndWhiteNode::IdType, RGBA8);
KREL_NODE_BENCH(BM_BrightnessContrast_BGRA8, BrightnessContrastNode::IdType, RGBA8);
KREL_NODE_BENCH(BM_BrightnessContrast_Gray8, BrightnessContrastNode::IdType, Gray8);
KREL_NODE_BENCH(BM_ColorSpaceConvert_BGRA8, ColorSpaceConvertNode::IdType, RGBA8);
KREL_NODE_BENCH(BM_GradientMap_BGRA8, GradientMap::IdType, RGBA8);
KREL_NODE_BENCH(BM_GradientMap_Gray8, GradientMap::IdType, Gray8);
KREL_NODE_BENCH(BM_Tint_BGRA8, TintNode::IdType, RGBA8);
KREL_NODE_BENCH(BM_ExtractChannel_BGRA8, ExtractChannelNode::IdType, RGBA8);
KREL_NODE_BENCH(BM_InvertChannels_BGRA8, InvertChannelNode::IdType, RGBA8);
KREL_NODE_BENCH(BM_InvertChannels_Gray8, InvertChannelNode::IdType, Gray8);
KREL_NODE_BENCH(BM_RasterMultiply_BGRA8, RasterMultiplyNode::IdType, RGBA8);
KREL_NODE_BENCH(BM_SwapChannels_BGRA8, SwapRasterChannelNode::IdType, RGBA8);

// Plain loops: one thread, no node, no strips, the kernels' arithmetic.

void BM_PlainInvert_BGRA8(benchmark::State& state)
{
    std::unique_ptr<Raster> r(sourceRaster(RGBA8));
    for (auto _ : state) {
        unsigned char* p = r->pixelData();
        // The buffer is walked as one run of four-byte pixels with no row loop, which relies on
        // the scan width being a multiple of four.
        const std::size_t n = std::size_t(r->scanWidth()) * r->height();
        for (std::size_t i = 0; i < n; i += 4) {
            // Works in place, so a second pass restores the first one's input: 200 becomes 55,
            // then 200 again. The work does not depend on the levels, and the alpha byte at i + 3
            // stays as it is.
            p[i] = std::uint8_t(255 - p[i]);
            p[i + 1] = std::uint8_t(255 - p[i + 1]);
            p[i + 2] = std::uint8_t(255 - p[i + 2]);
        }
        // Makes the compiler treat the pixels as read by someone else, so that it cannot drop or
        // merge the writes of successive passes.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_PlainInvert_BGRA8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainGrayscale_BGRA8(benchmark::State& state)
{
    std::unique_ptr<Raster> r(sourceRaster(RGBA8));
    for (auto _ : state) {
        unsigned char* p = r->pixelData();
        const std::size_t n = std::size_t(r->scanWidth()) * r->height();
        for (std::size_t i = 0; i < n; i += 4) {
            const double a = p[i + 3] / 255.0;
            // The three weights of 0.5 add up to 1.5, hence the cap at 1.0. Three levels of 200
            // sum to about 1.18 and are cut to 1.0, while three of 100 give about 0.59.
            const double t = std::min(1.0, 0.5 * p[i + 2] / 255.0 + 0.5 * p[i + 1] / 255.0 + 0.5 * p[i] / 255.0);
            // The grey is scaled by alpha, so the colour bytes come out premultiplied and cannot
            // exceed alpha. The cast truncates and does not round.
            p[i] = p[i + 1] = p[i + 2] = std::uint8_t(a * t * 255.0);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_PlainGrayscale_BGRA8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainBrightnessContrast_BGRA8(benchmark::State& state)
{
    std::unique_ptr<Raster> r(sourceRaster(RGBA8));
    for (auto _ : state) {
        unsigned char* p = r->pixelData();
        const std::size_t n = std::size_t(r->scanWidth()) * r->height();
        double sum = 0.0;
        for (std::size_t i = 0; i < n; i += 4)
            for (int c = 0; c < 3; ++c) {
                // The level is summed before it is raised, so the pivot below comes from the input
                // levels and not the brightened ones.
                sum += p[i + c];
                // The addition is done in int and capped before the cast: 200 + 76 gives 276 and
                // is stored as 255, where a bare cast would wrap to 20.
                p[i + c] = std::uint8_t(std::min(255, p[i + c] + 76));
            }
        // n / 4 is the pixel count, so the first division gives the mean level over three channels
        // and the second takes a third of it: a mean of 120 puts the pivot at 40.
        const double pivot = sum / (double(n / 4) * 3.0) / 3.0;
        for (std::size_t i = 0; i < n; i += 4)
            for (int c = 0; c < 3; ++c) {
                // With a factor of 1.0 the level comes back unchanged apart from double rounding;
                // the pass still pays for the arithmetic.
                const double e = (p[i + c] - pivot) * 1.0 + pivot;
                // The limits are tested before the cast, since converting a double outside the
                // range of the byte type is undefined.
                p[i + c] = e > 255.0 ? 255 : e < 0.0 ? 0 : std::uint8_t(e);
            }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_PlainBrightnessContrast_BGRA8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Calls the kernel directly on one raster, in place and with no graph around it.
// BM_QImagePremultiply is the Qt counterpart, which returns a new image.
void BM_PlainPremultiply_BGRA8(benchmark::State& state)
{
    std::unique_ptr<Raster> r(sourceRaster(RGBA8));
    for (auto _ : state) {
        premultiplyView(rasterView<bgra8_view>(*r));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_PlainPremultiply_BGRA8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainGradientMap_BGRA8(benchmark::State& state)
{
    std::unique_ptr<Raster> r(sourceRaster(RGBA8));
    // Copying the input gives the output its size and format. Being separate, it leaves the input
    // the same for every pass.
    std::unique_ptr<Raster> out(new Raster(*r));
    // Built once before the loop, so the figure covers the mapping alone.
    const GradientTable table = gradientTable(Gradient());
    for (auto _ : state) {
        evalGradientMap(rasterView<bgra8_view>(*r), rasterView<bgra8_view>(*out), table);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}
// The kernel alone on one strip: the node's overhead is the difference.
BENCHMARK(BM_PlainGradientMap_BGRA8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Setup([](const benchmark::State&) { setStripThreadCount(1); })
    ->Teardown([](const benchmark::State&) { setStripThreadCount(-1); });

// Tint with the node's default red at full strength, in the node's own
// double arithmetic, into a new buffer.
void BM_PlainTint_BGRA8(benchmark::State& state)
{
    std::unique_ptr<Raster> r(sourceRaster(RGBA8));
    // The loop divides by alpha to get straight colour, so its input is premultiplied first,
    // outside the timing.
    premultiplyView(rasterView<bgra8_view>(*r));
    const std::size_t n = std::size_t(r->scanWidth()) * r->height();
    std::unique_ptr<unsigned char[]> out(new unsigned char[n]);
    for (auto _ : state) {
        const unsigned char* p = r->pixelData();
        unsigned char* o = out.get();
        for (std::size_t i = 0; i < n; i += 4) {
            const double a = p[i + 3] / 255.0;
            // Zero alpha must be caught before the divisions below. The four zeros also have to be
            // written, because the new buffer starts uninitialised.
            if (a == 0.0) {
                o[i] = o[i + 1] = o[i + 2] = o[i + 3] = 0;
                continue;
            }
            const double r2 = p[i + 2] / 255.0 / a;
            o[i] = std::uint8_t(p[i] / 255.0 / a * a * 255.0);
            o[i + 1] = std::uint8_t(p[i + 1] / 255.0 / a * a * 255.0);
            // Red is moved all the way to 1.0 and then premultiplied, so it ends up equal to alpha
            // whatever it was. With red 51 and alpha 102, r2 is 0.5, the sum is 1.0 and the result
            // is 102, give or take truncation. Blue and green above are only divided and
            // multiplied back.
            o[i + 2] = std::uint8_t((r2 + (1.0 - r2)) * a * 255.0);
            o[i + 3] = std::uint8_t(a * 255.0);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_PlainTint_BGRA8)->Unit(benchmark::kMillisecond)->UseRealTime();

// One channel of every pixel into a new grey buffer.
void BM_PlainExtractChannel_BGRA8(benchmark::State& state)
{
    std::unique_ptr<Raster> r(sourceRaster(RGBA8));
    for (auto _ : state) {
        // Allocated inside the loop, so the cost of a new output buffer is part of the figure.
        std::unique_ptr<unsigned char[]> out(new unsigned char[std::size_t(kWidth) * kHeight]);
        for (unsigned y = 0; y < kHeight; ++y) {
            // Source rows are a scan width apart while the grey rows are packed at kWidth bytes,
            // so the two row starts are worked out separately.
            const unsigned char* p = r->pixelData() + std::size_t(y) * r->scanWidth();
            unsigned char* o = out.get() + std::size_t(y) * kWidth;
            for (unsigned x = 0; x < kWidth; ++x)
                o[x] = p[std::size_t(x) * 4];
        }
        // Lets the buffer's address escape, without which the memory clobber below need not cover
        // a local allocation.
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_PlainExtractChannel_BGRA8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each pixel's four bytes rewritten from a table of sources (the node's
// defaults take every channel from itself) into a copy of the raster.
void BM_PlainSwapChannels_BGRA8(benchmark::State& state)
{
    std::unique_ptr<Raster> r(sourceRaster(RGBA8));
    const std::size_t n = std::size_t(r->scanWidth()) * r->height();
    // Entry c is the offset within the source pixel that output byte c is read from; {2, 1, 0, 3}
    // would exchange blue and red.
    const int from[4] = {0, 1, 2, 3};
    for (auto _ : state) {
        std::unique_ptr<unsigned char[]> out(new unsigned char[n]);
        const unsigned char* p = r->pixelData();
        unsigned char* o = out.get();
        for (std::size_t i = 0; i < n; i += 4)
            for (int c = 0; c < 4; ++c)
                o[i + std::size_t(c)] = p[i + std::size_t(from[c])];
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_PlainSwapChannels_BGRA8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Qt peers.

void BM_QImagePremultiply(benchmark::State& state)
{
    std::unique_ptr<Raster> r(sourceRaster(RGBA8));
    // The image wraps the raster's memory without copying it, so r must outlive it. The scan width
    // is passed as the bytes per line.
    const QImage straight(r->pixelData(), int(kWidth), int(kHeight), int(r->scanWidth()), QImage::Format_ARGB32);
    for (auto _ : state)
        benchmark::DoNotOptimize(straight.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_QImagePremultiply)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QImageColorTransform(benchmark::State& state)
{
    std::unique_ptr<Raster> r(sourceRaster(RGBA8));
    // The copy gives the image pixels of its own, so the in-place transform below does not write
    // into the raster.
    QImage image = QImage(r->pixelData(), int(kWidth), int(kHeight), int(r->scanWidth()), QImage::Format_ARGB32).copy();
    // Made once outside the loop, so setting up the colour spaces is not timed.
    const QColorTransform transform =
        QColorSpace(QColorSpace::SRgb).transformationToColorSpace(QColorSpace(QColorSpace::SRgbLinear));
    for (auto _ : state) {
        image.applyColorTransform(transform);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_QImageColorTransform)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_pixel_nodes
} // namespace krel
