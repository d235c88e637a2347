// A big document as a person makes and keeps it: a vector scene of N
// layers (a rectangle, an ellipse or a star each, in turn), each added
// through the graph builder as one undo step, as the program's create
// commands add them; then the first evaluation of the scene, one undo and
// one redo of the last step, the autosave after one layer is turned, the
// save (with the file's size), the reopen and the evaluation of the
// reopened scene, at 1,000, 3,000 and 10,000 layers. The application is the real one with the built vector module in
// its extensions folder.
//
// The rows after them time the edits whose cost grew with the document:
// one more layer added in front of the N there are (`AddLayer`), the top
// layer moved and the scene evaluated again (`ChangeOneLayer`), the undo
// and the redo of deleting every second layer with its shape in one step
// (`DeleteUndo`, `DeleteRedo`: N nodes of a scene of 2N, with what the
// step holds as `undo_mb`), every layer selected and deleted with its
// shape in one step, that step's undo and its redo (`DeleteAll`,
// `UndoDeleteAll`, `RedoDeleteAll`: all 2N nodes), the undo and the redo
// of deleting the top layer alone (`UndoDeleteOne`, `RedoDeleteOne`), and one output
// linked to N inputs one link at a time and the output's links broken
// again (`FanOutLink`, `FanOutUnlink`).
//
// Every row reports the process's peak resident memory so far
// (`peak_rss_mb`), the peak during the row itself (`row_peak_rss_mb`) and
// what the heap holds in use at the row's end (`heap_mb`);
// a row at more than 1,000 layers also reports its cost growth from the
// previous size that ran in the same process as a fitted exponent
// (`exponent`: 1 is linear, 2 quadratic; n log n from 3,000 to 10,000 is
// about 1.15). Rows of one size share the project that the earlier rows
// built, so they run size by size in the order they are listed; a row run
// on its own builds what it needs first, untimed.
//
// CTest's smoke run measures the smallest size of each row.

#include "tests/support/graph_pass.h"

#include "bench/project_scale/scale_bench_support.h"

#include "studio/commands/graph_builder.h"
#include "studio/commands/graph_utils.h"
#include "studio/commands/undo_manager.h"
#include "studio/graph/undo.h"
#include "studio/gui/krel_core.h"
#include "studio/core/resource_manager.h"
#include "studio/core/scratch_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/node_library_item.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/value_types.h"

#include "kernel/geometry/primitives.h"
#include "studio/core/core.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench_project_scale {

using namespace krel;

using bench_scale_support::Kinds;

// 100 layers is the smoke run's row (the smallest of each family), which
// runs under the sanitizers; the growth rows are the three above it.
const int Sizes[] = {100, 1000, 3000, 10000};

KrelCore* g_core = nullptr;
QTemporaryDir* g_home = nullptr;

QString projectPath()
{
    return g_home->path() + QStringLiteral("/scale.brv");
}

// ---- memory ---------------------------------------------------------------

double statusMegabytes(const char* field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key)) {
            const QList<QByteArray> parts = line.mid(key.size()).simplified().split(' ');
            return parts.isEmpty() ? 0.0 : parts.first().toDouble() / 1024.0;
        }
    }
    return 0.0;
}

// What the heap holds in use now, in every arena: unlike the resident
// size it does not count memory freed and kept by the allocator, so it
// compares what two states of the document hold.
double heapMegabytes()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#else
    return 0.0;
#endif
}

// The highest peak seen before the last reset.
double g_processPeak = 0.0;

