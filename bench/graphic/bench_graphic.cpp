// Id resolution through a graphic hierarchy: every selection walk resolves
// each graphic of a mask once.

#include "kernel/graphic/graphic.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace krel;

namespace bench_graphic {

// A root with 10 children, 10 grandchildren each and 10 leaves under every
// grandchild: three levels below the root, 1000 leaves.
Graphic hierarchy()
{
    Graphic root;
    for (int a = 0; a < 10; ++a) {
        // The reference must name the stored child: a plain Graphic here would be a copy, and the
        // grandchildren added below would never reach the root.
        Graphic& c = root.addChild(Graphic(), trans_affine());
        for (int b = 0; b < 10; ++b) {
            Graphic& gc = c.addChild(Graphic(), trans_affine());
            for (int l = 0; l < 10; ++l)
                gc.addChild(Graphic(), trans_affine());
        }
    }
    return root;
}

// Appends depth first, each graphic before its children, and never clears out. For hierarchy()
// that gives 1 + 10 + 100 + 1000 = 1111 ids, the root's own included.
void collectIds(const Graphic& g, std::vector<GraphicId>& out)
{
    out.push_back(g.graphicId());
    for (const Graphic& c : g.children)
        collectIds(c, out);
}

void BM_GraphicForGraphicIdWalk(benchmark::State& state)
{
    Graphic root = hierarchy();
    std::vector<GraphicId> ids;
    collectIds(root, ids);
    for (auto _ : state) {
        int found = 0;
        for (const GraphicId& id : ids) {
            Graphic* out = nullptr;
            found += root.graphicForGraphicId(id, &out) ? 1 : 0;
            benchmark::DoNotOptimize(out);
        }
        benchmark::DoNotOptimize(found);
    }
    // One item is one id resolved, so the reported rate is per look-up and not per walk over all
    // 1111.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(ids.size()));
    state.counters["graphics"] = double(ids.size());
}
BENCHMARK(BM_GraphicForGraphicIdWalk);

void BM_GraphicIdOfLeaves(benchmark::State& state)
{
    Graphic root = hierarchy();
    // These point into the child lists of root, so root must outlive them and its hierarchy must
    // not change while they are in use.
    std::vector<const Graphic*> leaves;
    for (const Graphic& c : root.children)
        for (const Graphic& gc : c.children)
            for (const Graphic& l : gc.children)
                leaves.push_back(&l);
    for (auto _ : state) {
        for (const Graphic* l : leaves) {
            GraphicId id = l->graphicId();
            benchmark::DoNotOptimize(id);
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(leaves.size()));
}
BENCHMARK(BM_GraphicIdOfLeaves);

void BM_CopyHierarchy(benchmark::State& state)
{
    Graphic root = hierarchy();
    for (auto _ : state) {
        // The copy dies at the end of each iteration, so the time covers destroying it as well as
        // making it.
        Graphic copy(root);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyHierarchy);

} // namespace bench_graphic
