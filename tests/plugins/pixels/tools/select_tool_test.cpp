// The raster selection tool activated through the tool manager and driven
// with presses, drags, modifiers and keys on the viewport canvas.

#include "pixel_program_fixture.h"

#include "plugins/pixels/tools/raster_select_layer.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"

#include "studio/graph/undo_group.h"
#include "studio/tools/tool_context.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/pixel_selection_layer.h"
#include "studio/viewport/uber_selection_layer.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

#include <gtest/gtest.h>

namespace krel::test {
namespace select_tool_test {

using namespace krel::pixels;

// Checks the raster selection tool from the outside: synthetic mouse and key events go to the
// canvas, and the results are read back from the scene's pixel selection, its nodes and the undo
// stack. SetUp builds the scene and two layers, shows the canvas and only then activates the tool,
// since the controller comes from the canvas. A press outside the selected pixels draws a new
// shape, while one inside moves the pixels, or just the outline with Ctrl, so the start point of a
// drag decides which path a test takes. Marquee modes 0 to 3 give rectangle, lasso, ellipse and
// paint.
class SelectTool : public PixelProgramTest
{
protected:
    void SetUp() override
    {
        PixelProgramTest::SetUp();
        openScene(200, 100);
        first = solidLayer(QStringLiteral("First"));
        second = solidLayer(QStringLiteral("Second"));
        // The canvas has to exist from here on, because controller() returns null without it and
        // the next lines dereference the result.
        ASSERT_TRUE(showCanvas());
        controller()->setMarqueeMode(0);
        // The paint test's expected bounds are worked out from this radius of 5.
        controller()->setPaintSelectionRadius(5);
        tool = activateSelectTool();
        ASSERT_TRUE(tool);
    }
    void TearDown() override
    {
        // One variant of CutShort destroys the canvas in its body, so there may be no controller
        // left. The reset also has to come before the base TearDown, which drops the canvas
        // itself.
        if (controller()) {
            controller()->setMarqueeMode(0);
            controller()->setPaintSelectionRadius(20);
        }
        PixelProgramTest::TearDown();
    }
    // Fetched from the scene on each call, so a test that replaces the selection between two
    // checks does not hold on to an old raster.
    const Raster* selection() const { return m_scene->pixelSelection(); }
    bounds_i selected() const { return m_scene->pixelSelectionBounds(); }
    // How many selected pixels hold each value class.
    struct Census
    {
        int full = 0;
        int partial = 0;
    };
    // Counts pixels of 255 as full and 1 to 254 as partial; zeros are left out. A missing raster
    // gives 0 and 0. A hard-edged 30 by 30 box gives full 900, partial 0, so a partial count above
    // 0 means soft edges.
    Census census() const
    {
        Census c;
        const Raster* r = selection();
        if (!r || !r->pixelData())
            return c;
        for (unsigned j = 0; j < r->height(); ++j)
            for (unsigned i = 0; i < r->width(); ++i) {
                // Rows are stepped by scanWidth and pixels by pitch, so the count does not depend
                // on rows being packed tightly.
                const int v = r->pixelData()[j * r->scanWidth() + i * r->pitch()];
                if (v == 255)
                    ++c.full;
                else if (v > 0)
                    ++c.partial;
            }
        return c;
    }
    RasterSelectLayer* layer() const
    {
        return dynamic_cast<RasterSelectLayer*>(controller()->findLayerByType(RasterSelectLayer::LayerId));
    }
    // Whether the layer draws anything now.
    bool layerDraws()
    {
        // Paints the layer into an empty image of the canvas's size and looks for a pixel that is
        // not fully transparent. A layer that is not found counts as drawing nothing.
        RasterSelectLayer* l = layer();
        if (!l)
            return false;
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so without the fill the alpha scan below could find
        // leftovers.
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is read.
            QPainter painter(&image);
            // The row accessor is empty, so only what the layer draws through the painter is
            // counted.
            l->paint(&painter, row_accessor<unsigned char>(), controller()->transform(), bounds_d(0, 0, 400, 300));
        }
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0)
                    return true;
        return false;
    }

    Layer* first = nullptr;
    Layer* second = nullptr;
    RasterSelectTool* tool = nullptr;
};

