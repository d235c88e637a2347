// 4096 x 4096 samples of 5-octave fractal noise, on one thread and split
// by rows over every hardware thread.

#include "kernel/noise/noise_generator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace bench_noise {

constexpr int Size = 4096;

void configure(krel::NoiseGenerator& g, krel::NoiseGenerator::NoiseType type)
{
    g.setNoiseType(type);
    g.setFractalOctaves(5);
    g.setSeed(11);
    g.setFrequency(0.01);
}

// Covers the rows from first up to but not including last; summing every sample gives the compiler
// a result it cannot drop.
double sampleRows(const krel::NoiseGenerator& g, int first, int last)
{
    double sum = 0.0;
    for (int y = first; y < last; ++y)
        for (int x = 0; x < Size; ++x)
            sum += g.noise1D(x, y);
    return sum;
}

void BM_Noise4096OneThread(benchmark::State& state)
{
    krel::NoiseGenerator g(krel::NoiseGenerator::NodeMode);
    configure(g, krel::NoiseGenerator::NoiseType(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(sampleRows(g, 0, Size));
    state.SetItemsProcessed(state.iterations() * Size * Size);
}

void BM_Noise4096AllThreads(benchmark::State& state)
{
    krel::NoiseGenerator g(krel::NoiseGenerator::NodeMode);
    configure(g, krel::NoiseGenerator::NoiseType(state.range(0)));
    const int n = int(std::max(1u, std::thread::hardware_concurrency()));
    for (auto _ : state) {
        std::vector<double> sums(std::size_t(n), 0.0);
        std::vector<std::thread> threads;
        for (int t = 0; t < n; ++t) {
            // Multiplying before dividing makes the bands meet without gap or overlap: with 6
            // threads they start at 0, 682, 1365, 2048, 2730 and 3413, and the last ends at 4096.
            const int first = Size * t / n;
            const int last = Size * (t + 1) / n;
            // The loop's values are captured by copy because they end with this pass; sums and g
            // go by reference and outlive the threads, which each write their own slot.
            threads.emplace_back([&, t, first, last] { sums[std::size_t(t)] = sampleRows(g, first, last); });
        }
        // sums is complete only after the joins, and destroying a thread that is still joinable
        // would terminate the program.
        for (auto& th : threads)
            th.join();
        benchmark::DoNotOptimize(sums.data());
    }
    state.SetItemsProcessed(state.iterations() * Size * Size);
    state.counters["threads"] = n;
}

BENCHMARK(BM_Noise4096OneThread)
    ->Arg(krel::NoiseGenerator::SimplexFractal)
    ->Arg(krel::NoiseGenerator::PerlinFractal)
    ->Unit(benchmark::kMillisecond);
// Real time, because the calling thread mostly waits in join and its CPU time would miss the
// workers' share.
BENCHMARK(BM_Noise4096AllThreads)
    ->Arg(krel::NoiseGenerator::SimplexFractal)
    ->Arg(krel::NoiseGenerator::PerlinFractal)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace bench_noise
