// The vector plug-in's whole-graphic modifiers through their nodes: the
// boolean node's union of a 1,000-cubic wavy circle with three more on its
// B input, beside lib2geom's path booleans doing the same three unions
// (when Debian's lib2geom-dev is installed); the stroke node on a
// 10,000-span zigzag beside QPainterPathStroker::createStroke on the same
// polyline; and the chamfer node on polygons of 1k, 10k and 100k corners.
// CTest's smoke run measures small sizes.

#include "plugins/shapes/modifiers/boolean_virudi_node.h"
#include "plugins/shapes/modifiers/chamfer_node.h"
#include "plugins/shapes/modifiers/stroke_virudi_node.h"

#include "bench/studio/bench_application.h"
#include "tests/support/graph_pass.h"

#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/port.h"
#include "studio/nodes/source_nodes.h"
#include "studio/plugins/value_types.h"

#include "kernel/graphic/graphic.h"
#include "kernel/paint/material.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QPainterPath>
#include <QPainterPathStroker>

#ifdef KREL_HAVE_LIB2GEOM
#include <2geom/bezier-curve.h>
#include <2geom/intersection-graph.h>
#include <2geom/path.h>
#include <2geom/pathvector.h>
#include <exception>
#endif

#include <cmath>
#include <memory>
#include <vector>

namespace bench_modifiers {

using namespace krel;
using namespace krel::shapes;

// Absolute positions. In the outlines built here p3 of one cubic equals p0 of the next, which
// toGraphic and toPathVector both rely on.
struct Cubic
{
    point_d p0, p1, p2, p3;
};

// A closed wavy circle of `n` cubics: its radius ripples 25 times around.
std::vector<Cubic> wavyOutline(double cx, double cy, std::size_t n, double phase)
{
    const double step = 2.0 * M_PI / double(n);
    std::vector<point_d> p(n), tangent(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The radius stays between 388 and 412, and `phase` shifts the ripples along the rim. With
        // 100 cubics a ripple has 4 points, with 1,000 it has 40.
        const double r = 400.0 + 12.0 * std::sin(double(i) * 2.0 * M_PI * 25.0 / double(n) + phase);
        const double a = step * double(i);
        p[i] = point_d(cx + r * std::cos(a), cy + r * std::sin(a));
        // A third of the arc between neighbours, the usual handle length for a short arc: about
        // 0.84 for n = 1000 and r = 400. The direction is the plain circle's tangent, without the
        // ripple's slope; both cubics that meet at a point use the same one, so the joint is
        // smooth.
        const double h = r * step / 3.0;
        tangent[i] = point_d(-std::sin(a) * h, std::cos(a) * h);
    }
    std::vector<Cubic> out;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        out.push_back(Cubic {p[i], point_d(p[i].x + tangent[i].x, p[i].y + tangent[i].y),
                             point_d(p[j].x - tangent[j].x, p[j].y - tangent[j].y), p[j]});
    }
    return out;
}

// One point per cubic is enough, since its p3 is the next one's p0. Span i therefore starts at
// point i, and the last span wraps to point 0 to close the shape.
Graphic toGraphic(const std::vector<Cubic>& outline)
{
    Graphic g;
    const unsigned n = unsigned(outline.size());
    for (const Cubic& c : outline)
        g.addPoint(c.p0);
    std::vector<Span> spans;
    for (unsigned i = 0; i < n; ++i) {
        const Cubic& c = outline[i];
        // The controls are stored relative to their ends.
        spans.push_back(Span(i, i, (i + 1) % n, c.p0, vector_d(c.p1.x - c.p0.x, c.p1.y - c.p0.y),
                             vector_d(c.p2.x - c.p3.x, c.p2.y - c.p3.y), c.p3));
    }
    g.createSegment(spans);
    g.recalculate();
    return g;
}

// The four outlines the boolean rows combine: A, then three B inputs.
std::vector<std::vector<Cubic>> booleanOutlines()
{
    const std::size_t n = krel::bench::isSmokeRun() ? 100 : 1000;
    // Centres and phases differ so that the rims cross instead of coinciding. The ripples of the
    // first two drift up to about 17 apart while their centres are 3.6 apart, which gives about 50
    // crossings.
    return {wavyOutline(0, 0, n, 0.0), wavyOutline(3, 2, n, M_PI / 2), wavyOutline(-4, 5, n, M_PI / 3),
            wavyOutline(6, -3, n, M_PI / 5)};
}

