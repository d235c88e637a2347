// The mask kinds and the extrude node: the angle and random masks over
// 100,000 points; the contains mask over 100,000 points inside an outline
// of 1,000 spans, beside Boost.Geometry's `within` on the same outline;
// and the extrusion of an outline of 1,000 curve spans, without and with
// the self-intersection clean-up. CTest's smoke run measures a hundredth
// of the sizes.

#include "plugins/shapes/masks/mask_angle_node.h"
#include "plugins/shapes/masks/mask_contains_node.h"
#include "plugins/shapes/masks/mask_random_node.h"
#include "plugins/shapes/masks/virudi_extrude_node.h"
#include "tests/support/graph_pass.h"

#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/port.h"
#include "studio/nodes/source_nodes.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/plugins/value_types.h"

#include "kernel/graphic/graphic.h"

#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <QCoreApplication>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace bench_masks {

using namespace krel;
using namespace krel::shapes;

// The environment is read on each call and the division drops the remainder: 100000 becomes 1000
// and 1000 becomes 10, while an `n` below 100 would become 0.
int scaled(int n)
{
    return qEnvironmentVariableIsSet("KREL_BENCH_SMOKE") ? n / 100 : n;
}

void ensureCore()
{
    // QCoreApplication keeps using argc and argv for as long as it lives, so both are static; as
    // locals they would dangle once this returned.
    static char name[] = "bench_masks";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    registerValueTypes();
}

// A closed outline through `n` points on a wobbly circle, every span a line.
Graphic wobblyOutline(int n, double radius)
{
    Graphic g;
    for (int i = 0; i < n; ++i) {
        // The angle falls as `i` grows, so the points run clockwise when y points up. The radius
        // swings between 0.9 and 1.1 of `radius`, seven times round.
        const double a = -6.283185307179586 * i / n;
        const double r = radius * (1.0 + 0.1 * std::sin(7.0 * a));
        g.addPoint(point_d(r * std::cos(a), r * std::sin(a)));
    }
    std::vector<Span> spans;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t a = std::uint32_t(i);
        // The modulo closes the outline: with n = 1000 the last span runs from point 999 back to
        // point 0.
        const std::uint32_t b = std::uint32_t((i + 1) % n);
        spans.emplace_back(a, a, b, g.points[a], g.points[b]);
    }
    g.createSegment(std::move(spans));
    g.recalculate();
    g.rebuildBounds(true);
    return g;
}

// The same outline with curve spans bulging outwards.
Graphic curvedOutline(int n, double radius)
{
    Graphic g = wobblyOutline(n, radius);
    for (Span& span : g.segments.front().spans) {
        const point_d a = span.p0();
        const point_d b = span.p3();
        // Perpendicular to the chord and 0.3 of its length. Each control is an offset from its own
        // end, a third of the way along the chord plus this shift: a chord from (0, 0) to (10, 0)
        // gives (3.33, -3) at the start and (-3.33, -3) at the end.
        const vector_d normal((b.y - a.y) * 0.3, -(b.x - a.x) * 0.3);
        span.type = Span::Curve;
        span.setControlOut(vector_d((b.x - a.x) / 3 + normal.x, (b.y - a.y) / 3 + normal.y));
        span.setControlIn(vector_d((a.x - b.x) / 3 + normal.x, (a.y - b.y) / 3 + normal.y));
    }
    g.recalculate();
    g.rebuildBounds(true);
    return g;
}

// Points scattered over the square (-1.5r, -1.5r)-(1.5r, 1.5r).
Graphic scatteredPoints(int n, double radius)
{
    Graphic g;
    // The fixed seed repeats the same points in each run, so the contains mask and the Boost row
    // are timed on the same input.
    std::uint32_t state = 12345u;
    const auto next = [&state] {
        // Unsigned arithmetic wraps modulo 2^32, as the generator needs. Its low eight bits, the
        // least random, are dropped; the other 24 give a value from 0 up to but not including 1,
        // so 0 lands on -1.5 times the radius and 0.5 on 0.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1u << 24);
    };
    for (int i = 0; i < n; ++i)
        g.addPoint(point_d((next() * 3.0 - 1.5) * radius, (next() * 3.0 - 1.5) * radius));
    g.recalculate();
    return g;
}

// A node behind a static vector node, with the inputs delivered by one
// pass; the benchmark calls the node's evaluation directly.
template <class Kind>
struct Rig
{
    explicit Rig(const Graphic& input)
    {
        ensureCore();
        source = new StaticVirudiNode(new Graphic(input));
        source->init();
        graph.insertNode(source);
        node = new Kind();
        node->init();
        graph.insertNode(node);
        graph.connectPorts(source->defaultOutputPort(), node->dataPort(0u));
        cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
    }
    // This body runs before the members go. The unique_ptr then frees the cache ahead of the
    // graph, because `cache` is declared after `graph`; keep that order.
    ~Rig() { cache->destroy(); }
    // Call it after the last change of a parameter or connection and before evaluating the node
    // directly.
    void run() { test::runGraphPass(cache.get()); }
    NodeCache* nodeCache() const { return cache->cacheForNode(node, false); }

