// Project files: saving, loading (with every node written to its scratch
// file again, as the first autosave after opening does) and re-saving a
// project of 20 node items of 250 nodes each, every node with 20 decimal
// parameters keyed three times; and one autosave pass after one change per
// item, which is how long the GUI stalls.
//
// The full size runs with KREL_BENCH_PROJECT_FULL=1 in the environment; the
// smoke run measures 2 items of 25 nodes.

#include "bench/studio/bench_application.h"
#include "studio/core/scratch_file.h"
#include "studio/graph/node_scratch_file.h"
#include "studio/core/scratch_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/track.h"
#include "studio/plugins/plugin_factory.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace bench_project_file {

const QByteArray NodeKind = QByteArrayLiteral("krel.bench.project.node");
const QByteArray GraphKind = QByteArrayLiteral("krel.bench.project.graph");

QTemporaryDir& home()
{
    static QTemporaryDir dir;
    return dir;
}

// Other benchmarks in this executable may have made the application first;
// the kinds and the folders are set up here whoever made it, or a project
// with these kinds would not load.
void prepare()
{
    krel::bench::ensureApplication();
    static bool prepared = false;
    if (!prepared) {
        prepared = true;
        // Scratch files and settings go to a folder of their own.
        qputenv("HOME", home().path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home().path() + QStringLiteral("/data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home().path() + QStringLiteral("/config")).toLocal8Bit());
        krel::NodeInformation node([] { return new krel::Node(NodeKind, 0); });
        node.id = NodeKind;
        krel::PluginFactory::current()->registerPluginNode(node);
        krel::NodeInformation graph([] { return new krel::Graph(GraphKind, krel::Node::GraphAttribute); });
        graph.id = GraphKind;
        krel::PluginFactory::current()->registerPluginNode(graph);
    }
    QDir().mkpath(krel::ScratchManager::scratchPath());
}

std::unique_ptr<krel::Project> makeProject(int items, int nodesPerItem)
{
    auto project = std::make_unique<krel::Project>();
    krel::Project::setCurrent(project.get());
    for (int i = 0; i < items; ++i) {
        auto* graph = new krel::Graph(GraphKind, krel::Node::GraphAttribute);
        graph->setName(QStringLiteral("Graph %1").arg(i));
        for (int n = 0; n < nodesPerItem; ++n) {
            auto* node = new krel::Node(NodeKind, 0);
            for (unsigned int id = 2; id < 22; ++id) {
                node->addParameter(new krel::DoubleParameter(id, double(id), 0));
                if (krel::Track* track = node->createParameterTrack(id))
                    for (int k = 0; k < 3; ++k)
                        track->insertKeyAtFrame(double(k * id), double(k * 10), krel::SplinePoint::Linear);
            }
            graph->insertNode(node);
        }
        project->library()->addItem(new krel::NodeLibraryItem(graph, krel::NodeLibraryItem::TypeId, QString()),
                                     project->library()->rootFolder());
    }
    return project;
}

// Items and nodes per item.
void projectSizes(benchmark::internal::Benchmark* b)
{
    if (qEnvironmentVariableIsSet("KREL_BENCH_PROJECT_FULL"))
        b->Args({20, 250});
    else
        b->Args({2, 25});
}

QString projectPath()
{
    return home().path() + QStringLiteral("/bench.brv");
}

void BM_SaveProject(benchmark::State& state)
{
    prepare();
    auto project = makeProject(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        if (!project->saveProjectAs(projectPath()))
            state.SkipWithError("save failed");
    }
    const qint64 size = QFileInfo(projectPath()).size();
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["file_bytes"] = double(size);
    krel::Project::setCurrent(nullptr);
}
BENCHMARK(BM_SaveProject)->Apply(projectSizes)->Unit(benchmark::kMillisecond);

void BM_LoadProjectAndRewriteScratch(benchmark::State& state)
{
    prepare();
    {
        auto project = makeProject(int(state.range(0)), int(state.range(1)));
        project->saveProjectAs(projectPath());
        krel::Project::setCurrent(nullptr);
    }
    const qint64 size = QFileInfo(projectPath()).size();
    for (auto _ : state) {
        std::unique_ptr<krel::Project> loaded(krel::Project::loadProject(projectPath()));
        if (!loaded) {
            state.SkipWithError("load failed");
            break;
        }
        krel::Project::setCurrent(loaded.get());
        for (krel::ScratchFile* file : loaded->scratchManager()->scratchFiles())
            file->saveToDisk();
        krel::Project::setCurrent(nullptr);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["file_bytes"] = double(size);
}
BENCHMARK(BM_LoadProjectAndRewriteScratch)->Apply(projectSizes)->Unit(benchmark::kMillisecond);

void BM_ResaveLoadedProject(benchmark::State& state)
{
    prepare();
    {
        auto project = makeProject(int(state.range(0)), int(state.range(1)));
        project->saveProjectAs(projectPath());
        krel::Project::setCurrent(nullptr);
    }
    std::unique_ptr<krel::Project> loaded(krel::Project::loadProject(projectPath()));
    if (!loaded) {
        state.SkipWithError("load failed");
        return;
    }
    krel::Project::setCurrent(loaded.get());
    for (auto _ : state) {
        if (!loaded->saveProject())
            state.SkipWithError("save failed");
    }
    const qint64 size = QFileInfo(projectPath()).size();
    state.SetBytesProcessed(state.iterations() * size);
    krel::Project::setCurrent(nullptr);
}
BENCHMARK(BM_ResaveLoadedProject)->Apply(projectSizes)->Unit(benchmark::kMillisecond);

// One changed node per item: the pass writes every item's whole graph.
void BM_AutosavePass(benchmark::State& state)
{
    prepare();
    auto project = makeProject(int(state.range(0)), int(state.range(1)));
    double value = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // The pass is timed on the program's thread; the commits of the
        // last one are not.
        krel::ScratchManager::waitForCommits();
        for (krel::ScratchFile* file : project->scratchManager()->scratchFiles()) {
            if (auto* nodeFile = dynamic_cast<krel::NodeScratchFile*>(file)) {
                auto* graph = static_cast<krel::Graph*>(nodeFile->node());
                graph->nodes().first()->setParameterValue(2, QVariant(value += 1.0));
                graph->markModified();
            }
        }
        state.ResumeTiming();
        project->scratchManager()->saveToScratch();
    }
    krel::ScratchManager::waitForCommits();
    krel::Project::setCurrent(nullptr);
}
BENCHMARK(BM_AutosavePass)->Apply(projectSizes)->Unit(benchmark::kMillisecond);

// The usual pass: one item changed since the last one; the others are
// skipped unwritten.
void BM_AutosavePassOneChanged(benchmark::State& state)
{
    prepare();
    auto project = makeProject(int(state.range(0)), int(state.range(1)));
    project->scratchManager()->saveToScratch();
    krel::NodeScratchFile* changed = nullptr;
    for (krel::ScratchFile* file : project->scratchManager()->scratchFiles()) {
        if ((changed = dynamic_cast<krel::NodeScratchFile*>(file)))
            break;
    }
    if (!changed || !changed->node()) {
        state.SkipWithError("no node item");
        return;
    }
    auto* graph = static_cast<krel::Graph*>(changed->node());
    double value = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        krel::ScratchManager::waitForCommits();
        graph->nodes().first()->setParameterValue(2, QVariant(value += 1.0));
        graph->markModified();
        state.ResumeTiming();
        project->scratchManager()->saveToScratch();
    }
    krel::ScratchManager::waitForCommits();
    krel::Project::setCurrent(nullptr);
}
BENCHMARK(BM_AutosavePassOneChanged)->Apply(projectSizes)->Unit(benchmark::kMillisecond);

} // namespace bench_project_file