void ensureApplication()
{
    // Static because QCoreApplication holds on to argc and argv after this function returns.
    static char name[] = "bench_modifiers";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    registerValueTypes();
}

// A node fed by static vector nodes, evaluated once as a graph pass; the
// rows then evaluate the node alone against the inputs that pass gathered.
struct FedNode
{
    // `ports[i]` is the port for `inputs[i]`, so `ports` needs at least as many entries. A port
    // may appear more than once, as the boolean row does with its three B inputs. Each source gets
    // its own copy of the graphic.
    FedNode(Node* made, const std::vector<Graphic>& inputs, const std::vector<unsigned int>& ports)
    {
        ensureApplication();
        node = made;
        node->init();
        graph.insertNode(node);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            auto* source = new StaticVirudiNode(new Graphic(inputs[i]));
            source->init();
            graph.insertNode(source);
            graph.connectPorts(source->defaultOutputPort(), node->dataPort(ports[i]));
        }
        cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
        // This pass runs with the node's default parameters, so a row that sets parameters
        // afterwards calls run() again before it starts timing.
        run();
    }
    // Runs while the graph still exists; `cache` is declared last, so it is also freed before
    // `graph`.
    ~FedNode() { cache->destroy(); }
    void run() { test::runGraphPass(cache.get()); }
    NodeCache* nodeCache() const { return cache->cacheForNode(node, false); }
    // Null when the node has no cache. The cast is unchecked, so the node's default output must be
    // a graphic.
    const Graphic* output() const
    {
        NodeCache* c = nodeCache();
        return c ? static_cast<const Graphic*>(c->defaultOutputData()) : nullptr;
    }
    // The cache is looked up once, outside the loop, so the rounds time evaluate() alone on the
    // inputs of the last pass. A node without output shows as 0 points, not as an error.
    void evaluateRows(benchmark::State& state)
    {
        EvaluationContext context;
        NodeCache* c = nodeCache();
        for (auto _ : state)
            node->evaluate(c, context);
        const Graphic* g = output();
        state.counters["points"] = g ? double(g->points.size()) : 0.0;
    }

    Graph graph {"krel.bench.modifiers", 0};
    Node* node = nullptr;
    std::unique_ptr<GraphCache> cache;
};

void BM_BooleanNodeUnionThreeB(benchmark::State& state)
{
    const std::vector<std::vector<Cubic>> outlines = booleanOutlines();
    std::vector<Graphic> inputs;
    for (const std::vector<Cubic>& o : outlines)
        inputs.push_back(toGraphic(o));
    FedNode fed(new BooleanVirudiNode(), inputs,
                {BooleanVirudiNode::InputAPort, BooleanVirudiNode::InputBPort, BooleanVirudiNode::InputBPort,
                 BooleanVirudiNode::InputBPort});
    fed.node->setParameterValue(BooleanVirudiNode::ModeParameter, 0);
    fed.run();
    fed.evaluateRows(state);
}
BENCHMARK(BM_BooleanNodeUnionThreeB)->Unit(benchmark::kMillisecond);

#ifdef KREL_HAVE_LIB2GEOM
Geom::PathVector toPathVector(const std::vector<Cubic>& outline)
{
    auto point = [](const point_d& p) { return Geom::Point(p.x, p.y); };
    Geom::Path path(point(outline.front().p0));
    for (const Cubic& c : outline)
        path.appendNew<Geom::CubicBezier>(point(c.p1), point(c.p2), point(c.p3));
    // The last p3 is a copy of the first p0, so closing adds no edge of any length. Each appended
    // cubic starts at the path's current end, which is why p0 is given just once.
    path.close();
    return Geom::PathVector(path);
}

