// Big documents of other shapes than the flat vector scene of the rows
// beside it, each at three sizes, made and kept as a person would:
//
// - `OneGroup`: N layers put into one group in one step, the step undone
//   and redone, the scene evaluated, saved, reopened and evaluated again;
// - `Groups`: N layers grouped a hundred at a time (N/100 steps), then the
//   same;
// - `Nested`: N layers each moved into the one before it, so that the tree
//   is N deep; `DeepNested` the same from 1,000 to 10,000 layers;
// - `Chain`: one layer whose shape runs through N moves one after another,
//   each added behind the last as one step; the shape changed and the
//   scene evaluated again;
// - `OneStep`: N layers of one shape each made by one build, as one step,
//   and the step undone and redone;
// - `FanOut`: one shape feeding N moves, each drawing a layer of its own;
// - `Scenes`: N scenes of one layer each in one project, and the active
//   scene switched from one to another;
// - `Raster`: a raster scene of N shape layers; `RasterNested` the same,
//   each layer then moved into the one before it;
// - `Keys`: N keys on one parameter of one layer, the value asked at many
//   frames and the scene evaluated at one;
// - `Selection`: every one of N layers selected, moved in one step and the
//   move undone and redone, deleted in one step and the deletion undone and
//   redone; a tenth of them duplicated, and copied and pasted;
// - `Duplicate`: every one of N layers selected and duplicated by the
//   Edit menu's command, the step undone and redone;
// - `Paste`: every one of N layers selected, copied and pasted by the Edit
//   menu's commands, the paste undone and redone.
//
// Each row runs once and reports each of its steps as a counter in
// milliseconds (`<step>_ms`); the table written at the end gives each
// step at every size with the fitted exponent between the two largest
// (1 is linear; n log n from 3,000 to 10,000 is about 1.15).
//
// CTest's smoke run measures the smallest size of each row.

#include "tests/support/graph_pass.h"

#include "bench/project_scale/scale_bench_support.h"

#include "plugins/standard/commands/graph/copy_nodes.h"
#include "plugins/standard/commands/graph/duplicate_nodes.h"
#include "plugins/standard/commands/graph/paste_nodes.h"

#include "studio/commands/command.h"
#include "studio/commands/graph_builder.h"
#include "studio/commands/graph_utils.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/raster_scene.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/graph/serialized_node.h"
#include "studio/gui/krel_core.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/track.h"

#include "kernel/geometry/primitives.h"

#include <benchmark/benchmark.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace bench_project_scale {

using namespace krel;

// From the rows of the flat scene.
extern KrelCore* g_core;
void closeProject();
GraphicScene* openEmptyScene();
bool addLayer(GraphicScene* scene, int i);
bool evaluate(Scene* scene);
bool reopenProject();
QString projectPath();

} // namespace bench_project_scale

namespace bench_project_shapes {

using namespace krel;
using bench_project_scale::addLayer;
using bench_project_scale::closeProject;
using bench_project_scale::evaluate;
using bench_project_scale::reopenProject;
using bench_project_scale::g_core;
using bench_project_scale::openEmptyScene;
using bench_project_scale::projectPath;

using Clock = std::chrono::steady_clock;

// Seconds of each shape's step by size.
bench_scale_support::StepTimes g_steps;

// Runs and times one step of a row; a step that fails stops the row.
class Steps
{
public:
    Steps(benchmark::State& state, std::string shape, int n) : m_state(state), m_shape(std::move(shape)), m_n(n) {}

    bool run(const std::string& step, const std::function<bool()>& work)
    {
        if (m_failed)
            return false;
        const auto start = Clock::now();
        const bool ok = work();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        m_total += seconds;
        m_state.counters[step + "_ms"] = seconds * 1000.0;
        g_steps[m_shape + " " + step][m_n] = seconds;
        if (!ok) {
            m_failed = true;
            m_state.SkipWithError((m_shape + ": " + step + " failed").c_str());
        }
        return ok;
    }

