/*
 * Builds the fixtures that tests use to drive a tool through real Qt events. A test hands
 * `activateRecording` a setup function, which the registered factory runs on the tool it has just
 * made. Events sent to the canvas by the fixture's input helpers can then be checked against what
 * the tool recorded. The tool manager and the pending setup are shared by the whole process, so
 * `SetUp` and `TearDown` both put the current tool back to null.
 */
#pragma once
// Shared pieces of the tool tests: a tool that records its hooks and
// answers as told, a gizmo layer that notes its deletion, and a canvas that
// shows a scene through the real viewport controller (whose standard stack
// holds the tool layer). Tests register their tools with the application's
// tool manager and activate them through it.

#include "plugins/viewport/viewport_canvas.h"
#include "studio/core/core.h"
#include "studio/viewport/viewport_test_support.h"
#include "studio/widgets/widget_fixture.h"

#include "studio/gui/krel_core.h"
#include "studio/parameters/button_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/tools/tool.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/gizmo_layer.h"
#include "studio/viewport/tool_layer.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <memory>

namespace krel::test {

// Notes its deletion, so that a test sees each layer deleted exactly once.
class NotedGizmo : public GizmoLayer
{
public:
    // Both pointers are borrowed and may be null; those given must outlive the gizmo, because the
    // destructor writes through them.
    explicit NotedGizmo(int* deletions, QStringList* log = nullptr, const QString& name = QString())
        : m_deletions(deletions), m_log(log), m_name(name)
    {
    }
    ~NotedGizmo() override
    {
        if (m_deletions)
            ++*m_deletions;
        if (m_log)
            m_log->append(m_name + QStringLiteral(":deleted"));
    }

private:
    int* m_deletions;
    QStringList* m_log;
    QString m_name;
};

// Records "<hook>" and the contexts it is given; answers as configured.
class RecordingTool : public Tool
{
public:
    static constexpr unsigned int ValueParameter = 1;
    static constexpr unsigned int ButtonParameterId = 2;

    explicit RecordingTool(const QByteArray& id = QByteArrayLiteral("krel.plugin.tool.test_recording"))
        : Tool(id)
    {
        addParameter(new DoubleParameter(ValueParameter, 1.5, 130, 1, DataDecimal, QByteArray()));
        addParameter(new ButtonParameter(ButtonParameterId, 130));
    }

    // The press and release answers are read at call time, so a test may change them between
    // events.
    int mouseDown(const ToolContext& c) override { return note("down", c, pressAnswer); }
    int mouseUp(const ToolContext& c) override { return note("up", c, releaseAnswer); }
    int mouseMove(const ToolContext& c) override { return note("move", c, 0); }
    int mouseDoubleClick(const ToolContext& c) override { return note("double", c, 0); }
    int hoverEnter(const ToolContext& c) override { return note("hoverEnter", c, 0); }
    int hoverMove(const ToolContext& c) override { return note("hover", c, 0); }
    int hoverLeave(const ToolContext& c) override { return note("hoverLeave", c, 0); }
    // The hook's bool goes through `note` as 1 or 0 and back; `keyUp` below answers false whatever
    // `keyAnswer` holds.
    bool keyDown(const ToolContext& c) override { return note("keyDown", c, keyAnswer ? 1 : 0) != 0; }
    bool keyUp(const ToolContext& c) override { return note("keyUp", c, 0) != 0; }
    // A null parameter is recorded as id 0, which neither of this tool's own parameters uses.
    void parameterUpdated(Parameter* p) override { updated.append(p ? p->id() : 0u); }
    ViewportLayer* createGizmoLayer() override
    {
        // Logged before the gizmo is made, so this entry precedes whatever `makeGizmo` appends to
        // the same log.
        if (log)
            log->append(QStringLiteral("createGizmoLayer"));
        if (makeGizmo)
            return makeGizmo();
        return nullptr;
    }
    // Offers no result until a test sets `snapTo`; from then on it adds one point result per call,
    // leaving those already in the list.
    void snap(const point_d point, QVector<SnapResult>& results, ViewportController*) override
    {
        if (!snapTo)
            return;
        SnapResult result;
        result.kind = SnapResult::PointKind;
        result.point = *snapTo;
        result.reference = *snapTo;
        result.distance = std::hypot(point.x - snapTo->x, point.y - snapTo->y);
        // Far above any distance in a test scene: with `snapTo` at (3, 4) and the point at (0, 0),
        // the distance is 5 against a tolerance of 1e9.
        result.tolerance = 1e9;
        results.append(result);
    }