// The kernel keeps the peak since the last reset; without the reset file
// (an old kernel) the row's peak is the process's.
void resetRowPeak()
{
    g_processPeak = std::max(g_processPeak, statusMegabytes("VmHWM"));
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

// ---- the document ---------------------------------------------------------

// What the rows of one size share: the open project holding the scene, and
// how far it has come.
struct Session
{
    int layers = 0;
    GraphicScene* scene = nullptr;
    bool built = false;
    bool evaluated = false;
    bool saved = false;
    bool reopened = false;
};

Session g_session;

void closeProject()
{
    if (Project::current())
        g_core->closeProject(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_session = Session();
}

using bench_scale_support::valuesFor;

// One layer added as the create commands add it: one undo step, the new
// node selected and drawing its own layer.
bool addLayer(GraphicScene* scene, int i)
{
    GraphBuilder builder(scene, GraphBuilder::InsertOnly | GraphBuilder::RecordUndo | GraphBuilder::SelectAdded
                                    | GraphBuilder::SetRenderNode | GraphBuilder::CreateLayer);
    builder.setInitialValues(valuesFor(i));
    builder.addNode(Kinds[i % 3]);
    const QList<Node*> added = builder.addedNodes();
    for (Node* node : added)
        node->initAfterUserAdded();
    builder.finalize();
    return builder.errors() == 0 && !added.isEmpty();
}

// A new project whose active graph is an empty vector scene.
GraphicScene* openEmptyScene()
{
    closeProject();
    auto* project = new Project(false);
    g_core->openProject(project);
    auto* scene = new GraphicScene;
    scene->initGraph(4020, 4020, RGBA8);
    scene->setName(QStringLiteral("Scale"));
    auto* item = new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QStringLiteral("Scale"));
    project->library()->addItem(item, project->library()->rootFolder());
    item->edit();
    return scene;
}

GraphicScene* openScene() { return bench_scale_support::firstScene<GraphicScene>(); }

// Evaluates a scene's graph to the end; true when nothing is left dirty.
bool evaluate(Scene* scene)
{
    auto* cache = dynamic_cast<GraphCache*>(core::cacheManager()->cacheForNode(scene, false, true));
    if (!cache)
        return false;
    // The program's own pass, ended as one that ran through is.
    test::runControllerPass(cache, test::PassEnd::Clean);
    return !cache->isDirty();
}

bool build(int layers)
{
    GraphicScene* scene = openEmptyScene();
    for (int i = 0; i < layers; ++i)
        if (!addLayer(scene, i))
            return false;
    g_session.layers = layers;
    g_session.scene = scene;
    g_session.built = true;
    return true;
}

bool save()
{
    g_session.saved = Project::current() && Project::current()->saveProjectAs(projectPath());
    return g_session.saved;
}

// Closes the open project and opens the saved file in its place.
bool reopenProject()
{
    g_core->closeProject(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Project* project = g_core->readProject(projectPath());
    if (!project)
        return false;
    g_core->openProject(project);
    return true;
}

bool reopen()
{
    if (!reopenProject())
        return false;
    g_session.scene = openScene();
    g_session.reopened = g_session.scene != nullptr;
    return g_session.reopened;
}

// Brings the session to the state a row starts from, untimed.
enum class Stage { Empty, Built, Evaluated, Saved, Reopened };

bool prepare(int layers, Stage stage)
{
    if (g_session.layers != layers || !g_session.built || stage == Stage::Empty
        || (g_session.reopened && stage < Stage::Reopened)) {
        closeProject();
        if (stage == Stage::Empty)
            return true;
        if (!build(layers))
            return false;
    }
    if (stage >= Stage::Evaluated && !g_session.evaluated && !g_session.reopened) {
        if (!evaluate(g_session.scene))
            return false;
        g_session.evaluated = true;
    }
    if (stage >= Stage::Saved && !g_session.saved && !save())
        return false;
    if (stage >= Stage::Reopened && !g_session.reopened && !reopen())
        return false;
    return true;
}

// ---- reporting --------------------------------------------------------------

// Seconds of each row by size, for the growth between sizes.
std::map<std::string, std::map<int, double>> g_times;

void report(benchmark::State& state, const std::string& row, int layers, double seconds)
{
    const double rowPeak = statusMegabytes("VmHWM");
    g_processPeak = std::max(g_processPeak, rowPeak);
    state.counters["peak_rss_mb"] = g_processPeak;
    state.counters["row_peak_rss_mb"] = rowPeak;
    state.counters["heap_mb"] = heapMegabytes();
    std::map<int, double>& times = g_times[row];
    times[layers] = seconds;
    auto it = times.find(layers);
    if (it != times.begin()) {
        auto previous = std::prev(it);
        if (previous->second > 0.0 && seconds > 0.0)
            state.counters["exponent"] =
                std::log(seconds / previous->second) / std::log(double(layers) / double(previous->first));
    }
}

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times one undo of the last step, or (with the step undone first, untimed)
// one redo of it.
double timeUndoOrRedo(UndoManager* undo, bool timeUndo)
{
    if (!timeUndo)
        undo->undo();
    const auto start = Clock::now();
    if (timeUndo)
        undo->undo();
    else
        undo->redo();
    return since(start);
}

// ---- rows -------------------------------------------------------------------

void buildRow(benchmark::State& state, int layers)
{
    double seconds = 0.0;
    for (auto _ : state) {
        if (!prepare(layers, Stage::Empty)) {
            state.SkipWithError("the project could not be set up");
            return;
        }
        resetRowPeak();
        const auto start = Clock::now();
        const bool ok = build(layers);
        seconds = since(start);
        state.SetIterationTime(seconds);
        if (!ok) {
            state.SkipWithError("a layer could not be added (is the vector module in the extensions folder?)");
            return;
        }
    }
    state.counters["ms_per_layer"] = seconds * 1000.0 / layers;
    report(state, "build", layers, seconds);
}

void evaluateRow(benchmark::State& state, int layers)
{
    double seconds = 0.0;
    for (auto _ : state) {
        if (!prepare(layers, Stage::Built) || g_session.evaluated) {
            // A second iteration would time a clean cache: built anew.
            closeProject();
            if (!prepare(layers, Stage::Built)) {
                state.SkipWithError("the project could not be set up");
                return;
            }
        }
        resetRowPeak();
        const auto start = Clock::now();
        const bool ok = evaluate(g_session.scene);
        seconds = since(start);
        state.SetIterationTime(seconds);
        g_session.evaluated = true;
        if (!ok) {
            state.SkipWithError("the scene did not evaluate");
            return;
        }
    }
    report(state, "evaluate", layers, seconds);
}

// One step of the undo stack, the last layer added; the other direction
// runs untimed between the timed ones.
void undoRedoRow(benchmark::State& state, int layers, bool timeUndo)
{
    if (!prepare(layers, Stage::Evaluated)) {
        state.SkipWithError("the project could not be set up");
        return;
    }
    UndoManager* undo = UndoManager::current();
    const int layersBefore = g_session.scene->rootLayers().size();
    resetRowPeak();
    double total = 0.0;
    for (auto _ : state) {
        const double seconds = timeUndoOrRedo(undo, timeUndo);
        total += seconds;
        state.SetIterationTime(seconds);
        if (timeUndo)
            undo->redo();
        if (g_session.scene->rootLayers().size() != layersBefore) {
            state.SkipWithError("undo and redo did not give the scene back");
            return;
        }
    }
    report(state, timeUndo ? "undo" : "redo", layers, total / double(state.iterations()));
}

// The autosave pass after one change: the first layer turned a little, as a
// person does between two autosaves.
void autosaveRow(benchmark::State& state, int layers)
{
    if (!prepare(layers, Stage::Evaluated)) {
        state.SkipWithError("the project could not be set up");
        return;
    }
    ScratchManager* scratch = Project::current()->scratchManager();
    const QVector<Layer*> rootLayers = g_session.scene->rootLayers();
    if (!scratch || rootLayers.isEmpty()) {
        state.SkipWithError("the project has no scratch files or no layers");
        return;
    }
    Layer* layer = rootLayers.first();
    // Whatever the project held unsaved before the row is written first.
    scratch->saveToScratch();
    ScratchManager::waitForCommits();
    resetRowPeak();
    double total = 0.0;
    double committed = 0.0;
    int turn = 0;
    for (auto _ : state) {
        layer->setParameterValue(Layer::RotationParameter, QVariant(double(++turn % 2) * 15.0));
        const auto start = Clock::now();
        scratch->saveToScratch();
        // The row times the program's thread; the files are committed
        // behind it, and `committed_ms` is the time until they are.
        const double seconds = since(start);
        ScratchManager::waitForCommits();
        committed += since(start);
        total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["committed_ms"] = 1000.0 * committed / double(state.iterations());
    // What the pass leaves in the folder: the changed scene's file is most
    // of it, and its size bounds what any autosave of it must write.
    qint64 folderBytes = 0;
    for (const QFileInfo& info : QDir(ScratchManager::scratchPath()).entryInfoList(QDir::Files))
        folderBytes += info.size();
    state.counters["scratch_mb"] = double(folderBytes) / (1024.0 * 1024.0);
    report(state, "autosave", layers, total / double(state.iterations()));
}

void saveRow(benchmark::State& state, int layers)
{
    if (!prepare(layers, Stage::Evaluated)) {
        state.SkipWithError("the project could not be set up");
        return;
    }
    resetRowPeak();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool ok = save();
        seconds = since(start);
        state.SetIterationTime(seconds);
        if (!ok) {
            state.SkipWithError("the save failed");
            return;
        }
    }
    const qint64 size = QFileInfo(projectPath()).size();
    state.counters["file_mb"] = double(size) / (1024.0 * 1024.0);
    state.counters["bytes_per_layer"] = double(size) / layers;
    report(state, "save", layers, seconds);
}

void reopenRow(benchmark::State& state, int layers)
{
    if (!prepare(layers, Stage::Saved)) {
        state.SkipWithError("the project could not be set up");
        return;
    }
    double seconds = 0.0;
    for (auto _ : state) {
        g_core->closeProject(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetRowPeak();
        const auto start = Clock::now();
        Project* project = g_core->readProject(projectPath());
        if (project)
            g_core->openProject(project);
        seconds = since(start);
        state.SetIterationTime(seconds);
        g_session.scene = openScene();
        g_session.reopened = true;
        if (!g_session.scene || g_session.scene->rootLayers().size() != layers) {
            state.SkipWithError("the project did not read back whole");
            return;
        }
    }
    report(state, "reopen", layers, seconds);
}

void evaluateReopenedRow(benchmark::State& state, int layers)
{
    double seconds = 0.0;
    for (auto _ : state) {
        // Each iteration evaluates a freshly read scene.
        g_session.reopened = false;
        if (!prepare(layers, Stage::Reopened)) {
            state.SkipWithError("the project could not be set up");
            return;
        }
        resetRowPeak();
        const auto start = Clock::now();
        const bool ok = evaluate(g_session.scene);
        seconds = since(start);
        state.SetIterationTime(seconds);
        if (!ok) {
            state.SkipWithError("the reopened scene did not evaluate");
            return;
        }
    }
    report(state, "evaluate_reopened", layers, seconds);
}

// One more layer put in front of the N there are, as one step; the step is
// undone untimed between the timed ones.
void addLayerRow(benchmark::State& state, int layers)
{
    if (!prepare(layers, Stage::Evaluated)) {
        state.SkipWithError("the project could not be set up");
        return;
    }
    UndoManager* undo = UndoManager::current();
    resetRowPeak();
    double total = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool ok = addLayer(g_session.scene, layers);
        const double seconds = since(start);
        total += seconds;
        state.SetIterationTime(seconds);
        undo->undo();
        if (!ok || g_session.scene->rootLayers().size() != layers) {
            state.SkipWithError("the layer was not added and taken back");
            return;
        }
    }
    report(state, "add_layer", layers, total / double(state.iterations()));
}

// The top layer moved by a pixel and the scene evaluated again: one pass
// with one layer of the N to evaluate.
void changeOneRow(benchmark::State& state, int layers)
{
    if (!prepare(layers, Stage::Evaluated)) {
        state.SkipWithError("the project could not be set up");
        return;
    }
    Layer* top = g_session.scene->rootLayers().first();
    resetRowPeak();
    double total = 0.0;
    int step = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        top->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(double(++step % 2), 0.0)));
        const bool ok = evaluate(g_session.scene);
        const double seconds = since(start);
        total += seconds;
        state.SetIterationTime(seconds);
        if (!ok) {
            state.SkipWithError("the scene did not evaluate");
            return;
        }
    }
    report(state, "change_one", layers, total / double(state.iterations()));
}

