#pragma once
// The fixture of the widget interaction tests: the real application object
// on a private copy of the program folder, and helpers that drive real
// widgets as a person does.
//
// The test executable runs twice: started by CTest it prepares a copy of
// the program folder with itself in it and runs that copy as a child with
// the same command line; the child makes the application object, runs the
// tests and passes their result back. Widgets run on the offscreen
// platform, whose cursor keeps the position QCursor::setPos gives it.
//
// A test area uses it by defining, in one source file:
//     int krelRunTests(int& argc, char** argv) { return krel::test::runWidgetTests(argc, argv); }

#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/core/resource_manager.h"
#include "studio/core/settings.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/gui/gui_manager.h"
#include "studio/nodes/node_library_item.h"
#include "studio/plugins/value_types.h"
#include "studio/tools/tool_manager.h"
#include "support/child_process.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCursor>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QProxyStyle>
#include <QSaveFile>
#include <QTest>
#include <QThread>

#include <functional>

namespace krel::test {

inline const char* widgetChildVariable()
{
    return "KREL_WIDGET_TESTS_CHILD";
}

// The pinned Fusion style with its widget animations off.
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

// The two halves of the run; see the top of the file.
inline int runWidgetTests(int& argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty(widgetChildVariable())) {
        // The parent: the original command line (gtest's flags included)
        // goes to the child unchanged.
        std::vector<char*>& original = childArguments();
        ProgramSandbox sandbox(QStringLiteral(KREL_PROGRAM_DIR), QFileInfo(executablePath()).fileName(),
                               QString::fromLocal8Bit(qgetenv("KREL_TEST_HOME_ROOT")));
        if (!sandbox.valid) {
            std::fprintf(stderr, "the program folder could not be copied\n");
            return 2;
        }
        // The child is this executable, without the program and plug-ins.
        QFile::remove(sandbox.program + QStringLiteral("/Brevancor"));
        QDir(sandbox.program + QStringLiteral("/extensions")).removeRecursively();
        QDir().mkpath(sandbox.program + QStringLiteral("/extensions"));
        QStringList arguments;
        for (size_t i = 1; i < original.size(); ++i)
            arguments << QString::fromLocal8Bit(original[i]);
        QProcess child;
        child.setProcessEnvironment(sandbox.environment(QString::fromLatin1(widgetChildVariable()),
                                                        QStringLiteral("1")));
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.setWorkingDirectory(sandbox.root);
        child.start(sandbox.executable, arguments);
        if (!child.waitForFinished(-1))
            return 3;
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 4;
    }
    int code = 1;
    {
        KrelCore core(argc, argv);
        // Fusion without its animations: a main window lays its docks out
        // through animations of the style's duration, so where a panel's
        // canvas ends up (and what a click on it hits) would depend on how
        // fast the machine runs the timers.
        QApplication::setStyle(new StillStyle());
        core.init(ResourceManager());
        core.launchGui();
        code = RUN_ALL_TESTS();
        core.closeGui();
    }
    return code;
}

// Lets queued work (deferred deletions, posted events) run.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Waits until the application's evaluation has nothing left to do: no
// pass is armed on the controller's timer and none runs. A change starts
// its pass only when that timer fires, so watching the running pass alone
// can return before the pass has even begun (as a loaded machine shows).
// Then lets the views take what the pass sent them.
inline void settleEvaluation()
{
    CacheController* controller = core::controller();
    if (controller)
        spinUntil([controller] { return !controller->evaluationTimer()->isActive() && !controller->isEvaluating(); });
    settle();
}

// What one test leaves in the application's managers must not reach the
// next one: no tool is current, no tool values are kept (the tool manager
// keeps every tool's last values, in memory and in "tool.settings", and
// gives them to the tool's next instance), and the selection mode and the
// default material are the ones the application starts with.
inline void resetSharedState()
{
    if (Settings* settings = core::settings()) {
        static const Material initial = settings->material();
        settings->setMaterial(initial, false);
    }
    if (ToolManager* tools = core::tools()) {
        tools->setTool(nullptr);
        const QString path = ToolManager::settingsPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            QDataStream out(&file);
            ToolManager::writeSettings(out, {}, {});
            file.commit();
        }
        tools->restoreSettings();
    }
    if (SelectionManager* selection = core::selection())
        selection->setSelectionMode(PointComponent);
}