TEST_F(SelectTool, ActivationSetsPixelModeFeaturesSnappingAndTheHint)
{
    // The mode and the feature bits are compared with plain numbers, so a change to the value of
    // either constant shows up here.
    EXPECT_EQ(int(core::selection()->selectionMode()), 64);
    EXPECT_EQ(tool->selectionLayerFeatures(), 0x4000u);
    // Masked, because the selection layer may carry other feature bits besides the tool's.
    EXPECT_EQ(controller()->selectionLayer()->features() & 0x4000u, 0x4000u);
    EXPECT_TRUE(tool->useContinuousSnapping());
    EXPECT_EQ(tool->id(), QByteArray("krel.plugin.tool.raster_select"));
    using Codes = QList<HintOption::ActionCode>;
    // List equality also compares the order, so the hints have to come in just this sequence.
    const QList<HintOption> expected = {HintOption(QStringLiteral("Clear Selection"), Codes{HintOption::LeftClick}),
                                        HintOption(QStringLiteral("Draw Selection Shape"), Codes{HintOption::Drag}),
                                        HintOption(QStringLiteral("Remove from Selection"), Codes{HintOption::Alt}),
                                        HintOption(QStringLiteral("Move Selection"), Codes{HintOption::Ctrl}),
                                        HintOption(QStringLiteral("Add to Selection"), Codes{HintOption::Shift})};
    EXPECT_EQ(tool->hint().options, expected);
    EXPECT_EQ(tool->parameterIds(), QList<unsigned int>({0u}));
    EXPECT_EQ(tool->parameterData(0, Parameter::NameRole).toString(), QStringLiteral("Antialias"));
    EXPECT_EQ(tool->parameterData(0, Parameter::ViewFlagsRole).toInt(), 1);
    EXPECT_TRUE(tool->parameterValue(0).toBool());
    // The layer made for the tool sits in the viewport.
    EXPECT_TRUE(layer());
}

TEST_F(SelectTool, TheCursorIsTheHandOverSelectedPixelsOnly)
{
    selectPixels(10, 20, 30, 30);
    // The first move over the canvas enters it; the next ones hover.
    moveTo(at(130, 80), Qt::NoButton);
    // The selection covers 10 to 40 by 20 to 50, so (25, 35) lies on it and (120, 70) below does
    // not.
    moveTo(at(25, 35), Qt::NoButton);
    EXPECT_TRUE(tool->isHoveringSelection());
    EXPECT_EQ(tool->cursor(CursorStyle(0)).shape(), Qt::PointingHandCursor);
    moveTo(at(120, 70), Qt::NoButton);
    EXPECT_FALSE(tool->isHoveringSelection());
    EXPECT_EQ(tool->cursor(CursorStyle(0)).shape(), Qt::ArrowCursor);
}

TEST_F(SelectTool, RectanglesReplaceAddAndRemove)
{
    drag(point_d(10, 20), point_d(40, 50));
    ASSERT_TRUE(m_scene->hasPixelSelection());
    // The far edges are exclusive: 10 to 40 by 20 to 50 is 30 × 30 = 900 pixels, with no soft
    // edge.
    EXPECT_EQ(selected(), bounds_i(10, 20, 40, 50));
    EXPECT_EQ(census().full, 900);
    EXPECT_EQ(census().partial, 0);

    // Beside it with Shift: the union.
    drag(point_d(40, 20), point_d(60, 50), Qt::ShiftModifier);
    EXPECT_EQ(selected(), bounds_i(10, 20, 60, 50));
    EXPECT_EQ(census().full, 50 * 30);

    // Over its middle with Alt: the overlap goes.
    drag(point_d(30, 10), point_d(50, 60), Qt::AltModifier);
    // The drag covers 30 to 50 in x and the full height, taking 20 × 30 = 600 of the 1500 pixels
    // and leaving 900. The bounds stay the same because columns remain on both sides of the gap.
    EXPECT_EQ(selected(), bounds_i(10, 20, 60, 50));
    EXPECT_EQ(census().full, 30 * 30);
    // Zero rather than -1: the point still lies within the selection raster but is no longer
    // selected.
    EXPECT_EQ(greyAt(selection(), 35, 30), 0);
    EXPECT_EQ(greyAt(selection(), 15, 30), 255);
    EXPECT_EQ(greyAt(selection(), 55, 30), 255);

    // A drag without modifiers starting outside replaces it.
    drag(point_d(100, 60), point_d(110, 70));
    EXPECT_EQ(selected(), bounds_i(100, 60, 110, 70));
}

