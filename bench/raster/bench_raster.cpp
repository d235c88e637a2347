// Whole-image kernels on a 4096 x 4096 RGBA8 raster, on one thread and on
// the platform's threads, beside a plain memcpy of the same 64 MiB: the
// memory-bandwidth figure the kernels are measured against.

#include "kernel/raster/raster.h"
#include "kernel/raster/strips.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace krel;

namespace bench_raster {

constexpr unsigned Side = 4096;
constexpr std::size_t Bytes = std::size_t(Side) * Side * 4;

// Range 0: 1 thread; 1: all the platform's threads.
void fixThreads(const benchmark::State& state)
{
    setStripThreadCount(state.range(0) == 0 ? 1 : -1);
}

void setCounters(benchmark::State& state)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Bytes));
    state.counters["threads"] = state.range(0) == 0 ? 1 : stripThreadCount();
    setStripThreadCount(-1);
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<unsigned char> a(Bytes, 1), b(Bytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), Bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Bytes));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Premultiply(benchmark::State& state)
{
    fixThreads(state);
    Raster r(Side, Side, RGBA8, Color(0.8, 0.6, 0.4, 0.0, 0.5));
    for (auto _ : state) {
        r.setIsPremultiplied(false);
        r.premultiply();
        benchmark::DoNotOptimize(r.pixelData());
        benchmark::ClobberMemory();
    }
    setCounters(state);
}
BENCHMARK(BM_Premultiply)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Fill(benchmark::State& state)
{
    fixThreads(state);
    Raster r(Side, Side, RGBA8, Color(false));
    const Color c(0.8, 0.6, 0.4, 0.0, 0.5);
    for (auto _ : state) {
        r.fill(c);
        benchmark::DoNotOptimize(r.pixelData());
        benchmark::ClobberMemory();
    }
    setCounters(state);
}
BENCHMARK(BM_Fill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_raster