// Every layer selected and deleted with its shape in one step, as the
// Delete command does it (2N nodes); the step is undone untimed between
// the timed ones.
void deleteAllRow(benchmark::State& state, int layers)
{
    if (!prepare(layers, Stage::Evaluated)) {
        state.SkipWithError("the project could not be set up");
        return;
    }
    UndoManager* undo = UndoManager::current();
    SelectionManager* selection = core::selection();
    resetRowPeak();
    double total = 0.0;
    for (auto _ : state) {
        QList<Node*> all;
        for (Layer* layer : g_session.scene->rootLayers())
            all.append(layer);
        selection->setSelection(all, SelectionReplace, 0);
        const auto start = Clock::now();
        undo->storeSelection();
        GraphUtils::deleteNodes(Layer::layersToNodes(Layer::layersUsedInList(all)));
        const double seconds = since(start);
        total += seconds;
        state.SetIterationTime(seconds);
        const bool empty = g_session.scene->rootLayers().isEmpty() && g_session.scene->nodeCount() == 0;
        undo->undo();
        if (!empty || g_session.scene->rootLayers().size() != layers) {
            state.SkipWithError("the layers were not deleted and given back");
            return;
        }
    }
    report(state, "delete_all", layers, total / double(state.iterations()));
}

// Every `stride`-th layer deleted with its shape in one step (every second
// one: N nodes of a scene of 2N; every one: all 2N; a stride of N: the top
// layer alone, as the Delete key on one row does); the row times the
// undo or the redo of that step, the other direction runs untimed
// between. The scene is whole again at the end.
void deleteRow(benchmark::State& state, int layers, bool timeUndo, int stride = 2)
{
    if (!prepare(layers, Stage::Evaluated)) {
        state.SkipWithError("the project could not be set up");
        return;
    }
    UndoManager* undo = UndoManager::current();
    QList<Node*> doomed;
    const QVector<Layer*> rootLayers = g_session.scene->rootLayers();
    for (int i = 0; i < rootLayers.size(); i += stride)
        doomed.append(rootLayers.at(i));
    GraphUtils::deleteNodes(doomed);
    const int left = layers - int(doomed.size());
    // What the step keeps to give the layers back.
    const Undo* step = undo->index() > 0 ? undo->undoAtIndex(undo->index() - 1) : nullptr;
    const double stepMegabytes = step ? double(step->memoryUsage()) / (1024.0 * 1024.0) : 0.0;
    resetRowPeak();
    double total = 0.0;
    bool whole = true;
    for (auto _ : state) {
        const double seconds = timeUndoOrRedo(undo, timeUndo);
        total += seconds;
        state.SetIterationTime(seconds);
        whole = whole && g_session.scene->rootLayers().size() == (timeUndo ? layers : left);
        if (timeUndo)
            undo->redo();
        whole = whole && g_session.scene->rootLayers().size() == left;
    }
    undo->undo();
    if (!whole || g_session.scene->rootLayers().size() != layers) {
        state.SkipWithError("undo and redo did not give the scene back");
        return;
    }
    state.counters["undo_mb"] = stepMegabytes;
    const std::string row = timeUndo ? "undo" : "redo";
    const std::string what = stride == 1 ? row + "_delete_all" : stride >= layers ? row + "_delete_one" : "delete_" + row;
    report(state, what, layers, total / double(state.iterations()));
}

