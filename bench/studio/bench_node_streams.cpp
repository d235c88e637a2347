// Node streams and deletion records over chains of linked scene nodes:
// pasting a stream (reading it into a layer under fresh ids, which every
// entry's link records follow), duplicating
// (writing and reading), and undoing and redoing the deletion of every node
// of the chain, with the deletion record's memory use afterwards; and the
// port connection those steps end in, alone, at growing sizes.

#include "bench_application.h"

#include "studio/commands/delete_node_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/raster_scene.h"
#include "studio/graph/graph.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"
#include "studio/graph/undo_stack.h"
#include "studio/nodes/node_library_item.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/value_types.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace bench_node_streams {

const QByteArray kChainKind = QByteArrayLiteral("krel.bench.chain_node");

class ChainScene : public krel::RasterScene
{
public:
    void processLayers(krel::SceneCache*, const krel::EvaluationContext&) const override {}
};

class ChainNode : public krel::SceneNode
{
public:
    ChainNode() : krel::SceneNode(kChainKind, 0)
    {
        addDataPort(new krel::Port(nullptr, krel::DataRaster, 0, QStringLiteral("In"), krel::InputDirection));
        addDataPort(new krel::Port(nullptr, krel::DataRaster, 1, QStringLiteral("Out"), krel::OutputDirection));
    }
};

void registerChainKinds()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    krel::registerValueTypes();
    krel::PluginFactory* registry = krel::PluginFactory::current();
    krel::NodeInformation chain([] { return new ChainNode; });
    chain.id = kChainKind;
    registry->registerPluginNode(chain);
    krel::NodeInformation layer([] { return krel::Layer::create(); });
    layer.id = krel::Layer::TypeName;
    registry->registerPluginNode(layer);
}

// A scene in a project (so addresses resolve) with one layer holding a
// chain of `count` linked nodes.
struct ChainProject
{
    explicit ChainProject(int count)
    {
        krel::bench::ensureApplication();
        registerChainKinds();
        project = std::make_unique<krel::Project>();
        krel::Project::setCurrent(project.get());
        scene = new ChainScene;
        scene->initGraph(64, 64, krel::RGBA8);
        project->library()->addItem(new krel::NodeLibraryItem(scene, krel::NodeLibraryItem::TypeId, QString()),
                                    project->library()->rootFolder());
        layer = scene->createLayer(nullptr);
        krel::Node* previous = nullptr;
        for (int i = 0; i < count; ++i) {
            auto* node = new ChainNode;
            scene->insertNode(node);
            node->setLayer(layer);
            if (previous)
                scene->connectPorts(previous->dataPort(1), node->dataPort(0));
            previous = node;
            chain.append(node);
        }
    }
    ~ChainProject()
    {
        krel::UndoStack::releaseDroppedRecords();
        krel::Project::setCurrent(nullptr);
        project.reset();
    }
    QByteArray stream() const
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        krel::GraphUtils::saveNodesToStream(chain, out);
        return bytes;
    }

    std::unique_ptr<krel::Project> project;
    ChainScene* scene = nullptr;
    krel::Layer* layer = nullptr;
    QList<krel::Node*> chain;
};

// Takes the pasted nodes out again, untimed.
void dropPasted(ChainProject& p, const QList<krel::Node*>& pasted)
{
    for (krel::Node* n : pasted)
        n->removeAllConnections();
    for (krel::Node* n : pasted) {
        p.scene->removeNode(n);
        n->destroy();
        delete n;
    }
}

