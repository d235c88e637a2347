// The raster transform tool, made through its factory (the plug-in keeps it
// unregistered) and handed to the tool manager, driven on the canvas.

#include "pixel_program_fixture.h"

#include "plugins/pixels/tools/raster_transform_tool.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"

#include "studio/tools/tool_context.h"
#include "studio/tools/tool_manager.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace transform_tool_test {

using namespace krel::pixels;

// Drives the raster transform tool over one solid layer in a 200 x 100 scene. SetUp builds scene,
// layer and canvas before it hands the tool to the manager, then reads the tool back as the
// current one, so the tests hold the object that canvas drags reach. Each drag is judged by its
// effects: the scene record, the undo size, the move nodes made and the position of the pixel
// selection.
class TransformTool : public PixelProgramTest
{
protected:
    void SetUp() override
    {
        PixelProgramTest::SetUp();
        openScene(200, 100);
        layer = solidLayer(QStringLiteral("Pixels"));
        // A fatal assertion here or below ends SetUp, and GoogleTest then skips the test body, so
        // no test runs with a null tool.
        ASSERT_TRUE(showCanvas());
        core::tools()->setTool(RasterTransformTool::createTool());
        tool = qobject_cast<RasterTransformTool*>(core::tools()->currentTool());
        ASSERT_TRUE(tool);
    }
    Layer* layer = nullptr;
    RasterTransformTool* tool = nullptr;
};

TEST_F(TransformTool, IsUnregisteredAndSetsPixelModeWithoutSnapping)
{
    // The tool carries an id that the manager does not list: setTool accepts the object itself,
    // without a registry entry.
    EXPECT_FALSE(core::tools()->hasTool("krel.plugin.tool.raster_transform"));
    EXPECT_EQ(tool->id(), QByteArray("krel.plugin.tool.raster_transform"));
    EXPECT_EQ(tool->selectionLayerFeatures(), 0x4000u);
    EXPECT_EQ(int(core::selection()->selectionMode()), 64);
    EXPECT_FALSE(tool->useContinuousSnapping());
    EXPECT_EQ(tool->cursor(CursorStyle(0)).shape(), Qt::ArrowCursor);
    EXPECT_TRUE(tool->parameterIds().isEmpty());
}

TEST_F(TransformTool, APressOutsideTheSelectionAnswersTwoAndChangesNothing)
{
    selectPixels(10, 20, 30, 30);
    select({layer});
    const QByteArray before = record();
    const int undos = undoSize();
    ToolContext context;
    context.viewport = controller();
    // The point lies well beyond the selection that starts at (10, 20).
    context.scenePosition = point_d(120, 70);
    EXPECT_EQ(tool->mouseDown(context), 2);
    // On the canvas too: the drag that follows moves nothing.
    drag(point_d(120, 70), point_d(130, 80));
    EXPECT_EQ(record(), before);
    EXPECT_EQ(undoSize(), undos);
    EXPECT_EQ(m_scene->pixelSelection()->position, point_d(10, 20));
}

TEST_F(TransformTool, WithoutASelectionAnyPressAppendsAMoveNodeAsOneStep)
{
    select({layer});
    const QByteArray before = record();
    const int undos = undoSize();
    drag(point_d(120, 70), point_d(127, 65));
    const QList<Node*> made = nodesOfKind(kTransformPixels);
    ASSERT_EQ(made.size(), 1);
    // The node holds the drag's offset: 127 - 120 = 7 and 65 - 70 = -5.
    EXPECT_EQ(positionOf(made.first()), point_d(7, -5));
    EXPECT_EQ(core::selection()->currentNodeSelection(), QList<Node*>({made.first()}));
    // No group may stay open after the release, or later edits would join this drag.
    EXPECT_EQ(UndoManager::current()->openGroup(), nullptr);
    EXPECT_GE(undoSize(), undos + 1);
    // The comma makes undo and pop one loop body. The loop ends only because pop shrinks the stack
    // back to its size before the drag.
    while (undoSize() > undos)
        UndoManager::current()->undo(), UndoManager::current()->pop();
    settle();
    EXPECT_EQ(record(), before);
}

TEST_F(TransformTool, ASelectedMoveNodeIsReusedAndDragsContinueFromTheLastOne)
{
    selectPixels(10, 20, 30, 30);
    select({layer});
    drag(point_d(20, 30), point_d(25, 33));
    QList<Node*> made = nodesOfKind(kTransformPixels);
    ASSERT_EQ(made.size(), 1);
    Node* node = made.first();
    // The offset (5, 3) goes to the node and to the selection alike, which moves from (10, 20) to
    // (15, 23).
    EXPECT_EQ(positionOf(node), point_d(5, 3));
    EXPECT_EQ(m_scene->pixelSelection()->position, point_d(15, 23));

    // The new node is selected: the next drag moves it on, inside the
    // moved selection, and makes no node.
    ASSERT_EQ(core::selection()->currentNodeSelection(), QList<Node*>({node}));
    // This press is still inside the selection, now at (15, 23). The offset (10, -2) adds to what
    // is there: the node goes from (5, 3) to (15, 1), the selection to (25, 21).
    drag(point_d(20, 30), point_d(30, 28));
    EXPECT_EQ(nodesOfKind(kTransformPixels).size(), 1);
    EXPECT_EQ(positionOf(node), point_d(15, 1));
    EXPECT_EQ(m_scene->pixelSelection()->position, point_d(25, 21));
}

} // namespace transform_tool_test
} // namespace krel::test