    Graph graph {"krel.bench.masks", 0};
    StaticVirudiNode* source = nullptr;
    Kind* node = nullptr;
    std::unique_ptr<GraphCache> cache;
};

// Times evaluateGraphic without a graph pass, so the caller must have called run() first. Each
// round starts with a new mask; making it and looking up the node's cache are timed too. The
// counter holds the last round's size.
template <class Kind>
void evaluateMask(benchmark::State& state, Rig<Kind>& rig, Graphic& g)
{
    EvaluationContext context;
    std::uint32_t selected = 0;
    for (auto _ : state) {
        GraphicMask mask;
        rig.node->evaluateGraphic(&g, rig.nodeCache(), mask, context);
        selected = mask.size();
        benchmark::DoNotOptimize(selected);
    }
    state.counters["selected"] = double(selected);
}

void BM_AngleMask(benchmark::State& state)
{
    Graphic g = wobblyOutline(scaled(100000), 1000.0);
    Rig<MaskAngleNode> rig(g);
    rig.node->setParameterValue(MaskAngleNode::ThresholdParameter, -0.01);
    rig.run();
    evaluateMask(state, rig, g);
}
BENCHMARK(BM_AngleMask)->Unit(benchmark::kMillisecond);

void BM_RandomMask(benchmark::State& state)
{
    Graphic g = scatteredPoints(scaled(100000), 1000.0);
    Rig<MaskRandomNode> rig(g);
    rig.node->setParameterValue(MaskRandomNode::SeedParameter, 11);
    rig.run();
    evaluateMask(state, rig, g);
}
BENCHMARK(BM_RandomMask)->Unit(benchmark::kMillisecond);

void BM_ContainsMask(benchmark::State& state)
{
    Graphic g = scatteredPoints(scaled(100000), 1000.0);
    Rig<MaskContainsNode> rig(g);
    // The outline keeps 1,000 spans in a smoke run, as in the Boost row. It covers about 3.16
    // million of the square's 9 million square units, so about 35 in 100 points fall inside.
    auto* intersector = new StaticVirudiNode(new Graphic(wobblyOutline(1000, 1000.0)));
    intersector->init();
    rig.graph.insertNode(intersector);
    rig.graph.connectPorts(intersector->defaultOutputPort(), rig.node->dataPort(MaskContainsNode::IntersectorPort));
    rig.run();
    evaluateMask(state, rig, g);
}
BENCHMARK(BM_ContainsMask)->Unit(benchmark::kMillisecond);

// The same test with Boost.Geometry: the outline's points as a polygon,
// each scattered point tested with `within`.
void BM_BoostGeometryWithin(benchmark::State& state)
{
    namespace bg = boost::geometry;
    using BoostPoint = bg::model::d2::point_xy<double>;
    using BoostPolygon = bg::model::polygon<BoostPoint, false>;
    const Graphic outline = wobblyOutline(1000, 1000.0);
    const Graphic scattered = scatteredPoints(scaled(100000), 1000.0);
    BoostPolygon polygon;
    for (const point_d& p : outline.points)
        polygon.outer().push_back(BoostPoint(p.x, p.y));
    // The polygon type expects a closed ring, hence the repeated first point. It is also declared
    // counter-clockwise while these points come clockwise, so correct() reverses them.
    polygon.outer().push_back(polygon.outer().front());
    bg::correct(polygon);
    std::size_t inside = 0;
    for (auto _ : state) {
        inside = 0;
        for (const point_d& p : scattered.points)
            if (bg::within(BoostPoint(p.x, p.y), polygon))
                ++inside;
        benchmark::DoNotOptimize(inside);
    }
    state.counters["selected"] = double(inside);
}
BENCHMARK(BM_BoostGeometryWithin)->Unit(benchmark::kMillisecond);

void BM_Extrude(benchmark::State& state)
{
    const Graphic outline = curvedOutline(scaled(1000), 1000.0);
    Rig<VirudiExtrudeNode> rig(outline);
    rig.node->maskParameter()->setMaskMode(MaskParameter::All);
    rig.node->setParameterValue(VirudiExtrudeNode::SelfIntersectParameter, state.range(0) != 0);
    rig.run();
    // A null cache or one of another kind ends the row here, before the timing loop starts.
    auto* cache = dynamic_cast<SceneNodeCache*>(rig.nodeCache());
    if (!cache) {
        state.SkipWithError("no scene cache");
        return;
    }
    EvaluationContext context;
    std::size_t points = 0;
    for (auto _ : state) {
        // The extrusion changes `g`, so each round needs a fresh copy and a mask filled for it,
        // both made with the clock stopped. They are destroyed after ResumeTiming, so that part is
        // timed.
        state.PauseTiming();
        Graphic g(outline);
        GraphicMask input(PointComponent);
        input.fill(&g, true);
        GraphicMask output;
        state.ResumeTiming();
        rig.node->evaluateGraphic(&g, cache, input, output, context);
        points = g.points.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = double(points);
}
// Without and with the self-intersection clean-up, which costs the most.
BENCHMARK(BM_Extrude)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace bench_masks