    // Borrowed and optional; `contexts` is filled even when this is null.
    QStringList* log = nullptr;
    QList<ToolContext> contexts;
    QList<unsigned int> updated;
    int pressAnswer = 1;
    int releaseAnswer = 2;
    bool keyAnswer = true;
    std::function<ViewportLayer*()> makeGizmo;
    std::unique_ptr<point_d> snapTo;

private:
    // Every mouse, hover and key hook ends here, so `contexts` keeps them in call order, one entry
    // per call.
    int note(const char* hook, const ToolContext& c, int answer)
    {
        if (log)
            log->append(QLatin1String(hook));
        contexts.append(c);
        return answer;
    }
};

// Configures the next tool the shared registration makes.
inline std::function<void(RecordingTool*)>& nextRecordingSetup()
{
    // One object for all callers. It isn't used up by an activation, so it applies to each new
    // tool until replaced or cleared.
    static std::function<void(RecordingTool*)> setup;
    return setup;
}

inline ToolManager* tools() { return core::tools(); }

// Registers "krel.plugin.tool.test_recording" once; each activation makes
// a tool configured by `nextRecordingSetup`.
inline void registerRecordingTool()
{
    // The registration outlives a single test, so later fixtures find the id present and leave it
    // alone.
    if (tools()->hasTool("krel.plugin.tool.test_recording"))
        return;
    tools()->registerPluginTool(
        "krel.plugin.tool.test_recording",
        [] {
            auto* tool = new RecordingTool();
            if (nextRecordingSetup())
                nextRecordingSetup()(tool);
            return tool;
        },
        ToolManager::AlwaysEnabled, {});
}

// A canvas that shows a scene through the standard stack.
class ToolCanvasTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        registerRecordingTool();
        tools()->setTool(nullptr);
        canvas = std::make_unique<viewport::ViewportCanvas>();
        canvas->resize(400, 300);
        canvas->show();
        // A failure here ends `SetUp` early and skips the test body, but `TearDown` still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        canvas->showScene(shown.cache(), GraphAddress());
    }
    void TearDown() override
    {
        // The canvas goes while the tool and the scene it shows still exist.
        canvas.reset();
        tools()->setTool(nullptr);
        // A setup may capture a test's locals by reference, so it must not stay for the next test.
        nextRecordingSetup() = nullptr;
        settle();
        WidgetTest::TearDown();
    }
    ViewportController* controller() const { return canvas->controller(); }
    ToolManager* tools() const { return test::tools(); }
    ToolLayer* toolLayer() const
    {
        return dynamic_cast<ToolLayer*>(controller()->findLayerByType(ToolLayer::TypeName));
    }
    RecordingTool* activateRecording(const std::function<void(RecordingTool*)>& setup = {})
    {
        // Must be set before activation, as the factory reads it then; the default empty function
        // drops an earlier setup.
        nextRecordingSetup() = setup;
        tools()->activateTool("krel.plugin.tool.test_recording");
        // Null when the current tool is not a `RecordingTool`, for example if activation did not
        // take place.
        return dynamic_cast<RecordingTool*>(tools()->currentTool());
    }
    void press(int x, int y, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(canvas.get(), button, Qt::NoModifier, QPoint(x, y));
    }
    void release(int x, int y, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(canvas.get(), button, Qt::NoModifier, QPoint(x, y));
    }
    // Keys go straight to the canvas: QTest's shortcut pass would hand the
    // application's focus widget a second copy.
    void keyPress(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(canvas.get(), &event);
    }
    void keyRelease(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(canvas.get(), &event);
    }
    void keyClick(Qt::Key key)
    {
        keyPress(key);
        keyRelease(key);
    }
    void moveTo(int x, int y, Qt::MouseButtons buttons = Qt::NoButton)
    {
        // The real cursor is moved too, so code that asks `QCursor::pos()` sees the same place as
        // the event.
        QCursor::setPos(canvas->mapToGlobal(QPoint(x, y)));
        // A move has no button of its own, hence `NoButton`; those held during a drag go in
        // `buttons`.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), canvas->mapToGlobal(QPoint(x, y)), Qt::NoButton,
                         buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas.get(), &move);
    }

    // Declared before `canvas` so that it is destroyed after it.
    ShownScene shown{1000, 500};
    std::unique_ptr<viewport::ViewportCanvas> canvas;
};

} // namespace krel::test