TEST_F(SelectTool, EllipsesRunFromTheMirroredStartAndAntialiasOnlyWhenAsked)
{
    controller()->setMarqueeMode(2);
    tool->setParameterValue(RasterSelectTool::AntialiasParameter, false);
    drag(point_d(60, 50), point_d(80, 60));
    ASSERT_TRUE(m_scene->hasPixelSelection());
    // The box runs from 2 × start − current = (40, 40) to (80, 60).
    const bounds_i b = selected();
    EXPECT_GE(b.x1, 40);
    EXPECT_GE(b.y1, 40);
    EXPECT_LE(b.x2, 80);
    EXPECT_LE(b.y2, 60);
    // Two units of slack in each direction allow for the thin tips of the ellipse, where a
    // hard-edged fill may leave out the outermost pixels.
    EXPECT_GE(b.x2 - b.x1, 38);
    EXPECT_GE(b.y2 - b.y1, 18);
    EXPECT_EQ(greyAt(selection(), 60, 50), 255);
    EXPECT_EQ(census().partial, 0);
    // Half axes of 20 and 10 give an area of about 628 pixels, so 500 leaves room for rounding at
    // the edge.
    EXPECT_GT(census().full, 500);

    // Started outside the selection, the next ellipse replaces it.
    tool->setParameterValue(RasterSelectTool::AntialiasParameter, true);
    drag(point_d(140, 50), point_d(160, 60));
    EXPECT_EQ(greyAt(selection(), 140, 50), 255);
    EXPECT_GT(census().partial, 0);
}

TEST_F(SelectTool, ALassoFillsItsPolygon)
{
    controller()->setMarqueeMode(1);
    tool->setParameterValue(RasterSelectTool::AntialiasParameter, false);
    const QPoint a = at(20, 20);
    pressAt(a);
    // The moves are sent one by one because drag() only follows a straight line. The path stops at
    // (20, 21), one unit short of its start, and the fill still has to reach all four sides of the
    // square.
    for (const point_d& p : {point_d(80, 20), point_d(80, 80), point_d(20, 80), point_d(20, 21)})
        moveTo(at(p.x, p.y), Qt::LeftButton);
    releaseAt(at(20, 21));
    ASSERT_TRUE(m_scene->hasPixelSelection());
    EXPECT_EQ(census().partial, 0);
    EXPECT_EQ(greyAt(selection(), 50, 50), 255);
    const bounds_i b = selected();
    EXPECT_EQ(b, bounds_i(20, 20, 80, 80));
}

TEST_F(SelectTool, AClickClearsTheSelection)
{
    selectPixels(10, 20, 30, 30);
    clickAt(at(120, 70));
    EXPECT_FALSE(m_scene->hasPixelSelection());

    // With Shift held, a click inside clears it too.
    selectPixels(10, 20, 30, 30);
    // Shift makes the difference here: a plain click at the same point would keep the selection
    // and append move nodes, as AClickInsideStillAppendsTheMoveNodesUnmoved shows.
    clickAt(at(20, 30), Qt::ShiftModifier);
    EXPECT_FALSE(m_scene->hasPixelSelection());
}

