#pragma once
// What the frame benchmarks of the selection layer, its painting and the
// viewport canvas share: the drawings they time and the per-frame timing
// reported as median and 99th percentile against a 16 ms frame.

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/paint/material.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace krel::bench {

// A zigzag polyline of `points` points filling a 1000 x 500 scene.
inline Graphic zigzagPolyline(int points)
{
    Graphic g;
    GraphicBuilder b(&g);
    const int columns = 400;
    for (int i = 0; i < points; ++i) {
        const int row = i / columns;
        const int col = i % columns;
        const double x = 10.0 + (row % 2 ? columns - 1 - col : col) * 2.45;
        const double y = 10.0 + row * (480.0 / std::max(1, points / columns)) + (col % 2) * 0.5;
        if (i == 0)
            b.moveTo(point_d(x, y));
        else
            b.lineTo(point_d(x, y));
    }
    b.endGraphic();
    return g;
}

// `count` filled squares on a 100-column grid over a 1920 x 1080 scene.
inline Graphic manySquares(int count)
{
    Graphic root;
    const int columns = 100;
    for (int i = 0; i < count; ++i) {
        Graphic g;
        GraphicBuilder b(&g);
        b.drawRect(5 + (i % columns) * 19.1, 5 + (i / columns) * 10.7, 14, 8, 1, 0.0);
        b.endGraphic();
        g.material.setFill(ColorFill);
        g.material.setFillColor(Color(0.1 + 0.8 * (i % 7) / 7.0, 0.4, 0.7, 0.0, 1.0));
        root.addChild(g, trans_affine());
    }
    root.recalculate();
    root.rebuildBounds(true);
    return root;
}

// Times every iteration of `step` and reports the median and the 99th
// percentile in milliseconds.
template <class F>
void timeFrames(benchmark::State& state, F&& step)
{
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        step();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return;
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["frame_ms"] = 16.0;
}

} // namespace krel::bench
