// One parameter change on a 100-layer vector scene as a drag step makes it:
// the value of one rectangle set, the scene evaluated again and its picture
// rendered anew into a 1920 x 1080 view: the whole view (`region` 0), or
// only the area the pass left dirty (`region` 1), which is what the vector
// scene layer asks the viewport to redraw. The row's time is the whole
// step; the evaluation's part is the `evaluation_ms` counter. The shapes (a
// rectangle, an ellipse or a star each, in turn) lie on a 10 x 10 grid over
// the view.

#include "studio/commands/graph_builder.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/graph/node.h"
#include "studio/nodes/graphic_scene.h"

#include "kernel/geometry/primitives.h"
#include "kernel/graphic/graphic.h"
#include "kernel/render/graphic_renderer.h"
#include "studio/core/core.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace bench_project_scale {

using namespace krel;

// From the rows of the big projects.
extern KrelCore* g_core;
void closeProject();
GraphicScene* openEmptyScene();
bool evaluate(Scene* scene);

namespace {

const QByteArray InteractionKinds[] = {QByteArrayLiteral("krel.plugin.node.rectangle"),
                                       QByteArrayLiteral("krel.plugin.node.ellipse"),
                                       QByteArrayLiteral("krel.plugin.node.star")};

QVariant interactionAt(double x, double y) { return QVariant::fromValue(point_d(x, y)); }

GraphBuilder::Values interactionValues(int i)
{
    const double x = 96.0 + 192.0 * (i % 10);
    const double y = 54.0 + 108.0 * (i / 10);
    switch (i % 3) {
    case 0: return {{6, interactionAt(x, y)}, {7, 60.0}, {8, 40.0}};
    case 1: return {{5, interactionAt(x, y)}, {7, 40.0}, {8, 25.0}};
    default: return {{5, interactionAt(x, y)}, {6, 20.0}, {7, 45.0}, {8, 5}};
    }
}

Node* addInteractionLayer(GraphicScene* scene, int i)
{
    GraphBuilder builder(scene, GraphBuilder::InsertOnly | GraphBuilder::SelectAdded | GraphBuilder::SetRenderNode
                                    | GraphBuilder::CreateLayer);
    builder.setInitialValues(interactionValues(i));
    builder.addNode(InteractionKinds[i % 3]);
    const QList<Node*> added = builder.addedNodes();
    for (Node* node : added)
        node->initAfterUserAdded();
    builder.finalize();
    if (builder.errors() != 0)
        return nullptr;
    for (Node* node : added)
        if (node->nodeType() == InteractionKinds[i % 3])
            return node;
    return nullptr;
}

void BM_ParameterChangeFrame(benchmark::State& state)
{
    const int layers = int(state.range(0));
    const bool onlyDirty = state.range(1) != 0;
    closeProject();
    GraphicScene* scene = openEmptyScene();
    Node* changed = nullptr;
    for (int i = 0; i < layers; ++i) {
        Node* node = addInteractionLayer(scene, i);
        if (!node) {
            state.SkipWithError("a layer could not be added (is the vector module in the extensions folder?)");
            return;
        }
        if (i == layers / 2 - (layers / 2) % 3)
            changed = node;
    }
    auto* cache = dynamic_cast<GraphCache*>(core::cacheManager()->cacheForNode(scene, false, true));
    auto* sceneCache = dynamic_cast<SceneCache*>(cache);
    if (!changed || !sceneCache || !evaluate(scene)) {
        state.SkipWithError("the scene did not evaluate");
        return;
    }
    std::vector<unsigned char> pixels(std::size_t(1920) * 1080 * 4);
    row_accessor<unsigned char> rows(pixels.data(), 1920, 1080, 1920 * 4);
    GraphicRenderer renderer;
    renderer.setFormat(RGBA8);
    renderer.setGamma(1.3);
    if (auto* first = static_cast<Graphic*>(cache->data(1, 0)))
        renderer.render_pre(rows, first, trans_affine(), bounds_d(0, 0, 1920, 1080));
    using Clock = std::chrono::steady_clock;
    double evaluation = 0.0;
    double painted = 0.0;
    bool wide = false;
    for (auto _ : state) {
        const auto start = Clock::now();
        wide = !wide;
        changed->setParameterValue(7, wide ? 70.0 : 60.0);
        const bool evaluated = evaluate(scene);
        const auto evaluatedAt = Clock::now();
        auto* picture = static_cast<Graphic*>(cache->data(1, 0));
        if (!evaluated || !picture) {
            state.SkipWithError("the scene did not evaluate");
            break;
        }
        bounds_d area(0, 0, 1920, 1080);
        if (onlyDirty) {
            const bounds_d dirty = sceneCache->dirtyBounds();
            area = bounds_d(std::max(0.0, std::floor(dirty.x1)), std::max(0.0, std::floor(dirty.y1)),
                            std::min(1920.0, std::ceil(dirty.x2)), std::min(1080.0, std::ceil(dirty.y2)));
        }
        if (area.x1 < area.x2 && area.y1 < area.y2) {
            const std::size_t x1 = std::size_t(area.x1) * 4;
            const std::size_t width = std::size_t(area.x2 - area.x1) * 4;
            for (int y = int(area.y1); y < int(area.y2); ++y)
                std::memset(pixels.data() + std::size_t(y) * 1920 * 4 + x1, 0, width);
            renderer.render_pre(rows, picture, trans_affine(), area);
            painted += (area.x2 - area.x1) * (area.y2 - area.y1);
        }
        const auto end = Clock::now();
        evaluation += std::chrono::duration<double>(evaluatedAt - start).count();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // The first frame is drawn whole, as a view shows a scene first.
    if (std::all_of(pixels.begin(), pixels.end(), [](unsigned char b) { return b == 0; }))
        state.SkipWithError("the scene drew nothing");
    state.counters["painted_px"] = benchmark::Counter(painted, benchmark::Counter::kAvgIterations);
    state.counters["evaluation_ms"] =
        benchmark::Counter(evaluation * 1000.0, benchmark::Counter::kAvgIterations);
    closeProject();
}
BENCHMARK(BM_ParameterChangeFrame)
    ->ArgNames({"layers", "region"})
    ->Args({100, 0})
    ->Args({100, 1})
    ->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_project_scale
