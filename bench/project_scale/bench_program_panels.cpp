// A big document in the program's own window, used as a person uses it: a
// saved vector scene of N layers (a rectangle, an ellipse or a star each,
// in turn) read and opened in the main window with every plug-in, its
// Layers panel, graph editor, parameter editor and viewport docked as the
// program starts them, and then driven through mouse and key events on
// those widgets:
//
// - `open`: the file read and opened until the Layers panel lists the N
//   layers, the graph editor holds their blocks and both have repainted
//   (`read` alone is the file's reading);
// - `first_evaluation`: from there until the scene has evaluated and
//   nothing is left to run, where every later step starts;
// - `click_layer`: a press on a layer's name in the Layers panel until the
//   layer is the selection, the parameter editor shows its fields, the
//   graph editor shows its blocks in view and the panels have repainted;
// - `click_graph`: the same with a press on another block of the graph
//   editor;
// - `scroll_layers`, `scroll_graph`: one wheel step on each, until the view
//   has moved and repainted (the mean of ten steps);
// - `rename`: a double click on the name, a new name typed and Return,
//   until the row shows it;
// - `hide`: a click on the layer's visibility cell until the layer is
//   hidden and the row repainted;
// - `delete_key`, `undo_delete`, `redo_delete`: the Delete key on the
//   panel, Ctrl+Z and Ctrl+Shift+Z, until the row count says so;
// - `select_all`, `delete_all`, `undo_delete_all`: a click on the first
//   row and a Shift+click on the last, Delete and Ctrl+Z, likewise;
//   `scroll_graph` comes between them, with the graph editor showing the
//   lanes of every layer, once the evaluation and the lanes' layout have
//   settled.
//
// Every step is timed until its result is on screen: a condition on the
// model and the widgets, then a paint of the views it shows in. Each size
// runs once and reports its steps as counters in milliseconds
// (`<step>_ms`); the table at the end gives every step at each size with
// the fitted exponent between the two largest (1 is linear; n log n from
// 3,000 to 10,000 is about 1.15).
//
// The program runs on the offscreen platform in a home folder of its own,
// with the fonts the tests pin. The executable sits in a folder that holds
// (links to) the program's resources and every built plug-in, as the
// program finds them beside itself.

#include "studio/commands/command_manager.h"
#include "studio/commands/graph_builder.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/core/resource_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/gui/panel.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameter_views/parameter_view.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/value_types.h"
#include "studio/tools/tool_manager.h"

#include "kernel/geometry/primitives.h"

#include "bench/project_scale/scale_bench_support.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace bench_program_panels {

using namespace krel;
using Clock = std::chrono::steady_clock;

using bench_scale_support::Kinds;

// The smallest size is the smoke run's.
const int Sizes[] = {100, 1000, 3000, 10000};

KrelCore* g_core = nullptr;
QTemporaryDir* g_home = nullptr;

QString projectPath(int layers)
{
    return g_home->path() + QStringLiteral("/panels-%1.brv").arg(layers);
}

// ---- waiting ----------------------------------------------------------------

// Turns the event loop until `done`; false after two minutes without it.
bool spinUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject
{
public:
    void watch(QWidget* widget)
    {
        if (widget)
            widget->installEventFilter(this);
    }
    int count(QWidget* widget) const { return m_counts.value(widget); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_counts[watched];
        return false;
    }

private:
    QHash<QObject*, int> m_counts;
};

PaintCounter* g_paints = nullptr;

// What the paint counts of some widgets are now, to wait for their next
// paints.
class Repaint
{
public:
    explicit Repaint(std::initializer_list<QWidget*> widgets)
    {
        for (QWidget* widget : widgets)
            if (widget)
                m_before.insert(widget, g_paints->count(widget));
    }
    bool done() const
    {
        for (auto it = m_before.begin(); it != m_before.end(); ++it)
            if (g_paints->count(it.key()) == it.value())
                return false;
        return true;
    }

private:
    QHash<QWidget*, int> m_before;
};

// ---- the document -----------------------------------------------------------

using bench_scale_support::valuesFor;

bool addLayer(GraphicScene* scene, int i)
{
    GraphBuilder builder(scene, GraphBuilder::InsertOnly | GraphBuilder::SetRenderNode | GraphBuilder::CreateLayer);
    builder.setInitialValues(valuesFor(i));
    builder.addNode(Kinds[i % 3]);
    const QList<Node*> added = builder.addedNodes();
    for (Node* node : added)
        node->initAfterUserAdded();
    builder.finalize();
    return builder.errors() == 0 && !added.isEmpty();
}

