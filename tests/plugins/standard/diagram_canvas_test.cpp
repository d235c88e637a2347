// The diagram canvas as a person uses it inside the graph panel: its zoom
// slider, the edit actions following the selection and the clipboard,
// copy, cut, paste and rename, the add-node button, and the export to an
// image.

#include "tests/plugins/standard/graph_panel_fixture.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"

#include <QSignalSpy>

namespace krel::test {
using namespace krel::standard;
namespace {

using DiagramCanvas = GraphPanelTest;

TEST_F(DiagramCanvas, ZoomSliderRunsFromOneToHundredAndMapsOntoTheViewerZoom)
{
    openDiagram(false);
    addAt(QStringLiteral("A"), QPoint(0, 0));
    showPanel();
    QSlider* slider = canvas()->zoomSlider();
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->value(), 25);
    EXPECT_LE(slider->maximumWidth(), 100);
    EXPECT_DOUBLE_EQ(panelViewer()->zoomValue(), 1.0);
    EXPECT_DOUBLE_EQ(canvas()->zoomLevel(), 1.0);

    const struct
    {
        // The slider already stands at 25, and QSlider emits valueChanged only when the value
        // really changes. The row for 25 therefore comes last, after 50; placed first, it would
        // send no zoom and prove nothing.
        int value;
        double zoom;
    } rows[] = {{1, 0.28}, {100, 3.25}, {50, 1.75}, {25, 1.0}};
    for (const auto& row : rows) {
        // Dragged to the end as a hand does: keys move the slider.
        slider->setFocus();
        slider->setValue(row.value);
        settle();
        // The factors are computed in floating point, so they are compared within 1e-9 rather than
        // exactly.
        EXPECT_NEAR(panelViewer()->zoomValue(), row.zoom, 1e-9) << "slider at " << row.value;
        // The viewer's own report leaves the slider where the hand put it.
        EXPECT_EQ(slider->value(), row.value);
    }
    // The zoom level the panels read stays 1 whatever the view shows.
    EXPECT_DOUBLE_EQ(canvas()->zoomLevel(), 1.0);
}

// This is the opposite direction to the slider test: a zoom reported by the viewer has to place
// the slider silently. If the slider emitted valueChanged here, its rounded and clamped value
// would go back to the viewer as a new zoom.
TEST_F(DiagramCanvas, ViewerZoomMovesTheSliderWithoutSendingAZoomBack)
{
    openDiagram(false);
    addAt(QStringLiteral("A"), QPoint(0, 0));
    showPanel();
    QSlider* slider = canvas()->zoomSlider();
    // The spy is created once the panel is up, so that slider moves made while it is being set up
    // do not count.
    QSignalSpy sliderMoves(slider, &QSlider::valueChanged);

    // The viewer keeps its own floor; its report still moves the slider
    // to its minimum, and nothing asks the viewer for 0.28.
    canvas()->viewportZoomChanged(0.1);
    // A zoom of 0.1 would lie at (0.1 - 0.25) / 0.03 = -5 on the slider, below its range, so the
    // slider stops at 1. The report is passed to the canvas directly, which is why the viewer
    // itself still stands at 1.0.
    EXPECT_EQ(slider->value(), 1);
    EXPECT_DOUBLE_EQ(panelViewer()->zoomValue(), 1.0);
    EXPECT_EQ(sliderMoves.count(), 0);

    panelViewer()->zoom(2.5);
    settle();
    // (2.5 - 0.25) / 0.03 = 75, the inverse of the slider's own mapping.
    EXPECT_EQ(slider->value(), 75);
    EXPECT_DOUBLE_EQ(panelViewer()->zoomValue(), 2.5);
    panelViewer()->zoom(0.1);
    settle();
    EXPECT_EQ(slider->value(), 1);
    // Here the viewer is really asked for 0.1 and stops at its own minimum. Had the slider
    // answered with its value of 1, the viewer would stand at 0.28 instead.
    EXPECT_DOUBLE_EQ(panelViewer()->zoomValue(), DiagramViewer::MinimumZoom);
    // The count covers all three reports above: the slider's value changed, yet no signal left it.
    EXPECT_EQ(sliderMoves.count(), 0);
}

// Two independent conditions are followed here: copy, cut, delete and rename depend on the
// selection, paste on the content of the main clipboard. Each is changed while the other stays as
// it was.
TEST_F(DiagramCanvas, EditActionsFollowTheSelectionAndPasteFollowsTheClipboard)
{
    openDiagram(false);
    Node* a = addAt(QStringLiteral("A"), QPoint(0, 0));
    addAt(QStringLiteral("B"), QPoint(200, 0));
    showPanel();
    Diagram* c = canvas();
    // Paste is left out of this list because a selection alone must not enable it.
    const QList<QAction*> edits {c->copyAction(), c->cutAction(), c->deleteAction(), c->renameAction()};
    for (QAction* action : edits)
        EXPECT_FALSE(action->isEnabled());
    EXPECT_FALSE(c->pasteAction()->isEnabled());

    clickBlock(a);
    ASSERT_EQ(selectedNodes(), QList<Node*> {a});
    EXPECT_TRUE(c->hasSelection());
    for (QAction* action : edits)
        EXPECT_TRUE(action->isEnabled());

    // Copying the nodes enables paste at once.
    c->copyAction()->trigger();
    EXPECT_TRUE(clipboardHoldsNodes());
    EXPECT_TRUE(c->pasteAction()->isEnabled());
    EXPECT_TRUE(c->canPaste());

    // Another clipboard mode changing (every text selection on X11, the
    // find buffer) leaves paste as the main clipboard says.
    if (QApplication::clipboard()->supportsSelection()) {
        QApplication::clipboard()->setText(QStringLiteral("selected words"), QClipboard::Selection);
        settle();
    }
    // The slot is called directly as well, so that the other clipboard modes are covered on
    // platforms that have no selection clipboard or find buffer.
    c->changed(QClipboard::Selection);
    EXPECT_TRUE(c->pasteAction()->isEnabled());
    c->changed(QClipboard::FindBuffer);
    EXPECT_TRUE(c->pasteAction()->isEnabled());

    // Text on the main clipboard disables paste.
    QApplication::clipboard()->setText(QStringLiteral("plain words"), QClipboard::Clipboard);
    // The clipboard's change notice may arrive through the event loop, so events are run before
    // the action is checked.
    settle();
    EXPECT_FALSE(c->pasteAction()->isEnabled());
    EXPECT_FALSE(c->canPaste());
    // And a change of another mode does not bring it back.
    c->changed(QClipboard::Selection);
    EXPECT_FALSE(c->pasteAction()->isEnabled());

    // Clearing the selection disables the node edits again.
    core::selection()->clearSelection();
    settle();
    for (QAction* action : edits)
        EXPECT_FALSE(action->isEnabled());
}

// Empty names do not count when the selected names are compared. An unnamed node with Beta shows
// Beta, while an unnamed node with Beta and Gamma still shows the placeholder, because two
// different names remain.
TEST_F(DiagramCanvas, RenamePromptShowsTheNameTheSelectionShares)
{
    const struct
    {
        QStringList names;
        // Indexes into names, so that a row can select fewer nodes than it creates; the second row
        // selects Beta alone.
        QList<int> selected;
        QString shown;
    } rows[] = {
        {{QStringLiteral("Alpha"), QStringLiteral("Beta")}, {0, 1}, QStringLiteral("(Multiple Values)")},
        {{QStringLiteral("Alpha"), QStringLiteral("Beta")}, {1}, QStringLiteral("Beta")},
        {{QString(), QStringLiteral("Beta")}, {0, 1}, QStringLiteral("Beta")},
        {{QString(), QStringLiteral("Beta"), QStringLiteral("Gamma")}, {0, 1, 2}, QStringLiteral("(Multiple Values)")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shown.toStdString());
        openDiagram(false);
        QList<Node*> nodes;
        for (int i = 0; i < row.names.size(); ++i)
            nodes << addAt(row.names.at(i), QPoint(220 * i, 0));
        // The panel is shown in the first round and kept for the others, so the later rounds also
        // exercise a canvas whose project was closed and replaced.
        if (!m_panel)
            showPanel();
        QList<Node*> selection;
        for (int index : row.selected)
            selection << nodes.at(index);
        core::selection()->setSelection(selection, SelectionReplace);
        settle();

        canvas()->renameAction()->trigger();
        TextInputPopOver* prompt = renamePrompt();
        ASSERT_TRUE(prompt);
        EXPECT_EQ(prompt->lineEdit()->text(), row.shown);
        // The prompt is removed before the next round, so that renamePrompt() cannot find the one
        // from this row again.
        delete prompt;
        settle();
        // The selection is emptied before the project closes, since closing frees the nodes it
        // refers to.
        core::selection()->clearSelection();
        core().closeProject(false);
        settle();
    }
}

// One answer names both selected nodes, and Gamma, which is not selected, keeps its name. Renaming
// leaves the undo stack at its former size, unlike cut, paste and delete, which each add a step.
TEST_F(DiagramCanvas, F2RenamesEverySelectedNodeThroughThePanelWithoutUndo)
{
    openDiagram(false);
    Node* a = addAt(QStringLiteral("Alpha"), QPoint(0, 0));
    Node* b = addAt(QStringLiteral("Beta"), QPoint(220, 0));
    Node* c = addAt(QStringLiteral("Gamma"), QPoint(440, 0));
    showPanel();
    clickBlock(a);
    clickBlock(b, Qt::ShiftModifier);
    ASSERT_EQ(selectedNodes().size(), 2);
    const int undoBefore = undoSize();

    // F2 is one of the panel's commands, and it is the canvas's rename.
    QAction* rename = panelCommandFor(QKeySequence(Qt::Key_F2));
    // The same action object is expected, not merely an equal one, so enabling or disabling the
    // canvas's action also governs the key.
    ASSERT_EQ(rename, canvas()->renameAction());
    rename->trigger();
    ASSERT_TRUE(answerRename(QStringLiteral("Renamed")));
    settle();
    EXPECT_EQ(a->name(), QStringLiteral("Renamed"));
    EXPECT_EQ(b->name(), QStringLiteral("Renamed"));
    EXPECT_EQ(c->name(), QStringLiteral("Gamma"));
    EXPECT_EQ(undoSize(), undoBefore);
}

// The nodes to rename are chosen when the prompt opens but used when it is answered. Whatever the
// prompt keeps in between must therefore cope with a node that has left the graph: with Alpha and
// Beta selected and Beta deleted, the answer reaches Alpha alone.
TEST_F(DiagramCanvas, RenameAnsweredAfterANodeWasDeletedRenamesOnlyTheNodesLeft)
{
    openDiagram(false);
    Node* a = addAt(QStringLiteral("Alpha"), QPoint(0, 0));
    Node* b = addAt(QStringLiteral("Beta"), QPoint(220, 0));
    showPanel();
    core::selection()->setSelection(QList<Node*> {a, b}, SelectionReplace);
    settle();
    canvas()->renameAction()->trigger();
    ASSERT_TRUE(renamePrompt());

    // While the prompt waits, Beta goes.
    GraphUtils::deleteNodes({b});
    settle();
    ASSERT_FALSE(m_graph->nodes().contains(b));
    ASSERT_TRUE(answerRename(QStringLiteral("Kept")));
    settle();
    EXPECT_EQ(a->name(), QStringLiteral("Kept"));
}

// This goes further than deleting one node: the whole graph disappears while the prompt waits, and
// the canvas must have let go of it.
TEST_F(DiagramCanvas, RenameAnsweredAfterTheProjectClosedTouchesNothing)
{
    openDiagram(false);
    Node* a = addAt(QStringLiteral("Alpha"), QPoint(0, 0));
    showPanel();
    core::selection()->setSelection(a, SelectionReplace);
    settle();
    canvas()->renameAction()->trigger();
    ASSERT_TRUE(renamePrompt());
    core::selection()->clearSelection();
    core().closeProject(false);
    settle();
    EXPECT_FALSE(canvas()->graph());
    // The prompt may still be up; answering it must not reach the freed
    // nodes (the address checker watches).
    answerRename(QStringLiteral("Gone"));
    settle();
    // No value is left to compare once the project is closed; the test passes by getting here
    // without touching freed memory.
    SUCCEED();
}

// Cut is a copy followed by a deletion, but it must appear as a single undo step, however many
// nodes it takes. Here three of four nodes go and the stack grows by one.
TEST_F(DiagramCanvas, CutPutsTheSelectedNodesOnTheClipboardAndDeletesThemInOneStep)
{
    openDiagram(false);
    Node* a = addAt(QStringLiteral("A"), QPoint(0, 0));
    Node* b = addAt(QStringLiteral("B"), QPoint(220, 0));
    Node* c = addAt(QStringLiteral("C"), QPoint(440, 0));
    Node* d = addAt(QStringLiteral("D"), QPoint(660, 0));
    showPanel();
    layOutPanel();
    // Recorded after the panel is laid out and before the cut, as the state that the undo check at
    // the end works from.
    const QByteArray before = viewerGraphRecord(m_graph);
    core::selection()->setSelection(QList<Node*> {a, b, c}, SelectionReplace);
    settle();
    const int undoBefore = undoSize();

    panelCommandFor(QKeySequence::Cut)->trigger();
    settle();
    EXPECT_EQ(undoSize(), undoBefore + 1);
    EXPECT_EQ(m_graph->nodes(), QList<Node*> {d});
    ASSERT_TRUE(clipboardHoldsNodes());
    {
        // The clipboard data starts with the number of nodes as a qint32, read with QDataStream's
        // default byte order. A change to the serialized format that moves this count breaks the
        // check.
        QByteArray payload = QApplication::clipboard()->mimeData()->data(
            QString::fromLatin1(SerializedNode::SerializedNodeMime));
        QDataStream in(&payload, QIODevice::ReadOnly);
        qint32 count = 0;
        in >> count;
        EXPECT_EQ(count, 3);
    }
    expectUndoAndRedo(before);
}

// The graph starts with two nodes and one is on the clipboard, so three are expected after the
// paste, added in one undo step.
TEST_F(DiagramCanvas, PasteIntoAPlainGraphAddsTheNodesAsOneStep)
{
    openDiagram(false);
    Node* a = addAt(QStringLiteral("A"), QPoint(0, 0));
    addAt(QStringLiteral("B"), QPoint(220, 0));
    showPanel();
    core::selection()->setSelection(a, SelectionReplace);
    settle();
    canvas()->diagramCopy();
    layOutPanel();
    const QByteArray before = viewerGraphRecord(m_graph);
    const int undoBefore = undoSize();

    panelCommandFor(QKeySequence::Paste)->trigger();
    settle();
    EXPECT_EQ(m_graph->nodeCount(), 3);
    EXPECT_EQ(undoSize(), undoBefore + 1);
    expectUndoAndRedo(before);
}

// With layers shown as lanes, the target of a paste is the active lane, not the layer the nodes
// were copied from or the one holding the selection. The node copied here is from the first layer
// and is still selected there when it is pasted into the second.
TEST_F(DiagramCanvas, PasteGoesIntoTheActiveLanesLayer)
{
    openDiagram(true);
    Layer* first = addLayer(QStringLiteral("First"), {QStringLiteral("f")});
    Layer* second = addLayer(QStringLiteral("Second"), {QStringLiteral("s")});
    showPanel();
    core::selection()->setSelection(QList<Node*> {nodeNamed(first, QStringLiteral("f"))}, SelectionReplace);
    settle();
    // The second lane is pinned, so that it stays whatever is selected.
    core::selection()->setSelection(second, SelectionReplace);
    settle();
    second->setVariable(LayerLane::PinnedVariable, true);
    core::selection()->setSelection(nodeNamed(first, QStringLiteral("f")), SelectionReplace);
    settle();
    layOutPanel();
    // Both lanes shown, the node of the first on the clipboard.
    canvas()->diagramCopy();
    ASSERT_TRUE(clipboardHoldsNodes());
    ASSERT_TRUE(panelScene()->shownLayers().contains(second));

    // The mouse over the second layer's lane makes it the active one.
    LayerLane* lane = panelScene()->laneForLayer(second);
    ASSERT_TRUE(lane);
    // The lane's centre goes from lane to scene to viewport coordinates, because the mouse event
    // below is addressed to the viewport.
    const QPoint over = panelViewer()->mapFromScene(lane->mapToScene(lane->boundingRect().center()));
    QWidget* port = panelViewer()->viewport();
    QCursor::setPos(port->mapToGlobal(over));
    // Moving the cursor does not bring a mouse move event on every platform, so one is also sent
    // by hand, with no button pressed so that it counts as hovering.
    QMouseEvent move(QEvent::MouseMove, QPointF(over), QPointF(port->mapToGlobal(over)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    settle();
    // If hovering did not activate the lane, it is set directly, because the checks below concern
    // where the paste goes.
    if (panelViewer()->activeLane() != lane)
        panelViewer()->setActiveLane(lane);
    const int before = second->nodes().size();

    canvas()->pasteAction()->trigger();
    settle();
    EXPECT_EQ(second->nodes().size(), before + 1);
    EXPECT_EQ(first->nodes().size(), 1);
}

// Without an active lane there is no layer to paste into, so the copied layer arrives as a new
// layer of the graph and becomes the selection.
TEST_F(DiagramCanvas, PasteIntoASceneWithoutActiveLaneSelectsThePastedLayers)
{
    openDiagram(true);
    Layer* first = addLayer(QStringLiteral("First"), {QStringLiteral("f")});
    showPanel();
    core::selection()->setSelection(first, SelectionReplace);
    settle();
    canvas()->diagramCopy();
    panelViewer()->setActiveLane(nullptr);
    // The pasted nodes are found by comparing with this list, as the paste call is not asked for
    // them.
    const QList<Node*> membersBefore = m_graph->nodes();

    canvas()->diagramPaste();
    settle();
    QList<Layer*> pastedLayers;
    for (Node* n : m_graph->nodes())
        if (!membersBefore.contains(n) && (n->attributes() & Node::LayerAttribute))
            pastedLayers << static_cast<Layer*>(n);
    // The attribute bit was tested before the static_cast above, which checks nothing itself. One
    // layer was copied, so exactly one new layer must be found.
    ASSERT_EQ(pastedLayers.size(), 1);
    EXPECT_EQ(selectedNodes(), Layer::layersToNodes(pastedLayers));
}

// Two keys lead to one action, and triggering it through the panel removes the node, its block in
// the scene and adds a single undo step.
TEST_F(DiagramCanvas, BackspaceAndDeleteAreThePanelsDeleteCommand)
{
    openDiagram(false);
    Node* a = addAt(QStringLiteral("A"), QPoint(0, 0));
    Node* b = addAt(QStringLiteral("B"), QPoint(220, 0));
    showPanel();
    EXPECT_EQ(panelCommandFor(QKeySequence(Qt::Key_Backspace)), canvas()->deleteAction());
    EXPECT_EQ(panelCommandFor(QKeySequence(Qt::Key_Delete)), canvas()->deleteAction());
    EXPECT_EQ(panelCommandFor(QKeySequence::Copy), canvas()->copyAction());

    layOutPanel();
    const QByteArray before = viewerGraphRecord(m_graph);
    clickBlock(a);
    ASSERT_EQ(selectedNodes(), QList<Node*> {a});
    const int undoBefore = undoSize();
    panelCommandFor(QKeySequence(Qt::Key_Backspace))->trigger();
    settle();
    EXPECT_EQ(m_graph->nodes(), QList<Node*> {b});
    EXPECT_EQ(undoSize(), undoBefore + 1);
    EXPECT_EQ(panelScene()->blocks().size(), 1);
    expectUndoAndRedo(before);
}

// The panel is shown before any diagram is opened, so the slots run with no graph. They are called
// directly because a disabled action would not reach them.
TEST_F(DiagramCanvas, WithoutAGraphTheEditsDoNothing)
{
    showPanel();
    Diagram* c = canvas();
    EXPECT_FALSE(panelViewer()->isEnabled());
    c->diagramCopy();
    c->diagramCut();
    c->diagramPaste();
    c->renameSlot();
    c->deleteNodes();
    EXPECT_FALSE(renamePrompt());
    EXPECT_FALSE(c->hasSelection());

    openDiagram(false);
    settle();
    EXPECT_EQ(c->graph(), m_graph);
    EXPECT_TRUE(panelViewer()->isEnabled());
    // Loading null must undo what loading a graph did: the viewer is disabled again and the scene
    // keeps no blocks.
    c->loadGraph(nullptr);
    EXPECT_FALSE(panelViewer()->isEnabled());
    EXPECT_TRUE(panelScene()->blocks().isEmpty());
}

// The mode other than the default is set first, so that the flag is seen at 0 and then back at 1,
// whatever it was at the start.
TEST_F(DiagramCanvas, DragModeSetsTheToolsLaneMoveFlag)
{
    showPanel();
    DiagramTool* tool = panelViewer()->tool();
    canvas()->setDragMode(static_cast<AbstractDiagram::DragMode>(1));
    EXPECT_EQ(tool->laneMove(), 0);
    canvas()->setDragMode(AbstractDiagram::DefaultDrag);
    EXPECT_EQ(tool->laneMove(), 1);
}

TEST_F(DiagramCanvas, AddNodeButtonOpensTheNodeMenuBelowItAndAddsThePickedKind)
{
    openDiagram(false);
    showPanel();
    const QStringList path = menuPathOf(PanelNodeKind);
    // An empty path is how the driver is told to close the menu without choosing, so it would turn
    // the second half of this test into a repeat of the first.
    ASSERT_FALSE(path.isEmpty());
    QPushButton* button = canvas()->addNodeButton();
    EXPECT_TRUE(button->text().isEmpty());

    // Closing the menu without a choice adds nothing.
    PopupMenuDriver driver;
    // The driver is armed ahead of the click, since the click is what opens the menu it has to
    // operate.
    driver.arm({});
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return driver.finished; }, 20000));
    settle();
    // Starting from zero nodes also lets the count of one further down prove that the menu added
    // just the picked kind.
    EXPECT_EQ(m_graph->nodeCount(), 0);