    double total() const { return m_total; }

private:
    benchmark::State& m_state;
    std::string m_shape;
    int m_n;
    double m_total = 0.0;
    bool m_failed = false;
};

QVariant at(double x, double y) { return QVariant::fromValue(point_d(x, y)); }

Scene* sceneOf(LibraryItem* item)
{
    auto* nodeItem = dynamic_cast<NodeLibraryItem*>(item);
    return nodeItem ? dynamic_cast<Scene*>(nodeItem->node()) : nullptr;
}

// The first scene of the open project.
Scene* firstScene()
{
    Project* project = Project::current();
    if (!project)
        return nullptr;
    for (LibraryItem* item : project->library()->items())
        if (Scene* scene = sceneOf(item))
            return scene;
    return nullptr;
}

bool save() { return Project::current() && Project::current()->saveProjectAs(projectPath()); }

bool reopen() { return reopenProject() && firstScene() != nullptr; }

int countLayers(const QVector<Layer*>& layers)
{
    int count = 0;
    for (Layer* layer : layers)
        count += 1 + countLayers(layer->children());
    return count;
}

// Evaluation, save, reopen and the reopened scene's evaluation, with the
// number of layers checked after the reopen.
void keep(Steps& steps, Scene* scene, int layers)
{
    steps.run("evaluate", [&] { return evaluate(scene); });
    steps.run("save", save);
    steps.run("reopen", [&] { return reopen() && countLayers(firstScene()->rootLayers()) == layers; });
    steps.run("evaluate_reopened", [&] { return evaluate(firstScene()); });
}

bool undoStep(Scene* scene, int layersAfter)
{
    UndoManager::current()->undo();
    return countLayers(scene->rootLayers()) == layersAfter;
}

bool redoStep(Scene* scene, int layersAfter)
{
    UndoManager::current()->redo();
    return countLayers(scene->rootLayers()) == layersAfter;
}

GraphicScene* buildFlat(Steps& steps, int n)
{
    GraphicScene* scene = openEmptyScene();
    steps.run("build", [&] {
        for (int i = 0; i < n; ++i)
            if (!addLayer(scene, i))
                return false;
        return true;
    });
    return scene;
}

QList<Node*> rootNodes(Scene* scene)
{
    QList<Node*> nodes;
    for (Layer* layer : scene->rootLayers())
        nodes.append(layer);
    return nodes;
}

void oneGroupRow(benchmark::State& state, int n)
{
    for (auto _ : state) {
        Steps steps(state, "OneGroup", n);
        GraphicScene* scene = buildFlat(steps, n);
        steps.run("group", [&] { return GraphUtils::groupNodes(rootNodes(scene)) && scene->rootLayers().size() == 1; });
        steps.run("undo", [&] { return undoStep(scene, n); });
        steps.run("redo", [&] { return redoStep(scene, n + 1); });
        keep(steps, scene, n + 1);
        state.SetIterationTime(steps.total());
    }
}

void groupsRow(benchmark::State& state, int n)
{
    for (auto _ : state) {
        Steps steps(state, "Groups", n);
        GraphicScene* scene = buildFlat(steps, n);
        const int groups = n / 100;
        steps.run("group", [&] {
            // The layers as built, a hundred at a time: grouping one
            // hundred leaves the others as they stood, so each next hundred
            // is the next of these (the layers that are no group yet),
            // without a look over every root layer at each step.
            const QVector<Layer*> flat = scene->rootLayers();
            for (int g = 0; g < groups; ++g) {
                QList<Node*> hundred;
                for (int i = 100 * g; i < 100 * (g + 1) && i < flat.size(); ++i)
                    hundred.append(flat.at(i));
                if (!GraphUtils::groupNodes(hundred))
                    return false;
            }
            return scene->rootLayers().size() == groups;
        });
        steps.run("undo", [&] { return undoStep(scene, n + groups - 1); });
        steps.run("redo", [&] { return redoStep(scene, n + groups); });
        keep(steps, scene, n + groups);
        state.SetIterationTime(steps.total());
    }
}

void nestRow(benchmark::State& state, const char* shape, int n)
{
    for (auto _ : state) {
        Steps steps(state, shape, n);
        GraphicScene* scene = buildFlat(steps, n);
        steps.run("nest", [&] {
            const QVector<Layer*> roots = scene->rootLayers();
            for (int i = 1; i < roots.size(); ++i)
                roots.at(i)->setParentLayer(roots.at(i - 1), 0);
            return scene->rootLayers().size() == 1;
        });
        keep(steps, scene, n);
        state.SetIterationTime(steps.total());
    }
}

void nestedRow(benchmark::State& state, int n) { nestRow(state, "Nested", n); }

// The same at the sizes of the other rows.
void deepNestedRow(benchmark::State& state, int n) { nestRow(state, "DeepNested", n); }

const QByteArray MoveKind = QByteArrayLiteral("krel.plugin.node.move_graphic");
const QByteArray RectangleKind = QByteArrayLiteral("krel.plugin.node.rectangle");

void chainRow(benchmark::State& state, int n)
{
    for (auto _ : state) {
        Steps steps(state, "Chain", n);
        GraphicScene* scene = openEmptyScene();
        Node* first = nullptr;
        steps.run("build", [&] {
            if (!addLayer(scene, 0))
                return false;
            first = scene->rootLayers().first()->nodes().first();
            Node* last = first;
            const int options = GraphBuilder::RecordUndo | GraphBuilder::SelectAdded | GraphBuilder::SetRenderNode;
            for (int i = 0; i < n; ++i) {
                last = GraphBuilder::appendToNode(MoveKind, last, options, {{4, at(0.5, 0.25)}});
                if (!last)
                    return false;
            }
            return scene->rootLayers().first()->nodes().size() == n + 1;
        });
        steps.run("evaluate", [&] { return evaluate(scene); });
        steps.run("change_first", [&] {
            first->setParameterValue(7, 31.0);
            return evaluate(scene);
        });
        steps.run("undo", [&] {
            UndoManager::current()->undo();
            return scene->rootLayers().first()->nodes().size() == n;
        });
        steps.run("redo", [&] {
            UndoManager::current()->redo();
            return scene->rootLayers().first()->nodes().size() == n + 1;
        });
        keep(steps, scene, 1);
        state.SetIterationTime(steps.total());
    }
}

void oneStepRow(benchmark::State& state, int n)
{
    for (auto _ : state) {
        Steps steps(state, "OneStep", n);
        GraphicScene* scene = openEmptyScene();
        steps.run("build", [&] {
            GraphBuilder builder(scene, GraphBuilder::InsertOnly | GraphBuilder::RecordUndo | GraphBuilder::SelectAdded
                                            | GraphBuilder::SetRenderNode | GraphBuilder::CreateLayer);
            for (int i = 0; i < n; ++i) {
                builder.setInitialValues({{6, at(20.0 + 40.0 * (i % 100), 20.0 + 40.0 * (i / 100))}, {7, 30.0}, {8, 20.0}});
                builder.addNode(RectangleKind);
            }
            builder.finalize();
            return builder.errors() == 0 && scene->rootLayers().size() == n;
        });
        steps.run("undo", [&] { return undoStep(scene, 0); });
        steps.run("redo", [&] { return redoStep(scene, n); });
        keep(steps, scene, n);
        state.SetIterationTime(steps.total());
    }
}

void fanOutRow(benchmark::State& state, int n)
{
    for (auto _ : state) {
        Steps steps(state, "FanOut", n);
        GraphicScene* scene = openEmptyScene();
        Node* source = nullptr;
        steps.run("build", [&] {
            if (!addLayer(scene, 0))
                return false;
            source = scene->rootLayers().first()->nodes().first();
            const int options = GraphBuilder::RecordUndo | GraphBuilder::SetRenderNode | GraphBuilder::CreateLayer;
            for (int i = 0; i < n; ++i)
                if (!GraphBuilder::insertNode(MoveKind, source->defaultOutputPort(), options,
                                              {{4, at(4.0 * (i % 100), 4.0 * (i / 100))}}))
                    return false;
            return source->defaultOutputPort()->connectionCount() == n;
        });
        steps.run("evaluate", [&] { return evaluate(scene); });
        steps.run("change_source", [&] {
            source->setParameterValue(7, 31.0);
            return evaluate(scene);
        });
        steps.run("undo", [&] { return undoStep(scene, n); });
        steps.run("redo", [&] { return redoStep(scene, n + 1); });
        keep(steps, scene, n + 1);
        state.SetIterationTime(steps.total());
    }
}

void scenesRow(benchmark::State& state, int n)
{
    for (auto _ : state) {
        Steps steps(state, "Scenes", n);
        closeProject();
        QList<LibraryItem*> items;
        steps.run("build", [&] {
            auto* project = new Project(false);
            g_core->openProject(project);
            for (int i = 0; i < n; ++i) {
                auto* scene = new GraphicScene;
                scene->initGraph(400, 400, RGBA8);
                scene->setName(QStringLiteral("Scene %1").arg(i));
                auto* item = new NodeLibraryItem(scene, NodeLibraryItem::TypeId, scene->name());
                project->library()->addItem(item, project->library()->rootFolder());
                item->edit();
                if (!addLayer(scene, i))
                    return false;
                items.append(item);
            }
            return true;
        });
        // Back and forth between scenes far apart, as a person picks them
        // in the library.
        steps.run("switch", [&] {
            for (int i = 0; i < 20; ++i)
                items.at((i * 7919) % n)->edit();
            return true;
        });
        steps.run("evaluate", [&] {
            for (LibraryItem* item : items)
                if (!evaluate(sceneOf(item)))
                    return false;
            return true;
        });
        steps.run("save", save);
        steps.run("reopen", [&] {
            if (!reopen())
                return false;
            items.clear();
            for (LibraryItem* item : Project::current()->library()->items())
                if (sceneOf(item))
                    items.append(item);
            return items.size() == n;
        });
        steps.run("switch_reopened", [&] {
            for (int i = 0; i < 20; ++i)
                items.at((i * 7919) % n)->edit();
            return true;
        });
        state.SetIterationTime(steps.total());
    }
}

// A raster scene of n rectangle layers, each made as one step; with
// `nest`, each layer is then moved into the one before it, so that the tree
// is n deep.
void rasterRow(benchmark::State& state, const char* shape, int n, bool nest)
{
    for (auto _ : state) {
        Steps steps(state, shape, n);
        closeProject();
        auto* project = new Project(false);
        g_core->openProject(project);
        auto* scene = RasterScene::create();
        scene->initGraph(4020, 4020, RGBA8);
        scene->setName(QStringLiteral("Raster"));
        auto* item = new NodeLibraryItem(scene, NodeLibraryItem::TypeId, scene->name());
        project->library()->addItem(item, project->library()->rootFolder());
        item->edit();
        steps.run("build", [&] {
            for (int i = 0; i < n; ++i) {
                GraphBuilder builder(scene, GraphBuilder::InsertOnly | GraphBuilder::RecordUndo | GraphBuilder::SelectAdded
                                                | GraphBuilder::SetRenderNode | GraphBuilder::CreateLayer);
                builder.setInitialValues({{6, at(20.0 + 40.0 * (i % 100), 20.0 + 40.0 * (i / 100))}, {7, 30.0}, {8, 20.0}});
                builder.addNode(RectangleKind);
                builder.finalize();
                if (builder.errors() != 0)
                    return false;
            }
            return scene->rootLayers().size() == n;
        });
        if (nest) {
            steps.run("nest", [&] {
                const QVector<Layer*> roots = scene->rootLayers();
                for (int i = 1; i < roots.size(); ++i)
                    roots.at(i)->setParentLayer(roots.at(i - 1), 0);
                return scene->rootLayers().size() == 1;
            });
        } else {
            steps.run("undo", [&] { return undoStep(scene, n - 1); });
            steps.run("redo", [&] { return redoStep(scene, n); });
        }
        keep(steps, scene, n);
        state.SetIterationTime(steps.total());
    }
}

void flatRasterRow(benchmark::State& state, int n) { rasterRow(state, "Raster", n, false); }
void nestedRasterRow(benchmark::State& state, int n) { rasterRow(state, "RasterNested", n, true); }

void keysRow(benchmark::State& state, int n)
{
    for (auto _ : state) {
        Steps steps(state, "Keys", n);
        GraphicScene* scene = openEmptyScene();
        addLayer(scene, 0);
        Layer* layer = scene->rootLayers().first();
        steps.run("add_keys", [&] {
            Track* track = layer->createParameterTrack(Layer::RotationParameter);
            if (!track)
                return false;
            for (int i = 0; i < n; ++i)
                track->insertKeyAtFrame(QVariant(double(i % 360)), double(i), SplinePoint::Linear);
            return track->keyCount() == n;
        });
        steps.run("values", [&] {
            Track* track = layer->parameterTrack(Layer::RotationParameter);
            double sum = 0.0;
            for (int i = 0; i < 1000; ++i)
                sum += track->valueAtFrame(double((i * 7919) % n) + 0.5).toDouble();
            benchmark::DoNotOptimize(sum);
            return true;
        });
        steps.run("evaluate", [&] {
            auto* cache = dynamic_cast<GraphCache*>(core::cacheManager()->cacheForNode(scene, false, true));
            if (!cache)
                return false;
            cache->setFrame(double(n / 2) + 0.5);
            return evaluate(scene);
        });
        steps.run("save", save);
        steps.run("reopen", [&] {
            if (!reopen())
                return false;
            Track* track = firstScene()->rootLayers().first()->parameterTrack(Layer::RotationParameter);
            return track && track->keyCount() == n;
        });
        state.SetIterationTime(steps.total());
    }
}

void selectionRow(benchmark::State& state, int n)
{
    for (auto _ : state) {
        Steps steps(state, "Selection", n);
        GraphicScene* scene = buildFlat(steps, n);
        SelectionManager* selection = core::selection();
        UndoManager* undo = UndoManager::current();
        QList<Node*> all;
        steps.run("select_all", [&] {
            all = rootNodes(scene);
            selection->setSelection(all, SelectionReplace, 0);
            return selection->currentNodeSelection().size() == n;
        });
        steps.run("move", [&] {
            undo->storeSelection();
            undo->startParameterCapture(all);
            for (Node* node : all) {
                auto* layer = static_cast<Layer*>(node);
                layer->setParameterValue(Layer::PositionParameter,
                                         QVariant::fromValue(layer->position() + point_d(10.0, 5.0)));
            }
            undo->endCapture();
            return true;
        });
        steps.run("move_undo", [&] { return undoStep(scene, n); });
        steps.run("move_redo", [&] { return redoStep(scene, n); });
        steps.run("delete", [&] {
            undo->storeSelection();
            GraphUtils::deleteNodes(all);
            return scene->rootLayers().isEmpty();
        });
        steps.run("delete_undo", [&] { return undoStep(scene, n); });
        steps.run("delete_redo", [&] { return redoStep(scene, 0); });
        steps.run("delete_undo_again", [&] { return undoStep(scene, n); });
        const QList<Node*> tenth = rootNodes(scene).mid(0, n / 10);
        steps.run("duplicate_tenth", [&] {
            undo->storeSelection();
            QList<Node*> nodes;
            for (Node* layer : tenth)
                Layer::layerFamilyWithNodes(static_cast<Layer*>(layer), nodes);
            const QList<Node*> copies = GraphUtils::duplicateNodes(nodes, nullptr, nullptr);
            undo->push(copies, QStringLiteral("Duplicate"));
            return scene->rootLayers().size() == n + n / 10;
        });
        steps.run("duplicate_undo", [&] { return undoStep(scene, n); });
        steps.run("copy_tenth", [&] {
            GraphUtils::copyNodes(tenth);
            return true;
        });
        steps.run("paste_tenth", [&] {
            GraphUtils::pasteNodes(nullptr, nullptr);
            return scene->rootLayers().size() == n + n / 10;
        });
        steps.run("paste_undo", [&] { return undoStep(scene, n); });
        state.SetIterationTime(steps.total());
    }
}

// Runs a command as the menu's action does: with the application's
// services and no panel (the layer panel or the menu bar).
bool runCommand(const Command& command)
{
    CommandContext context;
    context.takeServices();
    return command.execute(context) == Command::Acted;
}

bool selectAll(Scene* scene, int n)
{
    SelectionManager* selection = core::selection();
    selection->setSelection(rootNodes(scene), SelectionReplace, 0);
    return selection->currentNodeSelection().size() == n;
}

bool clipboardHasNodes()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return data && data->hasFormat(QString::fromLatin1(SerializedNode::SerializedNodeMime));
}

