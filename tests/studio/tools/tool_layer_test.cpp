// The tool layer driven through the viewport canvas: the contexts a tool
// receives, its answers as the controller sees them, snapping, keys, and
// what happens to gizmo layers and the selection layer when tools change.

#include "tool_test_support.h"

#include <QKeyEvent>

namespace krel {
namespace tool_layer_test {

using test::NotedGizmo;
using test::RecordingTool;

// Events are sent in two ways: through the canvas helpers when the whole path matters, and
// straight to the tool layer when a test needs the layer's own answer.
class ToolLayerTest : public test::ToolCanvasTest
{
};

TEST_F(ToolLayerTest, TheStandardStackHoldsTheToolLayerAsDocumented)
{
    ToolLayer* layer = toolLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->category(), 7);
    EXPECT_TRUE(layer->isInteractive());
    EXPECT_TRUE(layer->isHidden());
    // The layer draws nothing and is hidden, yet it is interactive and claims even a point far
    // outside the canvas. That is how a tool can receive the mouse wherever it goes.
    EXPECT_FALSE(layer->isRenderable());
    EXPECT_EQ(layer->transformSpace(), ViewportLayer::HierarchyTransformSpace);
    EXPECT_TRUE(layer->contains(point_i(-5000, 7000)));
    EXPECT_EQ(layer->cursor(DarkCursorStyle).shape(), Qt::ArrowCursor);
    EXPECT_EQ(layer->mousePressEvent(nullptr), 0);
}

TEST_F(ToolLayerTest, AToolThatTakesTheGestureCountsItsClicks)
{
    // The setup runs on the new instance. A release answer of 1 keeps the gesture open, which is
    // what lets the click count go on beyond the first click.
    RecordingTool* tool = activateRecording([](RecordingTool* t) { t->releaseAnswer = 1; });
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(toolLayer()->tool(), tool);
    // Activation may already have recorded contexts; clearing them makes index 0 the press below.
    tool->contexts.clear();

    press(100, 100);
    moveTo(120, 110, Qt::LeftButton);
    release(120, 110);
    moveTo(130, 115);
    QList<int> counts;
    for (const ToolContext& c : tool->contexts)
        counts << c.clickCount;
    ASSERT_GE(counts.size(), 4);
    // Press, drag and release belong to the first click and carry 1. The release then raises the
    // counter, so the hover after it already carries 2.
    EXPECT_EQ(counts.mid(0, 3), QList<int>({1, 1, 1}));
    EXPECT_EQ(counts.last(), 2);
    EXPECT_EQ(tool->contexts[0].tool, tool);
    EXPECT_EQ(tool->contexts[0].viewport, controller());
    EXPECT_EQ(tool->contexts[0].viewPosition.x, 100);

    // The release answered 1: the second press of the gesture counts 3.
    press(130, 115);
    EXPECT_EQ(tool->contexts.last().clickCount, 3);
}

TEST_F(ToolLayerTest, ARightPressIsDeclinedAndChangesNothing)
{
    RecordingTool* tool = activateRecording();
    ASSERT_NE(tool, nullptr);
    press(100, 100);
    release(100, 100);
    // The counter and the stored position are taken after a full left click, so the right press
    // has real state that it could disturb.
    const int counter = toolLayer()->clickCount();
    const point_d stored = toolLayer()->storedContext().scenePosition;
    tool->contexts.clear();

    ViewportMouseEvent right(QEvent::MouseButtonPress, point_i(50, 60), Qt::RightButton, Qt::RightButton,
                             Qt::NoModifier);
    // The layer turns the right button away before the tool hears of it: the answer is 0 and the
    // tool records no context.
    EXPECT_EQ(toolLayer()->mousePressEvent(&right), 0);
    EXPECT_TRUE(tool->contexts.isEmpty());
    EXPECT_EQ(toolLayer()->clickCount(), counter);
    EXPECT_EQ(toolLayer()->storedContext().scenePosition.x, stored.x);
}

TEST_F(ToolLayerTest, AToolDecliningThePressKeepsTheCounterAtZeroButStillGetsTheRelease)
{
    RecordingTool* tool = activateRecording([](RecordingTool* t) { t->pressAnswer = 0; });
    ASSERT_NE(tool, nullptr);
    ViewportMouseEvent down(QEvent::MouseButtonPress, point_i(50, 60), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    EXPECT_EQ(toolLayer()->mousePressEvent(&down), 0);
    // The tool's refusal comes back as the layer's answer and keeps the press out of the count.
    EXPECT_EQ(toolLayer()->clickCount(), 0);
    ViewportMouseEvent up(QEvent::MouseButtonRelease, point_i(52, 61), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
    // The declined press did reach the tool and left a context. It is cleared so that the single
    // one expected below is the release.
    tool->contexts.clear();
    EXPECT_EQ(toolLayer()->mouseReleaseEvent(&up), 2);
    ASSERT_EQ(tool->contexts.size(), 1);
    // The stored context moves to the release position, 52, although the gesture was never taken.
    EXPECT_EQ(toolLayer()->storedContext().viewPosition.x, 52);
    // A move answers true whatever the tool says.
    ViewportMouseEvent move(QEvent::MouseMove, point_i(53, 61), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(toolLayer()->mouseMoveEvent(&move), 1);
}

// The first two fields are the tool's snapping flags, the last two say whether the press and the
// drag are then expected at the snap target.
struct SnapCase
{
    bool continuous;
    bool onMove;
    bool pressSnapped;
    bool dragSnapped;
};

class ToolLayerSnapTest : public test::ToolCanvasTest, public ::testing::WithParamInterface<SnapCase>
{
};

TEST_P(ToolLayerSnapTest, AReleaseIsAlwaysSnappedAPressOnlyWithContinuousSnapping)
{
    const SnapCase c = GetParam();
    RecordingTool* tool = activateRecording([c](RecordingTool* t) {
        t->setUseContinuousSnapping(c.continuous);
        t->setSnapOnMove(c.onMove);
        // The snap target is fixed and far from the mouse positions used, so a context that was
        // snapped can be told from one that was not.
        t->snapTo = std::make_unique<point_d>(12.0, 34.0);
    });
    ASSERT_NE(tool, nullptr);
    // Snapping is turned on in the controller as well as in the tool, and off again at the end of
    // the test.
    controller()->setIsSnapEnabled(true);
    tool->contexts.clear();
    tool->log = nullptr;
    press(100, 100);
    moveTo(110, 104, Qt::LeftButton);
    release(110, 104);
    ASSERT_GE(tool->contexts.size(), 3);
    auto snapped = [](const ToolContext& ctx) {
        return ctx.scenePosition.x == 12.0 && ctx.scenePosition.y == 34.0;
    };
    EXPECT_EQ(snapped(tool->contexts.first()), c.pressSnapped);
    EXPECT_EQ(snapped(tool->contexts[1]), c.dragSnapped);
    // The release is checked against no flag: it must be snapped in all four rows, so the final
    // position of a drag lands on the target whatever the tool chose for the way there.
    EXPECT_TRUE(snapped(tool->contexts.last()));
    controller()->setIsSnapEnabled(false);
}

// The four rows cover both flags in every combination. The press result repeats the continuous
// flag and the drag result repeats the move flag, which shows that neither flag affects the
// other's event.
INSTANTIATE_TEST_SUITE_P(Flags, ToolLayerSnapTest,
                         ::testing::Values(SnapCase{false, false, false, false}, SnapCase{true, false, true, false},
                                           SnapCase{false, true, false, true}, SnapCase{true, true, true, true}));

TEST_F(ToolLayerTest, AKeyDuringADragMovesFirstWithTheStoredContext)
{
    QStringList log;
    RecordingTool* tool = activateRecording([&log](RecordingTool* t) {
        t->setKeyTriggersMouseMove(true);
        t->log = &log;
    });
    ASSERT_NE(tool, nullptr);
    press(100, 100);
    moveTo(140, 120, Qt::LeftButton);
    log.clear();
    tool->contexts.clear();
    keyPress(Qt::Key_C, Qt::ShiftModifier);
    // The move comes before the key hook, so a tool in mid-drag can adapt to the new modifiers at
    // once. Both contexts keep the last mouse position, 140, and take the key and Shift from the
    // key event.
    EXPECT_EQ(log, QStringList({"move", "keyDown"}));
    ASSERT_EQ(tool->contexts.size(), 2);
    for (const ToolContext& c : tool->contexts) {
        EXPECT_EQ(c.key, int(Qt::Key_C));
        EXPECT_TRUE(c.modifiers & Qt::ShiftModifier);
        EXPECT_EQ(c.viewPosition.x, 140);
    }
    log.clear();
    // Letting the key go triggers the same pair, so a drag can also return to its state without
    // the modifier.
    keyRelease(Qt::Key_C, Qt::NoModifier);
    EXPECT_EQ(log, QStringList({"move", "keyUp"}));

    // Without a held button only the key hook runs.
    release(140, 120);
    log.clear();
    keyPress(Qt::Key_A);
    EXPECT_EQ(log, QStringList({"keyDown"}));
}

TEST_F(ToolLayerTest, AToolChangeDropsTheOldGizmoBeforeTheNewOneIsMade)
{
    QStringList log;
    int deletions = 0;
    RecordingTool* first = activateRecording([&](RecordingTool* t) {
        t->log = &log;
        t->setSelectionLayerFeatures(0x200000 | 0x2);
        t->makeGizmo = [&] { return new NotedGizmo(&deletions, &log, "first"); };
    });
    ASSERT_NE(first, nullptr);
    // This address is kept to look the layer up in the stack, and is compared but not dereferenced
    // once the tool has changed.
    ViewportLayer* gizmo = toolLayer()->gizmoLayer();
    ASSERT_NE(gizmo, nullptr);
    const std::vector<ViewportLayer*> stack = controller()->layers();
    EXPECT_NE(std::find(stack.begin(), stack.end(), gizmo), stack.end());
    EXPECT_TRUE(controller()->gizmoLayerIsVisible());
    EXPECT_EQ(controller()->selectionLayer()->features(), 0x200002u);

    // The features seen when the second tool makes its gizmo layer.
    unsigned int featuresAtCreation = 1;
    log.clear();
    activateRecording([&](RecordingTool* t) {
        t->log = &log;
        t->makeGizmo = [&]() -> ViewportLayer* {
            // The variable starts at 1, so finding 0 afterwards proves two things: this factory
            // ran, and the old tool's mask was already gone when it did.
            featuresAtCreation = controller()->selectionLayer()->features();
            return nullptr;
        };
    });
    // The old gizmo must be deleted before the new tool is asked for its own, so the two are never
    // in the stack together.
    EXPECT_EQ(log, QStringList({"first:deleted", "createGizmoLayer"}));
    EXPECT_EQ(featuresAtCreation, 0u);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(toolLayer()->gizmoLayer(), nullptr);
    EXPECT_FALSE(controller()->gizmoLayerIsVisible());
    const std::vector<ViewportLayer*> after = controller()->layers();
    EXPECT_EQ(std::find(after.begin(), after.end(), gizmo), after.end());
}

TEST_F(ToolLayerTest, TheToolsRequestsReachTheSelectionLayerAndTheController)
{
    RecordingTool* tool = activateRecording();
    ASSERT_NE(tool, nullptr);
    UberSelectionLayer* selection = controller()->selectionLayer();
    tool->lockSelection();
    EXPECT_TRUE(selection->isLocked());
    tool->unlockSelection();
    EXPECT_FALSE(selection->isLocked());
    // The selection is locked once more on purpose, so that the last check has a lock for the new
    // tool to release.
    tool->lockSelection();

    tool->setSelectionLayerFeatures(0x200000);
    EXPECT_EQ(selection->features(), 0x200000u);
    // The gizmo layer's visibility follows the mask: it is on with 0x200000 and goes off when 0x4
    // replaces it.
    EXPECT_TRUE(controller()->gizmoLayerIsVisible());
    tool->setSelectionLayerFeatures(0x4);
    EXPECT_FALSE(controller()->gizmoLayerIsVisible());

    // The press is held; a surrender hands the next press to the stack.
    QStringList log;
    tool->log = &log;
    press(100, 100);
    // Giving up control in the middle of a press ends the tool's hold on the gesture, so the
    // release that follows must not reach it.
    tool->surrenderControl();
    log.clear();
    release(100, 100);
    EXPECT_TRUE(log.isEmpty());

    // A new tool unlocks the selection.
    activateRecording();
    EXPECT_FALSE(selection->isLocked());
}

TEST_F(ToolLayerTest, ClosingTheViewportDeletesEveryLayerOnce)
{
    int deletions = 0;
    RecordingTool* tool = activateRecording([&](RecordingTool* t) {
        t->makeGizmo = [&] { return new NotedGizmo(&deletions); };
    });
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(toolLayer()->gizmoLayer(), nullptr);
    canvas.reset();
    // One deletion is the exact count wanted: 0 would mean the gizmo was left behind with the
    // viewport gone, 2 that both the stack and the tool layer deleted it.
    EXPECT_EQ(deletions, 1);
    // The tool outlives the viewport and no longer has a listener there.
    tools()->setTool(nullptr);
}

TEST_F(ToolLayerTest, AGizmoLayerTakenOutWithTheToolLayerGoesWithIt)
{
    int deletions = 0;
    activateRecording([&](RecordingTool* t) { t->makeGizmo = [&] { return new NotedGizmo(&deletions); }; });
    ToolLayer* layer = toolLayer();
    ASSERT_NE(layer->gizmoLayer(), nullptr);
    // Removing the tool layer hands it back to the caller, who deletes it below. The gizmo is
    // deleted during the removal, and the layer's pointer to it becomes null, so the later delete
    // does not touch it again.
    controller()->removeLayer(layer);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(layer->gizmoLayer(), nullptr);
    delete layer;
    EXPECT_EQ(deletions, 1);
}

TEST_F(ToolLayerTest, WithoutASceneNoToolIsServed)
{
    RecordingTool* tool = activateRecording();
    ASSERT_EQ(toolLayer()->tool(), tool);
    // Without a scene the layer lets go of the tool, but the manager keeps it. Showing the scene
    // again therefore brings back the same instance, not a fresh one.
    canvas->showScene(nullptr, GraphAddress());
    EXPECT_EQ(toolLayer()->tool(), nullptr);
    canvas->showScene(shown.cache(), GraphAddress());
    EXPECT_EQ(toolLayer()->tool(), tool);
}

TEST_F(ToolLayerTest, HoverAndCursorComeFromTheTool)
{
    QStringList log;
    RecordingTool* tool = activateRecording([&](RecordingTool* t) { t->log = &log; });
    ASSERT_NE(tool, nullptr);
    // Two moves are needed: the first brings the pointer in and the second gives the tool a plain
    // hover.
    moveTo(50, 50);
    moveTo(60, 50);
    EXPECT_TRUE(log.contains("hoverEnter"));
    EXPECT_TRUE(log.contains("hover"));
    EXPECT_EQ(controller()->cursor().pixmap().toImage(), tool->cursor(DarkCursorStyle).pixmap().toImage());
}

} // namespace tool_layer_test
} // namespace krel
