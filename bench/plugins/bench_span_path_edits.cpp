// The span edits on long selections: the offset component node with Join
// on 1k and 10k selected spans of a zigzag (its join matching finds the
// offset spans among all spans through a position index; the plain
// comparison of every pair is measured beside it), and the clone component
// node cloning 10k spans.

#include "bench/plugins/edit_chain.h"
#include "bench/studio/bench_application.h"
#include "plugins/shapes/edits/clone_component_node.h"
#include "plugins/shapes/edits/drawing_support.h"
#include "plugins/shapes/edits/offset_component_node.h"
#include "tests/support/graph_pass.h"

#include "studio/nodes/source_nodes.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/plugins/value_types.h"

#include "kernel/graphic/graphic.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace bench_span_path_edits {

using namespace krel;
using namespace krel::shapes;

// An open zigzag of `spans` straight spans.
Graphic zigzag(int spans)
{
    Graphic g;
    // One more point than spans, since neighbouring spans share an endpoint: 3 spans need the
    // points (0,0), (4,3), (8,0) and (12,3), and each span is 5 units long.
    for (int i = 0; i <= spans; ++i)
        g.addPoint(point_d(i * 4.0, (i % 2) * 3.0));
    std::vector<Span> list;
    list.reserve(std::size_t(spans));
    for (int i = 0; i < spans; ++i)
        list.emplace_back(0, i, i + 1, g.points[std::size_t(i)], g.points[std::size_t(i) + 1]);
    g.createSegment(std::move(list));
    g.recalculate();
    return g;
}

// Cuts a size to a twentieth in the smoke run, so 1000 becomes 50 and 10000 becomes 500. The
// division is integral: a size below 20 would give 0 spans.
int scaled(int spans)
{
    return krel::bench::isSmokeRun() ? spans / 20 : spans;
}

void BM_OffsetComponentJoin(benchmark::State& state)
{
    const int spans = scaled(int(state.range(0)));
    krel::bench::EditChain edit(zigzag(spans), new OffsetComponentNode(), SpanComponent);
    edit.node->setParameterValue(OffsetComponentNode::CloneParameter, true);
    double d = 1.0;
    for (auto _ : state) {
        // Cycles 1.25, 1.5, 1.75, 2.0, 2.25, 1.0, so no pass sets the same distance as the one
        // before it and the node has a change to evaluate. Quarter steps are exact in binary, so
        // the cycle doesn't drift.
        d = d > 2.0 ? 1.0 : d + 0.25;
        edit.node->setParameterValue(OffsetComponentNode::DistanceParameter, d);
        test::runGraphPass(edit.cache.get());
    }
    const Graphic* out = edit.output();
    // The run, its offset and two joins.
    if (!out || out->spanCount != std::uint64_t(2 * spans + 2))
        state.SkipWithError("the offset did not come out whole");
    state.SetComplexityN(spans);
}
BENCHMARK(BM_OffsetComponentJoin)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// The join matching alone: the offset of a zigzag found among the zigzag,
// its offset and the joins, through the index and by every pair.
struct Matching
{
    // The shifted copy's spans are taken before the merge, so `offsets` holds them alone, while
    // `g` ends up with both runs to search through.
    explicit Matching(int spans)
    {
        g = zigzag(spans);
        Graphic shifted = zigzag(spans);
        // Moves the copy 2 units along y. The zigzag's points lie at y 0 and 3, the copy's at -2
        // and 1, so no original span comes within the 0.01 tolerance and the number of matches
        // must equal the number of offsets.
        shifted.transform(trans_affine(1, 0, 0, 1, 0, -2.0));
        offsets = shifted.spans();
        g.mergeGraphic(shifted, trans_affine());
    }
    Graphic g;
    std::vector<Span> offsets;
};

void BM_JoinMatchingIndexed(benchmark::State& state)
{
    Matching m(scaled(int(state.range(0))));
    std::uint32_t selected = 0;
    for (auto _ : state) {
        // A fresh mask for each pass: a kept one would still hold the last pass's selection, and
        // the count after the loop could hide a miss.
        GraphicMask mask(SpanComponent);
        selectMatchingSpans(m.g, m.offsets, mask);
        selected = mask.maskForGraphic(m.g).selectionCount();
        benchmark::DoNotOptimize(selected);
    }
    if (selected != m.offsets.size())
        state.SkipWithError("the index missed offset spans");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_JoinMatchingIndexed)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_JoinMatchingEveryPair(benchmark::State& state)
{
    Matching m(scaled(int(state.range(0))));
    std::uint32_t selected = 0;
    // Compares each axis separately and strictly, so a point matches inside a square of half-width
    // 0.01, not a circle.
    auto near = [](const point_d& a, const point_d& b) {
        return std::fabs(a.x - b.x) < 0.01 && std::fabs(a.y - b.y) < 0.01;
    };
    for (auto _ : state) {
        GraphicMask mask(SpanComponent);
        ComponentMask& entry = mask.maskForGraphic(m.g);
        // Listed inside the timed loop, so building the span list counts towards the measured
        // cost.
        const std::vector<Span> spans = m.g.spans();
        // No early exit after a match: each offset span is held against the whole list, so the
        // work grows with the square of the span count. The second test accepts a span running the
        // opposite way.
        for (const Span& r : m.offsets)
            for (std::size_t s = 0; s < spans.size(); ++s)
                if ((near(r.startPosition, spans[s].startPosition) && near(r.endPosition, spans[s].endPosition))
                    || (near(r.startPosition, spans[s].endPosition) && near(r.endPosition, spans[s].startPosition)))
                    entry.setIndex(unsigned(s), true);
        selected = entry.selectionCount();
        benchmark::DoNotOptimize(selected);
    }
    if (selected != m.offsets.size())
        state.SkipWithError("the pairs missed offset spans");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_JoinMatchingEveryPair)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_CloneComponentSpans(benchmark::State& state)
{
    const int spans = scaled(int(state.range(0)));
    krel::bench::EditChain edit(zigzag(spans), new CloneComponentNode(), SpanComponent);
    edit.node->setParameterValue(CloneComponentNode::KindParameter, CloneComponentNode::CloneSpans);
    double x = 0.0;
    for (auto _ : state) {
        // Steps x through 1 to 51 and then back to 0, so consecutive passes never share an offset
        // and the clone is made anew.
        x = x > 50.0 ? 0.0 : x + 1.0;
        edit.node->setParameterValue(CloneComponentNode::OffsetParameter, pointVariant(point_d(x, 7.0)));
        test::runGraphPass(edit.cache.get());
    }
    // Checks the last pass only: the originals and one clone of each, so 10000 spans must come out
    // as 20000.
    const Graphic* out = edit.output();
    if (!out || out->spanCount != std::uint64_t(2 * spans))
        state.SkipWithError("the clone did not come out whole");
}
BENCHMARK(BM_CloneComponentSpans)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace bench_span_path_edits
