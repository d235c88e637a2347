#include "kernel/graphic/graphic.h"
#include "kernel/voronoi/voronoi_builder.h"
#include "kernel/voronoi/voronoi_diagram.h"

#include <benchmark/benchmark.h>

#include <random>

namespace bench_voronoi {

using krel::point_d;

std::vector<point_d> randomSeeds(int count)
{
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> u(0.0, 1000.0);
    std::vector<point_d> seeds;
    for (int i = 0; i < count; ++i)
        seeds.emplace_back(u(rng), u(rng));
    return seeds;
}

std::vector<point_d> gridSeeds(int count)
{
    const int side = int(std::sqrt(double(count)));
    std::vector<point_d> seeds;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            seeds.emplace_back((i + 0.5) * 1000.0 / side, (j + 0.5) * 1000.0 / side);
    return seeds;
}

const std::vector<point_d> kSquare {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};

void BM_VoronoiDiagramRandomSeeds(benchmark::State& state)
{
    const std::vector<point_d> seeds = randomSeeds(int(state.range(0)));
    krel::VoronoiDiagram diagram;
    // One call untimed: the largest row runs a single timed call, which
    // would otherwise time the process's first touch of all its memory
    // where the smaller rows' many calls time it warm.
    diagram.generate(seeds, kSquare);
    for (auto _ : state) {
        diagram.generate(seeds, kSquare);
        benchmark::DoNotOptimize(diagram.edges().data());
    }
    state.counters["edges"] = double(diagram.edges().size());
}
BENCHMARK(BM_VoronoiDiagramRandomSeeds)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A regular grid: every Voronoi vertex is shared by four cocircular seeds,
// which sends the in-circle tests down their exact path.
void BM_VoronoiDiagramGridSeeds(benchmark::State& state)
{
    const std::vector<point_d> seeds = gridSeeds(int(state.range(0)));
    krel::VoronoiDiagram diagram;
    for (auto _ : state) {
        diagram.generate(seeds, kSquare);
        benchmark::DoNotOptimize(diagram.edges().data());
    }
    state.counters["edges"] = double(diagram.edges().size());
}
BENCHMARK(BM_VoronoiDiagramGridSeeds)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole builder: diagram plus drawing the cells into a new graphic.
void BM_VoronoiBuilder(benchmark::State& state)
{
    krel::VoronoiBuilder builder;
    builder.boundary = kSquare;
    builder.addPoints(randomSeeds(int(state.range(0))));
    builder.setRelax(unsigned(state.range(1)));
    std::size_t spans = 0;
    {
        // Untimed, as in the diagram's rows.
        krel::Graphic graphic;
        builder.generate(&graphic);
    }
    for (auto _ : state) {
        krel::Graphic graphic;
        builder.generate(&graphic);
        spans = std::size_t(graphic.spanCount);
        benchmark::DoNotOptimize(spans);
    }
    state.counters["spans"] = double(spans);
}
// Arguments: seeds, relaxation passes.
BENCHMARK(BM_VoronoiBuilder)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10000, 2})
    ->Unit(benchmark::kMillisecond);

} // namespace bench_voronoi