void BM_Lib2geomUnionThreeB(benchmark::State& state)
{
    std::vector<Geom::PathVector> shapes;
    for (const std::vector<Cubic>& o : booleanOutlines())
        shapes.push_back(toPathVector(o));
    std::size_t curves = 0;
    // A failed union throws. With the whole loop inside the try, the row then ends with the
    // library's message and without a curve count.
    try {
        for (auto _ : state) {
            Geom::PathVector result = shapes[0];
            // The unions are chained: A with the first B, that result with the second, then with
            // the third. Each step needs a new intersection graph because `result` has changed.
            for (std::size_t i = 1; i < shapes.size(); ++i) {
                Geom::PathIntersectionGraph graph(result, shapes[i]);
                result = graph.getUnion();
            }
            curves = result.curveCount();
            benchmark::DoNotOptimize(curves);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["curves"] = double(curves);
}
BENCHMARK(BM_Lib2geomUnionThreeB)->Unit(benchmark::kMillisecond);
#endif

// A zigzag polyline of `spans` straight spans.
std::vector<point_d> zigzag(std::size_t spans)
{
    std::vector<point_d> points;
    // One point more than spans: 200 spans give 201 points, starting (0, 0), (3, 5), (6, 0).
    for (std::size_t i = 0; i <= spans; ++i)
        points.emplace_back(double(i) * 3.0, i % 2 ? 5.0 : 0.0);
    return points;
}

std::size_t strokeSpans()
{
    return krel::bench::isSmokeRun() ? 200 : 10000;
}

void BM_StrokeNodeZigzag(benchmark::State& state)
{
    const std::vector<point_d> points = zigzag(strokeSpans());
    Graphic g;
    for (const point_d& p : points)
        g.addPoint(p);
    std::vector<Span> spans;
    // Writing `i + 1 < size()` avoids `size() - 1`, which would wrap to a huge number for an empty
    // list. Nothing wraps to point 0, so the line stays open.
    for (unsigned i = 0; i + 1 < points.size(); ++i)
        spans.push_back(Span(i, i, i + 1, points[i], points[i + 1]));
    g.createSegment(spans);
    g.recalculate();
    FedNode fed(new StrokeVirudiNode(), {g}, {StrokeVirudiNode::InputPort});
    Material material;
    // A local copy, so the new thickness has to be written back with setStroke. The 2.0 matches
    // the width given to QPainterPathStroker in the row below.
    Stroke stroke = material.stroke();
    stroke.setThickness(2.0);
    material.setStroke(stroke);
    fed.node->setParameterValue(StrokeVirudiNode::MaterialParameterId, QVariant::fromValue(material));
    fed.run();
    fed.evaluateRows(state);
}
BENCHMARK(BM_StrokeNodeZigzag)->Unit(benchmark::kMillisecond);

void BM_QPainterPathStrokerZigzag(benchmark::State& state)
{
    const std::vector<point_d> points = zigzag(strokeSpans());
    QPainterPath path(QPointF(points[0].x, points[0].y));
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i].x, points[i].y);
    QPainterPathStroker stroker;
    stroker.setWidth(2.0);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    int elements = 0;
    for (auto _ : state) {
        const QPainterPath outline = stroker.createStroke(path);
        elements = outline.elementCount();
        benchmark::DoNotOptimize(elements);
    }
    // Qt counts a curve as three elements and a move as one, so this number does not compare
    // directly with the stroke node's point count.
    state.counters["elements"] = elements;
}
BENCHMARK(BM_QPainterPathStrokerZigzag)->Unit(benchmark::kMillisecond);

// A closed polygon of `corners` corners, every corner chamfered by 0.1.
void BM_ChamferNodeCorners(benchmark::State& state)
{
    const auto corners = unsigned(state.range(0));
    Graphic g;
    for (unsigned i = 0; i < corners; ++i) {
        const double a = 2.0 * M_PI * double(i) / double(corners);
        // Alternating radii make each point a sharp corner and keep the edges at least 100 long at
        // whatever count, so the 0.1 amount stays small beside them. An even count keeps the
        // alternation across the closing span.
        const double r = i % 2 ? 1000.0 : 1100.0;
        g.addPoint(point_d(r * std::cos(a), r * std::sin(a)));
    }
    std::vector<Span> spans;
    for (unsigned i = 0; i < corners; ++i)
        spans.push_back(Span(i, i, (i + 1) % corners, g.points[i], g.points[(i + 1) % corners]));
    g.createSegment(spans);
    g.recalculate();
    FedNode fed(new ChamferNode(), {g}, {ChamferNode::InputPort});
    fed.node->setParameterValue(ChamferNode::AmountModeParameter, ChamferNode::AbsoluteAmount);
    fed.node->setParameterValue(ChamferNode::AmountParameter, 0.1);
    fed.run();
    fed.evaluateRows(state);
}
BENCHMARK(BM_ChamferNodeCorners)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace bench_modifiers
