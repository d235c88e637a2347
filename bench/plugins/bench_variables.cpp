// The variable nodes: a create-variable node shaping a curve along the
// segments of 100,000 points, and a fill-material node on 10,000 paths
// (one evaluation each, the node's value changed between runs); then a
// graphic of 10,000 paths with a fill colour each, rendered at
// 1024 x 1024, beside QPainter filling the same paths with their own
// brushes.

#include "bench/studio/bench_application.h"
#include "plugins/shapes/variables/create_variable_node.h"
#include "plugins/shapes/variables/fill_material_node.h"
#include "tests/support/graph_pass.h"

#include "studio/nodes/source_nodes.h"
#include "studio/parameters/falloff_curve.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/plugins/value_types.h"

#include "kernel/graphic/graphic.h"
#include "kernel/render/graphic_renderer.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace bench_variables {

using namespace krel;
using namespace krel::shapes;

// `rows` x `columns` squares of side `side` on a pitch of `pitch`. A closed
// square traces into two paths (outline and filled face), an open one
// into one.
Graphic squareGrid(int rows, int columns, double side, double pitch, bool closed = true)
{
    Graphic g;
    // Neighbouring squares share no points, so a full 100 x 100 grid holds 40,000.
    g.points.reserve(std::size_t(rows) * std::size_t(columns) * 4);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const double x = c * pitch;
            const double y = r * pitch;
            // Taken before the corners are added, so the span indices below count from this
            // square's own first point.
            const auto first = std::uint32_t(g.points.size());
            for (const point_d& p : {point_d(x, y), point_d(x + side, y), point_d(x + side, y + side),
                                     point_d(x, y + side)})
                g.addPoint(p);
            std::vector<Span> spans;
            // The modulo closes the outline: with `first` at 8 the fourth span runs from point 11
            // back to point 8. An open square stops after three spans and never wraps.
            for (std::uint32_t i = 0; i < (closed ? 4u : 3u); ++i)
                spans.emplace_back(i, first + i, first + (i + 1) % 4, g.points[first + i],
                                   g.points[first + (i + 1) % 4]);
            g.createSegment(spans);
        }
    g.recalculate();
    g.rebuildBounds(true);
    return g;
}

// Open zigzag segments of `perSegment` points each, `count` points in all.
Graphic zigzags(int count, int perSegment)
{
    Graphic g;
    g.points.reserve(std::size_t(count));
    for (int s = 0; s * perSegment < count; ++s) {
        const auto first = std::uint32_t(g.points.size());
        // The last segment takes what is left over: a `count` of 250 with 100 per segment gives
        // segments of 100, 100 and 50 points.
        const int n = std::min(perSegment, count - s * perSegment);
        for (int i = 0; i < n; ++i)
            g.addPoint(point_d(i * 3.0, s * 10.0 + (i % 2) * 4.0));
        std::vector<Span> spans;
        for (int i = 0; i + 1 < n; ++i)
            spans.emplace_back(std::uint32_t(i), first + std::uint32_t(i), first + std::uint32_t(i) + 1,
                               g.points[first + std::uint32_t(i)], g.points[first + std::uint32_t(i) + 1]);
        // `n` points make `n - 1` spans, so a single left-over point makes none. It stays in the
        // graphic as a point that belongs to no segment.
        if (!spans.empty())
            g.createSegment(spans);
    }
    g.recalculate();
    return g;
}

