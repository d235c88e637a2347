// The whole job, done as a new user does it in the running program with
// every plug-in: a new project, a vector scene made through its dialog, a
// star drawn with the star tool of the root tool bar, its point count typed
// into the parameter editor, a chamfer added from the graph panel's add-node
// menu, three undos and three redos, a save through the file dialog with a
// typed name, quit; a second start opens the file and finds the scene's
// records as they were saved, draws one more star and is killed once the
// scratch pass has written it; a third start recovers the work, the new
// star included, and shows the picture of the reference.
//
// Each session is a real start of the application on a virtual X screen
// (offscreen where no X server is installed), in one home folder; every
// step is a real mouse or key event on the main window's widgets, and every
// step checks the scene.

#include "app/scenario/scenario_session.h"
#include "studio/widgets/screenshot_compare.h"
#include "support/child_process.h"

#include "studio/commands/command_manager.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/core/scratch_file.h"
#include "studio/graph/node_scratch_file.h"
#include "studio/core/scratch_manager.h"
#include "studio/document/project.h"
#include "studio/document/scene.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/gui/abstract_pop_over.h"
#include "studio/gui/create_scene_dialog.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/panel.h"
#include "studio/gui/panel_dock.h"
#include "studio/gui/toolbar.h"
#include "studio/parameter_views/integer_parameter_view.h"
#include "studio/parameters/data_type.h"
#include "studio/parameter_views/parameter_view.h"
#include "studio/tools/tool.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/viewport_controller.h"
#include "studio/widgets/button_group.h"
#include "studio/widgets/dialog_button.h"
#include "studio/widgets/krel_line_edit.h"
#include "studio/widgets/parameter_spin_box.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QToolBar>

#include <csignal>
#include <unistd.h>

namespace krel::test {
namespace whole_job_test {

using namespace krel::test::scenario;

const QByteArray kStarTool = QByteArrayLiteral("krel.plugin.tool.star");
const QByteArray kStarNode = QByteArrayLiteral("krel.plugin.node.star");
const QByteArray kChamferNode = QByteArrayLiteral("krel.plugin.node.chamfer");
const unsigned int kStarPointCount = 8;
const QString kSceneName = QStringLiteral("Poster");
// Letters the viewport's selection layers take as shortcuts, in both cases.
const QString kProjectName = QStringLiteral("Bob-Quill-bq-BQ");
const QString kRecordsFile = QStringLiteral("saved-records.dat");
const QString kSavedPathFile = QStringLiteral("saved-path.txt");
const QString kSecondStarFile = QStringLiteral("second-star.txt");
const QString kScratchWrittenMark = QStringLiteral("scratch-written");

// ---- the conductor ---------------------------------------------------------

// The folder of the built plug-ins and the ones to install.
QStringList modules()
{
    return QStringLiteral(KREL_SCENARIO_MODULES).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

class WholeJob : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (session() != 0)
            GTEST_SKIP() << "a session of the program runs only its own part";
        m_sandbox = std::make_unique<ProgramSandbox>(QStringLiteral(KREL_PROGRAM_DIR),
                                                     QFileInfo(executablePath()).fileName(),
                                                     QString::fromLocal8Bit(qgetenv("KREL_TEST_HOME_ROOT")));
        ASSERT_TRUE(m_sandbox->valid) << "the program folder could not be copied";
        // The program's sessions are this executable: the program itself and
        // whatever the build left in the extensions folder go; the plug-ins
        // are installed as a user installs them.
        QFile::remove(m_sandbox->program + QStringLiteral("/Brevancor"));
        const QString extensions = m_sandbox->program + QStringLiteral("/extensions");
        QDir(extensions).removeRecursively();
        ASSERT_FALSE(modules().isEmpty());
        for (const QString& name : modules())
            ASSERT_TRUE(copyTree(QStringLiteral(KREL_EXTENSIONS_DIR) + QLatin1Char('/') + name,
                                 extensions + QLatin1Char('/') + name))
                << name.toStdString();
        m_shared = m_sandbox->root + QStringLiteral("/shared");
        ASSERT_TRUE(QDir().mkpath(m_shared));
        ASSERT_TRUE(QDir().mkpath(m_sandbox->root + QStringLiteral("/session-homes")));
        lowerAutosaveInterval();
        startServer();
    }