TEST_F(SelectTool, ControlDragInsideMovesTheOutlineOnlyInWholeUnits)
{
    // At scale 2 the pointer moves in half units.
    controller()->setTransform(trans_affine::scaling(2.0) * trans_affine::translation(20, 10));
    settle();
    selectPixels(10, 20, 30, 30);
    // With a layer selected, a drag that ignored Ctrl would append a move node, which the last
    // check of this test would catch.
    select({first});
    const QByteArray before = record();
    const int undos = undoSize();
    // Taken after the transform is set, since at() maps through the controller's current view.
    const QPoint a = at(20, 30);
    pressAt(a, Qt::ControlModifier);
    moveTo(a + QPoint(5, 3), Qt::LeftButton, Qt::ControlModifier);
    // 2.5 and 1.5 units round away from zero.
    EXPECT_EQ(selection()->position, point_d(13, 22));
    // Offsets count from the press, not from the previous move: -5 pixels is -2.5 units, rounded
    // to -3, and 10 - 3 = 7. Added to the previous position, it would give 10 instead.
    moveTo(a + QPoint(-5, 2), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(selection()->position, point_d(7, 21));
    // No move is sent to this point first, so the release itself has to apply the last offset: 8
    // pixels are 4 units, giving (14, 24).
    releaseAt(a + QPoint(8, 8), Qt::ControlModifier);
    EXPECT_EQ(selection()->position, point_d(14, 24));
    // Moving the outline changes neither the scene's record nor the undo stack.
    EXPECT_EQ(record(), before);
    EXPECT_EQ(undoSize(), undos);
    EXPECT_TRUE(nodesOfKind(kTransformPixels).isEmpty());
}

TEST_F(SelectTool, DraggingSelectedPixelsAppendsOneMoveNodePerLayerInOneUndoStep)
{
    ASSERT_TRUE(rendered(first));
    selectPixels(10, 20, 30, 30);
    select({first, second});
    const QByteArray before = record();
    const QByteArray beforeText = structureOf(m_scene);
    const int undos = undoSize();

    // The callback runs after the last move with the button still down, the only time the moving
    // state can be seen.
    drag(point_d(20, 30), point_d(32, 38), Qt::NoModifier, [&] {
        // The layer draws nothing while pixels move.
        EXPECT_TRUE(tool->isMovingPixels());
        EXPECT_FALSE(layerDraws());
    });
    const QList<Node*> made = nodesOfKind(kTransformPixels);
    // The drag sends four moves, yet each selected layer gets one node, which the later moves
    // update.
    ASSERT_EQ(made.size(), 2);
    for (Node* node : made)
        EXPECT_EQ(positionOf(node), point_d(12, 8));
    // The nodes may come in either order: if the first one belongs to `first`, the other has to
    // belong to `second`; otherwise the first one has to.
    EXPECT_EQ(made.at(0)->layer() == first ? made.at(1)->layer() : made.at(0)->layer(), second);
    QList<Node*> chosen = core::selection()->currentNodeSelection();
    // Sorted by pointer so that the two lists compare as sets. The new nodes have replaced the
    // layers as the node selection.
    std::sort(chosen.begin(), chosen.end());
    QList<Node*> expected = made;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(chosen, expected);
    // The outline travels with the pixels: (10, 20) plus (12, 8).
    EXPECT_EQ(selection()->position, point_d(22, 28));
    EXPECT_EQ(UndoManager::current()->openGroup(), nullptr);
    EXPECT_EQ(undoSize(), undos + 1);

    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(structureOf(m_scene).toStdString(), beforeText.toStdString());
    EXPECT_EQ(record(), before);
}

TEST_F(SelectTool, DraggingSelectedPixelsInAZoomedViewMovesThemOnlyInWholeUnits)
{
    // At scale 2 the pointer moves in half units.
    controller()->setTransform(trans_affine::scaling(2.0) * trans_affine::translation(20, 10));
    settle();
    selectPixels(10, 20, 30, 30);
    select({first});
    const QPoint a = at(20, 30);
    pressAt(a);
    // 2.5 and 1.5 units round away from zero, as the outline's move does.
    moveTo(a + QPoint(5, 3), Qt::LeftButton);
    // The node exists while the button is still down, so the same pointer can be followed through
    // the remaining moves.
    const QList<Node*> made = nodesOfKind(kTransformPixels);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(positionOf(made.first()), point_d(3, 2));
    EXPECT_EQ(selection()->position, point_d(13, 22));
    moveTo(a + QPoint(-5, 2), Qt::LeftButton);
    // The node holds the offset from the press, (-3, 1), while the selection raster holds its
    // place in the scene, (10 - 3, 20 + 1).
    EXPECT_EQ(positionOf(made.first()), point_d(-3, 1));
    EXPECT_EQ(selection()->position, point_d(7, 21));
    // A step within the same whole unit moves nothing.
    moveTo(a + QPoint(-6, 2), Qt::LeftButton);
    EXPECT_EQ(positionOf(made.first()), point_d(-3, 1));
    EXPECT_EQ(selection()->position, point_d(7, 21));
    moveTo(a + QPoint(9, 7), Qt::LeftButton);
    releaseAt(a + QPoint(9, 7));
    // 9 and 7 pixels are 4.5 and 3.5 units, rounded to 5 and 4.
    EXPECT_EQ(positionOf(made.first()), point_d(5, 4));
    EXPECT_EQ(selection()->position, point_d(15, 24));
    EXPECT_EQ(UndoManager::current()->openGroup(), nullptr);
}

TEST_F(SelectTool, AClickInsideStillAppendsTheMoveNodesUnmoved)
{
    selectPixels(10, 20, 30, 30);
    select({first});
    clickAt(at(20, 30));
    const QList<Node*> made = nodesOfKind(kTransformPixels);
    ASSERT_EQ(made.size(), 1);
    // Without a move between press and release the node keeps a zero offset, and the pixel
    // selection survives, unlike after a click outside it.
    EXPECT_EQ(positionOf(made.first()), point_d(0, 0));
    EXPECT_TRUE(m_scene->hasPixelSelection());
    EXPECT_EQ(UndoManager::current()->openGroup(), nullptr);
}

TEST_F(SelectTool, WithoutSelectedNodesAPixelDragMakesNothingAndLeavesNoGroup)
{
    selectPixels(10, 20, 30, 30);
    // The press below still lands on selected pixels, so the drag takes the moving path but finds
    // no layer to append a node to.
    core::selection()->clearSelection();
    const QByteArray before = record();
    const int undos = undoSize();
    drag(point_d(20, 30), point_d(35, 40));
    EXPECT_TRUE(nodesOfKind(kTransformPixels).isEmpty());
    EXPECT_EQ(record(), before);
    EXPECT_EQ(undoSize(), undos);
    EXPECT_EQ(UndoManager::current()->openGroup(), nullptr);
    // Nothing moved, not even the outline.
    EXPECT_EQ(selection()->position, point_d(10, 20));
}

// A move cut short still closes its undo group: by switching the tool or
// by closing the viewport before the release.
class CutShort : public SelectTool, public ::testing::WithParamInterface<bool>
{
};

TEST_P(CutShort, TheMoveClosesItsGroupAndUndoesAsOneStep)
{
    selectPixels(10, 20, 30, 30);
    select({first});
    const QByteArray before = record();
    const int undos = undoSize();
    const QPoint a = at(20, 30);
    pressAt(a);
    moveTo(a + QPoint(6, 4), Qt::LeftButton);
    // Has to hold before the interruption; otherwise finding no open group afterwards would prove
    // nothing.
    ASSERT_TRUE(UndoManager::current()->openGroup());
    if (GetParam())
        core::tools()->setTool(nullptr);
    else
        canvas.reset();
    settle();
    EXPECT_EQ(UndoManager::current()->openGroup(), nullptr);
    EXPECT_EQ(undoSize(), undos + 1);
    const QList<Node*> made = nodesOfKind(kTransformPixels);
    ASSERT_EQ(made.size(), 1);
    // The offset reached before the interruption is kept, not rolled back: at scale 1, 6 and 4
    // pixels are 6 and 4 units.
    EXPECT_EQ(positionOf(made.first()), point_d(6, 4));
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(record(), before);
}

// Bool() runs the test with false, which closes the viewport, and with true, which switches the
// tool.
INSTANTIATE_TEST_SUITE_P(ToolSwitchedOrViewportClosed, CutShort, ::testing::Bool());

TEST_F(SelectTool, PaintModePaintsWhiteDabsErasesWithAltAndKeepsThePaintingOnRelease)
{
    controller()->setMarqueeMode(3);
    QByteArray beforeRelease;
    drag(point_d(50, 50), point_d(70, 50), Qt::NoModifier, [&] {
        // A deep copy of the bytes, so that changes made to the raster on release cannot alter
        // what is compared afterwards.
        beforeRelease = QByteArray(reinterpret_cast<const char*>(selection()->pixelData()), int(selection()->byteSize));
        EXPECT_FALSE(layerDraws());
    });
    ASSERT_TRUE(m_scene->hasPixelSelection());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(selection()->pixelData()), int(selection()->byteSize)),
              beforeRelease);
    EXPECT_EQ(greyAt(selection(), 60, 50), 255);
    EXPECT_EQ(greyAt(selection(), 70, 50), 255);
    const bounds_i b = selected();
    // Dab centres run from x = 50 to 70 at y = 50, so a radius of 5 spans about 45 to 75 by 45 to
    // 55. The limits add a small margin around that.
    EXPECT_GE(b.x1, 45 - 6);
    EXPECT_LE(b.x2, 75 + 1);
    EXPECT_GE(b.y1, 45 - 1);
    EXPECT_LE(b.y2, 55 + 1);
    // The dabs are round and soft-edged.
    EXPECT_GT(census().partial, 0);

    // Alt paints black into the existing selection.
    drag(point_d(60, 40), point_d(60, 60), Qt::AltModifier);
    ASSERT_TRUE(m_scene->hasPixelSelection());
    EXPECT_EQ(greyAt(selection(), 60, 50), 0);
    // The Alt stroke runs down x = 60 and reaches about 55 to 65, so x = 52 keeps its white while
    // (60, 50) turns to 0.
    EXPECT_EQ(greyAt(selection(), 52, 50), 255);
}

