// Command enabling after a change of the node selection: 1,000 selected
// layers switch between vector and raster content, so the manager's rule
// walks every node and switches the commands whose state changed (80
// commands, ten of each selection-driven mode). The same selection changes
// without a manager listening give the selection manager's own share.

#include "bench_application.h"

#include "studio/commands/command.h"
#include "studio/commands/command_container.h"
#include "studio/commands/command_manager.h"
#include "studio/document/raster_scene.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"

#include <benchmark/benchmark.h>

namespace bench_command_enabling {

class EnablingScene : public krel::RasterScene
{
public:
    // Empty, so that no layer processing adds to the cost of the selection changes.
    void processLayers(krel::SceneCache*, const krel::EvaluationContext&) const override {}
};

// The single output port gives the node its content type, which is what makes a layer vector or
// raster here.
class ContentNode : public krel::SceneNode
{
public:
    explicit ContentNode(krel::DataType type) : krel::SceneNode("krel.bench.enabling_content", 0)
    {
        addDataPort(new krel::Port(nullptr, type, 1, QStringLiteral("Out"), krel::OutputDirection));
    }
};

struct Setup
{
    explicit Setup(int count)
    {
        krel::bench::ensureApplication();
        scene.initGraph(64, 64, krel::RGBA8);
        // Makes twice `count` layers, the first half vector and the second half raster: 1,000
        // gives 2,000 layers in two lists that share none.
        for (int i = 0; i < 2 * count; ++i) {
            const bool vector = i < count;
            auto* node = new ContentNode(vector ? krel::DataGraphic : krel::DataRaster);
            node->init();
            scene.insertNode(node);
            krel::Layer* layer = scene.createLayer(nullptr);
            node->setLayer(layer);
            layer->setRenderNode(node, 1);
            (vector ? vectors : rasters).append(layer);
        }
        selection.setSelectionMode(krel::LayerComponent);
        selection.activeGraphChanged(&scene, nullptr);
    }
    // Runs before the members go, so the selection lets go of the scene while both still exist.
    ~Setup() { selection.activeGraphChanged(nullptr, &scene); }

    EnablingScene scene;
    krel::SelectionManager selection;
    QList<krel::Node*> vectors;
    QList<krel::Node*> rasters;
};

// The first change selects the vector layers and each later one swaps to the other list, so every
// iteration replaces the whole selection. Items count the layers selected per change, not both
// lists.
void runChanges(benchmark::State& state, Setup& setup)
{
    bool vector = false;
    for (auto _ : state) {
        vector = !vector;
        setup.selection.setSelection(vector ? setup.vectors : setup.rasters, krel::SelectionReplace);
        benchmark::DoNotOptimize(setup.selection.currentNodeSelection().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CommandEnablingAfterSelection(benchmark::State& state)
{
    Setup setup(int(state.range(0)));
    krel::CommandManager manager;
    krel::CommandContainer container(nullptr, "bench");
    for (int mode = 1; mode <= 8; ++mode)
        for (int i = 0; i < 10; ++i) {
            // The names run from mode100 to mode109 for mode 1 up to mode800 to mode809 for mode
            // 8, so each command can be found by its number.
            auto* command = new krel::Command(&container, "krel.bench.mode" + QByteArray::number(mode * 100 + i),
                                              krel::Command::EnableMode(mode));
            command->setComponent(krel::LayerComponent);
            container.addCommand(command);
        }
    container.init(&manager);
    // This connection is the only path from the selection to the manager, and it is made before
    // the timed changes start.
    QObject::connect(&setup.selection, &krel::SelectionManager::nodeSelectionChanged, &manager,
                     &krel::CommandManager::nodeSelectionChanged);
    runChanges(state, setup);
    // Command mode500 is the first one of mode 5. It must be enabled exactly when the last change
    // left the vector layers selected, so a broken connection or a rule that did not run is
    // reported as an error instead of a fast time.
    const krel::Command* virudi = container.findCommand("krel.bench.mode500");
    if (!virudi || virudi->isEnabled() != (setup.selection.currentNodeSelection() == setup.vectors))
        state.SkipWithError("the vector commands do not follow the selection");
}
BENCHMARK(BM_CommandEnablingAfterSelection)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Subtract this time from the one above to get the manager's part.
void BM_SelectionChangeAlone(benchmark::State& state)
{
    Setup setup(int(state.range(0)));
    runChanges(state, setup);
}
BENCHMARK(BM_SelectionChangeAlone)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace bench_command_enabling