    MenuPlacement placement;
    placement.arm();
    driver.arm(path);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return driver.finished; }, 20000));
    settle();
    ASSERT_EQ(m_graph->nodeCount(), 1);
    EXPECT_EQ(m_graph->nodes().first()->nodeType(), PanelNodeKind);
    // The menu opened at the button's bottom-left corner.
    EXPECT_TRUE(placement.isBelow(button));
}

// An empty graph has no blocks to take bounds from, yet the image must still have the requested
// size and be clear all over. The fractional request tells truncation from rounding: 120.9 gives
// 120, where rounding would give 121.
TEST_F(DiagramCanvas, ImageOfAnEmptyGraphIsTransparentAtTheRequestedSize)
{
    openDiagram(false);
    showPanel();
    const QImage empty = canvas()->toImage(QRectF(0, -100, 700, 700));
    ASSERT_EQ(empty.size(), QSize(700, 700));
    EXPECT_EQ(empty.format(), QImage::Format_ARGB32_Premultiplied);
    bool transparent = true;
    // Both loop conditions include the flag, so the scan ends at the first pixel that is not fully
    // transparent and a later clear pixel cannot reset the result.
    for (int y = 0; y < empty.height() && transparent; ++y)
        for (int x = 0; x < empty.width() && transparent; ++x)
            transparent = qAlpha(empty.pixel(x, y)) == 0;
    EXPECT_TRUE(transparent);
    // The size is truncated; the position plays no part.
    EXPECT_EQ(canvas()->toImage(QRectF(40, 40, 120.9, 80.2)).size(), QSize(120, 80));
}