void closeProject()
{
    if (Project::current())
        g_core->closeProject(false);
    settle();
}

// Writes the project file of every size that will run before the window
// is made, so that the rows time only what the window does with them.
bool writeProjects(const QString& filter)
{
    const QRegularExpression wanted(filter.isEmpty() ? QStringLiteral(".") : filter);
    for (int layers : Sizes) {
        if (!wanted.match(QStringLiteral("Panels/layers:%1/iterations:1").arg(layers)).hasMatch())
            continue;
        closeProject();
        auto* project = new Project(false);
        g_core->openProject(project);
        auto* scene = new GraphicScene;
        scene->initGraph(4020, 4020, RGBA8);
        scene->setName(QStringLiteral("Panels"));
        auto* item = new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QStringLiteral("Panels"));
        project->library()->addItem(item, project->library()->rootFolder());
        for (int i = 0; i < layers; ++i)
            if (!addLayer(scene, i))
                return false;
        if (!project->saveProjectAs(projectPath(layers)))
            return false;
    }
    closeProject();
    return true;
}

Scene* openScene() { return bench_scale_support::firstScene<Scene>(); }

NodeLibraryItem* sceneItem() { return bench_scale_support::firstSceneItem<Scene>(); }

// ---- the window ---------------------------------------------------------------

// The pinned Fusion style without its widget animations, as the widget
// tests run it.
class StillStyle : public QProxyStyle
{
public:
    StillStyle() : QProxyStyle(QStringLiteral("Fusion")) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_Widget_Animation_Duration)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

struct Window
{
    QMainWindow* main = nullptr;
    QTreeView* layers = nullptr;
    QGraphicsView* graph = nullptr;
    Panel* parameters = nullptr;

    bool complete() const { return main && layers && graph && parameters; }
};

Window findWindow()
{
    Window w;
    GuiManager* gui = g_core->gui();
    if (!gui)
        return w;
    w.main = gui->mainWindow();
    if (Panel* panel = gui->findPanel("krel.panel.layer"))
        for (QTreeView* tree : panel->findChildren<QTreeView*>())
            if (tree->isVisible())
                w.layers = tree;
    if (Panel* panel = gui->findPanel("krel.panel.graph"))
        for (QGraphicsView* view : panel->findChildren<QGraphicsView*>())
            if (view->isVisible())
                w.graph = view;
    w.parameters = gui->findPanel("krel.panel.parameter-editor");
    return w;
}

// True when the parameter editor shows a field of `node` (through the
// node's cache, as it shows the selection).
bool editorShows(const Window& w, Node* node)
{
    for (ParameterView* view : w.parameters->findChildren<ParameterView*>()) {
        AbstractParameterModel* model = view->model();
        auto* cache = dynamic_cast<NodeCache*>(model);
        if (view->isVisible() && (model == static_cast<AbstractParameterModel*>(node) || (cache && cache->node() == node)))
            return true;
    }
    return false;
}

QList<Node*> selected() { return core::selection()->currentNodeSelection(); }

// True when the program's evaluation has nothing running and nothing
// waiting to run.
bool evaluationSettled()
{
    CacheController* controller = core::controller();
    return !controller || (!controller->isEvaluating() && !controller->evaluationTimer()->isActive());
}

// True once the program's evaluation has settled with nothing of the
// scene left to evaluate.
bool evaluationSettledClean()
{
    CacheController* controller = core::controller();
    return controller && controller->cache() && !controller->cache()->isDirty() && evaluationSettled();
}

// True while the graph editor's scene waits to lay its lanes out again
// (read by name: the scene's class is the plug-in's).
bool relayoutPending(const Window& w)
{
    return w.graph->scene() && w.graph->scene()->property("relayoutPending").toBool();
}

bool onlySelected(Node* node)
{
    const QList<Node*> nodes = selected();
    return nodes.size() == 1 && nodes.first() == node;
}

// The layer a row of the Layers panel shows: the row's name, looked up
// among the root layers (the rows are the root layers in order).
Layer* layerAtRow(Scene* scene, int row)
{
    const QList<Layer*> roots = scene->rootLayers().toList();
    return row >= 0 && row < roots.size() ? roots.at(row) : nullptr;
}

QPoint rowCell(const Window& w, int row, int column)
{
    return w.layers->visualRect(w.layers->model()->index(row, column)).center();
}

void click(QWidget* widget, QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QCursor::setPos(widget->mapToGlobal(p));
    QTest::mouseClick(widget, Qt::LeftButton, modifiers, p);
}

