// The deformers through their nodes on a zigzag of 10k and 100k spans: the
// bend and the path deformer beside a bare AGG trans_single_path loop over
// the same points (the floor), and the perspective node over 100k points
// beside a bare projective loop with the same coefficients. Each row
// evaluates the node alone against the input its graph pass gathered.

#include "plugins/shapes/deformers/bend_deformer.h"
#include "plugins/shapes/deformers/path_deformer.h"
#include "plugins/shapes/deformers/perspective_virudi_deform_node.h"

#include "bench/studio/bench_application.h"
#include "tests/support/graph_pass.h"

#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/nodes/source_nodes.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/plugins/value_types.h"

#include "kernel/geometry/vertex_path.h"
#include "kernel/graphic/graphic.h"

#include <agg_trans_single_path.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace bench_deformers {

using namespace krel;
using namespace krel::shapes;

// An open zigzag of `spans` lines 1 long, 0 to 1 high.
Graphic zigzag(std::size_t spans)
{
    Graphic g;
    for (std::size_t i = 0; i <= spans; ++i)
        g.addPoint(point_d(double(i), double(i % 2)));
    std::vector<Span> list;
    for (std::uint32_t i = 0; i < spans; ++i)
        list.emplace_back(i, i, i + 1, g.points[i], g.points[i + 1]);
    g.createSegment(std::move(list));
    g.recalculate();
    g.rebuildBounds(true);
    return g;
}

// A quarter circle of radius 500 drawn as 64 lines: the path.
Graphic arcPath()
{
    Graphic g;
    for (int i = 0; i <= 64; ++i) {
        const double a = M_PI / 2.0 * i / 64.0;
        g.addPoint(point_d(500.0 * std::cos(a), 500.0 * std::sin(a)));
    }
    std::vector<Span> list;
    for (std::uint32_t i = 0; i < 64; ++i)
        list.emplace_back(i, i, i + 1, g.points[i], g.points[i + 1]);
    g.createSegment(std::move(list));
    g.recalculate();
    return g;
}

// The node behind a static vector node with every span selected, and
// further inputs on the given ports.
struct Fed
{
    Fed(MaskedVirudiModifierNode* made, const Graphic& input, const Graphic* second = nullptr,
        unsigned int secondPort = 0)
        : node(made)
    {
        bench::ensureApplication();
        registerValueTypes();
        auto* source = new StaticVirudiNode(new Graphic(input));
        source->init();
        graph.insertNode(source);
        node->init();
        graph.insertNode(node);
        graph.connectPorts(source->defaultOutputPort(), node->dataPort(0));
        if (second) {
            auto* other = new StaticVirudiNode(new Graphic(*second));
            other->init();
            graph.insertNode(other);
            graph.connectPorts(other->defaultOutputPort(), node->dataPort(secondPort));
        }
        select(SpanComponent);
        cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
    }
    ~Fed() { cache->destroy(); }

    // Everything, in the kind the node walks: a selection of another kind
    // would be converted first, which is the kernel's cost, not the node's.
    void select(Component component)
    {
        GraphicMask all(component);
        all.maskMode = GraphicMask::AllMask;
        node->maskParameter()->setType(component);
        node->maskParameter()->initializeParameter(all);
    }

    void rows(benchmark::State& state)
    {
        test::runGraphPass(cache.get());
        NodeCache* c = cache->cacheForNode(node, false);
        EvaluationContext context;
        for (auto _ : state)
            node->evaluate(c, context);
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }

    Graph graph {"krel.bench.deformers", 0};
    MaskedVirudiModifierNode* node = nullptr;
    std::unique_ptr<GraphCache> cache;
};

void BM_BendNode(benchmark::State& state)
{
    const std::size_t spans = std::size_t(state.range(0));
    Fed fed(new BendDeformer(), zigzag(spans));
    fed.node->setParameterValue(BendDeformer::LengthParameter, double(spans));
    fed.node->setParameterValue(BendDeformer::AngleParameter, 270.0);
    fed.rows(state);
}
BENCHMARK(BM_BendNode)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PathDeformerNode(benchmark::State& state)
{
    const Graphic path = arcPath();
    Fed fed(new PathDeformer(), zigzag(std::size_t(state.range(0))), &path, PathDeformer::PathPort);
    fed.rows(state);
}
BENCHMARK(BM_PathDeformerNode)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor: AGG's single-path transform over the zigzag's points and
// nothing else.
void BM_AggTransSinglePathFloor(benchmark::State& state)
{
    const std::size_t spans = std::size_t(state.range(0));
    const Graphic input = zigzag(spans);
    const Graphic path = arcPath();
    VertexPath vertices;
    for (std::size_t i = 0; i < path.points.size(); ++i) {
        if (i == 0)
            vertices.move_to(path.points[i].x, path.points[i].y);
        else
            vertices.line_to(path.points[i].x, path.points[i].y);
    }
    agg::trans_single_path T;
    T.add_path(vertices);
    T.base_length(double(spans));
    T.preserve_x_scale(true);
    std::vector<point_d> out(input.points.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < input.points.size(); ++i) {
            double x = input.points[i].x;
            double y = input.points[i].y;
            T.transform(&x, &y);
            out[i] = point_d(x, y);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AggTransSinglePathFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PerspectiveNode(benchmark::State& state)
{
    const std::size_t spans = std::size_t(state.range(0));
    Fed fed(new PerspectiveVirudiDeformNode(), zigzag(spans));
    Node* n = fed.node;
    n->setParameterValue(PerspectiveVirudiDeformNode::DeformModeParameter, 0);
    fed.select(PointComponent);
    const double w = double(spans);
    n->setParameterValue(PerspectiveVirudiDeformNode::SourceBParameter, QVariant::fromValue(point_d(w, 1)));
    n->setParameterValue(PerspectiveVirudiDeformNode::TargetBParameter, QVariant::fromValue(point_d(w, -5)));
    n->setParameterValue(PerspectiveVirudiDeformNode::TargetCParameter, QVariant::fromValue(point_d(w * 1.1, 9)));
    n->setParameterValue(PerspectiveVirudiDeformNode::TargetDParameter, QVariant::fromValue(point_d(0, 1)));
    fed.rows(state);
}
BENCHMARK(BM_PerspectiveNode)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor: the same projective mapping over the same points.
void BM_PerspectiveFloor(benchmark::State& state)
{
    const Graphic input = zigzag(std::size_t(state.range(0)));
    const double w = double(state.range(0));
    const point_d quad[4] = {point_d(0, 0), point_d(w, -5), point_d(w * 1.1, 9), point_d(0, 1)};
    double m[9];
    if (!perspectiveRectToQuad(point_d(0, 0), point_d(w, 1), quad, m)) {
        state.SkipWithError("singular");
        return;
    }
    std::vector<point_d> out(input.points.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < input.points.size(); ++i) {
            const point_d q = input.points[i];
            const double d = m[6] * q.x + m[7] * q.y + m[8];
            out[i] = point_d((m[0] * q.x + m[1] * q.y + m[2]) / d, (m[3] * q.x + m[4] * q.y + m[5]) / d);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PerspectiveFloor)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace bench_deformers
