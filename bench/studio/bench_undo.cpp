// Selection and undo costs on the GUI thread: committing a "select all"
// over a scene's members (every node looked up by id, flagged, given its
// component mask), and a parameter capture with its end on a node of 50
// parameters (copy of every value, comparison, one record pushed).

#include "bench_application.h"

#include "studio/commands/undo_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/raster_scene.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/scene_node.h"
#include "studio/graph/undo_stack.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/double_parameter.h"
#include "studio/plugins/value_types.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace bench_undo {

// Times selecting all nodes of a scene and capturing one parameter change, on nodes that do no
// work of their own. Both managers are told of the active graph before the loop and released from
// it afterwards, while the scene still exists. The capture benchmark also needs a current project,
// whose library receives the scene. This subclass leaves layer processing empty.
class BenchScene : public krel::RasterScene
{
public:
    void processLayers(krel::SceneCache*, const krel::EvaluationContext&) const override {}
};

// Created directly with new, so no factory registration is needed here.
class BenchSceneNode : public krel::SceneNode
{
public:
    BenchSceneNode() : krel::SceneNode("krel.bench.scene_node", 0) {}
};

void BM_CommitSelectAll(benchmark::State& state)
{
    krel::bench::ensureApplication();
    BenchScene scene;
    scene.initGraph(64, 64, krel::RGBA8);
    const int count = int(state.range(0));
    QList<krel::Node*> all;
    for (int i = 0; i < count; ++i) {
        auto* node = new BenchSceneNode;
        scene.insertNode(node);
        all.append(node);
    }
    krel::SelectionManager selection;
    selection.setSelectionMode(krel::PointComponent);
    // The new graph comes first and the former one second; the call after the loop swaps them to
    // detach the scene.
    selection.activeGraphChanged(&scene, nullptr);
    for (auto _ : state) {
        // Clearing untimed makes each measured call start from an empty selection; otherwise, from
        // the second pass on, it would replace a selection with the same one.
        state.PauseTiming();
        selection.clearSelection();
        state.ResumeTiming();
        selection.setSelection(all, krel::SelectionReplace);
        benchmark::DoNotOptimize(selection.currentNodeSelection().size());
    }
    if (selection.currentNodeSelection().size() != count)
        state.SkipWithError("the selection does not hold every node");
    state.SetItemsProcessed(state.iterations() * count);
    selection.activeGraphChanged(nullptr, &scene);
}
BENCHMARK(BM_CommitSelectAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ParameterCaptureAndEnd(benchmark::State& state)
{
    krel::bench::ensureApplication();
    krel::registerValueTypes();
    auto project = std::make_unique<krel::Project>();
    krel::Project::setCurrent(project.get());
    auto* scene = new BenchScene;
    scene->initGraph(64, 64, krel::RGBA8);
    project->library()->addItem(new krel::NodeLibraryItem(scene, krel::NodeLibraryItem::TypeId, QString()),
                                project->library()->rootFolder());
    auto* node = new BenchSceneNode;
    // The ids run from 100 to 149, which gives the 50 parameters and includes the 125 edited
    // below.
    for (unsigned int id = 100; id < 150; ++id)
        node->addParameter(new krel::DoubleParameter(id, QVariant(double(id)), 0));
    scene->insertNode(node);
    {
        // The inner block ends the manager's life before the project is destroyed.
        krel::UndoManager manager;
        manager.activeGraphChanged(scene, nullptr);
        double value = 0.0;
        for (auto _ : state) {
            manager.startParameterCapture(node);
            // The value differs from the stored one in each pass: first 125 becomes 0, then 0
            // becomes 1, and so on. Without a change the capture would have no difference to find.
            node->setParameterValue(125, value);
            value += 1.0;
            manager.endCapture();
        }
        // This asks only for at least one record, not for one per pass.
        if (manager.size() < 1)
            state.SkipWithError("nothing was recorded");
        state.SetItemsProcessed(state.iterations());
        manager.activeGraphChanged(nullptr, scene);
    }
    // The current project is cleared first, so that the global pointer does not outlive the
    // object.
    krel::Project::setCurrent(nullptr);
    project.reset();
}
BENCHMARK(BM_ParameterCaptureAndEnd)->Unit(benchmark::kMicrosecond);

} // namespace bench_undo