// The image is placed by the blocks' bounds, not by their scene position: a block at (300, 200) is
// painted near (100, 100), even though the requested rectangle starts at (0, -100).
TEST_F(DiagramCanvas, ImageShowsTheBlocksWithAMarginOfAHundredUnits)
{
    openDiagram(false);
    addAt(QStringLiteral("A"), QPoint(300, 200));
    showPanel();
    const QImage image = canvas()->toImage(QRectF(0, -100, 700, 700));
    ASSERT_EQ(image.size(), QSize(700, 700));
    // Nothing above or left of the margin; the block starts at (100, 100).
    int firstX = image.width(), firstY = image.height();
    // The scan keeps the smallest x and y of any painted pixel. Both start at the image's size,
    // 700, so an image with nothing painted fails the upper limits of 110 below.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) {
                firstX = qMin(firstX, x);
                firstY = qMin(firstY, y);
            }
    // The block's bounding rectangle begins a few units before its paint.
    EXPECT_GE(firstX, 100);
    EXPECT_LE(firstX, 110);
    EXPECT_GE(firstY, 100);
    EXPECT_LE(firstY, 110);
}

} // namespace
} // namespace krel::test

namespace krel::test {
namespace {

// The keys pressed on the canvas of the active panel, as a person presses
// them.
TEST_F(DiagramCanvas, F2AndBackspacePressedOnTheCanvasRenameAndDelete)
{
    openDiagram(false);
    Node* a = addAt(QStringLiteral("A"), QPoint(0, 0));
    Node* b = addAt(QStringLiteral("B"), QPoint(220, 0));
    showPanel();
    // F2 and Backspace are commands of the panel, so the panel is made the active one before keys
    // are sent to its viewport.
    core().gui()->activatePanel(m_panel);
    clickBlock(a);
    ASSERT_EQ(selectedNodes(), QList<Node*> {a});
    QWidget* port = panelViewer()->viewport();
    port->setFocus();

    QTest::keyClick(port, Qt::Key_F2);
    ASSERT_TRUE(answerRename(QStringLiteral("Keyed")));
    settle();
    EXPECT_EQ(a->name(), QStringLiteral("Keyed"));

    // The rename prompt has a line edit of its own, so the focus is given back to the viewport; in
    // a text field Backspace would erase a character instead of deleting the node.
    port->setFocus();
    QTest::keyClick(port, Qt::Key_Backspace);
    settle();
    EXPECT_EQ(m_graph->nodes(), QList<Node*> {b});
}

} // namespace
} // namespace krel::test