void doubleClick(QWidget* widget, QPoint p)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, p);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, p, widget->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(widget, &dbl);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, p);
}

void wheel(QWidget* widget, int delta)
{
    const QPoint p = widget->rect().center();
    QWheelEvent event(p, widget->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// The bottom block of the graph editor in view (a lane holds its layer's
// block above the shape's), and where a press lands on it.
QGraphicsItem* blockInView(const Window& w, QPoint* where)
{
    QGraphicsItem* best = nullptr;
    for (QGraphicsItem* item : w.graph->items(w.graph->viewport()->rect())) {
        if (!item->parentItem() || !item->isVisible())
            continue;
        const QRectF r = item->sceneBoundingRect();
        const QPoint p = w.graph->mapFromScene(r.center());
        if (r.isEmpty() || !w.graph->viewport()->rect().contains(p))
            continue;
        if (!best || r.top() > best->sceneBoundingRect().top()) {
            best = item;
            *where = p;
        }
    }
    return best;
}

// ---- the rows -----------------------------------------------------------------

bench_scale_support::StepTimes g_steps;

class Steps
{
public:
    Steps(benchmark::State& state, int n) : m_state(state), m_n(n) {}

    // Runs `act` (untimed set-up may come before the call) and times it
    // with the wait for `done`.
    bool run(const std::string& step, const std::function<bool()>& act, const std::function<bool()>& done)
    {
        if (m_failed)
            return false;
        const auto start = Clock::now();
        const bool ok = act() && spinUntil(done);
        record(step, std::chrono::duration<double>(Clock::now() - start).count());
        if (!ok)
            fail(step);
        return ok;
    }

    void record(const std::string& step, double seconds)
    {
        m_state.counters[step + "_ms"] = seconds * 1000.0;
        g_steps[step][m_n] = seconds;
    }

    void fail(const std::string& step)
    {
        m_failed = true;
        m_state.SkipWithError((step + " did not come to pass").c_str());
    }

    bool failed() const { return m_failed; }

private:
    benchmark::State& m_state;
    int m_n;
    bool m_failed = false;
};

// Ten wheel steps on `view`, each timed until the view has moved and
// repainted; the mean.
bool scroll(Steps& steps, const std::string& step, QAbstractScrollArea* view, int delta)
{
    QScrollBar* bar = view->verticalScrollBar();
    double total = 0.0;
    const int wheels = 10;
    for (int i = 0; i < wheels; ++i) {
        const int before = bar->value();
        Repaint repaint({view->viewport()});
        const auto start = Clock::now();
        wheel(view->viewport(), delta);
        if (!spinUntil([&] { return bar->value() != before && repaint.done(); })) {
            steps.fail(step);
            return false;
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    steps.record(step, total / wheels);
    return true;
}

void panelsRow(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        Steps steps(state, n);
        closeProject();
        Window w = findWindow();
        if (!w.complete()) {
            state.SkipWithError("the main window lacks a panel (are the plug-ins in the extensions folder?)");
            return;
        }
        for (QWidget* widget : {w.layers->viewport(), w.graph->viewport(), static_cast<QWidget*>(w.parameters)})
            g_paints->watch(widget);
        QWidget* layersView = w.layers->viewport();
        QWidget* graphView = w.graph->viewport();

        // The file read, then opened in the window.
        Project* project = nullptr;
        const auto readStart = Clock::now();
        project = g_core->readProject(projectPath(n));
        steps.record("read", std::chrono::duration<double>(Clock::now() - readStart).count());
        if (!project) {
            steps.fail("read");
            return;
        }
        Scene* scene = nullptr;
        {
            Repaint repaint({layersView, graphView});
            steps.run(
                "open",
                [&] {
                    g_core->openProject(project);
                    NodeLibraryItem* item = sceneItem();
                    if (!item)
                        return false;
                    item->edit();
                    scene = openScene();
                    return scene != nullptr;
                },
                [&] { return w.layers->model()->rowCount() == n && w.graph->scene() && repaint.done(); });
        }
        if (steps.failed())
            return;
        // The first picture: the scene evaluated and nothing left to run.
        // The steps after it start from there, as a person's do once the
        // file shows; a step taken while this pass runs pays for starting
        // it again.
        steps.run("first_evaluation", [] { return true; }, [] { return evaluationSettledClean(); });
        if (steps.failed())
            return;
        QApplication::setActiveWindow(w.main);
        w.layers->setFocus();
        settle();

        // A click on a layer's name in the Layers panel.
        const int row = 3;
        Layer* layer = layerAtRow(scene, row);
        {
            Repaint repaint({layersView, graphView, w.parameters});
            steps.run("click_layer",
                      [&] {
                          click(layersView, rowCell(w, row, 0));
                          return layer != nullptr;
                      },
                      [&] {
                          QPoint where;
                          return onlySelected(layer) && editorShows(w, layer) && blockInView(w, &where)
                                 && repaint.done();
                      });
        }
        // A click on another block of the graph editor.
        {
            QPoint where;
            QGraphicsItem* block = blockInView(w, &where);
            Repaint repaint({graphView, w.parameters});
            steps.run(
                "click_graph",
                [&] {
                    if (!block)
                        return false;
                    click(graphView, where);
                    return true;
                },
                [&] {
                    const QList<Node*> nodes = selected();
                    return nodes.size() == 1 && nodes.first() != layer && editorShows(w, nodes.first())
                           && repaint.done();
                });
        }
        if (steps.failed())
            return;
        scroll(steps, "scroll_layers", w.layers, -120);
        if (steps.failed())
            return;
        w.layers->scrollToTop();
        settle();

        // The layer selected again, untimed, then renamed in place.
        click(layersView, rowCell(w, row, 0));
        if (!spinUntil([&] { return onlySelected(layer) && editorShows(w, layer); })) {
            steps.fail("click_layer");
            return;
        }
        const QString name = QStringLiteral("Renamed %1").arg(n);
        {
            Repaint repaint({layersView});
            steps.run(
                "rename",
                [&] {
                    doubleClick(layersView, rowCell(w, row, 0));
                    QLineEdit* editor = nullptr;
                    if (!spinUntil([&] {
                            editor = w.layers->viewport()->findChild<QLineEdit*>();
                            return editor && editor->isVisible();
                        }))
                        return false;
                    editor->selectAll();
                    QTest::keyClicks(editor, name);
                    QTest::keyClick(editor, Qt::Key_Return);
                    return true;
                },
                [&] {
                    return layer->name() == name
                           && w.layers->model()->index(row, 0).data().toString() == name && repaint.done();
                });
        }
        // Its visibility cell.
        {
            const int column = w.layers->model()->columnCount() - 2;
            const bool wasVisible = layer->isVisible();
            Repaint repaint({layersView});
            steps.run("hide",
                      [&] {
                          click(layersView, rowCell(w, row, column));
                          return true;
                      },
                      [&] { return layer->isVisible() != wasVisible && repaint.done(); });
        }
        if (steps.failed())
            return;
        // The Delete key, undo and redo.
        w.layers->setFocus();
        {
            Repaint repaint({layersView, graphView});
            steps.run("delete_key",
                      [&] {
                          QTest::keyClick(w.layers, Qt::Key_Delete);
                          return true;
                      },
                      [&] { return w.layers->model()->rowCount() == n - 1 && repaint.done(); });
        }
        {
            Repaint repaint({layersView, graphView});
            steps.run("undo_delete",
                      [&] {
                          QTest::keyClick(w.layers, Qt::Key_Z, Qt::ControlModifier);
                          return true;
                      },
                      [&] { return w.layers->model()->rowCount() == n && repaint.done(); });
        }
        {
            Repaint repaint({layersView, graphView});
            steps.run("redo_delete",
                      [&] {
                          QTest::keyClick(w.layers, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                          return true;
                      },
                      [&] { return w.layers->model()->rowCount() == n - 1 && repaint.done(); });
        }
        if (steps.failed())
            return;
        // Every layer selected, deleted, and the deletion undone.
        const int left = n - 1;
        {
            Repaint repaint({layersView, graphView});
            steps.run("select_all",
                      [&] {
                          // The first row, the scroll bar pulled to the end
                          // and the last row with Shift.
                          click(layersView, rowCell(w, 0, 0));
                          if (!spinUntil([&] { return selected().size() == 1; }))
                              return false;
                          w.layers->verticalScrollBar()->setValue(w.layers->verticalScrollBar()->maximum());
                          click(layersView, rowCell(w, left - 1, 0), Qt::ShiftModifier);
                          return true;
                      },
                      [&] { return selected().size() >= left && repaint.done(); });
        }
        // The graph editor shows the lane of every selected layer. The
        // selection's evaluation and the lanes' relayout run on first: a
        // scroll timed while they run times them too.
        w.graph->centerOn(w.graph->sceneRect().topLeft());
        settle();
        if (!spinUntil([&] { return evaluationSettled() && !relayoutPending(w); })) {
            steps.fail("scroll_graph");
            return;
        }
        // What the last pass asked to be repainted is painted now.
        settle();
        scroll(steps, "scroll_graph", w.graph, -120);
        // A step through a key on the Layers panel, or through the menu's
        // actions on the selection of every layer, done once the panel lists
        // `rows` rows and both views repainted.
        auto keyStep = [&](const char* name, Qt::Key key, Qt::KeyboardModifiers modifiers, int rows) {
            Repaint repaint({layersView, graphView});
            steps.run(name,
                      [&] {
                          QTest::keyClick(w.layers, key, modifiers);
                          return true;
                      },
                      [&] { return w.layers->model()->rowCount() == rows && repaint.done(); });
        };
        auto actionStep = [&](const char* name, std::initializer_list<const char*> commands, int rows) {
            QVector<QAction*> actions;
            for (const char* id : commands)
                actions.append(core::commands()->actionForCommandId(QByteArray(id)));
            Repaint repaint({layersView, graphView});
            steps.run(name,
                      [&] {
                          if (actions.contains(nullptr) || selected().size() < left)
                              return false;
                          for (QAction* action : actions)
                              action->trigger();
                          return true;
                      },
                      [&] { return w.layers->model()->rowCount() == rows && repaint.done(); });
        };
        keyStep("delete_all", Qt::Key_Delete, Qt::NoModifier, 0);
        keyStep("undo_delete_all", Qt::Key_Z, Qt::ControlModifier, left);
        // The selection given back duplicated, and the duplication undone:
        // every copy stands beside its original. Then the same layers copied
        // and pasted, and the paste undone.
        actionStep("duplicate_all", {"krel.plugin.command.graph.duplicate_nodes"}, 2 * left);
        keyStep("undo_duplicate_all", Qt::Key_Z, Qt::ControlModifier, left);
        actionStep("paste_all", {"krel.plugin.command.graph.copy_nodes", "krel.plugin.command.graph.paste_nodes"},
                   2 * left);
        keyStep("undo_paste_all", Qt::Key_Z, Qt::ControlModifier, left);
        {
            const auto start = Clock::now();
            closeProject();
            steps.record("close", std::chrono::duration<double>(Clock::now() - start).count());
        }
    }
}

void registerRows()
{
    for (int layers : Sizes)
        benchmark::RegisterBenchmark("Panels", panelsRow)
            ->ArgName("layers")
            ->Arg(layers)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
}

void printTable() { bench_scale_support::printStepTable("step", 20, 2, g_steps); }

} // namespace bench_program_panels

int main(int argc, char** argv)
{
    using namespace bench_program_panels;
    QTemporaryDir home;
    g_home = &home;
    bench_scale_support::useTemporaryHome(home);
#ifdef KREL_BENCH_FONTCONFIG_FILE
    if (QFileInfo::exists(QStringLiteral(KREL_BENCH_FONTCONFIG_FILE)))
        qputenv("FONTCONFIG_FILE", KREL_BENCH_FONTCONFIG_FILE);
#endif
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("krel.*.debug=false"));
    int code = 0;
    {
        int qtArgc = 1;
        KrelCore core(qtArgc, argv);
        g_core = &core;
        QApplication::setStyle(new StillStyle());
        core.init(ResourceManager());
        registerValueTypes();
        // The rows the filter leaves out need no file.
        QString filter;
        for (int i = 1; i < argc; ++i)
            if (qstrncmp(argv[i], "--benchmark_filter=", 19) == 0)
                filter = QString::fromLocal8Bit(argv[i] + 19);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        if (PluginFactory::current()->getNodeInfo(Kinds[0]).id.isEmpty() || !writeProjects(filter)) {
            std::fprintf(stderr, "the projects could not be written (are the plug-ins in %s?)\n",
                         qPrintable(KrelCore::pluginDirectory().absolutePath()));
            return 2;
        }
        core.launchGui();
        // As the program starts: layers are what a click selects.
        core::selection()->setSelectionMode(LayerComponent);
        core::tools()->activateTool("krel.plugin.tool.layer");
        PaintCounter paints;
        g_paints = &paints;
        QMainWindow* window = core.gui()->mainWindow();
        window->resize(1600, 1000);
        window->show();
        if (!QTest::qWaitForWindowExposed(window)) {
            std::fprintf(stderr, "the main window was not shown\n");
            return 2;
        }
        settle();
        registerRows();
        benchmark::RunSpecifiedBenchmarks();
        printTable();
        benchmark::Shutdown();
        closeProject();
        core.closeGui();
        g_paints = nullptr;
        g_core = nullptr;
    }
    return code;
}
