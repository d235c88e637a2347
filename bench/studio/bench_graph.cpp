// Linking ports in graphs: one connectPorts (cycle test, link, dependency
// sort, events) followed by the disconnect that undoes it, on a chain of N
// members where the new link feeds the head of the chain, so the cycle test
// walks every member; and on a lattice of 20 diamonds, which has 2^20 paths
// from top to bottom.

#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace bench_graph {

krel::Node* addNode(krel::Graph& graph)
{
    auto* node = new krel::Node(QByteArrayLiteral("krel.bench.node"), 0);
    auto* in = new krel::Port(nullptr, krel::DataGraphic, 0, QStringLiteral("Input"), krel::InputDirection);
    in->setAllowMultiple(true);
    node->addDataPort(in);
    node->addDataPort(new krel::Port(nullptr, krel::DataGraphic, 1, QStringLiteral("Output"), krel::OutputDirection));
    graph.insertNode(node);
    return node;
}

void measure(benchmark::State& state, krel::Graph& graph, krel::Node* head)
{
    krel::Node* source = addNode(graph);
    krel::Port* out = source->defaultOutputPort();
    krel::Port* in = head->defaultInputPort();
    for (auto _ : state) {
        graph.connectPorts(out, in);
        graph.disconnectPorts(out, in);
    }
    state.counters["members"] = graph.nodeCount();
}

void BM_ConnectPortsChain(benchmark::State& state)
{
    krel::Graph graph("krel.bench.graph", 0);
    krel::Node* head = addNode(graph);
    krel::Node* previous = head;
    for (int i = 1; i < state.range(0); ++i) {
        krel::Node* next = addNode(graph);
        graph.connectPorts(previous->defaultOutputPort(), next->defaultInputPort());
        previous = next;
    }
    measure(state, graph, head);
}
BENCHMARK(BM_ConnectPortsChain)->Arg(100)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Cost growth of drawing a graph: N members, then each linked to the one
// before it, one connectPorts per link. The time is the whole chain's.
void BM_LinkChain(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto graph = std::make_unique<krel::Graph>("krel.bench.graph", 0);
        std::vector<krel::Node*> members;
        for (int i = 0; i < count; ++i)
            members.push_back(addNode(*graph));
        state.ResumeTiming();
        for (int i = 1; i < count; ++i)
            graph->connectPorts(members[std::size_t(i) - 1]->defaultOutputPort(), members[std::size_t(i)]->defaultInputPort());
        state.PauseTiming();
        graph.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (count - 1));
}
BENCHMARK(BM_LinkChain)->Arg(1000)->Arg(5000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ConnectPortsDiamondLattice(benchmark::State& state)
{
    krel::Graph graph("krel.bench.graph", 0);
    krel::Node* head = addNode(graph);
    krel::Node* joint = head;
    for (int i = 0; i < 20; ++i) {
        krel::Node* left = addNode(graph);
        krel::Node* right = addNode(graph);
        krel::Node* next = addNode(graph);
        graph.connectPorts(joint->defaultOutputPort(), left->defaultInputPort());
        graph.connectPorts(joint->defaultOutputPort(), right->defaultInputPort());
        graph.connectPorts(left->defaultOutputPort(), next->defaultInputPort());
        graph.connectPorts(right->defaultOutputPort(), next->defaultInputPort());
        joint = next;
    }
    measure(state, graph, head);
}
BENCHMARK(BM_ConnectPortsDiamondLattice)->Unit(benchmark::kMicrosecond);

} // namespace bench_graph