TEST_F(SelectTool, TheLayerOutlinesADraggedShapeButNotAClick)
{
    const QPoint a = at(20, 20);
    pressAt(a);
    EXPECT_FALSE(layerDraws());
    moveTo(at(60, 50), Qt::LeftButton);
    EXPECT_TRUE(layerDraws());
    releaseAt(at(60, 50));
    EXPECT_FALSE(layerDraws());
    // (90, 70) lies outside the shape just drawn, so this click does not start a pixel move.
    clickAt(at(90, 70));
    EXPECT_FALSE(layerDraws());
}

TEST_F(SelectTool, TheDrawnSelectionKeepsItsOutlineOnTheCanvasAfterRelease)
{
    auto* outline = dynamic_cast<PixelSelectionLayer*>(controller()->findLayerByType(PixelSelectionLayer::TypeName));
    ASSERT_TRUE(outline);
    EXPECT_TRUE(outline->isEnabled());
    drag(point_d(10, 20), point_d(40, 50));
    ASSERT_TRUE(m_scene->hasPixelSelection());
    EXPECT_TRUE(outline->isAnimating());

    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // The accessor covers the same memory the painter draws on, so the outline is found
        // whichever of the two the layer uses.
        row_accessor<unsigned char> rows(image.bits(), 400, 300, image.bytesPerLine());
        outline->paint(&painter, rows, controller()->transform(), bounds_d(0, 0, 400, 300));
    }
    // The outline runs just outside the selected box and nowhere inside it.
    const QPoint corner = at(10, 20);
    const QPoint far = at(40, 50);
    int onEdge = 0;
    int inside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 0)
                continue;
            // The inner test leaves a margin of a pixel or two, so a line lying on the border
            // counts as edge. What falls outside both ranges is ignored.
            if (x > corner.x() + 1 && x < far.x() - 2 && y > corner.y() + 1 && y < far.y() - 2)
                ++inside;
            else if (x >= corner.x() - 1 && x <= far.x() && y >= corner.y() - 1 && y <= far.y())
                ++onEdge;
        }
    // Four sides of 30 pixels make about 120, so more than 100 means the outline runs nearly all
    // the way round.
    EXPECT_GT(onEdge, 100);
    EXPECT_EQ(inside, 0);

    // Another tool's mode puts the outline away.
    core::selection()->setSelectionMode(Component(1));
    EXPECT_FALSE(outline->isEnabled());
    core::selection()->setSelectionMode(Component(PixelSelectionLayer::PixelSelectionMode));
    EXPECT_TRUE(outline->isEnabled());
}