void duplicateRow(benchmark::State& state, int n)
{
    for (auto _ : state) {
        Steps steps(state, "Duplicate", n);
        GraphicScene* scene = buildFlat(steps, n);
        standard::DuplicateNodes duplicate(nullptr);
        steps.run("select_all", [&] { return selectAll(scene, n); });
        steps.run("duplicate", [&] {
            return runCommand(duplicate) && scene->rootLayers().size() == 2 * n
                   && core::selection()->currentNodeSelection().size() == n;
        });
        steps.run("undo", [&] { return undoStep(scene, n); });
        steps.run("redo", [&] { return redoStep(scene, 2 * n); });
        state.SetIterationTime(steps.total());
    }
}

void pasteRow(benchmark::State& state, int n)
{
    for (auto _ : state) {
        Steps steps(state, "Paste", n);
        GraphicScene* scene = buildFlat(steps, n);
        standard::CopyNodes copy(nullptr);
        standard::PasteNodes paste(nullptr);
        steps.run("select_all", [&] { return selectAll(scene, n); });
        steps.run("copy", [&] { return runCommand(copy) && clipboardHasNodes(); });
        steps.run("paste", [&] {
            return runCommand(paste) && scene->rootLayers().size() == 2 * n
                   && core::selection()->currentNodeSelection().size() == n;
        });
        steps.run("undo", [&] { return undoStep(scene, n); });
        steps.run("redo", [&] { return redoStep(scene, 2 * n); });
        state.SetIterationTime(steps.total());
    }
}

