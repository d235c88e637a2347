// The program's main road, run in a child process with its own application
// object: editing a node item opens its graph, a parameter change is
// evaluated on the pool and the controller's completion brings the new
// output copy; quitting while a pass runs ends cleanly.

#include "kernel/raster/raster.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/core/resource_manager.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/port.h"
#include "studio/nodes/graph_outputs_node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/double_parameter.h"
#include "studio/plugins/value_types.h"
#include "support/child_process.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace krel::test {
namespace session_program_test {

// A raster as wide as parameter 2; it notes the thread it ran on and can be
// held for a while inside its evaluation.
class WidthNode : public Node
{
public:
    WidthNode() : Node("krel.test.width", 0)
    {
        init();
        addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("Out"), OutputDirection));
        addParameter(new DoubleParameter(2, QVariant(3.0), 0x82));
    }
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        Q_UNUSED(context)
        thread = QThread::currentThread();
        entered = true;
        const int hold = holdMs.load();
        if (hold > 0)
            QThread::msleep(unsigned(hold));
        const unsigned int width = unsigned(std::max(1.0, cache->doubleValue(2)));
        cache->setData(0, new Raster(width, 2, Gray8, Color()), true, 0);
    }
    mutable std::atomic<QThread*> thread{nullptr};
    mutable std::atomic<bool> entered{false};
    std::atomic<int> holdMs{0};
};

struct Checker
{
    void check(bool ok, const char* what, int line)
    {
        if (!ok) {
            ++failures;
            std::fprintf(stderr, "check failed at line %d: %s\n", line, what);
        }
    }
    int failures = 0;
};
#define SESSION_CHECK(c) checker.check((c), #c, __LINE__)

// How long a scenario waits for its evaluations.
constexpr int kSessionWait = 20000;

// A project with one node item: a graph whose raster output is fed by a
// width node through the graph's outputs node.
struct Scene
{
    explicit Scene(KrelCore& core)
    {
        registerValueTypes();
        project = new Project(false);
        core.openProject(project);
        project->setModifiedSinceSave(false);
        graph = new Graph("krel.test.session_graph", Node::GraphAttribute);
        graph->init();
        graph->setName(QStringLiteral("Main"));
        graph->addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("Result"), OutputDirection));
        width = new WidthNode();
        auto* outputs = new GraphOutputsNode();
        outputs->init();
        graph->insertNode(width);
        graph->insertNode(outputs);
        graph->connectPorts(width->defaultOutputPort(), outputs->dataInputPorts().value(0));
        item = new NodeLibraryItem(graph, NodeLibraryItem::TypeId, QString());
        project->library()->addItem(item, project->library()->rootFolder());
    }
    Project* project = nullptr;
    Graph* graph = nullptr;
    WidthNode* width = nullptr;
    NodeLibraryItem* item = nullptr;
};

int outputWidth(KrelCore&)
{
    const CacheData& data = core::controller()->cacheData();
    if (data.dataType() != DataRaster || !data.data())
        return -1;
    return int(static_cast<const Raster*>(data.data())->width());
}

int scenarioEditEvaluates(int& argc, char** argv)
{
    Checker checker;
    int failures = 0;
    {
        KrelCore core(argc, argv);
        core.init(ResourceManager());
        Scene scene(core);
        int completions = 0;
        QObject::connect(core::controller(), &CacheController::evalComplete, [&] { ++completions; });

        scene.item->edit();
        GraphSession* session = core::sessions()->activeSession();
        SESSION_CHECK(session != nullptr);
        SESSION_CHECK(core.graph() == scene.graph);
        SESSION_CHECK(core.cache() != nullptr && core.cache()->node() == scene.graph);
        SESSION_CHECK(static_cast<NodeCache*>(core::controller()->cache()) == core.cache());
        SESSION_CHECK(spinUntil([&] { return completions >= 1; }, kSessionWait));
        SESSION_CHECK(outputWidth(core) == 3);
        SESSION_CHECK(scene.width->thread.load() != nullptr && scene.width->thread.load() != QThread::currentThread());

        // Editing the item again keeps the one session.
        scene.item->edit();
        SESSION_CHECK(core::sessions()->sessions().size() == 1);

        const int before = completions;
        scene.width->setParameterValue(2, 9.0);
        SESSION_CHECK(spinUntil([&] { return completions > before; }, kSessionWait));
        SESSION_CHECK(outputWidth(core) == 9);
        // The copy is the controller's own: it outlives the cache's data.
        const void* copy = core::controller()->cacheData().data();
        SESSION_CHECK(copy != core.cache()->defaultOutputData());
        SESSION_CHECK(core.closeProject(false));
        SESSION_CHECK(core::sessions()->activeSession() == nullptr);
        SESSION_CHECK(core::controller()->cache() == nullptr);
        failures = checker.failures;
    }
    return failures;
}

