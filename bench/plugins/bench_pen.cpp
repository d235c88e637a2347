// The pen: the preview rebuilt on a move (what the preview overlay does
// with every pointer move: the raw path and `drawLine` over all samples)
// at 1,000, 5,000 and 20,000 samples, which a tablet's 100 to 240 moves a
// second hold to a frame budget of a few milliseconds; lib2geom's
// `bezier_fit_cubic_r` fitting the same samples at the same tolerance
// (when Debian's lib2geom-dev is installed); and the pen node evaluating a
// stroke merged into a 10,000-span input graphic (1,000 in the smoke run,
// which also leaves out the 20,000-sample rows).

#include "plugins/shapes/pen/virudi_pen_node.h"

#include "bench/studio/bench_application.h"
#include "tests/support/graph_pass.h"

#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/nodes/source_nodes.h"
#include "studio/plugins/value_types.h"

#include "kernel/graphic/graphic.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QPainterPath>

#ifdef KREL_HAVE_LIB2GEOM
#include <2geom/bezier-utils.h>
#endif

#include <cmath>
#include <memory>
#include <vector>

namespace bench_pen {

using namespace krel;
using namespace krel::shapes;

// A hand-drawn looking stroke: a slow spiral with a wobble, 2 units a
// sample, 5 ms apart, pressure rising and falling.
QVector<StrokeData> handStroke(int count)
{
    QVector<StrokeData> samples;
    samples.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double t = i * 0.01;
        StrokeData s;
        const double r = 100.0 + 2.0 * i / 10.0;
        s.x = 500.0 + r * std::cos(t) + 1.5 * std::sin(i * 0.7);
        s.y = 500.0 + r * std::sin(t) + 1.5 * std::cos(i * 0.9);
        s.pressure = 0.5 + 0.4 * std::sin(i * 0.05);
        s.time = qint32(quint32(quint64(i) * 5000000u));
        samples.append(s);
    }
    return samples;
}

// The overlay's tool defaults: Refinement 20, curves, no thickness.
constexpr double PreviewTolerance = 2.0;

void BM_PenPreviewRebuild(benchmark::State& state)
{
    const QVector<StrokeData> samples = handStroke(int(state.range(0)));
    Graphic preview;
    for (auto _ : state) {
        preview.clear();
        QPainterPath path;
        path.moveTo(samples.first().x, samples.first().y);
        for (int i = 1; i < samples.size(); ++i)
            path.lineTo(samples[i].x, samples[i].y);
        VirudiPenNode::drawLine(samples, &preview, PreviewTolerance, VirudiPenNode::FittedCurves, false,
                                VirudiPenNode::NoThickness);
        benchmark::DoNotOptimize(path);
    }
    state.counters["points"] = double(preview.points.size());
}
BENCHMARK(BM_PenPreviewRebuild)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// drawLine alone on the same stroke, the part lib2geom is measured beside.
void BM_PenDrawLine(benchmark::State& state)
{
    const QVector<StrokeData> samples = handStroke(int(state.range(0)));
    Graphic g;
    for (auto _ : state) {
        g.clear();
        VirudiPenNode::drawLine(samples, &g, PreviewTolerance, VirudiPenNode::FittedCurves, false,
                                VirudiPenNode::NoThickness);
    }
    state.counters["points"] = double(g.points.size());
}
BENCHMARK(BM_PenDrawLine)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

#ifdef KREL_HAVE_LIB2GEOM
void BM_Lib2geomFitCubic(benchmark::State& state)
{
    const QVector<StrokeData> samples = handStroke(int(state.range(0)));
    std::vector<Geom::Point> data;
    for (const StrokeData& s : samples)
        data.emplace_back(s.x, s.y);
    const int len = int(data.size());
    // Room for one cubic per sample, the most the fitter may split into.
    std::vector<Geom::Point> bezier(std::size_t(4 * len));
    int pieces = 0;
    for (auto _ : state) {
        pieces = Geom::bezier_fit_cubic_r(bezier.data(), data.data(), len,
                                          PreviewTolerance * PreviewTolerance, unsigned(len));
        benchmark::DoNotOptimize(pieces);
    }
    state.counters["points"] = double(pieces > 0 ? 3 * pieces + 1 : 0);
}
BENCHMARK(BM_Lib2geomFitCubic)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
#endif

void ensureApplication()
{
    static char name[] = "bench_pen";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    registerValueTypes();
}

// A closed polygon of `spans` straight spans: a circle of radius 400
// around (500, 500) whose radius ripples 40 times, which the stroke
// crosses a few times.
Graphic rippledRing(int spans)
{
    Graphic g;
    for (int i = 0; i < spans; ++i) {
        const double a = 2.0 * M_PI * i / spans;
        const double r = 400.0 + 8.0 * std::sin(40.0 * a);
        g.addPoint(point_d(500.0 + r * std::cos(a), 500.0 + r * std::sin(a)));
    }
    std::vector<Span> list;
    for (int i = 0; i < spans; ++i) {
        const unsigned a = unsigned(i), b = unsigned((i + 1) % spans);
        list.push_back(Span(a, a, b, g.points[a], g.points[b]));
    }
    g.createSegment(list);
    g.recalculate();
    return g;
}

void BM_PenNodeMergedIntoInput(benchmark::State& state)
{
    ensureApplication();
    Graph graph("krel.bench.pen", 0);
    auto* source = new StaticVirudiNode(new Graphic(rippledRing(krel::bench::isSmokeRun() ? 1000 : 10000)));
    source->init();
    graph.insertNode(source);
    auto* pen = new VirudiPenNode();
    pen->init();
    graph.insertNode(pen);
    graph.connectPorts(source->defaultOutputPort(), pen->dataPort(VirudiPenNode::InputPort));
    // A stroke across the square and back, 1,000 samples.
    QVector<StrokeData> samples;
    for (int i = 0; i < 1000; ++i) {
        StrokeData s;
        s.x = -100.0 + 1.2 * i;
        s.y = 500.0 + 300.0 * std::sin(i * 0.02);
        s.time = qint32(quint32(i) * 5000000u);
        samples.append(s);
    }
    pen->addData(samples);
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
    test::runGraphPass(cache.get());
    NodeCache* penCache = cache->cacheForNode(pen, false);
    EvaluationContext context;
    for (auto _ : state)
        pen->evaluate(penCache, context);
    const auto* out = penCache ? static_cast<const Graphic*>(penCache->defaultOutputData()) : nullptr;
    state.counters["points"] = out ? double(out->points.size()) : 0.0;
    cache->destroy();
}
BENCHMARK(BM_PenNodeMergedIntoInput)->Unit(benchmark::kMillisecond);

} // namespace bench_pen