void registerRow(const std::string& name, void (*function)(benchmark::State&, int), std::initializer_list<int> sizes)
{
    for (int n : sizes)
        benchmark::RegisterBenchmark(("BM_ProjectShape_" + name + "/" + std::to_string(n)).c_str(),
                                     [function, n](benchmark::State& state) { function(state, n); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
}

} // namespace bench_project_shapes

namespace bench_project_scale {

void registerShapeRows()
{
    namespace shapes = bench_project_shapes;
    shapes::registerRow("OneGroup", shapes::oneGroupRow, {100, 1000, 3000, 10000});
    shapes::registerRow("Groups", shapes::groupsRow, {100, 1000, 3000, 10000});
    shapes::registerRow("Nested", shapes::nestedRow, {30, 100, 300, 1000});
    shapes::registerRow("DeepNested", shapes::deepNestedRow, {1000, 3000, 10000});
    shapes::registerRow("Chain", shapes::chainRow, {100, 1000, 3000, 10000});
    shapes::registerRow("FanOut", shapes::fanOutRow, {100, 1000, 3000, 10000});
    shapes::registerRow("OneStep", shapes::oneStepRow, {100, 1000, 3000, 10000});
    shapes::registerRow("Scenes", shapes::scenesRow, {30, 300, 1000, 3000});
    shapes::registerRow("Raster", shapes::flatRasterRow, {30, 300, 1000, 3000});
    shapes::registerRow("RasterNested", shapes::nestedRasterRow, {300, 1000, 3000});
    shapes::registerRow("Keys", shapes::keysRow, {100, 1000, 3000, 10000});
    shapes::registerRow("Selection", shapes::selectionRow, {100, 1000, 3000, 10000});
    shapes::registerRow("Duplicate", shapes::duplicateRow, {100, 1000, 3000, 10000});
    shapes::registerRow("Paste", shapes::pasteRow, {100, 1000, 3000, 10000});
}

void printShapeTable() { bench_scale_support::printStepTable("shape step", 32, 1, bench_project_shapes::g_steps); }

} // namespace bench_project_scale