// A static vector node feeding one node of the plug-in, evaluated in
// passes on this thread.
struct OneNode
{
    OneNode(const Graphic& input, Node* made)
    {
        krel::bench::ensureApplication();
        registerValueTypes();
        // The node gets a graphic of its own, so `input` may be a temporary, as it is in the
        // benchmarks below.
        source = new StaticVirudiNode(new Graphic(input));
        source->init();
        graph.insertNode(source);
        node = made;
        // `made` has to arrive uninitialised, since it is initialised here; the benchmarks set its
        // parameters and mask only after this constructor has run.
        node->init();
        graph.insertNode(node);
        graph.connectPorts(source->defaultOutputPort(), node->dataPort(0));
    }
    ~OneNode()
    {
        // The cache is missing if no pass was ever run.
        if (cache)
            cache->destroy();
    }
    void selectEverything(Component kind)
    {
        GraphicMask all(kind);
        all.maskMode = GraphicMask::CustomMask;
        all.filled = true;
        // The mask entry is filed under the id of the source node, whose graphic is the one being
        // masked, not under that of the node that owns the mask.
        all.maskForGraphicId(GraphicId(source->uniqueId())).setRange(0, 0, true);
        // The cast is unchecked: calling this is valid only if the node derives from
        // `MaskedVirudiModifierNode`.
        static_cast<MaskedVirudiModifierNode*>(node)->maskParameter()->initializeParameter(all);
    }
    void pass()
    {
        // The cache is made on the first pass and kept for later ones. The benchmarks call this
        // only inside their timed loops, so the first iteration also pays for creating the cache
        // and for the first evaluation.
        if (!cache)
            cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
        test::runGraphPass(cache.get());
    }
    // Null until a pass has run. The graphic is borrowed from the cache, so it must not be used
    // after this object is gone.
    const Graphic* output() const
    {
        NodeCache* c = cache ? cache->cacheForNode(node, false) : nullptr;
        return c ? static_cast<const Graphic*>(c->defaultOutputData()) : nullptr;
    }

    Graph graph {"krel.bench.variables", 0};
    StaticVirudiNode* source = nullptr;
    Node* node = nullptr;
    // Declared after `graph`, so it is destroyed before the graph it was created from.
    std::unique_ptr<GraphCache> cache;
};

int pointCount()
{
    return krel::bench::isSmokeRun() ? 2000 : 100000;
}

int pathSide()
{
    return krel::bench::isSmokeRun() ? 10 : 100;
}

void BM_CreateVariableCurveAlongSegments(benchmark::State& state)
{
    // At full size this is 1,000 segments of 100 points, 99 spans each; the smoke run has 20
    // segments.
    OneNode chain(zigzags(pointCount(), 100), new CreateVariableNode());
    Node* node = chain.node;
    node->setParameterValue(VirudiVariableGeneratorNode::NameParameter, QStringLiteral("thickness"));
    node->setParameterValue(CreateVariableNode::UseCurveParameter, true);
    node->setParameterValue(CreateVariableNode::CurveParameterId, QVariant::fromValue(FalloffCurve()));
    chain.selectEverything(PointComponent);
    double bound = 1.0;
    for (auto _ : state) {
        // Runs 2, 3, up to 11, then back to 1, so the value differs from the previous one in each
        // iteration and the node has a change to evaluate.
        bound = bound > 10 ? 1.0 : bound + 1.0;
        node->setParameterValue(CreateVariableNode::Bound2Parameter, bound);
        chain.pass();
    }
    const Graphic* out = chain.output();
    const DoubleVariable* v = out ? out->variableIfExists<double>("thickness", PointComponent) : nullptr;
    // Checked once, outside the timed loop: the variable must hold one item per input point, or
    // the row is reported as an error.
    if (!v || v->items.size() != std::size_t(pointCount()))
        state.SkipWithError("the variable was not written");
    state.counters["points"] = pointCount();
}
BENCHMARK(BM_CreateVariableCurveAlongSegments)->Unit(benchmark::kMillisecond);

void BM_FillMaterialOnPaths(benchmark::State& state)
{
    const int side = pathSide();
    // Open squares give one path each, which is why the check below expects exactly `side * side`
    // fills.
    OneNode chain(squareGrid(side, side, 8, 10, false), new FillMaterialNode());
    chain.selectEverything(PathComponent);
    double green = 0.0;
    for (auto _ : state) {
        // Climbs in steps of 0.1 to about 1.0, then restarts at 0, so the colour changes before
        // each pass and stays in range.
        green = green > 0.9 ? 0.0 : green + 0.1;
        chain.node->setParameterValue(FillMaterialNode::ColorParameterId,
                                      QVariant::fromValue(Color(1.0, green, 0.0, 0.0, 1.0)));
        chain.pass();
    }
    const Graphic* out = chain.output();
    const MaterialFillVariable* fills = out ? out->variableIfExists<MaterialFill>("fill", PathComponent) : nullptr;
    if (!fills || fills->items.size() != std::size_t(side * side))
        state.SkipWithError("the fills were not written");
    state.counters["paths"] = side * side;
}
BENCHMARK(BM_FillMaterialOnPaths)->Unit(benchmark::kMillisecond);