TEST_F(SelectTool, DeleteRunsTheDeletePixelsCommandOnlyWithASelectionAndSelectedLayer)
{
    ASSERT_TRUE(rendered(first));
    ToolContext context;
    context.viewport = controller();
    context.key = Qt::Key_Delete;

    // No pixel selection yet: the key is not taken.
    select({first});
    // Called directly to see the return value, which tells whether the key was taken; key() sends
    // the same key through the canvas but returns nothing.
    EXPECT_FALSE(tool->keyDown(context));
    key(Qt::Key_Delete);
    EXPECT_TRUE(nodesOfKind(DeletePixelsNode::IdType).isEmpty());

    // A selection drawn with the tool, but no node selected.
    core::selection()->clearSelection();
    drag(point_d(10, 20), point_d(40, 50));
    ASSERT_TRUE(m_scene->hasPixelSelection());
    EXPECT_FALSE(tool->keyDown(context));

    // Another key is never taken.
    select({first});
    context.key = Qt::Key_A;
    EXPECT_FALSE(tool->keyDown(context));

    // The pixel selection and the selected layer are both in place now, so the key event has to go
    // all the way to a new node on `first`. The context's Key_A plays no part in it.
    key(Qt::Key_Delete);
    settle();
    const QList<Node*> deleting = nodesOfKind(DeletePixelsNode::IdType);
    ASSERT_EQ(deleting.size(), 1);
    EXPECT_EQ(deleting.first()->layer(), first);

    context.key = Qt::Key_Delete;
    // The layer is selected again so that the last check does not depend on what the command left
    // selected. The pixel selection outlives the deletion, so the key is taken once more.
    select({first});
    EXPECT_TRUE(tool->keyDown(context));
}

} // namespace select_tool_test
} // namespace krel::test
