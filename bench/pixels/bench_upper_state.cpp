// Whether the upper halves of the vector registers are left in use after
// the raster work that has AVX routes, and what that does to legacy SSE
// code run next on the same thread. A 128-bit SSE loop (this file is built
// without AVX, so its instructions are the legacy encodings) is timed on a
// fresh thread and on a thread that has just run one of the operations;
// the "upper_dirty" counter is the processor's own record (XGETBV with
// ECX = 1, bit 2: the upper halves of YMM0-15 are not in their initial
// state) taken right after the operation, -1 where the processor does not
// report it.

#include "bench/pixels/pixel_bench.h"
#include "bench/studio/bench_application.h"

#include "kernel/raster/source_over_rows.h"
#include "kernel/raster/strips.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QTransform>

#include <cpuid.h>
#include <emmintrin.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace krel {
namespace bench_upper_state {

using namespace krel::pixels;

// 1 or 0 from XGETBV(1); -1 where XGETBV with ECX = 1 is not offered.
__attribute__((target("xsave"))) int upperHalvesInUse()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid_count(0xd, 1, &a, &b, &c, &d) || !(a & 4))
        return -1;
    return (__builtin_ia32_xgetbv(1) & 4) ? 1 : 0;
}

// Legacy SSE: four lanes of integer mixing over a buffer, bound by the
// vector units rather than by memory.
__attribute__((noinline)) std::uint32_t sseKernel(const std::vector<std::uint32_t>& data, int rounds)
{
    __m128i acc = _mm_setzero_si128();
    const __m128i k = _mm_set1_epi32(0x9e3779b9);
    for (int r = 0; r < rounds; ++r)
        for (std::size_t i = 0; i + 4 <= data.size(); i += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data.data() + i));
            acc = _mm_add_epi32(_mm_xor_si128(acc, v), _mm_mul_epu32(acc, k));
            acc = _mm_shuffle_epi32(acc, 0x39);
        }
    return std::uint32_t(_mm_cvtsi128_si32(acc));
}

const Raster& frame()
{
    static const std::unique_ptr<Raster> r(test::randomRaster(256, 256, RGBA8, 91));
    return *r;
}

// range(0): what runs first on the thread. 0 nothing; 1 transform pixels at
// 200 % (the AVX2 scaling route); 2 transform pixels rotated (QPainter); 3
// an invert node pass; 4 source-over rows (AVX2); 5 QImage's smooth scale;
// 6 the control: one 256-bit instruction left without clearing the upper
// halves, what a routine that forgot to would leave.
void runFirst(int what)
{
    switch (what) {
    case 1:
        delete transformPixels(frame(), nullptr, point_d(0, 0), point_d(128, 128), 0.0, point_d(200, 200));
        break;
    case 2:
        delete transformPixels(frame(), nullptr, point_d(0, 0), point_d(128, 128), 30.0, point_d(100, 100));
        break;
    case 3: {
        test::PixelGraph g(InvertChannelNode::IdType, new Raster(frame()));
        g.run();
        break;
    }
    case 4: {
        Raster d(frame());
        blend::sourceOverRowsPre8(d.pixelData(), std::ptrdiff_t(d.scanWidth()), frame().pixelData(),
                                  std::ptrdiff_t(frame().scanWidth()), d.width(), d.height(), 256);
        break;
    }
    case 5: {
        const QImage image = const_cast<Raster&>(frame()).toQImage();
        benchmark::DoNotOptimize(image.transformed(QTransform::fromScale(1.7, 1.7), Qt::SmoothTransformation));
        break;
    }
    case 6: asm volatile("vpcmpeqd %%ymm1, %%ymm1, %%ymm1" ::: "xmm1"); break;
    default: break;
    }
}

void BM_SseAfter(benchmark::State& state)
{
    bench::ensureApplication();
    const std::vector<std::uint32_t> data(4096, 7u);
    int dirty = -1;
    double seconds = 0.0;
    for (auto _ : state) {
        // A new thread each time: it starts with clean upper halves.
        std::thread t([&] {
            runFirst(int(state.range(0)));
            dirty = upperHalvesInUse();
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(sseKernel(data, 64));
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        t.join();
    }
    state.counters["upper_dirty"] = dirty;
    state.counters["sse_us"] = seconds / double(state.iterations()) * 1e6;
}
BENCHMARK(BM_SseAfter)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same operations with their strips on the pool's threads (cut for six
// threads), then every pool thread asked: "upper_dirty" is 1 when any of
// them was left with the upper halves in use.
void BM_PoolUpperState(benchmark::State& state)
{
    bench::ensureApplication();
    setStripThreadCount(6);
    int dirty = -1;
    for (auto _ : state) {
        runFirst(int(state.range(0)));
        std::atomic<int> any {0};
        detail::runStrips(64, [&any](std::size_t) {
            const int d = upperHalvesInUse();
            if (d != 0)
                any.store(d);
        });
        dirty = any.load();
    }
    setStripThreadCount(-1);
    state.counters["upper_dirty"] = dirty;
}
BENCHMARK(BM_PoolUpperState)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_upper_state
} // namespace krel
