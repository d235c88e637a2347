// Parameter nodes driving each other: a chain of 1,000 arithmetic nodes,
// each adding 1 to the one before, re-evaluated after a change at its
// head, set beside the same 1,000 additions in a plain loop (the ratio is
// the cost of the parameter plumbing per node: reading the driven value,
// clamping it, marking, evaluating, publishing); and one node driving 100
// receivers. Milliseconds per pass; per node is the pass over 1,000.

#include "bench/studio/bench_application.h"
#include "plugins/calc/nodes/arithmetic_node.h"
#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/port.h"
#include "studio/plugins/value_types.h"
#include "tests/support/graph_pass.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace bench_calc_nodes {

void prepare()
{
    krel::bench::ensureApplication();
    static const bool registered = (krel::registerValueTypes(), true);
    (void)registered;
}

krel::calc::ArithmeticNode* addNode(krel::Graph& graph)
{
    auto* node = new krel::calc::ArithmeticNode();
    node->init();
    node->setParameterValue(4, 1.0);
    graph.insertNode(node);
    return node;
}

// `from`'s result drives `to`'s first input.
void drive(krel::Graph& graph, krel::Node* from, krel::Node* to)
{
    graph.connectPorts(from->parameterPort(5, krel::OutputDirection), to->parameterPort(3, krel::InputDirection));
}

struct Pass
{
    explicit Pass(krel::Graph& graph) : cache(static_cast<krel::GraphCache*>(graph.createCache(nullptr))) {}
    ~Pass() { cache->destroy(); }
    void run()
    {
        krel::test::runGraphPass(cache.get());
    }
    std::unique_ptr<krel::GraphCache> cache;
};

void BM_ArithmeticChain(benchmark::State& state)
{
    prepare();
    const int n = int(state.range(0));
    krel::Graph graph("krel.bench.graph", 0);
    std::vector<krel::calc::ArithmeticNode*> chain;
    for (int i = 0; i < n; ++i) {
        chain.push_back(addNode(graph));
        if (i > 0)
            drive(graph, chain[size_t(i) - 1], chain.back());
    }
    Pass pass(graph);
    pass.run();
    double head = 0.0;
    for (auto _ : state) {
        head += 1.0;
        chain.front()->setParameterValue(3, head);
        pass.run();
    }
    const double last = pass.cache->cacheForNode(chain.back(), false)->doubleValue(5);
    if (last != head + n)
        state.SkipWithError("the chain's end does not hold the sum");
    state.counters["nodes"] = n;
    state.counters["per_node"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ArithmeticChain)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same additions without nodes.
void BM_PlainAdditions(benchmark::State& state)
{
    const int n = int(state.range(0));
    double head = 0.0;
    for (auto _ : state) {
        head += 1.0;
        double v = head;
        for (int i = 0; i < n; ++i) {
            v += 1.0;
            benchmark::DoNotOptimize(v);
        }
    }
    state.counters["per_node"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainAdditions)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_OneDrivesMany(benchmark::State& state)
{
    prepare();
    const int n = int(state.range(0));
    krel::Graph graph("krel.bench.graph", 0);
    krel::calc::ArithmeticNode* source = addNode(graph);
    std::vector<krel::calc::ArithmeticNode*> receivers;
    for (int i = 0; i < n; ++i) {
        receivers.push_back(addNode(graph));
        drive(graph, source, receivers.back());
    }
    Pass pass(graph);
    pass.run();
    double head = 0.0;
    for (auto _ : state) {
        head += 1.0;
        source->setParameterValue(3, head);
        pass.run();
    }
    if (pass.cache->cacheForNode(receivers.back(), false)->doubleValue(5) != head + 2.0)
        state.SkipWithError("a receiver does not hold the driven sum");
}
BENCHMARK(BM_OneDrivesMany)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace bench_calc_nodes
