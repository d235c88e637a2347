// What the vector edit tools cost on the GUI thread per mouse move over a
// 100,000-point selection: a point-move drag step (the move modifier
// writing the move node's offset) and a scale-handle drag step (the edit
// tool's gizmo report written into the transform node), each as median and
// 99th percentile against the 16 ms of a frame; beside them one evaluation
// of the appended node, which runs on the pool and not on the GUI thread.

#include "bench/plugins/edit_chain.h"
#include "bench/studio/bench_application.h"
#include "plugins/shapes/edits/move_component_node.h"
#include "tests/support/graph_pass.h"

#include "studio/nodes/transform_points_node.h"
#include "studio/tools/tool_context.h"

#include "kernel/graphic/graphic.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace bench_edit_tools {

using namespace krel;
using namespace krel::shapes;

int pointCount() { return std::getenv("KREL_BENCH_SMOKE") ? 5000 : 100000; }

// One open zig-zag of `n` points.
Graphic zigzag(int n)
{
    Graphic g;
    std::vector<Span> list;
    list.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        g.addPoint(point_d(i * 2.0, (i % 2) * 3.0));
    for (std::uint32_t i = 0; i + 1 < std::uint32_t(n); ++i)
        list.emplace_back(i, i, i + 1, g.points[i], g.points[i + 1]);
    g.createSegment(std::move(list));
    g.recalculate();
    return g;
}

// Median and 99th percentile of the per-step times, in milliseconds.
void reportSteps(benchmark::State& state, std::vector<double>& ms)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["frame_ms"] = 16.0;
}

void BM_PointMoveDragStep(benchmark::State& state)
{
    krel::bench::EditChain edit(zigzag(pointCount()), new MoveComponentNode(), PointComponent);
    MoveComponentModifier modifier(edit.node);
    ToolContext context;
    modifier.mousePressEvent(context);
    std::vector<double> ms;
    double x = 0.0;
    for (auto _ : state) {
        x += 1.0;
        context.scenePosition = point_d(x, x * 0.5);
        const auto start = std::chrono::steady_clock::now();
        modifier.mouseMoveEvent(context);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    reportSteps(state, ms);
}
BENCHMARK(BM_PointMoveDragStep)->Unit(benchmark::kMicrosecond);

void BM_ScaleHandleDragStep(benchmark::State& state)
{
    krel::bench::EditChain edit(zigzag(pointCount()), new TransformPointsNode(), PointComponent);
    std::vector<double> ms;
    double k = 1.0;
    for (auto _ : state) {
        k += 0.001;
        const auto start = std::chrono::steady_clock::now();
        edit.node->setParameterValue(TransformPointsNode::ScaleParameter,
                                     QVariant::fromValue(point_d(k * 100.0, 100.0)));
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    reportSteps(state, ms);
}
BENCHMARK(BM_ScaleHandleDragStep)->Unit(benchmark::kMicrosecond);

// One evaluation of each appended node after a drag step.
void BM_AppendedNodeEvaluation(benchmark::State& state)
{
    const bool transform = state.range(0) == 1;
    MaskedVirudiModifierNode* node = transform ? static_cast<MaskedVirudiModifierNode*>(new TransformPointsNode())
                                               : new MoveComponentNode();
    krel::bench::EditChain edit(zigzag(pointCount()), node, PointComponent);
    double step = 0.0;
    for (auto _ : state) {
        step += 1.0;
        if (transform)
            edit.node->setParameterValue(TransformPointsNode::ScaleParameter,
                                         QVariant::fromValue(point_d(100.0 + step, 100.0)));
        else
            edit.node->setParameterValue(MoveComponentNode::OffsetParameter, QVariant::fromValue(point_d(step, 0.0)));
        test::runGraphPass(edit.cache.get());
    }
    const Graphic* out = edit.output();
    if (!out || out->points.size() != std::size_t(pointCount()))
        state.SkipWithError("the node gave no graphic");
}
BENCHMARK(BM_AppendedNodeEvaluation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace bench_edit_tools
