#pragma once
// What the raster plug-in's benchmarks share.

#include "tests/plugins/pixels/pixels_fixture.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace krel::bench {

using namespace krel::pixels;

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

// The figure the strip rule plans for in a row of a strip-split node:
// range(0) hardware threads (1: one strip; 4: the strips of a four-thread
// machine), 0 for the platform's own figure. Rows set it again on entry, so
// each row stands alone whatever ran before it.
inline void useStripThreads(const benchmark::State& state)
{
    setStripThreadCount(state.range(0) == 0 ? -1 : int(state.range(0)));
}

} // namespace krel::bench
