// The parameter-drag path: setValue on a decimal parameter of a node that
// is a member of a graph and has ten listeners, as an editor drag does on
// every mouse move (clamp, event 6 to the listeners and the graph, the
// graph's re-announcement, and the modification stamp).

#include "studio/core/event_dispatcher.h"
#include "studio/parameters/double_parameter.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace bench_node_parameters {

struct CountingListener : krel::IEventListener
{
    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        benchmark::DoNotOptimize(sender);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        count += code;
    }
    long long count = 0;
};

void BM_SetDoubleParameterInGraph(benchmark::State& state)
{
    krel::Graph graph("krel.bench.graph", 0);
    auto* node = new krel::Node("krel.bench.node", 0);
    node->init();
    node->addParameter(krel::DoubleParameter::createBounded(5, QVariant(0.0), -1e9, 1e9, 2));
    graph.insertNode(node);
    std::vector<CountingListener> listeners(10);
    for (auto& l : listeners)
        node->addEventListener(&l, QByteArrayLiteral("Bench"));
    const int calls = 100000;
    for (auto _ : state) {
        for (int i = 0; i < calls; ++i)
            benchmark::DoNotOptimize(node->setParameterValue(5, QVariant(double(i & 1023) + 0.5)));
    }
    state.SetItemsProcessed(state.iterations() * calls);
    for (auto& l : listeners)
        node->removeEventListener(&l);
}
BENCHMARK(BM_SetDoubleParameterInGraph)->Unit(benchmark::kMillisecond);

} // namespace bench_node_parameters