constexpr int Canvas = 1024;

// The multipliers are odd, so each channel takes 256 different values before it repeats; index 256
// gives the same colour as index 0. Index 1 gives 37/255, 91/255 and 53/255.
Color colorOf(int i)
{
    return Color((i * 37 % 256) / 255.0, (i * 91 % 256) / 255.0, (i * 53 % 256) / 255.0, 0.0, 1.0);
}

// 10,000 closed squares covering 80 % of the canvas in a grid, each path
// with its own colour in "color", the material's fill blue and no stroke.
Graphic colouredPaths()
{
    const int side = pathSide();
    // With 100 squares a side the pitch is 10.24 pixels and each square is 8.192 wide, so edges
    // fall between pixels and need antialiasing.
    const double pitch = double(Canvas) / side;
    Graphic g = squareGrid(side, side, pitch * 0.8, pitch);
    Material m;
    m.setFillColor(Color(0, 0, 1, 0, 1));
    m.setFill(ColorFill);
    m.setStrokeFill(NoFill);
    m.setInherit(false);
    g.material = m;
    ColorVariable* colors = g.variable<Color>("color", PathComponent, Color(true));
    // The items are counted by path, not by square, so the index given to `colorOf` is that of the
    // path.
    for (std::size_t i = 0; i < colors->items.size(); ++i)
        colors->items[i] = colorOf(int(i));
    return g;
}

void BM_PerPathFillColours_Ours(benchmark::State& state)
{
    Graphic g = colouredPaths();
    // Four bytes a pixel, cleared only here: later iterations draw over the picture of the one
    // before, as the QPainter row does too.
    std::vector<unsigned char> pixels(std::size_t(Canvas) * Canvas * 4, 0);
    row_accessor<unsigned char> rows(pixels.data(), Canvas, Canvas, Canvas * 4);
    GraphicRenderer r;
    for (auto _ : state) {
        r.render_pre(rows, &g, trans_affine(), bounds_d());
        benchmark::ClobberMemory();
    }
    // Each square is two traced paths, of which one is filled.
    state.counters["squares"] = double(g.segments.size());
}
BENCHMARK(BM_PerPathFillColours_Ours)->Unit(benchmark::kMillisecond);

void BM_PerPathFillColours_QPainter(benchmark::State& state)
{
    const Graphic g = colouredPaths();
    std::vector<QPainterPath> paths;
    std::vector<QBrush> brushes;
    // Paths and brushes are built ahead of the timed loop, so that row measures filling alone.
    for (const Segment& segment : g.segments) {
        QPainterPath path;
        path.moveTo(segment.spans.front().p0().x, segment.spans.front().p0().y);
        // Only the end point of each span is used, which is enough because the squares have
        // straight sides.
        for (const Span& span : segment.spans)
            path.lineTo(span.p3().x, span.p3().y);
        path.closeSubpath();
        paths.push_back(path);
        // The size is read before the brush is added, so square `i` gets `colorOf(i)`.
        brushes.emplace_back(QColor(colorOf(int(brushes.size()))));
    }
    QImage image(Canvas, Canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    // Declared after `image`, so the painter ends before the image it draws on is destroyed.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (auto _ : state) {
        for (std::size_t i = 0; i < paths.size(); ++i)
            painter.fillPath(paths[i], brushes[i]);
        benchmark::ClobberMemory();
    }
    state.counters["squares"] = double(paths.size());
}
BENCHMARK(BM_PerPathFillColours_QPainter)->Unit(benchmark::kMillisecond);

} // namespace bench_variables
