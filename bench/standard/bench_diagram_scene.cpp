// The node-graph editor's scene: turning a graph into blocks and wires,
// showing layers as lanes and rebuilding every wire, beside adding as many
// plain rectangles to a QGraphicsScene (the least any scene of items costs).

#include "bench/studio/bench_application.h"

#include "plugins/standard/diagram/block.h"
#include "plugins/standard/diagram/diagram_scene.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>

#include <benchmark/benchmark.h>

#include <memory>

namespace krel {
using namespace krel::standard;
namespace bench_diagram_scene {

void addPorts(Node* node)
{
    node->addDataPort(new Port(nullptr, DataGraphic, 0u, QStringLiteral("In"), InputDirection));
    node->addDataPort(new Port(nullptr, DataGraphic, 100u, QStringLiteral("Out"), OutputDirection));
}

Node* chainedNode(Graph* graph, Node* previous, int index)
{
    auto* node = new Node(QByteArrayLiteral("krel.bench.block_node"), 0);
    node->setName(QStringLiteral("N%1").arg(index));
    addPorts(node);
    graph->insertNode(node);
    if (previous)
        graph->connectPorts(previous->dataOutputPorts().first(), node->dataInputPorts().first());
    return node;
}

// A plain graph of `count` one-in, one-out nodes in one chain, each at a
// stored position of its own.
std::unique_ptr<Graph> chainGraph(int count)
{
    std::unique_ptr<Graph> graph(new Graph(QByteArrayLiteral("krel.bench.plain_graph"), Node::GraphAttribute));
    Node* previous = nullptr;
    for (int i = 0; i < count; ++i) {
        previous = chainedNode(graph.get(), previous, i);
        previous->setVariable(Block::NodePosition, QPoint((i % 50) * 170, (i / 50) * 70));
    }
    return graph;
}

// A scene graph of `layers` layers, each holding one chain of `perLayer`
// nodes.
struct LayeredGraph
{
    std::unique_ptr<Graph> graph;
    QList<Layer*> layers;
};

LayeredGraph layeredGraph(int layers, int perLayer)
{
    LayeredGraph made;
    made.graph.reset(new Graph(QByteArrayLiteral("krel.bench.scene_graph"),
                               Node::GraphAttribute | Node::SceneAttribute));
    for (int l = 0; l < layers; ++l) {
        Layer* layer = Layer::create();
        layer->setName(QStringLiteral("L%1").arg(l));
        made.graph->insertNode(layer);
        made.layers.append(layer);
        Node* previous = nullptr;
        for (int i = 0; i < perLayer; ++i) {
            previous = chainedNode(made.graph.get(), previous, i);
            layer->addNode(previous);
        }
    }
    return made;
}

// The sanitizer smoke run only checks that each row works.
int sized(int full, int smoke = 20)
{
    return krel::bench::isSmokeRun() ? qMin(full, smoke) : full;
}

void BM_DiagramSetPlainGraph(benchmark::State& state)
{
    krel::bench::ensureApplication();
    const int count = sized(int(state.range(0)));
    std::unique_ptr<Graph> graph = chainGraph(count);
    for (auto _ : state) {
        DiagramScene scene;
        scene.setGraph(graph.get());
        if (scene.blocks().size() != count || scene.wires().size() != count - 1) {
            state.SkipWithError("the scene does not show the graph");
            break;
        }
        benchmark::DoNotOptimize(scene.blocks().size());
        scene.setGraph(nullptr);
    }
    state.counters["nodes"] = count;
    // The growth row: seconds per million nodes (microseconds per node),
    // which stays level within log n from 500 to 10,000 nodes when showing
    // and clearing a graph is n log n.
    state.counters["s_per_million_nodes"] =
        benchmark::Counter(double(count) * 1.0e-6, benchmark::Counter::kIsIterationInvariantRate
                                                       | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DiagramSetPlainGraph)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The floor beside it: one plain rectangle item per node.
void BM_DiagramRectItemFloor(benchmark::State& state)
{
    krel::bench::ensureApplication();
    const int count = sized(int(state.range(0)));
    for (auto _ : state) {
        QGraphicsScene scene;
        for (int i = 0; i < count; ++i) {
            auto* item = new QGraphicsRectItem(0, 0, 150, 60);
            item->setPos((i % 50) * 170, (i / 50) * 70);
            scene.addItem(item);
        }
        benchmark::DoNotOptimize(scene.items().size());
    }
    state.counters["items"] = count;
}
BENCHMARK(BM_DiagramRectItemFloor)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// Shows every layer of 20 nodes, then lays the lanes out once.
void BM_DiagramShowLayers(benchmark::State& state)
{
    krel::bench::ensureApplication();
    const int layers = sized(int(state.range(0)), 3);
    LayeredGraph made = layeredGraph(layers, 20);
    for (auto _ : state) {
        DiagramScene scene;
        scene.setGraph(made.graph.get());
        scene.updateLayers(made.layers, {});
        scene.timerFired();
        if (scene.lanes().size() != layers || scene.blocks().size() != layers * 21) {
            state.SkipWithError("the scene does not show every layer");
            break;
        }
        benchmark::DoNotOptimize(scene.lanes().size());
        scene.setGraph(nullptr);
    }
    state.counters["blocks"] = layers * 21;
}
BENCHMARK(BM_DiagramShowLayers)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_DiagramRewireAll(benchmark::State& state)
{
    krel::bench::ensureApplication();
    const int wires = sized(int(state.range(0)));
    std::unique_ptr<Graph> graph = chainGraph(wires + 1);
    DiagramScene scene;
    scene.setGraph(graph.get());
    for (auto _ : state) {
        scene.rewireAllBlocks();
        if (scene.wires().size() != wires) {
            state.SkipWithError("the wires do not match the connections");
            break;
        }
    }
    scene.setGraph(nullptr);
    state.counters["wires"] = wires;
}
BENCHMARK(BM_DiagramRewireAll)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace bench_diagram_scene
} // namespace krel