    void TearDown() override
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(10000))
                m_server.kill();
            m_server.waitForFinished(10000);
        }
        m_sandbox.reset();
    }

    // The program's data folder as a first start leaves it, with the
    // autosave pass once a minute (the least the program takes) instead of
    // every three minutes, so the kill waits a minute at most.
    void lowerAutosaveInterval()
    {
        const QString data = m_sandbox->home + QStringLiteral("/.local/share/BrevancorSystems/Brevancor");
        ASSERT_TRUE(QDir().mkpath(data));
        QFile defaults(m_sandbox->program + QStringLiteral("/defaults/settings.json"));
        ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
        QJsonObject settings = QJsonDocument::fromJson(defaults.readAll()).object();
        ASSERT_TRUE(settings.contains(QStringLiteral("krel.settings.scratch_save_frequency")));
        QJsonObject frequency = settings.value(QStringLiteral("krel.settings.scratch_save_frequency")).toObject();
        frequency.insert(QStringLiteral("value"), 1);
        settings.insert(QStringLiteral("krel.settings.scratch_save_frequency"), frequency);
        QFile file(data + QStringLiteral("/settings.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write(QJsonDocument(settings).toJson()), 0);
    }

    void startServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return; // the sessions run offscreen
        // A display number nobody uses: the lock file tells.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int number = 500 + int((::getpid() + attempt * 13) % 3000);
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            m_server.start(xvfb, {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"), QStringLiteral("0"),
                                  QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_server.waitForStarted(10000))
                continue;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            while (m_server.state() == QProcess::Running && !QFileInfo::exists(socket))
                m_server.waitForFinished(50);
            if (m_server.state() == QProcess::Running) {
                m_display = QStringLiteral(":%1").arg(number);
                return;
            }
        }
        FAIL() << "no virtual X server could be started";
    }

    QProcessEnvironment sessionEnvironment(int number) const
    {
        QProcessEnvironment env =
            m_sandbox->environment(QString::fromLatin1(sessionVariable()), QString::number(number));
        env.insert(QString::fromLatin1(homeVariable()), m_sandbox->home);
        env.insert(QString::fromLatin1(sharedVariable()), m_shared);
        // The test main's own fresh home of each session lands in the
        // sandbox, which goes with the test.
        env.insert(QStringLiteral("KREL_TEST_HOME_ROOT"), m_sandbox->root + QStringLiteral("/session-homes"));
        if (!m_display.isEmpty()) {
            env.insert(QStringLiteral("DISPLAY"), m_display);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        }
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // The X platform plug-in and D-Bus keep allocations to the end of a
        // process; the program's own test leaves the leak check off for the
        // program on a screen as well.
        const QString sanitizer = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   sanitizer.isEmpty() ? QStringLiteral("detect_leaks=0") : sanitizer + QStringLiteral(":detect_leaks=0"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    void startSession(QProcess& child, int number, const char* test)
    {
        child.setProcessEnvironment(sessionEnvironment(number));
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.setWorkingDirectory(m_sandbox->root);
        child.start(m_sandbox->executable,
                    {QStringLiteral("--gtest_filter=ScenarioSession.%1").arg(QLatin1String(test)),
                     QStringLiteral("--gtest_brief=1")});
    }

    // Runs a session of the program to its end; its exit code (a crash: -1).
    int runSession(int number, const char* test)
    {
        QProcess child;
        startSession(child, number, test);
        if (!child.waitForStarted(-1) || !child.waitForFinished(-1))
            return -1;
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    }

    QString shared(const QString& name) const { return m_shared + QLatin1Char('/') + name; }

    std::unique_ptr<ProgramSandbox> m_sandbox;
    QString m_shared;
    QProcess m_server;
    QString m_display;
};

TEST_F(WholeJob, NewSceneStarChamferUndoSaveReopenKillAndRecover)
{
    ASSERT_EQ(runSession(1, "FirstStartDrawEditUndoSaveQuit"), 0) << "the first session";
    ASSERT_TRUE(QFileInfo::exists(shared(kRecordsFile)));

    // The second session is killed once its scratch pass has written the
    // last edit: a crash at the worst moment for the work since the save.
    QProcess second;
    startSession(second, 2, "SecondStartOpenCompareEditAndCrash");
    ASSERT_TRUE(second.waitForStarted(-1));
    while (second.state() == QProcess::Running && !QFileInfo::exists(shared(kScratchWrittenMark)))
        second.waitForFinished(50);
    ASSERT_EQ(second.state(), QProcess::Running) << "the second session ended before its scratch pass wrote";
    ASSERT_EQ(::kill(pid_t(second.processId()), SIGKILL), 0);
    ASSERT_TRUE(second.waitForFinished(-1));
    EXPECT_EQ(second.exitStatus(), QProcess::CrashExit);

    EXPECT_EQ(runSession(3, "ThirdStartRecoversTheEdit"), 0) << "the third session";
}

// ---- the sessions ----------------------------------------------------------

const QByteArray kRootToolbar = QByteArrayLiteral("krel.core.toolbars.root");
const QByteArray kNewProject = QByteArrayLiteral("krel.plugin.command.project.new_project");
const QByteArray kLoadProject = QByteArrayLiteral("krel.plugin.command.project.load_project");
const QByteArray kSaveProject = QByteArrayLiteral("krel.plugin.command.project.save_project");
const QByteArray kUndo = QByteArrayLiteral("krel.plugin.command.undo.do_undo");
const QByteArray kRedo = QByteArrayLiteral("krel.plugin.command.undo.do_redo");
const QByteArray kCreateScene = QByteArrayLiteral("krel.plugin.command.library.create_scene");
const QByteArray kQuit = QByteArrayLiteral("krel.plugin.command.quit_application");
const QByteArray kViewportPanelCommand = QByteArrayLiteral("krel.plugin.command.create_viewport_panel");

// Every node's record and the scene's own, by node id: what a project file
// keeps of the scene.
using Records = QMap<QString, QByteArray>;

Records recordsOf(Graph* scene)
{
    Records records;
    auto write = [](Node* node) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        node->writeToStream(stream, Node::WriteInfo());
        return bytes;
    };
    for (Node* node : scene->nodes())
        records.insert(node->uniqueId().toString(), write(node));
    records.insert(QStringLiteral("scene"), write(scene));
    return records;
}

class ScenarioSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (session() == 0)
            GTEST_SKIP() << "runs inside a session of the program";
        ASSERT_NE(KrelCore::instance(), nullptr);
        window = core().gui()->mainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(spinUntil([this] { return window->isVisible(); }, kPatience));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kPatience));
        window->activateWindow();
        settle();
    }

    KrelCore& core() { return *KrelCore::instance(); }
    Graph* scene() { return core().scene(); }

    QList<Node*> nodesOfKind(const QByteArray& kind)
    {
        QList<Node*> found;
        if (Graph* graph = scene())
            for (Node* node : graph->nodes())
                if (node->nodeType() == kind)
                    found.append(node);
        return found;
    }
    int starPoints()
    {
        const QList<Node*> stars = nodesOfKind(kStarNode);
        return stars.size() == 1 ? stars.first()->parameterValue(kStarPointCount).toInt() : -1;
    }

    // The button of the root tool bar that runs the command or tool.
    QAbstractButton* rootButton(const QList<QAction*>& candidates)
    {
        Toolbar* bar = core().gui()->findToolbar(kRootToolbar);
        if (!bar)
            return nullptr;
        for (QAction* action : bar->actions())
            if (candidates.contains(action))
                return qobject_cast<QAbstractButton*>(bar->widgetForAction(action));
        return nullptr;
    }
    QAbstractButton* commandButton(const QByteArray& command)
    {
        return rootButton(core::commands()->actionsForCommandId(command).toList());
    }
    QAbstractButton* toolButton(const QByteArray& tool)
    {
        return rootButton({core::tools()->actionForToolId(tool)});
    }
    ::testing::AssertionResult clickCommand(const QByteArray& command)
    {
        QAbstractButton* button = commandButton(command);
        if (!button || !button->isVisible())
            return ::testing::AssertionFailure() << "no button in the root tool bar for " << command.constData();
        if (!spinUntil([button] { return button->isEnabled(); }, kPatience))
            return ::testing::AssertionFailure() << "the button of " << command.constData() << " stays disabled";
        click(button);
        settle();
        return ::testing::AssertionSuccess();
    }

    // Opens the menu bar's menu that holds the command and chooses it.
    ::testing::AssertionResult chooseFromMenuBar(const QByteArray& command)
    {
        const QList<QAction*> actions = core::commands()->actionsForCommandId(command).toList();
        auto matches = [&actions](QAction* action) { return actions.contains(action); };
        QMenuBar* bar = window->menuBar();
        for (QAction* title : bar->actions()) {
            if (!title->menu() || pathTo(title->menu(), matches).isEmpty())
                continue;
            clickAt(bar, bar->actionGeometry(title).center());
            QMenu* menu = title->menu();
            if (!spinUntil([menu] { return openMenu() == menu; }, kPatience))
                return ::testing::AssertionFailure() << "the menu of " << command.constData() << " did not open";
            if (!chooseFromOpenMenu(matches))
                return ::testing::AssertionFailure() << "the entry of " << command.constData() << " was not chosen";
            settle();
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no menu of the menu bar offers " << command.constData();
    }

    Panel* panel(const char* id) { return core().gui()->findPanel(QByteArray(id)); }
    QWidget* canvas()
    {
        Panel* viewport = panel("krel.panel.viewport");
        return viewport ? viewport->panelWidget() : nullptr;
    }

    // The scene evaluated to the end and its picture handed to the
    // viewport, which paints it on the next paint.
    bool sceneShown()
    {
        return spinUntil(
            [this] {
                CacheController* controller = core::controller();
                NodeCache* cache = core().cache();
                return scene() && controller && cache && !cache->isDirty() && !cache->isEvaluating()
                       && !controller->isEvaluating() && controller->cacheData().data()
                       && controller->cacheData().dataType() == DataGraphic;
            },
            kPatience);
    }

    // Picks the star tool from the root tool bar and draws a star around
    // `centre` of the canvas: a drag for the inner radius, a move for the
    // points' radius, a click to complete.
    ::testing::AssertionResult drawStar(const QPoint& centre)
    {
        QAbstractButton* button = toolButton(kStarTool);
        if (!button || !button->isVisible())
            return ::testing::AssertionFailure() << "the root tool bar shows no star tool";
        click(button);
        if (!spinUntil([this] { return core::tools()->currentTool() && core::tools()->currentTool()->id() == kStarTool; },
                       kPatience))
            return ::testing::AssertionFailure() << "the star tool did not become the active tool";
        QWidget* view = canvas();
        if (!view)
            return ::testing::AssertionFailure() << "no viewport";
        drag(view, centre, centre + QPoint(40, 0));
        hover(view, centre + QPoint(90, 0));
        clickAt(view, centre + QPoint(90, 0));
        settle();
        return ::testing::AssertionSuccess();
    }

    // The point count field of the star in the parameter editor, once the
    // editor shows it.
    QLineEdit* pointCountField(Node* star)
    {
        Panel* editor = panel("krel.panel.parameter-editor");
        if (!editor || !star)
            return nullptr;
        Parameter* wanted = star->parameter(kStarPointCount);
        IntegerParameterView* found = nullptr;
        spinUntil(
            [&] {
                for (auto* view : editor->findChildren<IntegerParameterView*>())
                    if (view->parameter() == wanted && view->isVisible())
                        found = view;
                return found != nullptr;
            },
            kPatience);
        return found ? found->field()->findChild<QLineEdit*>() : nullptr;
    }

    // A shown pop-over asking a question, with the answer's button.
    DialogButton* popOverButton(DialogButtonType type)
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* popOver = qobject_cast<AbstractPopOver*>(top); popOver && popOver->isVisible())
                if (DialogButton* button = popOver->getButton(type); button && button->isVisible())
                    return button;
        return nullptr;
    }

    // The open project's scratch pass has written everything changed since
    // `since`.
    static bool scratchWrittenSince(const QDateTime& since)
    {
        ScratchManager* manager = ScratchManager::current();
        if (!manager)
            return false;
        bool written = false;
        for (ScratchFile* file : manager->scratchFiles()) {
            auto* node = dynamic_cast<NodeScratchFile*>(file);
            if (!node || !node->isLoadedInMemory())
                continue;
            if (node->isModified())
                return false;
            written = written || node->lastSaved() >= since;
        }
        return written;
    }

    static QString shared(const QString& name) { return sharedFolder() + QLatin1Char('/') + name; }

    QMainWindow* window = nullptr;
};