// The inner line edit of a spin box, where a person's presses land.
inline QLineEdit* lineEditOf(QAbstractSpinBox* box)
{
    return box->findChild<QLineEdit*>();
}

class WidgetTest : public ::testing::Test
{
protected:
    KrelCore& core() { return *KrelCore::instance(); }

    void SetUp() override
    {
        ASSERT_NE(KrelCore::instance(), nullptr);
        resetSharedState();
        core::setKeyboardOverride(false);
        QCursor::setPos(QPoint(300, 300));
        settle();
    }

    void TearDown() override
    {
        // A drag left open by a failed check must not leak into the next test.
        if (m_pressed)
            release();
        settle();
        for (QPointer<QWidget>& w : m_widgets)
            delete w.data();
        m_widgets.clear();
        if (core().gui())
            core().gui()->setActiveViewport(nullptr);
        if (Project::current())
            core().closeProject(false);
        if (core::controller() && core::controller()->isPreview())
            core::controller()->endPreview();
        core::setKeyboardOverride(false);
        // Pop-overs still fading out (or left unanswered by a failed check)
        // go now, giving their holds back, so that none reaches the next
        // test and no answer meant for the next prompt lands on an old one.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("krel::AbstractPopOver"))
                delete top;
        settle();
        // Every pop-over and dialog gives its keyboard hold back: one left
        // over would keep shortcuts off for the rest of the program.
        if (core().gui()) {
            EXPECT_FALSE(core().gui()->keyboardOverride()) << "a keyboard hold was left";
        }
    }

    // Shows a top-level widget at a fixed place on the screen; the fixture
    // deletes it after the test.
    template <class W>
    W* show(W* widget, QSize size = QSize(200, 30))
    {
        widget->resize(size);
        widget->move(100, 100);
        widget->show();
        widget->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget));
        m_widgets.append(widget);
        return widget;
    }

    // A left press in the middle of `target`, with the cursor put there
    // first.
    void press(QWidget* target, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton)
    {
        const QPoint local = target->rect().center();
        QCursor::setPos(target->mapToGlobal(local));
        QCoreApplication::processEvents();
        QTest::mousePress(target, button, modifiers, local);
        m_pressed = target;
    }

    // Moves the cursor by `delta` and delivers the move a person's hand
    // makes: the cursor position first, then the move event at it, with
    // the buttons still held and the modifiers given.
    void moveBy(QPoint delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPoint to = QCursor::pos() + delta;
        QCursor::setPos(to);
        QWidget* target = m_pressed ? m_pressed.data() : QApplication::widgetAt(to);
        if (!target)
            return;
        QMouseEvent move(QEvent::MouseMove, QPointF(target->mapFromGlobal(to)), QPointF(to), Qt::NoButton,
                         QGuiApplication::mouseButtons() | Qt::LeftButton, modifiers);
        QApplication::sendEvent(target, &move);
    }

    void release(Qt::MouseButton button = Qt::LeftButton)
    {
        QWidget* target = releaseTarget();
        if (!target)
            return;
        QTest::mouseRelease(target, button, Qt::NoModifier, target->mapFromGlobal(QCursor::pos()));
        m_pressed.clear();
        settle();
    }

    void click(QWidget* target)
    {
        press(target);
        release();
    }

    // A project with one graph item opened for editing, holding `nodes`;
    // the caches of its nodes are live. The project owns the nodes.
    NodeCache* openGraph(const QList<Node*>& nodes)
    {
        registerValueTypes();
        auto* project = new Project(false);
        core().openProject(project);
        auto* graph = new Graph("krel.test.widget_graph", Node::GraphAttribute);
        graph->init();
        graph->setName(QStringLiteral("Main"));
        for (Node* node : nodes)
            graph->insertNode(node);
        auto* item = new NodeLibraryItem(graph, NodeLibraryItem::TypeId, QString());
        project->library()->addItem(item, project->library()->rootFolder());
        item->edit();
        project->setModifiedSinceSave(false);
        return core().cache();
    }

    NodeCache* cacheOf(Node* node)
    {
        return core::cacheManager() ? core::cacheManager()->cacheForNode(node, true, true) : nullptr;
    }

    int undoSize() { return UndoManager::current()->size(); }

private:
    QWidget* releaseTarget()
    {
        if (m_pressed)
            return m_pressed;
        return QApplication::widgetAt(QCursor::pos());
    }

    QList<QPointer<QWidget>> m_widgets;
    QPointer<QWidget> m_pressed;
};

} // namespace krel::test
