// The node clipboard over a chain of linked scene nodes: copying the chain
// to the application clipboard and pasting it back into its layer, with
// the "Paste" step recorded as a user's paste records it. The paste is
// undone untimed between iterations, so every iteration pastes into the
// same scene.

#include "bench_application.h"

#include "studio/commands/undo_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/raster_scene.h"
#include "studio/graph/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"
#include "studio/graph/undo_stack.h"
#include "studio/nodes/node_library_item.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/value_types.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace bench_node_clipboard {

const QByteArray kLinkedKind = QByteArrayLiteral("krel.bench.clipboard_node");

class ClipboardScene : public krel::RasterScene
{
public:
    void processLayers(krel::SceneCache*, const krel::EvaluationContext&) const override {}
};

class LinkedNode : public krel::SceneNode
{
public:
    LinkedNode() : krel::SceneNode(kLinkedKind, 0)
    {
        addDataPort(new krel::Port(nullptr, krel::DataRaster, 0, QStringLiteral("In"), krel::InputDirection));
        addDataPort(new krel::Port(nullptr, krel::DataRaster, 1, QStringLiteral("Out"), krel::OutputDirection));
    }
};

void registerClipboardKinds()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    krel::registerValueTypes();
    krel::PluginFactory* registry = krel::PluginFactory::current();
    krel::NodeInformation linked([] { return new LinkedNode; });
    linked.id = kLinkedKind;
    registry->registerPluginNode(linked);
    krel::NodeInformation layer([] { return krel::Layer::create(); });
    layer.id = krel::Layer::TypeName;
    registry->registerPluginNode(layer);
}

// A scene in a project (so the records' addresses resolve) with one layer
// holding a chain of `count` linked nodes, and an undo manager on the
// scene's stack.
struct LinkedProject
{
    explicit LinkedProject(int count)
    {
        krel::bench::ensureApplication();
        registerClipboardKinds();
        project = std::make_unique<krel::Project>();
        krel::Project::setCurrent(project.get());
        scene = new ClipboardScene;
        scene->initGraph(64, 64, krel::RGBA8);
        project->library()->addItem(new krel::NodeLibraryItem(scene, krel::NodeLibraryItem::TypeId, QString()),
                                    project->library()->rootFolder());
        layer = scene->createLayer(nullptr);
        krel::Node* previous = nullptr;
        for (int i = 0; i < count; ++i) {
            auto* node = new LinkedNode;
            scene->insertNode(node);
            node->setLayer(layer);
            if (previous)
                scene->connectPorts(previous->dataPort(1), node->dataPort(0));
            previous = node;
            chain.append(node);
        }
        undo = std::make_unique<krel::UndoManager>();
        undo->activeGraphChanged(scene, nullptr);
    }
    ~LinkedProject()
    {
        undo->activeGraphChanged(nullptr, scene);
        undo.reset();
        krel::UndoStack::releaseDroppedRecords();
        krel::Project::setCurrent(nullptr);
        project.reset();
    }

    std::unique_ptr<krel::Project> project;
    std::unique_ptr<krel::UndoManager> undo;
    ClipboardScene* scene = nullptr;
    krel::Layer* layer = nullptr;
    QList<krel::Node*> chain;
};

void BM_CopyAndPasteConnectedNodes(benchmark::State& state)
{
    const int count = int(state.range(0));
    LinkedProject p(count);
    const int members = p.scene->nodeCount();
    for (auto _ : state) {
        krel::GraphUtils::copyNodes(p.chain);
        const QList<krel::Node*> pasted = krel::GraphUtils::pasteNodes(p.layer, p.scene);
        state.PauseTiming();
        if (pasted.size() != count)
            state.SkipWithError("the clipboard did not paste whole");
        p.undo->undo();
        if (p.scene->nodeCount() != members)
            state.SkipWithError("undoing the paste left nodes behind");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CopyAndPasteConnectedNodes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace bench_node_clipboard
