// One million single-index selections: the pattern of marquee and paint
// selection and of nodes selecting what they create.

#include "kernel/masks/component_mask.h"

#include <benchmark/benchmark.h>

using namespace krel;

namespace bench_component_mask {

constexpr unsigned kCalls = 1000000;

void BM_SetIndexAscending(benchmark::State& state)
{
    for (auto _ : state) {
        ComponentMask m;
        for (unsigned i = 0; i < kCalls; ++i)
            m.setIndex(i, true);
        benchmark::DoNotOptimize(m.blocks.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kCalls);
}
BENCHMARK(BM_SetIndexAscending)->Unit(benchmark::kMillisecond);

// Every other index: a million separate blocks.
void BM_SetIndexStrided(benchmark::State& state)
{
    for (auto _ : state) {
        ComponentMask m;
        for (unsigned i = 0; i < kCalls; ++i)
            m.setIndex(2 * i, true);
        benchmark::DoNotOptimize(m.blocks.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kCalls);
}
BENCHMARK(BM_SetIndexStrided)->Unit(benchmark::kMillisecond);

// Filling the gaps of a strided mask from the top down, so each call joins
// two blocks near the end of the list.
void BM_SetIndexFillGapsDescending(benchmark::State& state)
{
    ComponentMask strided;
    for (unsigned i = 0; i < 20000; ++i)
        strided.setIndex(2 * i, true);
    for (auto _ : state) {
        ComponentMask m = strided;
        for (unsigned i = 20000; i-- > 0;)
            m.setIndex(2 * i + 1, true);
        benchmark::DoNotOptimize(m.blocks.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 20000);
}
BENCHMARK(BM_SetIndexFillGapsDescending)->Unit(benchmark::kMillisecond);

void BM_Lookup(benchmark::State& state)
{
    ComponentMask m;
    for (unsigned i = 0; i < 100000; ++i)
        m.setIndex(3 * i, true);
    unsigned hits = 0;
    for (auto _ : state) {
        for (unsigned i = 0; i < 300000; i += 7)
            hits += m[i] ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_Lookup);

} // namespace bench_component_mask
