#pragma once
// What the raster plug-in's benchmarks share.

#include "tests/plugins/pixels/pixels_fixture.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace krel::bench {

// Times one pass of a graph set up with the timer paused; taking the graph
// down again is not timed either.
inline void timeGraphPass(benchmark::State& state, std::unique_ptr<test::PixelGraph> g)
{
    state.ResumeTiming();
    benchmark::DoNotOptimize(g->run());
    state.PauseTiming();
    g.reset();
    state.ResumeTiming();
}

} // namespace krel::bench
