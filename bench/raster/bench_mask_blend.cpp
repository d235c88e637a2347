// The mask kernels of raster modifiers on a 4096 x 4096 8-bit RGBA output,
// on all the platform's threads: the blend weighted by an 8-bit grey mask
// (straight and premultiplied forms) and the saturating composite. Beside
// them, in the same run: memcpy of the same bytes, and source over of the
// compositing operators, once as the operator route runs it (one thread)
// and once cut into the same strips as the kernels.

#include "kernel/raster/composite_rows.h"
#include "kernel/raster/mask_blend.h"
#include "kernel/raster/raster.h"
#include "kernel/raster/raster_utilities.h"
#include "kernel/raster/strips.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace bench_mask_blend {

using namespace krel;

constexpr unsigned Side = 4096;

Raster noisy(PixelFormat format, std::uint32_t seed)
{
    Raster raster(Side, Side, format, Color(false));
    std::mt19937 rng(seed);
    const std::size_t bytes = std::size_t(raster.scanWidth()) * Side;
    auto* words = reinterpret_cast<std::uint32_t*>(raster.pixelData());
    for (std::size_t i = 0; i < bytes / 4; ++i)
        words[i] = rng();
    return raster;
}

void setPixels(benchmark::State& state)
{
    state.counters["Mpx/s"] = benchmark::Counter(double(state.iterations()) * Side * Side / 1e6,
                                                 benchmark::Counter::kIsRate);
    state.counters["threads"] = stripThreadCount();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Side) * Side * 4);
}

// Range 0: 1 for a premultiplied output, 0 for a straight one.
void BM_BlendColorGrayMask(benchmark::State& state)
{
    Raster output = noisy(RGBA8, 1);
    const Raster fresh(output);
    Raster unprocessed = noisy(RGBA8, 2);
    Raster mask = noisy(Gray8, 3);
    output.setIsPremultiplied(state.range(0) == 1);
    const bounds_d region(0, 0, Side, Side);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(output.pixelData(), fresh.pixelData(), std::size_t(output.scanWidth()) * Side);
        state.ResumeTiming();
        blendColor<bgra8_view, boost::gil::bgra8_ptr_t, gray8_view, boost::gil::gray8_ptr_t>(&output, &unprocessed,
                                                                                          &mask, region);
        benchmark::DoNotOptimize(output.pixelData());
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_BlendColorGrayMask)->ArgNames({"premultiplied"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaturatingComposite(benchmark::State& state)
{
    Raster output = noisy(RGBA8, 4);
    Raster extracted = noisy(RGBA8, 5);
    for (auto _ : state) {
        addSaturating(&output, &extracted);
        benchmark::DoNotOptimize(output.pixelData());
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_SaturatingComposite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpySameBytes(benchmark::State& state)
{
    std::vector<std::uint8_t> from(std::size_t(Side) * Side * 4, 1);
    std::vector<std::uint8_t> to(from.size(), 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Range 0: 0 the operator route on the calling thread, 1 the source-over
// row in the kernels' strips.
void BM_SourceOver(benchmark::State& state)
{
    Raster destination = noisy(RGBA8, 6);
    Raster source = noisy(RGBA8, 7);
    destination.premultiply();
    source.premultiply();
    const bgra8_view d = rasterView<bgra8_view>(destination);
    const bgra8_view s = rasterView<bgra8_view>(source);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            RasterUtilities::composite_pre(&destination, &source, 3, point_i(0, 0), 1.0);
        } else {
            concurrentViewTransform(d, s, [](const bgra8_view& a, const bgra8_view& b) {
                for (std::ptrdiff_t y = 0; y < a.height(); ++y)
                    blend::srcOverRowPre8(reinterpret_cast<std::uint8_t*>(&*a.row_begin(y)),
                                          reinterpret_cast<const std::uint8_t*>(&*b.row_begin(y)),
                                          unsigned(a.width()), 255);
            });
        }
        benchmark::DoNotOptimize(destination.pixelData());
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_SourceOver)->ArgNames({"strips"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_mask_blend