// A plain graph of one source and N nodes, each with a multiple input and
// an output.
Node* addPortNode(Graph& graph)
{
    auto* node = new Node(QByteArrayLiteral("krel.bench.node"), 0);
    auto* in = new Port(nullptr, DataGraphic, 0, QStringLiteral("Input"), InputDirection);
    in->setAllowMultiple(true);
    node->addDataPort(in);
    node->addDataPort(new Port(nullptr, DataGraphic, 1, QStringLiteral("Output"), OutputDirection));
    graph.insertNode(node);
    return node;
}

// One output linked to the inputs of N nodes one link at a time, or all
// those links of the output broken at once.
void fanOutRow(benchmark::State& state, int links, bool timeLink)
{
    double total = 0.0;
    for (auto _ : state) {
        Graph graph(QByteArrayLiteral("krel.bench.graph"), 0);
        Port* out = addPortNode(graph)->defaultOutputPort();
        std::vector<Port*> inputs;
        inputs.reserve(std::size_t(links));
        for (int i = 0; i < links; ++i)
            inputs.push_back(addPortNode(graph)->defaultInputPort());
        resetRowPeak();
        auto start = Clock::now();
        for (Port* in : inputs)
            graph.connectPorts(out, in);
        double seconds = since(start);
        const bool linked = out->connectionCount() == links;
        if (!timeLink) {
            start = Clock::now();
            graph.disconnectPort(out);
            seconds = since(start);
        }
        total += seconds;
        state.SetIterationTime(seconds);
        if (!linked || out->connectionCount() != (timeLink ? links : 0)) {
            state.SkipWithError("the links were not made or broken");
            return;
        }
    }
    report(state, timeLink ? "fan_out_link" : "fan_out_unlink", links, total / double(state.iterations()));
}

