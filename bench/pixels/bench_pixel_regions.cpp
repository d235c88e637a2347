// The region kinds of the raster plug-in evaluated as nodes on a 3840 x 2160
// BGRA8 raster, each beside a plain single-threaded loop that computes the
// same pixels into a new buffer: delete pixels beside a cleared buffer,
// fill pixels beside a filled one, resize bounds (10 pixels more on every
// side) beside a cleared larger buffer with the rows copied in, trim beside
// a scan of the alpha for the opaque box and a copy of it. Figures are
// pixels of the input per second (Mpx/s in the "items_per_second" column).

#include "bench/pixels/pixel_bench.h"
#include "bench/studio/bench_application.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace krel {
namespace bench_pixel_regions {

using namespace krel::pixels;

// A tenth of each side in the smoke run.
const unsigned kWidth = bench::isSmokeRun() ? 384 : 3840;
const unsigned kHeight = bench::isSmokeRun() ? 216 : 2160;
// The transparent margin around the trimmed raster's content.
const unsigned kMargin = bench::isSmokeRun() ? 10 : 100;

const Raster& frame()
{
    static const std::unique_ptr<Raster> r(test::randomRaster(kWidth, kHeight, RGBA8, 13));
    return *r;
}

// Random pixels with a transparent margin on every side.
const Raster& framed()
{
    static const std::unique_ptr<Raster> r([] {
        Raster* made = new Raster(frame());
        for (unsigned y = 0; y < kHeight; ++y) {
            unsigned char* row = made->pixelData() + std::size_t(y) * made->scanWidth();
            if (y < kMargin || y >= kHeight - kMargin) {
                std::memset(row, 0, std::size_t(kWidth) * 4);
                continue;
            }
            std::memset(row, 0, std::size_t(kMargin) * 4);
            std::memset(row + std::size_t(kWidth - kMargin) * 4, 0, std::size_t(kMargin) * 4);
            for (unsigned x = kMargin; x < kWidth - kMargin; ++x)
                row[std::size_t(x) * 4 + 3] = std::max<unsigned char>(row[std::size_t(x) * 4 + 3], 1);
        }
        return made;
    }());
    return *r;
}

void processed(benchmark::State& state)
{
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}

// Times one node pass over a copy of `input` with parameters set by `setUp`.
template <class SetUp>
void runNode(benchmark::State& state, const QByteArray& id, const Raster& input, SetUp setUp)
{
    bench::ensureApplication();
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<test::PixelGraph>(id, new Raster(input));
        setUp(*g);
        bench::timeGraphPass(state, std::move(g));
    }
    processed(state);
}

void BM_DeletePixels(benchmark::State& state)
{
    runNode(state, DeletePixelsNode::IdType, frame(), [](test::PixelGraph&) {});
}
BENCHMARK(BM_DeletePixels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainClearedBuffer(benchmark::State& state)
{
    for (auto _ : state) {
        std::unique_ptr<unsigned char[]> out(new unsigned char[std::size_t(kWidth) * kHeight * 4]);
        // A clear value the compiler cannot see, so that the allocation and
        // the clear are not folded into fresh zero pages that nothing
        // writes.
        int clear = 0;
        benchmark::DoNotOptimize(clear);
        std::memset(out.get(), clear, std::size_t(kWidth) * kHeight * 4);
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    processed(state);
}
BENCHMARK(BM_PlainClearedBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FillPixels(benchmark::State& state)
{
    runNode(state, FillPixelsNode::IdType, frame(), [](test::PixelGraph& g) {
        g.set(FillPixelsNode::ColorParameter, QVariant::fromValue(Color(0.2, 0.4, 0.6, 0.0, 1.0, Color::RGB)));
    });
}
BENCHMARK(BM_FillPixels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainFilledBuffer(benchmark::State& state)
{
    const std::uint32_t value = 0xff996633u;
    for (auto _ : state) {
        std::unique_ptr<std::uint32_t[]> out(new std::uint32_t[std::size_t(kWidth) * kHeight]);
        std::fill_n(out.get(), std::size_t(kWidth) * kHeight, value);
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    processed(state);
}
BENCHMARK(BM_PlainFilledBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResizeRasterBounds(benchmark::State& state)
{
    runNode(state, ResizeRasterBounds::IdType, frame(), [](test::PixelGraph&) {});
}
BENCHMARK(BM_ResizeRasterBounds)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainGrownCopy(benchmark::State& state)
{
    const Raster& in = frame();
    const std::size_t w = kWidth + 20;
    const std::size_t h = kHeight + 20;
    for (auto _ : state) {
        std::unique_ptr<unsigned char[]> out(new unsigned char[w * h * 4]);
        std::memset(out.get(), 0, w * h * 4);
        for (unsigned y = 0; y < kHeight; ++y)
            std::memcpy(out.get() + ((y + 10) * w + 10) * 4, in.pixelData() + std::size_t(y) * in.scanWidth(),
                        std::size_t(kWidth) * 4);
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    processed(state);
}
BENCHMARK(BM_PlainGrownCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TrimRaster(benchmark::State& state)
{
    runNode(state, TrimRasterNode::IdType, framed(), [](test::PixelGraph&) {});
}
BENCHMARK(BM_TrimRaster)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainTrimLoop(benchmark::State& state)
{
    const Raster& in = framed();
    for (auto _ : state) {
        unsigned x1 = kWidth;
        unsigned y1 = kHeight;
        unsigned x2 = 0;
        unsigned y2 = 0;
        for (unsigned y = 0; y < kHeight; ++y) {
            const unsigned char* row = in.pixelData() + std::size_t(y) * in.scanWidth();
            for (unsigned x = 0; x < kWidth; ++x)
                if (row[std::size_t(x) * 4 + 3]) {
                    x1 = std::min(x1, x);
                    x2 = std::max(x2, x + 1);
                    y1 = std::min(y1, y);
                    y2 = y + 1;
                }
        }
        const std::size_t w = x2 > x1 ? x2 - x1 : 0;
        std::unique_ptr<unsigned char[]> out(new unsigned char[std::max<std::size_t>(1, w * (y2 - y1) * 4)]);
        for (unsigned y = y1; y < y2; ++y)
            std::memcpy(out.get() + (y - y1) * w * 4, in.pixelData() + std::size_t(y) * in.scanWidth() + x1 * 4, w * 4);
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    processed(state);
}
BENCHMARK(BM_PlainTrimLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_pixel_regions
} // namespace krel
