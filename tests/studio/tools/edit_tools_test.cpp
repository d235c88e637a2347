// Tool modifiers in the graphic edit tool and node tool modifiers in the
// vector node edit tool: the order they are asked in, which ones stay,
// are committed or deleted, the press replayed to late modifiers, preview
// mode, and a gesture through the canvas with an edit tool active.

#include "tool_test_support.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/tools/graphic_edit_tool.h"
#include "studio/tools/node_tool_modifier.h"
#include "studio/tools/tool_modifier.h"
#include "studio/tools/virudi_node_edit_tool.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace krel::test {
namespace edit_tools_test {

// Notes its hooks as "<name>:<hook>"; answers releases as told.
template <class Base, class... Args>
class Noted : public Base
{
public:
    // Trailing arguments go straight to the base constructor, so one template serves both
    // ToolModifier, which gets none, and NodeToolModifier, which gets its tool. The log is
    // borrowed and must outlive the object, because the destructor still writes to it.
    Noted(QStringList* log, const QString& name, int releaseAnswer, Args... args)
        : Base(args...), m_log(log), m_name(name), m_release(releaseAnswer)
    {
    }
    ~Noted() override { note("deleted"); }
    int mousePressEvent(const ToolContext&) override
    {
        note("press");
        return 0;
    }
    void mouseMoveEvent(const ToolContext&) override { note("move"); }
    int mouseReleaseEvent(const ToolContext&) override
    {
        note("release");
        // The tests rely on two answers: 1 asks the tool to keep the modifier, 0 lets the tool
        // commit and delete it after the release.
        return m_release;
    }
    void keyPressEvent(const ToolContext&) override { note("key"); }
    void commitModifier() override { note("commit"); }

private:
    void note(const char* what) { m_log->append(m_name + QLatin1Char(':') + QLatin1String(what)); }
    QStringList* m_log;
    QString m_name;
    int m_release;
};

using NotedModifier = Noted<ToolModifier>;
using NotedNodeModifier = Noted<NodeToolModifier, NodeTool*>;

ToolContext contextFor(Tool* tool, double dx = 0.0)
{
    ToolContext c;
    c.tool = tool;
    // Only the tool and the horizontal distance from the press are filled in; the other fields
    // keep their defaults, so a test that needs a key sets it on the returned context.
    c.viewDeltaFromPress = point_d(dx, 0.0);
    return c;
}

CacheController* cacheController() { return core::controller(); }

class EditTools : public WidgetTest
{
protected:
    // Held by the fixture rather than by a test body, so it outlives tools created there: their
    // destructors delete the listed modifiers, which append a last entry.
    QStringList log;
};

TEST_F(EditTools, APressWithoutModifiersStillPreviewsAndTheReleaseFinishes)
{
    GraphicEditTool tool(QByteArrayLiteral("krel.test.graphic_edit"));
    // With no modifier listed the press answers 0, yet preview mode must already be on. The
    // release answers 2 and has to switch it off again, or the controller would stay in preview
    // for later tests.
    EXPECT_EQ(tool.mouseDown(contextFor(&tool)), 0);
    EXPECT_TRUE(cacheController()->isPreview());
    EXPECT_EQ(tool.mouseMove(contextFor(&tool)), 1);
    EXPECT_EQ(tool.mouseUp(contextFor(&tool)), 2);
    EXPECT_FALSE(cacheController()->isPreview());
}

TEST_F(EditTools, AModifierAskingToStayStaysAndTheOtherIsCommittedAndDeleted)
{
    GraphicEditTool tool(QByteArrayLiteral("krel.test.graphic_edit"));
    tool.addModifier(new NotedModifier(&log, "A", 1));
    tool.addModifier(new NotedModifier(&log, "B", 0));
    EXPECT_TRUE(log.isEmpty()) << "no press is stored, so nothing is replayed";
    EXPECT_EQ(tool.mouseDown(contextFor(&tool)), 1);
    // A answered 1 and stays listed, and the release returns 1, not the 2 seen when no modifier is
    // there. B answered 0, so it is committed first and deleted second. Both entries are in the
    // log as soon as mouseUp returns, so the deletion is not deferred.
    EXPECT_EQ(tool.mouseUp(contextFor(&tool)), 1);
    EXPECT_EQ(log, (QStringList {"A:press", "B:press", "A:release", "B:release", "B:commit", "B:deleted"}));
    ASSERT_EQ(tool.temporaryModifiers().size(), 1);
    EXPECT_TRUE(tool.hasModifiers());
}

TEST_F(EditTools, AModifierAddedDuringAPressReceivesItButNotAfterTheRelease)
{
    GraphicEditTool tool(QByteArrayLiteral("krel.test.graphic_edit"));
    // Calling only the modifier half of the press is enough to store it. The list is still empty
    // at this point, so the "A:press" entry can come only from the replay in addModifier.
    tool.mouseDownModifiers(contextFor(&tool));
    tool.addModifier(new NotedModifier(&log, "A", 1));
    EXPECT_EQ(log, QStringList {"A:press"});
    // The release drops the stored press. That is why B, added afterwards, gets no press, although
    // A received one on being added.
    tool.mouseUp(contextFor(&tool));
    log.clear();
    tool.addModifier(new NotedModifier(&log, "B", 0));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(EditTools, ClearingNeverCommitsAndCommittingGoesInOrder)
{
    GraphicEditTool tool(QByteArrayLiteral("krel.test.graphic_edit"));
    tool.addModifier(new NotedModifier(&log, "A", 0));
    tool.addModifier(new NotedModifier(&log, "B", 0));
    // Each modifier is committed and deleted before the next one is touched, so the log reads in
    // pairs and not as two commits followed by two deletions.
    tool.commitModifiers();
    EXPECT_EQ(log, (QStringList {"A:commit", "A:deleted", "B:commit", "B:deleted"}));
    log.clear();
    tool.addModifier(new NotedModifier(&log, "C", 0));
    tool.clearModifiers();
    EXPECT_EQ(log, QStringList {"C:deleted"});
    EXPECT_FALSE(tool.hasModifiers());
}

TEST_F(EditTools, ModifiersStillListedGoWithTheToolUncommitted)
{
    {
        GraphicEditTool tool(QByteArrayLiteral("krel.test.graphic_edit"));
        tool.addModifier(new NotedModifier(&log, "A", 1));
    }
    {
        VirudiNodeEditTool tool(QByteArrayLiteral("krel.test.node_edit"), QByteArrayLiteral("krel.test.none"), 1);
        tool.addModifier(new NotedNodeModifier(&log, "B", 1, &tool));
    }
    EXPECT_EQ(log, (QStringList {"A:deleted", "B:deleted"}));
}

TEST_F(EditTools, UndoWithoutNodesRecordsNothing)
{
    UndoManager* undo = UndoManager::current();
    ASSERT_TRUE(undo);
    QSignalSpy added(undo, &UndoManager::addedToStack);
    QSignalSpy changed(undo, &UndoManager::changed);
    GraphicEditTool graphic(QByteArrayLiteral("krel.test.graphic_edit"));
    // An empty node list must leave the undo stack alone: neither signal may fire, for the graphic
    // tool or for the node tool. The spies are connected first so that no emission is missed.
    graphic.createUndo(QStringLiteral("Edit"), {});
    VirudiNodeEditTool node(QByteArrayLiteral("krel.test.node_edit"), QByteArrayLiteral("krel.test.none"), 1);
    node.createUndo(QStringLiteral("Edit"), {});
    EXPECT_EQ(added.count(), 0);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(EditTools, NodeEditToolKeepsAskingModifiersUntilTheDrawingEnds)
{
    // The last constructor argument is the number of steps in a drawing, here two, so the first
    // release moves on and the second one finishes.
    VirudiNodeEditTool tool(QByteArrayLiteral("krel.test.node_edit"), QByteArrayLiteral("krel.test.none"), 2);
    EXPECT_EQ(tool.mouseDown(contextFor(&tool)), 0);
    EXPECT_EQ(tool.mouseMove(contextFor(&tool)), 1);

    tool.addModifier(new NotedNodeModifier(&log, "A", 0, &tool));
    tool.addModifier(new NotedNodeModifier(&log, "B", 1, &tool));
    // The earlier mouseDown found no modifiers and left no press to replay, so A and B hear
    // nothing on being added. The explicit mouseDownModifiers call below delivers a press to both
    // and stores it, and C then gets it by replay.
    EXPECT_TRUE(log.isEmpty());
    tool.mouseDownModifiers(contextFor(&tool));
    tool.addModifier(new NotedNodeModifier(&log, "C", 1, &tool));
    EXPECT_EQ(tool.mouseMove(contextFor(&tool)), 1);
    ToolContext key = contextFor(&tool);
    key.key = Qt::Key_A;
    tool.keyDown(key);
    EXPECT_EQ(log, (QStringList {"A:press", "B:press", "C:press", "A:move", "B:move", "C:move", "A:key", "B:key",
                                 "C:key"}));
    log.clear();
    // The first step of two: B and C stay, A is done.
    EXPECT_EQ(tool.mouseUp(contextFor(&tool, 5.0)), 1);
    EXPECT_EQ(log, (QStringList {"A:release", "A:commit", "A:deleted", "B:release", "C:release"}));
    EXPECT_EQ(tool.currentStep(), 1);
    log.clear();
    tool.mouseDown(contextFor(&tool));
    EXPECT_EQ(log, (QStringList {"B:press", "C:press"}));
    log.clear();
    // The last step ends the drawing: those that asked to stay are deleted
    // without being committed.
    EXPECT_EQ(tool.mouseUp(contextFor(&tool, 5.0)), 2);
    EXPECT_EQ(log, (QStringList {"B:release", "C:release", "B:deleted", "C:deleted"}));
    EXPECT_TRUE(tool.temporaryModifiers().isEmpty());
    EXPECT_EQ(tool.currentStep(), 0);
}

TEST_F(EditTools, AModifierCanAdvanceItsToolsDrawing)
{
    // Three steps leave room to advance: one stepComplete goes from step 0 to step 1 without
    // ending the drawing. The modifier is never added to the tool, so the tool does not delete
    // this stack object.
    VirudiNodeEditTool tool(QByteArrayLiteral("krel.test.node_edit"), QByteArrayLiteral("krel.test.none"), 3);
    NodeToolModifier modifier(&tool);
    EXPECT_EQ(modifier.tool(), &tool);
    modifier.stepComplete();
    EXPECT_EQ(tool.currentStep(), 1);
}

// An edit tool that adds one modifier on every press, as the vector edit
// tools do, driven through the canvas.
class PressEditTool : public GraphicEditTool
{
public:
    // Static because the tool manager builds the tool through a factory without arguments. It must
    // be set before the first press, since mouseDown hands it to the new modifier.
    static QStringList* log;
    PressEditTool() : GraphicEditTool(QByteArrayLiteral("krel.plugin.tool.test_press_edit")) {}
    int mouseDown(const ToolContext& context) override
    {
        // The order matters: this call stores the press, addModifier then replays it to the new
        // modifier, and the base mouseDown delivers it once more to the whole list. M therefore
        // logs two presses.
        mouseDownModifiers(context);
        addModifier(new NotedModifier(log, QStringLiteral("M"), 0));
        return GraphicEditTool::mouseDown(context);
    }
};

QStringList* PressEditTool::log = nullptr;

class EditToolCanvas : public ToolCanvasTest
{
};

TEST_F(EditToolCanvas, AGestureOnTheCanvasCommitsItsModifierOnRelease)
{
    QStringList log;
    PressEditTool::log = &log;
    // The guard avoids registering the same name twice when the test is repeated in one process.
    if (!tools()->hasTool("krel.plugin.tool.test_press_edit"))
        tools()->registerPluginTool(
            "krel.plugin.tool.test_press_edit", [] { return new PressEditTool; }, ToolManager::AlwaysEnabled, {});
    tools()->activateTool("krel.plugin.tool.test_press_edit");
    ASSERT_TRUE(dynamic_cast<PressEditTool*>(tools()->currentTool()));
    press(200, 150);
    moveTo(230, 160, Qt::LeftButton);
    EXPECT_TRUE(cacheController()->isPreview());
    release(230, 160);
    EXPECT_FALSE(cacheController()->isPreview());
    // The press reached the new modifier once, replayed when it was added
    // and then again from the tool's own press.
    EXPECT_EQ(log.first(), QStringLiteral("M:press"));
    EXPECT_TRUE(log.contains(QStringLiteral("M:move")));
    // Only the last three entries are compared, so the number of presses and moves before them
    // does not matter.
    EXPECT_EQ(log.mid(log.size() - 3),
              (QStringList {"M:release", "M:commit", "M:deleted"}));
    // The log is a local variable, so the static pointer must not keep its address once the test
    // returns.
    PressEditTool::log = nullptr;
}

} // namespace edit_tools_test
} // namespace krel::test