// Registers a row of `layers` layers named "BM_ProjectScale_<name>/<layers>",
// timed by the row itself.
auto rowsOfSize(int layers)
{
    return [layers](const std::string& name, auto function) {
        return benchmark::RegisterBenchmark(("BM_ProjectScale_" + name + "/" + std::to_string(layers)).c_str(),
                                            [function, layers](benchmark::State& state) { function(state, layers); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
}

void registerRows()
{
    for (int layers : Sizes) {
        const auto row = rowsOfSize(layers);
        row("Build", buildRow)->Iterations(1);
        row("FirstEvaluation", evaluateRow)->Iterations(1);
        row("Undo", [](benchmark::State& s, int l) { undoRedoRow(s, l, true); })->Iterations(20);
        row("Redo", [](benchmark::State& s, int l) { undoRedoRow(s, l, false); })->Iterations(20);
        row("Autosave", autosaveRow)->Iterations(5);
        row("Save", saveRow)->Iterations(1);
        row("Reopen", reopenRow)->Iterations(1);
        row("EvaluateReopened", evaluateReopenedRow)->Iterations(1);
    }
    for (int layers : Sizes) {
        const auto row = rowsOfSize(layers);
        row("AddLayer", addLayerRow)->Iterations(10);
        row("ChangeOneLayer", changeOneRow)->Iterations(10);
        row("DeleteUndo", [](benchmark::State& s, int l) { deleteRow(s, l, true); })->Iterations(3);
        row("DeleteRedo", [](benchmark::State& s, int l) { deleteRow(s, l, false); })->Iterations(3);
        row("DeleteAll", deleteAllRow)->Iterations(3);
        row("UndoDeleteAll", [](benchmark::State& s, int l) { deleteRow(s, l, true, 1); })->Iterations(3);
        row("RedoDeleteAll", [](benchmark::State& s, int l) { deleteRow(s, l, false, 1); })->Iterations(3);
        row("UndoDeleteOne", [](benchmark::State& s, int l) { deleteRow(s, l, true, l); })->Iterations(10);
        row("RedoDeleteOne", [](benchmark::State& s, int l) { deleteRow(s, l, false, l); })->Iterations(10);
        row("FanOutLink", [](benchmark::State& s, int l) { fanOutRow(s, l, true); })->Iterations(3);
        row("FanOutUnlink", [](benchmark::State& s, int l) { fanOutRow(s, l, false); })->Iterations(3);
    }
}

// The rows of other shapes (bench_project_shapes.cpp).
void registerShapeRows();
void printShapeTable();

} // namespace bench_project_scale

int main(int argc, char** argv)
{
    using namespace bench_project_scale;
    QTemporaryDir home;
    g_home = &home;
    bench_scale_support::useTemporaryHome(home);
    // Debug messages of every undo and save would be timed with the rows.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("krel.*.debug=false"));
    int code = 0;
    {
        int qtArgc = 1;
        KrelCore core(qtArgc, argv);
        g_core = &core;
        core.init(ResourceManager());
        registerValueTypes();
        if (PluginFactory::current()->getNodeInfo(Kinds[0]).id.isEmpty())
            std::fprintf(stderr, "the vector module is not in %s\n",
                         qPrintable(KrelCore::pluginDirectory().absolutePath()));
        registerRows();
        registerShapeRows();
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            code = 1;
        else {
            benchmark::RunSpecifiedBenchmarks();
            printShapeTable();
        }
        benchmark::Shutdown();
        closeProject();
        g_core = nullptr;
    }
    return code;
}
