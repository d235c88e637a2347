// A chain of 100 modifiers as the nodes run it, without the node plumbing:
// each link copies the graphic the link before it left (a node's copy of
// its input, kept in its cache) and then either passes it on unchanged or
// moves the points of one outline in a hundred and measures the graphic
// again. The graphic is 100,000 points in closed outlines of 100 points.
// What a link costs beyond its own change is the copy of what it did not
// change. Milliseconds per pass of the whole chain.

#include "kernel/graphic/graphic.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace bench_graphic_chain {

using namespace krel;

constexpr int kLinks = 100;
constexpr std::uint32_t kOutlinePoints = 100;

Graphic outlines(std::uint32_t n)
{
    Graphic g;
    const std::uint32_t count = std::max<std::uint32_t>(1, n / kOutlinePoints);
    for (std::uint32_t o = 0; o < count; ++o) {
        const auto base = std::uint32_t(g.points.size());
        for (std::uint32_t i = 0; i < kOutlinePoints; ++i) {
            const double a = 2.0 * M_PI * i / kOutlinePoints;
            g.addPoint(point_d(30.0 * o + 10.0 * std::cos(a), 10.0 * std::sin(a)));
        }
        std::vector<Span> spans;
        spans.reserve(kOutlinePoints);
        for (std::uint32_t i = 0; i < kOutlinePoints; ++i) {
            const std::uint32_t a = base + i;
            const std::uint32_t b = base + (i + 1) % kOutlinePoints;
            spans.emplace_back(i, a, b, g.points[a], g.points[b]);
        }
        g.createSegment(std::move(spans));
    }
    g.recalculate();
    return g;
}

// Moves the points of outlines first, first + 100, ... and measures again.
void moveOutlines(Graphic& g, std::uint32_t first)
{
    const auto count = std::uint32_t(g.segments.size());
    for (std::uint32_t o = first; o < count; o += 100)
        for (std::uint32_t i = 0; i < kOutlinePoints; ++i) {
            point_d& p = g.points[o * kOutlinePoints + i];
            p = point_d(p.x + 0.5, p.y + 0.25);
        }
    g.recalculate();
}

// range(1): 0 every link passes the graphic on, 1 every link moves one
// outline in a hundred, 2 the two in turn.
void BM_GraphicModifierChain(benchmark::State& state)
{
    const auto n = std::uint32_t(state.range(0));
    const int kind = int(state.range(1));
    const Graphic input = outlines(n);
    std::vector<std::unique_ptr<Graphic>> links(kLinks);
    const auto pass = [&] {
        const Graphic* before = &input;
        for (int i = 0; i < kLinks; ++i) {
            // The link's output replaces the one of the pass before.
            auto copy = std::make_unique<Graphic>(*before);
            if (kind == 1 || (kind == 2 && i % 2 == 1))
                moveOutlines(*copy, std::uint32_t(i % 100));
            links[std::size_t(i)] = std::move(copy);
            before = links[std::size_t(i)].get();
        }
    };
    pass(); // untimed: the largest row is timed warm as well
    for (auto _ : state)
        pass();
    const Graphic& out = *links.back();
    if (out.points.size() != input.points.size())
        state.SkipWithError("the chain lost points");
    else if (kind != 0 && out.bounds.x2 == input.bounds.x2 && out.bounds.y2 == input.bounds.y2
             && std::as_const(out.points)[0].x == std::as_const(input.points)[0].x)
        state.SkipWithError("the chain moved nothing");
    state.SetItemsProcessed(state.iterations() * std::int64_t(input.points.size()) * kLinks);
}
BENCHMARK(BM_GraphicModifierChain)
    ->ArgsProduct({{1000, 100000}, {0, 1, 2}})
    ->ArgNames({"points", "kind"})
    ->Unit(benchmark::kMillisecond);

} // namespace bench_graphic_chain