TEST_F(ScenarioSession, FirstStartDrawEditUndoSaveQuit)
{
    // Without a project the tool bars are locked: a new project from the
    // File menu.
    ASSERT_TRUE(chooseFromMenuBar(kNewProject));
    ASSERT_TRUE(spinUntil([this] { return Project::current() != nullptr; }, kPatience));
    EXPECT_EQ(scene(), nullptr);

    // A vector scene through the dialog of the Create menu, named by typing.
    ASSERT_TRUE(chooseFromMenuBar(kCreateScene));
    CreateSceneDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<CreateSceneDialog*>(top); shown && shown->isVisible())
                    dialog = shown;
            return dialog != nullptr;
        },
        kPatience));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, kPatience));
    PropertyPanel* properties = dialog->propertyPanel();
    ASSERT_NE(properties, nullptr);
    // The format starts from the kind last made (a raster scene on a first
    // start): the person picks Vector.
    QPushButton* vector = nullptr;
    for (auto* button : properties->formatGroup()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Vector"))
            vector = button;
    ASSERT_NE(vector, nullptr);
    click(vector);
    EXPECT_TRUE(vector->isChecked());
    typeInto(properties->nameField(), kSceneName);
    EXPECT_EQ(properties->nameField()->text().toStdString(), kSceneName.toStdString());
    click(properties->acceptButton());
    ASSERT_TRUE(spinUntil([this] { return scene() != nullptr; }, kPatience)) << "the new scene is not open";
    EXPECT_EQ(scene()->nodeType().toStdString(), "krel.core.graphic_scene");
    EXPECT_EQ(scene()->name().toStdString(), kSceneName.toStdString());
    EXPECT_TRUE(scene()->nodes().isEmpty());
    ASSERT_TRUE(sceneShown());
    UndoManager* undo = UndoManager::current();
    ASSERT_NE(undo, nullptr);
    const int stepsBefore = undo->index();

    // A star, drawn with the tool of the root tool bar.
    QWidget* view = canvas();
    ASSERT_NE(view, nullptr);
    const QPoint centre = view->rect().center() - QPoint(60, 0);
    ASSERT_TRUE(drawStar(centre));
    ASSERT_EQ(nodesOfKind(kStarNode).size(), 1) << "the drag drew no star";
    Node* star = nodesOfKind(kStarNode).first();
    EXPECT_NE(star->layer(), nullptr);
    EXPECT_EQ(starPoints(), 8);
    EXPECT_EQ(undo->index(), stepsBefore + 1);
    ASSERT_TRUE(sceneShown());

    // Its point count, typed into the parameter editor.
    QLineEdit* points = pointCountField(star);
    ASSERT_NE(points, nullptr) << "the parameter editor does not show the star's point count";
    typeInto(points, QStringLiteral("5"));
    settle();
    EXPECT_EQ(starPoints(), 5);
    EXPECT_EQ(undo->index(), stepsBefore + 2);

    // A chamfer from the graph panel's add-node menu.
    Panel* graph = panel("krel.panel.graph");
    ASSERT_NE(graph, nullptr);
    QPushButton* addNode = nullptr;
    for (auto* button : graph->findChildren<QPushButton*>())
        if (qobject_cast<QToolBar*>(button->parentWidget()) && button->isVisible())
            addNode = button;
    ASSERT_NE(addNode, nullptr) << "the graph panel shows no add-node button";
    WhenShown menuAnswer;
    bool chosen = false;
    menuAnswer.arm([] { return openMenu(); },
                   [&chosen](QWidget*) {
                       chosen = chooseFromOpenMenu(
                           [](QAction* action) { return action->data().toByteArray() == kChamferNode; });
                       if (!chosen)
                           if (QMenu* menu = openMenu())
                               menu->close();
                   });
    click(addNode);
    ASSERT_TRUE(spinUntil([&] { return menuAnswer.done; }, kPatience));
    settle();
    ASSERT_TRUE(chosen) << "the add-node menu offers no chamfer";
    ASSERT_EQ(nodesOfKind(kChamferNode).size(), 1);
    EXPECT_EQ(undo->index(), stepsBefore + 3);
    ASSERT_TRUE(sceneShown());

    // Three steps back, then three forward, with the tool bar's buttons.
    struct Expected {
        int stars;
        int points;
        int chamfers;
    };
    const Expected back[] = {{1, 5, 0}, {1, 8, 0}, {0, -1, 0}};
    for (const Expected& expected : back) {
        ASSERT_TRUE(clickCommand(kUndo));
        ASSERT_TRUE(sceneShown());
        EXPECT_EQ(nodesOfKind(kStarNode).size(), expected.stars);
        EXPECT_EQ(starPoints(), expected.points);
        EXPECT_EQ(nodesOfKind(kChamferNode).size(), expected.chamfers);
    }
    EXPECT_EQ(undo->index(), stepsBefore);
    const Expected forward[] = {{1, 8, 0}, {1, 5, 0}, {1, 5, 1}};
    for (const Expected& expected : forward) {
        ASSERT_TRUE(clickCommand(kRedo));
        ASSERT_TRUE(sceneShown());
        EXPECT_EQ(nodesOfKind(kStarNode).size(), expected.stars);
        EXPECT_EQ(starPoints(), expected.points);
        EXPECT_EQ(nodesOfKind(kChamferNode).size(), expected.chamfers);
    }
    EXPECT_EQ(undo->index(), stepsBefore + 3);
    EXPECT_FALSE(undo->canRedo());

    // Saved through the file dialog with a typed name; the viewport had the
    // last click, and its selection layers take B and Q as shortcuts.
    QAbstractButton* layerTool = toolButton(QByteArrayLiteral("krel.plugin.tool.layer"));
    ASSERT_NE(layerTool, nullptr);
    click(layerTool);
    ASSERT_TRUE(spinUntil([this] { return core::tools()->currentTool()
                                          && core::tools()->currentTool()->id() == "krel.plugin.tool.layer"; },
                          kPatience));
    clickAt(view, QPoint(20, 20));
    settle();
    EXPECT_EQ(nodesOfKind(kStarNode).size(), 1);
    EXPECT_EQ(undo->index(), stepsBefore + 3);
    FileDialogAnswer save;
    save.arm(kProjectName);
    ASSERT_TRUE(clickCommand(kSaveProject));
    ASSERT_TRUE(spinUntil([&] { return save.done(); }, kPatience)) << "no file dialog opened";
    settle();
    EXPECT_TRUE(save.answer.isSaveDialog);
    EXPECT_TRUE(save.answer.hadFocus) << "the save dialog's name field never had the keyboard";
    EXPECT_FALSE(save.answer.stayedOpen) << "the save dialog did not take the name typed; it offered "
                                         << save.answer.directory.toStdString();
    EXPECT_EQ(save.answer.shownAfterTyping.toStdString(), kProjectName.toStdString()) << "letters typed into the dialog were lost";
    const QString expectedPath = save.answer.directory + QLatin1Char('/') + kProjectName + QStringLiteral(".brv");
    ASSERT_TRUE(spinUntil([this] { return !Project::current()->path().isEmpty(); }, kPatience)) << "nothing was saved";
    EXPECT_EQ(Project::current()->path().toStdString(), expectedPath.toStdString());
    EXPECT_TRUE(QFileInfo::exists(expectedPath)) << "saved without the project suffix";
    EXPECT_FALSE(Project::current()->isModifiedSinceSave());

    // What the next session compares the reopened scene with.
    {
        QFile file(shared(kRecordsFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QDataStream stream(&file);
        stream << recordsOf(scene());
        QFile path(shared(kSavedPathFile));
        ASSERT_TRUE(path.open(QIODevice::WriteOnly));
        path.write(Project::current()->path().toUtf8());
    }

    // Quit from the File menu: the saved project asks nothing.
    bool quitting = false;
    QObject::connect(&core(), &KrelCore::applicationQuitBegan, &core(), [&quitting] { quitting = true; });
    ASSERT_TRUE(chooseFromMenuBar(kQuit));
    EXPECT_TRUE(spinUntil([&] { return quitting; }, kPatience)) << "the program did not quit";
}

TEST_F(ScenarioSession, SecondStartOpenCompareEditAndCrash)
{
    // A clean quit leaves nothing to recover.
    settle();
    EXPECT_EQ(popOverButton(DialogButtonType::Yes), nullptr) << "recovery was offered after a clean quit";

    QFile pathFile(shared(kSavedPathFile));
    ASSERT_TRUE(pathFile.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(pathFile.readAll());
    ASSERT_FALSE(saved.isEmpty());

    // Opened through the file dialog of the File menu's Open (the tool
    // bars are locked while no project is open).
    FileDialogAnswer open;
    open.arm(QFileInfo(saved).fileName());
    ASSERT_TRUE(chooseFromMenuBar(kLoadProject));
    ASSERT_TRUE(spinUntil([&] { return open.done(); }, kPatience)) << "no file dialog opened";
    EXPECT_FALSE(open.answer.isSaveDialog);
    EXPECT_TRUE(open.answer.hadFocus) << "the open dialog's name field never had the keyboard";
    EXPECT_EQ(open.answer.shownAfterTyping.toStdString(), QFileInfo(saved).fileName().toStdString());
    EXPECT_FALSE(open.answer.stayedOpen) << "the open dialog did not take the name typed";
    ASSERT_TRUE(spinUntil([this, &saved] { return Project::current() && Project::current()->path() == saved && scene(); },
                          kPatience))
        << "the saved project did not open with its scene";
    EXPECT_EQ(scene()->name().toStdString(), kSceneName.toStdString());
    EXPECT_FALSE(Project::current()->isModifiedSinceSave());
    ASSERT_TRUE(sceneShown());

    // The scene's records are those that were saved.
    Records before;
    {
        QFile file(shared(kRecordsFile));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QDataStream stream(&file);
        stream >> before;
        ASSERT_EQ(stream.status(), QDataStream::Ok);
    }
    const Records after = recordsOf(scene());
    EXPECT_EQ(after.keys(), before.keys());
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        EXPECT_TRUE(after.value(it.key()) == it.value()) << "the record of " << it.key().toStdString() << " changed";
    EXPECT_EQ(starPoints(), 5);
    EXPECT_EQ(nodesOfKind(kChamferNode).size(), 1);

    // One more edit: a second star.
    QWidget* view = canvas();
    ASSERT_NE(view, nullptr);
    const QDateTime edited = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(drawStar(view->rect().center() + QPoint(140, 60)));
    const QList<Node*> stars = nodesOfKind(kStarNode);
    ASSERT_EQ(stars.size(), 2) << "the second star was not drawn";
    Node* second = before.contains(stars[0]->uniqueId().toString()) ? stars[1] : stars[0];
    {
        QFile file(shared(kSecondStarFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(second->uniqueId().toString().toUtf8());
    }
    ASSERT_TRUE(sceneShown());

    // The scratch pass writes the edit; then the conductor kills the
    // program, and this session never ends by itself.
    ASSERT_TRUE(spinUntil([&] { return scratchWrittenSince(edited); }, 10 * 60 * 1000))
        << "the scratch pass did not write the edit";
    ScratchManager::waitForCommits();
    QFile mark(shared(kScratchWrittenMark));
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.close();
    spinUntil([] { return false; }, 30 * 60 * 1000);
    FAIL() << "the session was not killed";
}

TEST_F(ScenarioSession, ThirdStartRecoversTheEdit)
{
    // After the crash the program offers the work back.
    DialogButton* yes = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (yes = popOverButton(DialogButtonType::Yes)) != nullptr; }, kPatience))
        << "no recovery was offered";
    click(yes);
    ASSERT_TRUE(spinUntil([this] { return Project::current() && scene(); }, kPatience))
        << "the recovered project did not open with its scene";
    EXPECT_EQ(scene()->name().toStdString(), kSceneName.toStdString());
    {
        QFile path(shared(kSavedPathFile));
        ASSERT_TRUE(path.open(QIODevice::ReadOnly));
        EXPECT_EQ(Project::current()->name().toStdString(),
                  (QFileInfo(QString::fromUtf8(path.readAll())).fileName() + QStringLiteral(" (Recovered)")).toStdString());
    }

    // The edit made after the save is back, with everything saved before.
    QFile file(shared(kSecondStarFile));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QUuid secondStar(QString::fromUtf8(file.readAll()));
    const QList<Node*> stars = nodesOfKind(kStarNode);
    ASSERT_EQ(stars.size(), 2);
    bool foundSecond = false;
    for (Node* star : stars) {
        if (star->uniqueId() == secondStar) {
            foundSecond = true;
            EXPECT_EQ(star->parameterValue(kStarPointCount).toInt(), 8);
        } else {
            EXPECT_EQ(star->parameterValue(kStarPointCount).toInt(), 5);
        }
    }
    EXPECT_TRUE(foundSecond) << "the star drawn after the save was not recovered";
    EXPECT_EQ(nodesOfKind(kChamferNode).size(), 1);

    // The picture of the recovered scene.
    ASSERT_TRUE(sceneShown());
    settle();
    QWidget* view = canvas();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(matchesReference(view->grab().toImage(), QStringLiteral("whole_job_canvas")));

    // The viewport closed by its title's button comes back from the Window
    // menu, showing the open scene.
    {
        PanelDock* dock = nullptr;
        for (QWidget* up = panel("krel.panel.viewport"); up && !dock; up = up->parentWidget())
            dock = qobject_cast<PanelDock*>(up);
        ASSERT_NE(dock, nullptr);
        click(dock->title()->closeButton());
        ASSERT_TRUE(spinUntil([this] { return panel("krel.panel.viewport") == nullptr; }, kPatience));
        ASSERT_TRUE(chooseFromMenuBar(kViewportPanelCommand));
        ASSERT_TRUE(spinUntil([this] { return canvas() && canvas()->isVisible(); }, kPatience))
            << "the Window menu brought no viewport back";
        ViewportController* shown = nullptr;
        for (ViewportController* c : core().gui()->viewports())
            if (c->widget() == canvas())
                shown = c;
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(spinUntil([&] { return static_cast<Graph*>(shown->scene()) == scene(); }, kPatience));
    }

    // Quit without saving the recovered work.
    bool quitting = false;
    QObject::connect(&core(), &KrelCore::applicationQuitBegan, &core(), [&quitting] { quitting = true; });
    ASSERT_TRUE(chooseFromMenuBar(kQuit));
    DialogButton* no = nullptr;
    if (spinUntil([&] { return quitting || (no = popOverButton(DialogButtonType::No)) != nullptr; }, kPatience) && no)
        click(no);
    EXPECT_TRUE(spinUntil([&] { return quitting; }, kPatience)) << "the program did not quit";
}

} // namespace whole_job_test
} // namespace krel::test