void BM_PasteConnectedNodes(benchmark::State& state)
{
    const int count = int(state.range(0));
    ChainProject p(count);
    const QByteArray bytes = p.stream();
    for (auto _ : state) {
        QDataStream in(bytes);
        const QList<krel::Node*> pasted = krel::GraphUtils::loadNodesFromStream(in, p.scene, nullptr, p.layer);
        state.PauseTiming();
        if (pasted.size() != count)
            state.SkipWithError("the stream did not paste whole");
        dropPasted(p, pasted);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["stream_bytes"] = bytes.size();
}
BENCHMARK(BM_PasteConnectedNodes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DuplicateConnectedNodes(benchmark::State& state)
{
    const int count = int(state.range(0));
    ChainProject p(count);
    for (auto _ : state) {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            krel::GraphUtils::saveNodesToStream(p.chain, out);
        }
        QDataStream in(bytes);
        const QList<krel::Node*> copies = krel::GraphUtils::loadNodesFromStream(in, p.scene, nullptr, p.layer);
        state.PauseTiming();
        if (copies.size() != count)
            state.SkipWithError("the duplicate is not whole");
        dropPasted(p, copies);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DuplicateConnectedNodes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Copy to the application clipboard and paste back into the layer with the
// "Paste" step recorded as a user's paste records it; the paste is undone
// untimed, so every iteration pastes into the same scene.
void BM_CopyAndPasteConnectedNodes(benchmark::State& state)
{
    const int count = int(state.range(0));
    ChainProject p(count);
    krel::UndoManager undo;
    undo.activeGraphChanged(p.scene, nullptr);
    const int members = p.scene->nodeCount();
    for (auto _ : state) {
        krel::GraphUtils::copyNodes(p.chain);
        const QList<krel::Node*> pasted = krel::GraphUtils::pasteNodes(p.layer, p.scene);
        state.PauseTiming();
        if (pasted.size() != count)
            state.SkipWithError("the clipboard did not paste whole");
        undo.undo();
        if (p.scene->nodeCount() != members)
            state.SkipWithError("undoing the paste left nodes behind");
        state.ResumeTiming();
    }
    undo.activeGraphChanged(nullptr, p.scene);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CopyAndPasteConnectedNodes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Port connection on its own: a graph of `count` plain nodes takes the link
// records of a chain at once, as a paste or an undone deletion hands them
// over. The nodes stand in the graph in the reverse of the chain's order
// and the records come from the inputs' side, head first, as a pasted
// stream holds them, so nearly every link runs against the member order.
// The "fan" rows add to each node a second link to a node further down,
// chosen at random.
class PortNode : public krel::Node
{
public:
    PortNode() : krel::Node(QByteArrayLiteral("krel.bench.port_node"), 0)
    {
        auto* input = new krel::Port(nullptr, krel::DataRaster, 0, QStringLiteral("In"), krel::InputDirection);
        input->setAllowMultiple(true);
        addDataPort(input);
        addDataPort(new krel::Port(nullptr, krel::DataRaster, 1, QStringLiteral("Out"), krel::OutputDirection));
    }
};

void connectRecords(benchmark::State& state, bool fan)
{
    krel::bench::ensureApplication();
    const int count = int(state.range(0));
    std::mt19937 rng(61);
    for (auto _ : state) {
        state.PauseTiming();
        auto graph = std::make_unique<krel::Graph>(QByteArrayLiteral("krel.bench.graph"), 0);
        std::vector<krel::Node*> chain(std::size_t(count), nullptr);
        for (int i = count; i-- > 0;) {
            chain[std::size_t(i)] = new PortNode;
            graph->insertNode(chain[std::size_t(i)]);
        }
        QVector<krel::SerializedConnection> records;
        auto record = [&](int from, int to) {
            krel::SerializedConnection c;
            c.outputNode = chain[std::size_t(from)]->uniqueId();
            c.outputPort = chain[std::size_t(from)]->dataPort(1)->uniqueId();
            c.inputNode = chain[std::size_t(to)]->uniqueId();
            c.inputPort = chain[std::size_t(to)]->dataPort(0)->uniqueId();
            c.recordedFromInput = true;
            records.append(c);
        };
        for (int i = count; i-- > 1;) {
            record(i - 1, i);
            if (fan && i + 1 < count)
                record(i - 1, i + 1 + int(rng() % unsigned(std::min(count - i - 1, 50))));
        }
        state.ResumeTiming();
        graph->connectRecords(records);
        state.PauseTiming();
        if (graph->nodes().first() != chain.front() || graph->nodes().last() != chain.back())
            state.SkipWithError("the links did not put the chain in order");
        graph.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_ConnectChainRecords(benchmark::State& state) { connectRecords(state, false); }
void BM_ConnectFanRecords(benchmark::State& state) { connectRecords(state, true); }
BENCHMARK(BM_ConnectChainRecords)->Arg(1000)->Arg(5000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConnectFanRecords)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// One iteration times the step named by `undoStep` (the other runs
// untimed), so undo and redo each get their own row.
void deleteUndoRedo(benchmark::State& state, bool undoStep)
{
    const int count = int(state.range(0));
    ChainProject p(count);
    krel::UndoManager manager;
    manager.activeGraphChanged(p.scene, nullptr);
    auto* record = new krel::DeleteNodeUndo(p.chain);
    manager.push(record);
    record->redo();
    if (p.scene->nodeCount() != 1)
        state.SkipWithError("the deletion left nodes behind");
    for (auto _ : state) {
        if (!undoStep)
            state.PauseTiming();
        manager.undo();
        if (!undoStep)
            state.ResumeTiming();
        else
            state.PauseTiming();
        if (p.scene->nodeCount() != count + 1)
            state.SkipWithError("undo did not restore every node");
        manager.redo();
        if (undoStep)
            state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["record_bytes"] = record->memoryUsage();
    state.counters["stack_bytes"] = manager.currentStack()->memoryUsage();
    manager.activeGraphChanged(nullptr, p.scene);
}

void BM_UndoDeleteNodes(benchmark::State& state) { deleteUndoRedo(state, true); }
void BM_RedoDeleteNodes(benchmark::State& state) { deleteUndoRedo(state, false); }
BENCHMARK(BM_UndoDeleteNodes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedoDeleteNodes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace bench_node_streams