int scenarioQuitDuringPass(int& argc, char** argv)
{
    Checker checker;
    {
        KrelCore core(argc, argv);
        core.init(ResourceManager());
        Scene scene(core);
        int completions = 0;
        QObject::connect(core::controller(), &CacheController::evalComplete, [&] { ++completions; });
        scene.item->edit();
        SESSION_CHECK(spinUntil([&] { return completions >= 1; }, kSessionWait));
        scene.width->entered = false;
        scene.width->holdMs = 300;
        scene.width->setParameterValue(2, 5.0);
        // Quit from inside the event loop once the pass is running.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (scene.width->entered.load()) {
                poll.stop();
                // The edit left the project changed; its work is not what
                // this checks, so no save question holds the quit up.
                scene.project->setModifiedSinceSave(false);
                core.quitApplication();
            }
        });
        poll.start(1);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            std::fprintf(stderr, "the event loop did not end\n");
            QCoreApplication::exit(7);
        });
        guard.start(20000);
        const int code = core.exec();
        SESSION_CHECK(code == 0);
        SESSION_CHECK(Project::current() == nullptr);
        SESSION_CHECK(core::controller()->cache() == nullptr);
    }
    return checker.failures;
}

struct Scenario
{
    const char* name;
    int (*run)(int&, char**);
};
const Scenario kSessionScenarios[] = {
    {"edit_evaluates", &scenarioEditEvaluates},
    {"quit_during_pass", &scenarioQuitDuringPass},
};

// In a child started by a test below, the scenario runs before main() and
// ends the process with the number of failed checks.
int runSessionScenario()
{
    const char* name = std::getenv("KREL_SESSION_SCENARIO");
    if (!name || !*name)
        return 0;
    std::vector<char*>& argv = childArguments();
    int argc = int(argv.size()) - 1;
    int code = 100;
    for (const Scenario& s : kSessionScenarios) {
        if (std::strcmp(s.name, name) == 0)
            code = s.run(argc, argv.data());
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

const int sessionScenarioRan = runSessionScenario();

struct SessionSandbox : ProgramSandbox
{
    SessionSandbox()
        : ProgramSandbox(QStringLiteral(KREL_PROGRAM_DIR), QFileInfo(executablePath()).fileName(),
                         QString::fromLocal8Bit(qgetenv("KREL_TEST_HOME_ROOT")))
    {
        // The child is this executable, without plug-ins.
        QFile::remove(program + QStringLiteral("/Brevancor"));
        QDir(program + QStringLiteral("/extensions")).removeRecursively();
        QDir().mkpath(program + QStringLiteral("/extensions"));
    }
};

QString runChild(const char* scenario, int* exitCode)
{
    SessionSandbox sandbox;
    if (!sandbox.valid)
        return QStringLiteral("sandbox could not be prepared");
    QProcess process;
    process.setProcessEnvironment(
        sandbox.environment(QStringLiteral("KREL_SESSION_SCENARIO"), QString::fromLatin1(scenario)));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(sandbox.root);
    process.start(sandbox.executable, QStringList());
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return QString::fromLocal8Bit(process.readAll()) + QStringLiteral("\n(timed out)");
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    return QString::fromLocal8Bit(process.readAll());
}

TEST(SessionProgram, EditingAnItemEvaluatesOnThePoolAndBringsTheOutput)
{
    int code = -1;
    const QString output = runChild("edit_evaluates", &code);
    EXPECT_EQ(code, 0) << output.toStdString();
}

TEST(SessionProgram, QuittingDuringAPassEndsCleanly)
{
    int code = -1;
    const QString output = runChild("quit_during_pass", &code);
    EXPECT_EQ(code, 0) << output.toStdString();
}

} // namespace session_program_test
} // namespace krel::test
