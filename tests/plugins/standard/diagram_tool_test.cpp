// The diagram tool's gestures, tried on the viewer as a new user would:
// wiring ports, re-routing wires, click-connecting, moving and selecting
// blocks, moving nodes between layer lanes and the render flag.

#include "tests/plugins/standard/diagram_viewer_fixture.h"
#include "studio/core/core.h"

#include "studio/core/notifier.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/scene_channel.h"
#include "studio/graph/undo_stack.h"
#include "studio/parameters/double_parameter.h"
#include "studio/gui/node_library_widget.h"

#include <QAbstractGraphicsShapeItem>
#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>

#include <algorithm>

namespace krel::test {
using namespace krel::standard;
namespace diagram_tool_test {

// Keeps each alert's text in a list, so a test can compare both the exact wording and the number
// of alerts.
struct AlertLog : Notifier
{
    void alert(const QString& message) override { alerts << message; }
    QStringList alerts;
};

// Fixture for wiring on a diagram without layer lanes. The last two arguments of addAt are the
// input and output counts, so A starts with one of each and B with two inputs and one output.
// Tests that need a third node add C themselves.
class ToolWiring : public DiagramViewerTest
{
protected:
    // A feeds nothing yet; B and C wait for input.
    void SetUp() override
    {
        DiagramViewerTest::SetUp();
        openDiagram(false);
        a = addAt(QStringLiteral("A"), QPoint(60, 30), 1, 1);
        b = addAt(QStringLiteral("B"), QPoint(300, 220), 2, 1);
        viewer();
        // The runner notes the title and returns without triggering an entry, so a drag that opens
        // a menu goes straight on and picks nothing. It is set on the class rather than on one
        // tool, so a test that wants an entry picked sets another runner in its place.
        DiagramTool::setMenuRunner([this](QMenu* menu, const QPoint&) { menus.append(menu->title()); });
    }
    // These take the first port without looking, and first() needs a list that isn't empty. Don't
    // call in() for a node added with 0 inputs, such as the C of the replacing test.
    Port* out(Node* n) { return n->dataOutputPorts().first(); }
    Port* in(Node* n) { return n->dataInputPorts().first(); }
    // The hand moves over the start first, as it does before pressing.
    void wire(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        moveTo(from);
        dragFromTo(from, to, modifiers);
        settle();
    }
    // The modifiers go to the click alone; the hover before it is plain. Releasing where the press
    // was is what makes the tool treat this as a choice of port and not as a wire drag.
    void click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        moveTo(at);
        clickAt(at, modifiers);
        settle();
    }

    Node* a = nullptr;
    Node* b = nullptr;
    // Titles in the order the menus were opened. An empty list is how the tests show that a
    // gesture opened no menu.
    QStringList menus;
};

// Compares whole graph records as well as the link, so an undo that takes the link away but leaves
// some other trace in the nodes still fails.
TEST_F(ToolWiring, DraggingAnOutputToAnInputConnectsInOneStepThatUndoesAndRedoesExactly)
{
    const QByteArray before = viewerGraphRecord(m_graph);
    const int steps = undo()->size();
    wire(portPoint(a, out(a)), portPoint(b, in(b)));
    EXPECT_EQ(in(b)->connections(), QVector<Port*> {out(a)});
    EXPECT_TRUE(m_scene->findWireForPort(out(a), in(b)));
    // The preview wire lives only as long as the drag; what remains is the real wire found between
    // the two ports.
    EXPECT_EQ(m_scene->tempWire(), nullptr);
    EXPECT_TRUE(menus.isEmpty());
    // This stops the test on a wrong count, because the undo below would otherwise take back
    // something other than the one connection.
    ASSERT_EQ(undo()->size(), steps + 1);
    const QByteArray after = viewerGraphRecord(m_graph);

    undo()->undo();
    EXPECT_TRUE(in(b)->connections().isEmpty());
    EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), before));
    undo()->redo();
    EXPECT_EQ(in(b)->connections(), QVector<Port*> {out(a)});
    EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), after));
}

// Which end the drag starts from decides the outcome: from an output the tool opens the menu, from
// an input it just ends. As the runner picks nothing, even the first drag leaves A unconnected.
TEST_F(ToolWiring, AnOutputDroppedOnEmptyCanvasOffersANewNodeAnInputNothing)
{
    wire(portPoint(a, out(a)), QPoint(500, 350));
    EXPECT_EQ(menus, QStringList {QStringLiteral("Create Node")});
    EXPECT_TRUE(out(a)->connections().isEmpty());
    // Emptied so that the next check sees only what the drag from the input opened, not the title
    // from the first half.
    menus.clear();
    wire(portPoint(b, in(b)), QPoint(500, 50));
    EXPECT_TRUE(menus.isEmpty());
    EXPECT_EQ(m_scene->tempWire(), nullptr);
    EXPECT_FALSE(m_viewer->tool()->isWiring());
}

TEST_F(ToolWiring, AKindPickedFromCreateNodeIsAddedFedByTheDraggedOutputInOneStep)
{
    // The runner picks a kind the way a click on its entry does.
    DiagramTool::setMenuRunner([this](QMenu* menu, const QPoint&) {
        menus.append(menu->title());
        QAction* pick = menu->addAction(QStringLiteral("Viewer node"));
        // The kind travels in the action's data, not in its text. It is the same id that the
        // library drop further down writes into its payload.
        pick->setData(QByteArrayLiteral("krel.test.viewer_node"));
        pick->trigger();
    });
    // The new node is found by comparing the node list with this copy, since the gesture hands
    // back no pointer. The copy serves again after the undo, where the list must match it in order
    // as well as in content.
    const QList<Node*> before = m_graph->nodes();
    const int steps = undo()->size();
    wire(portPoint(a, out(a)), QPoint(500, 350));
    EXPECT_EQ(menus, QStringList {QStringLiteral("Create Node")});
    QList<Node*> added;
    for (Node* n : m_graph->nodes())
        if (!before.contains(n))
            added.append(n);
    ASSERT_EQ(added.size(), 1);
    ASSERT_EQ(out(a)->connections().size(), 1);
    EXPECT_EQ(out(a)->connections().first()->node(), added.first());
    // Adding the node and linking it share one step. Were they two, the single undo below would
    // remove the link and leave the node standing.
    EXPECT_EQ(undo()->size(), steps + 1);
    undo()->undo();
    settle();
    EXPECT_EQ(m_graph->nodes(), before);
    EXPECT_TRUE(out(a)->connections().isEmpty());
}

// Walks one selected port through its whole life: selected by a click, used up by a connection,
// selected again, kept by Shift, and let go by a last click. Each part starts from the state the
// one before it left, so the order matters.
TEST_F(ToolWiring, APortClickedSelectsItAndAClickOnAnotherConnects)
{
    Node* c = addAt(QStringLiteral("C"), QPoint(60, 250), 2, 1);
    settle();
    DiagramTool* tool = m_viewer->tool();
    const QPoint aOut = portPoint(a, out(a));

    // Releasing on the port the wire started from selects it.
    click(aOut);
    EXPECT_EQ(tool->selectedPortId(), out(a)->uniqueId());
    EXPECT_FALSE(tool->selectedPortAddress().isEmpty());
    ASSERT_TRUE(m_scene->findBlockForNode(a)->selectedPort());

    // A click on a fitting port connects and ends the selection.
    const int steps = undo()->size();
    click(portPoint(b, in(b)));
    EXPECT_EQ(in(b)->connections(), QVector<Port*> {out(a)});
    EXPECT_TRUE(tool->selectedPortId().isNull());
    EXPECT_EQ(undo()->size(), steps + 1);

    // With Shift the port stays selected for more clicks.
    click(aOut);
    ASSERT_EQ(tool->selectedPortId(), out(a)->uniqueId());
    // C is used here because B's first input is already taken. A now feeds both inputs, as one
    // output may have several links.
    click(portPoint(c, in(c)), Qt::ShiftModifier);
    EXPECT_EQ(in(c)->connections(), QVector<Port*> {out(a)});
    EXPECT_EQ(tool->selectedPortId(), out(a)->uniqueId());

    // A click on the selected port itself lets it go.
    click(aOut);
    // The tool's port id and the block's own mark are checked apart, since both have to be cleared
    // for the port to be let go.
    EXPECT_TRUE(tool->selectedPortId().isNull());
    EXPECT_FALSE(m_scene->findBlockForNode(a)->selectedPort());
}

// The end nearer to the hand comes loose and the other stays fixed. Grabbed near B, the wire keeps
// A's output as its source and is then drawn from there to the hand.
TEST_F(ToolWiring, AWireGrabbedNearItsEndKeepsTheOtherEndAndDroppedOnCanvasGoes)
{
    ASSERT_TRUE(m_graph->connectPorts(out(a), in(b)));
    settle();
    WireItem* wire = m_scene->findWireForPort(out(a), in(b));
    ASSERT_TRUE(wire);
    // The path runs from A's output at 0 to B's input at 1, so 0.85 lies well in B's half, yet off
    // the port itself, where a press would start a new wire.
    const QPoint nearB = viewPointOf(wire->path().pointAtPercent(0.85));
    moveTo(nearB);
    // The hover before the press sets this value. It must be past the middle, or the press would
    // loosen A's end and the checks on the source port would be about the wrong side.
    ASSERT_GT(wire->hoverPercent(), 0.5);
    const int steps = undo()->size();
    pressAt(nearB);
    DiagramTool* tool = m_viewer->tool();
    ASSERT_EQ(tool->grabbedWire(), wire);
    ASSERT_TRUE(tool->sourcePort());
    EXPECT_EQ(tool->sourcePort()->port, out(a));
    // While it is grabbed the wire is only hidden and the link isn't cut yet; the temporary wire
    // stands in for it until the release decides.
    EXPECT_FALSE(wire->isVisible());
    moveTo(QPoint(520, 360));
    ASSERT_TRUE(m_scene->tempWire());
    const QPointF fixed = m_scene->findBlockForNode(a)->blockPortForPort(out(a))->stagePointPosition();
    EXPECT_EQ(m_scene->tempWire()->start(), fixed);
    releaseAt(QPoint(520, 360));
    settle();
    EXPECT_TRUE(in(b)->connections().isEmpty());
    // Unlike a fresh wire pulled from an output, a loosened one dropped on empty canvas offers no
    // new node. It simply disconnects.
    EXPECT_TRUE(menus.isEmpty());
    // From the release on, the old wire pointer is no longer used, since the item may be gone with
    // its link. The checks ask the tool and the ports instead.
    EXPECT_EQ(tool->grabbedWire(), nullptr);
    EXPECT_EQ(undo()->size(), steps + 1);
    undo()->undo();
    EXPECT_EQ(in(b)->connections(), QVector<Port*> {out(a)});
}

// Taking the link from B and giving it to C has to be one step. With two, the single undo would
// leave the wire hanging between the states, with neither input fed.
TEST_F(ToolWiring, AWireReroutedToAnotherInputIsOneStep)
{
    Node* c = addAt(QStringLiteral("C"), QPoint(60, 250), 2, 1);
    ASSERT_TRUE(m_graph->connectPorts(out(a), in(b)));
    settle();
    // Recorded after A and B were linked, so the undo must bring back the linked state and not the
    // bare nodes.
    const QByteArray before = viewerGraphRecord(m_graph);
    WireItem* wire = m_scene->findWireForPort(out(a), in(b));
    ASSERT_TRUE(wire);
    const QPoint nearB = viewPointOf(wire->path().pointAtPercent(0.85));
    moveTo(nearB);
    const int steps = undo()->size();
    dragFromTo(nearB, portPoint(c, in(c)));
    settle();
    EXPECT_TRUE(in(b)->connections().isEmpty());
    EXPECT_EQ(in(c)->connections(), QVector<Port*> {out(a)});
    EXPECT_EQ(undo()->size(), steps + 1);
    undo()->undo();
    EXPECT_EQ(in(b)->connections(), QVector<Port*> {out(a)});
    EXPECT_TRUE(in(c)->connections().isEmpty());
    EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), before));
}

// A already feeds B, so a wire from B's output to A's input would close the circle A, B, A. The
// refusal must show one alert and leave ports, wires, undo stack and record as they were.
TEST_F(ToolWiring, ALinkThatWouldCloseALoopIsRefusedAndLeavesNoStep)
{
    ASSERT_TRUE(m_graph->connectPorts(out(a), in(b)));
    settle();
    // Declared before the ScopedNotifier that is given its address. Locals are destroyed in
    // reverse order, so the log outlives the object pointing at it.
    AlertLog log;
    ScopedNotifier installed(&log);
    const int steps = undo()->size();
    const int wires = m_scene->wires().size();
    const QByteArray before = viewerGraphRecord(m_graph);
    wire(portPoint(b, out(b)), portPoint(a, in(a)));
    EXPECT_EQ(log.alerts, QStringList {QStringLiteral("Cannot connect. Infinite Loop.")});
    EXPECT_TRUE(in(a)->connections().isEmpty());
    EXPECT_EQ(m_scene->wires().size(), wires);
    EXPECT_EQ(undo()->size(), steps);
    EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), before));
}

// B's input holds one link, so wiring C to it pushes A's out. The undo has to do two things, drop
// the new link and restore the old, and the old one is checked from both of its ends.
TEST_F(ToolWiring, ReplacingTheLinkOfASingleInputUndoesToTheOldLink)
{
    Node* c = addAt(QStringLiteral("C"), QPoint(500, 30), 0, 1);
    ASSERT_TRUE(m_graph->connectPorts(out(a), in(b)));
    settle();
    const QByteArray before = viewerGraphRecord(m_graph);
    wire(portPoint(c, out(c)), portPoint(b, in(b)));
    EXPECT_EQ(in(b)->connections(), QVector<Port*> {out(c)});
    undo()->undo();
    EXPECT_EQ(in(b)->connections(), QVector<Port*> {out(a)});
    EXPECT_EQ(out(a)->connections(), QVector<Port*> {in(b)});
    EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), before));
}

// A parameter wire marks the row it would land on while it is dragged;
// once dropped, linked or not, no row of the block stays marked.
TEST_F(ToolWiring, AParameterWireDroppedOnARowLinksItAndLeavesNoRowMarked)
{
    // Builds a node without data ports, so a link between two of these can only be a parameter
    // link. Place, shown rows and parameter are all set before the node enters the graph. The 10
    // is the parameter's id, by which its ports are looked up later.
    auto shown = [this](const QString& name, QPoint position) {
        auto* node = new ViewerTestNode(0, 0);
        node->setName(name);
        node->setVariable(Block::NodePosition, position);
        node->setVariable(Block::NodeShowParams, true);
        node->addExposedParameter(new DoubleParameter(10, QVariant(1.0), 2));
        m_graph->insertNode(node);
        return node;
    };
    Node* feeder = shown(QStringLiteral("Feeder"), QPoint(60, 260));
    Node* driven = shown(QStringLiteral("Driven"), QPoint(320, 40));
    layOut();
    Block* from = m_scene->findBlockForNode(feeder);
    Block* to = m_scene->findBlockForNode(driven);
    ASSERT_TRUE(from && to);
    ASSERT_EQ(from->parameterRows().size(), 1);
    ASSERT_EQ(to->parameterRows().size(), 1);
    BlockPort* start = from->parameterRows().first().outputPort;
    ASSERT_TRUE(start);
    // The row's rectangle is in the block's own coordinates. It goes through the scene to the
    // view, because the mouse helpers take view points.
    const QPoint row = viewPointOf(to->mapToScene(QPointF(to->parameterRows().first().rect.center())));

    const QPoint press = viewPointOf(from->mapToScene(start->center));
    moveTo(press);
    pressAt(press);
    // Stops halfway first, so that the wire is already being dragged when it comes over the row.
    moveTo((press + row) / 2);
    moveTo(row);
    // Rows are counted from 0, and -1 stands for no row. Driven has a single row, so 0 is the one
    // under the hand.
    EXPECT_EQ(to->hoveredRow(), 0);
    releaseAt(row);
    settle();
    // From here on this local hides the fixture's in() for the rest of the test. The port is asked
    // for after the drop and then kept, to show that the undo disconnects that same port.
    Port* in = driven->parameterPort(10, InputDirection);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->connections(), QVector<Port*> {feeder->parameterPort(10, OutputDirection)});
    EXPECT_EQ(to->hoveredRow(), -1);

    // Undone, the link goes and still no row is marked.
    undo()->undo();
    settle();
    EXPECT_FALSE(in->isConnected());
    EXPECT_EQ(to->hoveredRow(), -1);

    // Over a row of its own node the wire may not land; dropped on empty
    // canvas after it, it leaves that row unmarked too.
    const QPoint ownRow = viewPointOf(from->mapToScene(QPointF(from->parameterRows().first().rect.center())));
    const QPoint empty(560, 360);
    // Makes sure the point is bare canvas. With a block under it, the drop would test landing on
    // that block instead.
    ASSERT_EQ(m_scene->topBlock(m_viewer->mapToScene(empty)), nullptr);
    moveTo(press);
    pressAt(press);
    moveTo((press + ownRow) / 2);
    moveTo(ownRow);
    moveTo(empty);
    releaseAt(empty);
    settle();
    EXPECT_FALSE(in->isConnected());
    EXPECT_EQ(from->hoveredRow(), -1);
    EXPECT_EQ(to->hoveredRow(), -1);
}

// An undo by shortcut in the middle of a drag deletes the block the drag
// started on; the tool lets go and the rest of the drag does nothing.
TEST_F(ToolWiring, AnUndoInTheMiddleOfADragLeavesNoDanglingPointer)
{
    // C comes by an undoable drop, so an undo takes it away again.
    QMimeData mime;
    QByteArray payload;
    {
        // The stream gets a block of its own, so it is finished before the bytes are handed to the
        // mime data. The order and the widths are the format: the process id as qint64, a qint32,
        // then the id of the kind. Changing one of them makes a different payload.
        QDataStream stream(&payload, QIODevice::WriteOnly);
        stream << qint64(QCoreApplication::applicationPid()) << qint32(1) << QByteArray("krel.test.viewer_node");
    }
    mime.setData(QString::fromLatin1(NodeLibraryWidget::NodeIdMime), payload);
    // The enter event goes before the drop, as it does in a real drag, and both go to the
    // viewport, which is where a scroll area receives them.
    QDragEnterEvent enter(QPoint(450, 120), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &enter);
    QDropEvent drop(QPointF(450, 120), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &drop);
    settle();
    ASSERT_EQ(m_graph->nodeCount(), 3);
    Node* c = nullptr;
    // The drop returns nothing, so C is found as the one node that is neither A nor B.
    for (Node* n : m_graph->nodes())
        if (n != a && n != b)
            c = n;
    ASSERT_TRUE(c);
    const QPoint from = portPoint(c, out(c));
    moveTo(from);
    pressAt(from);
    ASSERT_TRUE(m_viewer->tool()->isWiring());
    moveTo(from + QPoint(30, 60));
    // Called while the button is still down. It takes back the drop and with it the node, so the
    // pointer c must not be used below this line.
    undo()->undo();
    settle();
    EXPECT_EQ(m_graph->nodeCount(), 2);
    EXPECT_EQ(m_viewer->tool()->sourcePort(), nullptr);
    EXPECT_EQ(m_viewer->tool()->pressedBlock(), nullptr);
    moveTo(portPoint(b, in(b)));
    // Released over a fitting input on purpose: had the tool kept its source, this is where a link
    // would appear.
    releaseAt(portPoint(b, in(b)));
    settle();
    EXPECT_TRUE(in(b)->connections().isEmpty());
    EXPECT_EQ(m_scene->tempWire(), nullptr);

    // The same while a wire is grabbed: the undo takes the wire away.
    ASSERT_TRUE(m_graph->connectPorts(out(a), in(b)));
    settle();
    WireItem* wire = m_scene->findWireForPort(out(a), in(b));
    ASSERT_TRUE(wire);
    const QPoint nearB = viewPointOf(wire->path().pointAtPercent(0.85));
    moveTo(nearB);
    pressAt(nearB);
    ASSERT_EQ(m_viewer->tool()->grabbedWire(), wire);
    // The link is cut directly on the graph in the middle of the grab. The wire item goes with it,
    // and the tool has to forget its pointer before the next move arrives.
    m_graph->disconnectPorts(out(a), in(b));
    settle();
    EXPECT_EQ(m_viewer->tool()->grabbedWire(), nullptr);
    moveTo(QPoint(520, 360));
    // Nothing is checked after this. Getting through the move and the release without the wire is
    // the test.
    releaseAt(QPoint(520, 360));
    settle();
}

// Fixture with one lane holding A and B, laid out automatically. The layer has to be shown before
// a test asks for the blocks of its nodes.
class ToolMoving : public DiagramViewerTest
{
protected:
    void SetUp() override
    {
        DiagramViewerTest::SetUp();
        openDiagram(true);
        layer = addLayer(QStringLiteral("L"), {QStringLiteral("A"), QStringLiteral("B")});
        showLayers({layer});
        a = nodeNamed(layer, QStringLiteral("A"));
        b = nodeNamed(layer, QStringLiteral("B"));
    }
    // Looked up again at each call rather than kept, so a test gets the block the scene holds at
    // that moment.
    Block* block(Node* n) { return m_scene->findBlockForNode(n); }
    // The second argument is a distance, not a target as in the wire helper of the other fixture.
    void drag(QPoint from, QPoint by, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        moveTo(from);
        dragFromTo(from, from + by, modifiers);
        settle();
    }
    Layer* layer = nullptr;
    Node* a = nullptr;
    Node* b = nullptr;
};

// The three drags build on each other. 3 units stay under the limit and leave the block in the
// layout; 6 pass it and give the block a custom place; after that even 1 unit counts. The start
// point is asked for anew each time, as the block has moved.
TEST_F(ToolMoving, AnAutoLaidBlockMovesOnlyBeyondFiveUnitsACustomOneAtOnce)
{
    Block* blockA = block(a);
    ASSERT_TRUE(blockA);
    ASSERT_FALSE(blockA->useCustomPosition());
    const QPointF start = blockA->scenePos();
    drag(bodyPoint(a), QPoint(3, 0));
    EXPECT_EQ(blockA->scenePos(), start);
    EXPECT_FALSE(blockA->useCustomPosition());

    drag(bodyPoint(a), QPoint(6, 0));
    EXPECT_TRUE(blockA->useCustomPosition());
    EXPECT_TRUE(a->variable(Block::NodeIsCustomLayout).toBool());
    const QPoint placed = blockA->customPosition();

    drag(bodyPoint(a), QPoint(1, 0));
    EXPECT_EQ(blockA->customPosition(), placed + QPoint(1, 0));
}

// A press on a block that is already selected must not cut the selection down to that block, or
// only A would move. The order of the selection isn't part of the test, so both lists are sorted
// before they are compared.
TEST_F(ToolMoving, PressingOneOfSeveralSelectedBlocksDragsThemAll)
{
    core::selection()->setSelection(QList<Node*> {a, b}, SelectionReplace);
    const QPointF startA = block(a)->scenePos();
    const QPointF startB = block(b)->scenePos();
    drag(bodyPoint(a), QPoint(40, 20));
    EXPECT_EQ(block(a)->scenePos(), startA + QPointF(40, 20));
    EXPECT_EQ(block(b)->scenePos(), startB + QPointF(40, 20));
    QList<Node*> selected = selectedNodes();
    std::sort(selected.begin(), selected.end());
    QList<Node*> both {a, b};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(selected, both);
}

TEST_F(ToolMoving, BandsReplaceAddAndClearTheSelection)
{
    const QRectF areaA = block(a)->sceneBoundingRect();
    const QRectF areaB = block(b)->sceneBoundingRect();
    const QPoint empty(450, 350);
    ASSERT_FALSE(m_scene->topBlock(m_viewer->mapToScene(empty)));
    // The band starts 8 units left of the block and 3 above it and ends at its middle, so touching
    // a block is enough to take it. A block at (100, 50) sized 80 by 40 gets a band from (92, 47)
    // to (140, 70). A failed ASSERT leaves only this lambda, not the test.
    auto band = [&](const QRectF& around, Qt::KeyboardModifiers modifiers) {
        const QPoint from = viewPointOf(around.topLeft() - QPointF(8, 3));
        const QPoint to = viewPointOf(around.center());
        ASSERT_FALSE(m_scene->topBlock(m_viewer->mapToScene(from)));
        moveTo(from);
        pressAt(from, modifiers);
        moveTo(to, modifiers);
        EXPECT_TRUE(m_viewer->tool()->rubberBandItem());
        releaseAt(to, modifiers);
        // Checked before settle(), so the band has to be gone as soon as the button is released.
        EXPECT_FALSE(m_viewer->tool()->rubberBandItem());
        settle();
    };
    band(areaA, Qt::NoModifier);
    EXPECT_EQ(selectedNodes(), QList<Node*> {a});
    // Shift adds B to A, which gives two. The same band without Shift then leaves B alone, which
    // shows that a plain band replaces the selection.
    band(areaB, Qt::ShiftModifier);
    EXPECT_EQ(selectedNodes().size(), 2);
    band(areaB, Qt::NoModifier);
    EXPECT_EQ(selectedNodes(), QList<Node*> {b});
    // An empty band over nothing clears.
    moveTo(empty);
    pressAt(empty);
    moveTo(empty + QPoint(20, 20));
    releaseAt(empty + QPoint(20, 20));
    settle();
    EXPECT_TRUE(selectedNodes().isEmpty());
}

// The rectangle band and the lasso are both one cosmetic cyan outline
// without fill, kept while the drag goes on, in the diagram's scene.
TEST_F(ToolMoving, TheRectangleBandAndTheLassoAreOneUnfilledCyanItemEach)
{
    const QPoint empty(450, 350);
    ASSERT_FALSE(m_scene->topBlock(m_viewer->mapToScene(empty)));
    for (int lasso : {0, 1}) {
        // Adds the value of lasso to a failure message, since both rounds run the same checks.
        SCOPED_TRACE(lasso);
        m_viewer->tool()->lassoEnabled = lasso;
        moveTo(empty);
        pressAt(empty);
        moveTo(empty + QPoint(20, 10));
        // The rectangle and the polygon item share this base class, which gives access to pen and
        // brush whichever of them the tool made. The exact type is told apart by the two casts
        // below.
        auto* item = dynamic_cast<QAbstractGraphicsShapeItem*>(m_viewer->tool()->rubberBandItem());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(lasso == 1, dynamic_cast<QGraphicsPolygonItem*>(item) != nullptr);
        EXPECT_EQ(lasso == 0, dynamic_cast<QGraphicsRectItem*>(item) != nullptr);
        EXPECT_EQ(item->scene(), static_cast<QGraphicsScene*>(m_scene));
        EXPECT_EQ(item->pen().color(), QColor(Qt::cyan));
        EXPECT_TRUE(item->pen().isCosmetic());
        EXPECT_EQ(item->brush().style(), Qt::NoBrush);
        moveTo(empty + QPoint(30, 25));
        // The same item has to be reshaped as the hand moves on. A new one for each move would
        // fail here.
        EXPECT_EQ(m_viewer->tool()->rubberBandItem(), static_cast<QGraphicsItem*>(item));
        releaseAt(empty + QPoint(30, 25));
        EXPECT_FALSE(m_viewer->tool()->rubberBandItem());
        settle();
    }
    // The last round left the lasso on, so the tool is put back to the rectangle.
    m_viewer->tool()->lassoEnabled = 0;
}

// The key is pressed and not released until the end, so the whole drag happens with Space held.
// The selection of A is there to show when it gets lost: not at the press, only at the release.
TEST_F(ToolMoving, SpaceDragPansWithoutABand)
{
    core::selection()->setSelection(a, SelectionReplace);
    const QPoint empty(450, 300);
    QTest::keyPress(m_viewer, Qt::Key_Space);
    EXPECT_EQ(m_viewer->tool()->heldKey(), int(Qt::Key_Space));
    const int x = m_viewer->horizontalScrollBar()->value();
    const int y = m_viewer->verticalScrollBar()->value();
    moveTo(empty);
    pressAt(empty);
    moveTo(empty + QPoint(-30, -20));
    EXPECT_FALSE(m_viewer->tool()->rubberBandItem());
    // The canvas follows the hand, so the scroll bars go the other way: 30 to the left and 20 up
    // raise their values by 30 and 20.
    EXPECT_EQ(m_viewer->horizontalScrollBar()->value(), x + 30);
    EXPECT_EQ(m_viewer->verticalScrollBar()->value(), y + 20);
    // Space kept the selection at the press; the release on empty canvas
    // clears it.
    EXPECT_EQ(selectedNodes(), QList<Node*> {a});
    releaseAt(empty + QPoint(-30, -20));
    QTest::keyRelease(m_viewer, Qt::Key_Space);
    // -1 stands for no key held.
    EXPECT_EQ(m_viewer->tool()->heldKey(), -1);
    EXPECT_TRUE(selectedNodes().isEmpty());
}

// Fixture for moves between lanes: First holds A and B, Second holds only C. So moving C away, or
// A and B together, empties a layer, while moving A alone does not. The tests compare full records
// before and after, because a move also changes places and docking.
class ToolLayerMoves : public DiagramViewerTest
{
protected:
    void SetUp() override
    {
        DiagramViewerTest::SetUp();
        openDiagram(true);
        first = addLayer(QStringLiteral("First"), {QStringLiteral("A"), QStringLiteral("B")});
        second = addLayer(QStringLiteral("Second"), {QStringLiteral("C")});
        showLayers({first, second});
        a = nodeNamed(first, QStringLiteral("A"));
        b = nodeNamed(first, QStringLiteral("B"));
        c = nodeNamed(second, QStringLiteral("C"));
    }
    // The middle of the lane's extent: outside it the release is outside
    // every lane.
    QPoint inLane(Layer* layer)
    {
        return viewPointOf(m_scene->laneForLayer(layer)->sceneBoundingRect().center());
    }
    // A point 60 units right of the last lane, at the height of its middle: a lane that ends at
    // 400 gives 460. It needs at least one lane to be shown.
    QPoint outsideLanes()
    {
        const QRectF last = m_scene->lanes().last()->sceneBoundingRect();
        return viewPointOf(QPointF(last.right() + 60, last.center().y()));
    }
    // Carries the whole selection, not just the node it starts on, so tests set the selection
    // first. The lanes are laid out at the end, so places can be read straight after the call.
    void controlDrag(Node* from, QPoint to)
    {
        const QPoint start = bodyPoint(from);
        moveTo(start);
        dragFromTo(start, to, Qt::ControlModifier);
        settle();
        layOut();
    }
    // Blocks are drawn at half opacity while they are dragged between lanes. One that isn't back
    // at exactly 1.0 was left in that state by the move or its undo.
    bool noBlockTranslucent()
    {
        for (Block* block : m_scene->blocks())
            if (block->opacity() != 1.0)
                return false;
        return true;
    }
    // Layers stand in the graph's node list among the other nodes, and the attribute is tested
    // before the unchecked cast. The list keeps the graph's order, so comparing two of these
    // compares the order too.
    QList<Layer*> layers()
    {
        QList<Layer*> found;
        for (Node* n : m_graph->nodes())
            if (n->attributes() & Node::LayerAttribute)
                found.append(static_cast<Layer*>(n));
        return found;
    }
    // The project's records with the lanes laid out, the places and docking
    // the layout writes into the nodes included.
    QByteArray records()
    {
        layOut();
        return viewerGraphRecord(m_graph);
    }
    // Undo gives back the records from before the step and redo those from
    // after it, at once and again once the lanes are laid out; twice over.
    void expectUndoAndRedoGiveRecordsBack(const QByteArray& before, const QByteArray& after)
    {
        for (int round = 0; round < 2; ++round) {
            undo()->undo();
            EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), before)) << "undo " << round;
            EXPECT_TRUE(sameRecord(records(), before)) << "undo, laid out, " << round;
            EXPECT_TRUE(noBlockTranslucent());
            undo()->redo();
            EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), after)) << "redo " << round;
            EXPECT_TRUE(sameRecord(records(), after)) << "redo, laid out, " << round;
        }
    }

    Layer* first = nullptr;
    Layer* second = nullptr;
    Node* a = nullptr;
    Node* b = nullptr;
    Node* c = nullptr;
};

TEST_F(ToolLayerMoves, ControlDragOntoAnotherLaneMovesTheSelectionInOneStep)
{
    core::selection()->setSelection(QList<Node*> {a, b}, SelectionReplace);
    // Kept because the move empties this layer and removes it. Later checks look the layer up by
    // its id and don't go through the old pointer.
    const QUuid firstId = first->uniqueId();
    const int steps = undo()->size();
    const QByteArray before = records();
    const QPoint start = bodyPoint(a);
    moveTo(start);
    // The gesture is spelled out here and not left to controlDrag, since the half opacity can be
    // seen only between the move and the release.
    pressAt(start, Qt::ControlModifier);
    moveTo(inLane(second), Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(m_scene->findBlockForNode(a)->opacity(), 0.5);
    releaseAt(inLane(second), Qt::ControlModifier);
    settle();
    EXPECT_EQ(a->layer(), second);
    EXPECT_EQ(b->layer(), second);
    EXPECT_TRUE(noBlockTranslucent());
    ASSERT_EQ(undo()->size(), steps + 1);
    // The index stands behind the last step done, so that step is found one before it.
    EXPECT_EQ(undo()->undoAtIndex(undo()->index() - 1)->name(), QStringLiteral("Move To Layer"));
    // The layer left empty went with the move.
    EXPECT_EQ(selectedNodes(), QList<Node*> {second});
    EXPECT_FALSE(m_graph->findNodeByUniqueId(firstId));
    // The moved blocks stand in their new lane, so their places changed;
    // the first layer comes back unshown, its nodes without blocks, and
    // only the step's own record can give their places back.
    const QByteArray after = records();
    EXPECT_NE(after, before);
    expectUndoAndRedoGiveRecordsBack(before, after);
    EXPECT_EQ(a->layer(), second);
    undo()->undo();
    EXPECT_EQ(a->layer(), dynamic_cast<Layer*>(m_graph->findNodeByUniqueId(firstId)));
    EXPECT_EQ(b->layer(), a->layer());
}

// Only A leaves, so First keeps B and stays. The new layer takes the name of the node when there
// is just one; the test with nodes of two layers shows the other case.
TEST_F(ToolLayerMoves, OutsideTheLanesANewLayerIsNamedAfterTheSingleMovedNode)
{
    core::selection()->setSelection(a, SelectionReplace);
    const int steps = undo()->size();
    const QByteArray before = records();
    controlDrag(a, outsideLanes());
    Layer* made = a->layer();
    ASSERT_TRUE(made);
    EXPECT_NE(made, first);
    EXPECT_EQ(made->name(), QStringLiteral("A"));
    EXPECT_EQ(b->layer(), first);
    EXPECT_TRUE(noBlockTranslucent());
    EXPECT_EQ(undo()->size(), steps + 1);
    const QByteArray after = records();
    expectUndoAndRedoGiveRecordsBack(before, after);
    EXPECT_EQ(a->layer()->name(), QStringLiteral("A"));
    undo()->undo();
    EXPECT_EQ(a->layer(), first);
    // After the undo, made serves only as an address to search for and is not followed, since its
    // layer has left the graph.
    EXPECT_FALSE(layers().contains(made));
}

TEST_F(ToolLayerMoves, ANodeMovedToAShownLaneAndBackKeepsItsColumn)
{
    // A leaves the first lane for the second and B moves up into its
    // column; undone, A must stand before B again, although its new block
    // joins the lane after B's.
    core::selection()->setSelection(a, SelectionReplace);
    const QPointF aWas = m_scene->findBlockForNode(a)->pos();
    const QPointF bWas = m_scene->findBlockForNode(b)->pos();
    const QByteArray before = records();
    controlDrag(a, inLane(second));
    ASSERT_EQ(a->layer(), second);
    // B has moved up into the column A left. Without this the places checked after the undo would
    // prove little, as B would never have moved.
    EXPECT_EQ(m_scene->findBlockForNode(b)->pos(), aWas);
    const QByteArray after = records();
    expectUndoAndRedoGiveRecordsBack(before, after);
    undo()->undo();
    layOut();
    EXPECT_EQ(m_scene->findBlockForNode(a)->pos(), aWas);
    EXPECT_EQ(m_scene->findBlockForNode(b)->pos(), bWas);
}

TEST_F(ToolLayerMoves, ABlockAtAPlaceOfItsOwnKeepsItThroughTheMoveAndItsUndo)
{
    // Dragged 20 units, A's block has a custom place; moved to the other
    // lane it keeps that place there, and undo leaves it as it was.
    core::selection()->setSelection(a, SelectionReplace);
    const QPoint start = bodyPoint(a);
    moveTo(start);
    // A plain drag without Control, long enough to pass the five-unit limit. It changes the place
    // within the lane and leaves the layer alone.
    dragFromTo(start, start + QPoint(20, 30));
    settle();
    ASSERT_TRUE(m_scene->findBlockForNode(a)->useCustomPosition());
    const QPoint place = m_scene->findBlockForNode(a)->customPosition();
    // Recorded after the plain drag, so the undo under test takes back only the change of layer
    // and the custom place has to survive it.
    const QByteArray before = records();
    controlDrag(a, inLane(second));
    ASSERT_EQ(a->layer(), second);
    EXPECT_TRUE(m_scene->findBlockForNode(a)->useCustomPosition());
    EXPECT_EQ(m_scene->findBlockForNode(a)->customPosition(), place);
    const QByteArray after = records();
    expectUndoAndRedoGiveRecordsBack(before, after);
}

// The same gesture as a real move, but it ends where it began. It must not even leave an empty
// step on the stack, as the user would then have an undo that does nothing.
TEST_F(ToolLayerMoves, ADropBackOnItsOwnLaneChangesNothing)
{
    core::selection()->setSelection(a, SelectionReplace);
    const int steps = undo()->size();
    const int layerCount = layers().size();
    const QByteArray before = records();
    controlDrag(a, inLane(first));
    EXPECT_EQ(a->layer(), first);
    EXPECT_EQ(layers().size(), layerCount);
    EXPECT_EQ(undo()->size(), steps);
    EXPECT_TRUE(noBlockTranslucent());
    EXPECT_TRUE(sameRecord(records(), before));
}

// Here each round also checks which layer the nodes belong to, after undo and after redo, besides
// comparing the records.
TEST_F(ToolLayerMoves, UndoingAMoveThatEmptiedALayerBringsTheLayerBackWithItsNodes)
{
    core::selection()->setSelection(QList<Node*> {a, b}, SelectionReplace);
    const QUuid firstId = first->uniqueId();
    const QByteArray before = records();
    controlDrag(a, inLane(second));
    ASSERT_FALSE(m_graph->findNodeByUniqueId(firstId));
    const QByteArray after = records();
    for (int round = 0; round < 2; ++round) {
        undo()->undo();
        layOut();
        // Looked up by id in every round, as the redo removes the layer again. The ASSERT below
        // matters: with no layer found, the comparisons after it would be made against null.
        auto* back = dynamic_cast<Layer*>(m_graph->findNodeByUniqueId(firstId));
        ASSERT_TRUE(back) << "round " << round;
        EXPECT_EQ(a->layer(), back);
        EXPECT_EQ(b->layer(), back);
        EXPECT_EQ(c->layer(), second);
        EXPECT_TRUE(sameRecord(records(), before)) << "undo " << round;
        undo()->redo();
        layOut();
        EXPECT_FALSE(m_graph->findNodeByUniqueId(firstId));
        EXPECT_EQ(a->layer(), second);
        EXPECT_EQ(b->layer(), second);
        EXPECT_TRUE(sameRecord(records(), after)) << "redo " << round;
    }
}

// A comes from First and C from Second, so no single node can lend its name and the layer is
// called Untitled.
TEST_F(ToolLayerMoves, NodesOfTwoLayersMovedOutsideTheLanesGoToANewUntitledLayer)
{
    core::selection()->setSelection(QList<Node*> {a, c}, SelectionReplace);
    const QUuid secondId = second->uniqueId();
    const int layerCount = layers().size();
    const int steps = undo()->size();
    const QByteArray before = records();
    controlDrag(a, outsideLanes());
    Layer* made = a->layer();
    ASSERT_TRUE(made);
    EXPECT_NE(made, first);
    EXPECT_EQ(made->name(), QStringLiteral("Untitled"));
    EXPECT_EQ(c->layer(), made);
    EXPECT_EQ(b->layer(), first);
    // The second layer held only C, so it went; the first keeps B.
    EXPECT_FALSE(m_graph->findNodeByUniqueId(secondId));
    // The count stays at two: Second goes because it is empty, and the new layer takes its place.
    EXPECT_EQ(layers().size(), layerCount);
    EXPECT_EQ(selectedNodes(), QList<Node*> {made});
    EXPECT_TRUE(noBlockTranslucent());
    ASSERT_EQ(undo()->size(), steps + 1);
    EXPECT_EQ(undo()->undoAtIndex(undo()->index() - 1)->name(), QStringLiteral("Move To Layer"));
    const QByteArray after = records();
    expectUndoAndRedoGiveRecordsBack(before, after);
    undo()->undo();
    layOut();
    EXPECT_EQ(a->layer(), first);
    EXPECT_EQ(c->layer(), dynamic_cast<Layer*>(m_graph->findNodeByUniqueId(secondId)));
    // The line above would hold as well if both sides were null; this one rules that out.
    EXPECT_TRUE(c->layer());
    EXPECT_FALSE(layers().contains(made));
}

// For selected layers the same Control drag means something else than for nodes: on a lane it does
// nothing, outside the lanes it copies. The first half must leave no step, as the count taken
// before it is used again in the second.
TEST_F(ToolLayerMoves, SelectedLayersDraggedOutsideTheLanesAreDuplicatedOntoAnotherLaneNothingHappens)
{
    core::selection()->setSelection(QList<Node*> {first, second}, SelectionReplace);
    const QList<Layer*> originals = layers();
    const QByteArray before = records();
    const int steps = undo()->size();
    // Onto another lane: layers are not moved.
    controlDrag(first, inLane(second));
    EXPECT_EQ(layers(), originals);
    EXPECT_EQ(undo()->size(), steps);
    EXPECT_TRUE(sameRecord(records(), before));
    EXPECT_TRUE(noBlockTranslucent());
    // Outside the lanes: both are copied and the copies are selected.
    controlDrag(first, outsideLanes());
    const QList<Layer*> now = layers();
    ASSERT_EQ(now.size(), originals.size() + 2);
    QList<Layer*> copies;
    for (Layer* layer : now)
        if (!originals.contains(layer))
            copies.append(layer);
    ASSERT_EQ(copies.size(), 2);
    // The copies hold copies of the layers' nodes: two and one.
    QList<int> held {copies.at(0)->nodes().size(), copies.at(1)->nodes().size()};
    std::sort(held.begin(), held.end());
    // The order in which the copies are made is left open, so the sizes are sorted first: 2 and 1
    // become 1 and 2. The extra parentheses keep the comma in the list from splitting the macro's
    // arguments.
    EXPECT_EQ(held, (QList<int> {1, 2}));
    ASSERT_EQ(undo()->size(), steps + 1);
    EXPECT_EQ(undo()->undoAtIndex(undo()->index() - 1)->name(), QStringLiteral("Duplicate"));
    QList<Node*> selected = selectedNodes();
    std::sort(selected.begin(), selected.end());
    QList<Node*> expected {copies.at(0), copies.at(1)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selected, expected);
    // The layers dragged must still hold their own nodes, which shows that the nodes were copied
    // and not moved over.
    EXPECT_EQ(first->nodes().size(), 2);
    EXPECT_EQ(second->nodes().size(), 1);
    EXPECT_TRUE(noBlockTranslucent());
    const QByteArray after = records();
    expectUndoAndRedoGiveRecordsBack(before, after);
    undo()->undo();
    EXPECT_EQ(layers(), originals);
}

// Fixture with one node in a shown lane and a scene that has at least one channel. The number of
// channels decides how the flag reacts to a press, so the test starts with one and adds more.
class ToolRenderFlag : public DiagramViewerTest
{
protected:
    void SetUp() override
    {
        DiagramViewerTest::SetUp();
        openDiagram(true);
        if (sceneGraph()->channelCount() == 0)
            sceneGraph()->addChannel(SceneChannel(QStringLiteral("Base"), RGBA8, 1));
        layer = addLayer(QStringLiteral("L"), {QStringLiteral("A")});
        // The cast isn't checked, so the nodes addLayer makes here have to be scene nodes.
        a = static_cast<SceneNode*>(nodeNamed(layer, QStringLiteral("A")));
        showLayers({layer});
        // Copies the texts while the menu is open, so the test can read them afterwards without
        // touching the menu or its actions. No entry is triggered, so opening the menu changes no
        // flag.
        DiagramTool::setMenuRunner([this](QMenu* menu, const QPoint&) {
            menus.append(menu->title());
            for (QAction* action : menu->actions())
                entries.append(action->text());
        });
    }
    // The middle of the strip on the block's left side, taken from block to scene to view
    // coordinates. The node's layer must be shown, as the block is used without a check.
    QPoint flagPoint()
    {
        Block* block = m_scene->findBlockForNode(a);
        return viewPointOf(block->mapToScene(block->leftStripPath().boundingRect().center()));
    }
    Layer* layer = nullptr;
    SceneNode* a = nullptr;
    QStringList menus;
    QStringList entries;
};

// With one channel there is nothing to choose, so the press toggles at once. With several, the
// press only starts a timer: released early it toggles, held on it opens the menu. The same
// argument 7 is used in each reading, so the values can be compared.
TEST_F(ToolRenderFlag, OneChannelTogglesAtOnceSeveralWaitForTheRelease)
{
    ASSERT_EQ(sceneGraph()->channelCount(), 1);
    const bool was = a->isRenderNode(7);
    const QPoint flag = flagPoint();
    moveTo(flag);
    pressAt(flag);
    EXPECT_NE(a->isRenderNode(7), was);
    releaseAt(flag);
    // The release must not toggle a second time, which would put the flag back to where it was.
    EXPECT_NE(a->isRenderNode(7), was);

    sceneGraph()->addChannel(SceneChannel(QStringLiteral("Two"), RGBA8, 2));
    sceneGraph()->addChannel(SceneChannel(QStringLiteral("Three"), RGBA8, 4));
    const bool now = a->isRenderNode(7);
    moveTo(flag);
    pressAt(flag);
    EXPECT_EQ(a->isRenderNode(7), now);
    EXPECT_TRUE(m_viewer->tool()->channelTimerActive());
    // Released right after the press, before the timer runs out, so the toggle happens and no menu
    // is opened.
    releaseAt(flag);
    EXPECT_NE(a->isRenderNode(7), now);
    EXPECT_TRUE(menus.isEmpty());

    // Held for half a second, the channel menu opens instead.
    const bool held = a->isRenderNode(7);
    moveTo(flag);
    pressAt(flag);
    EXPECT_TRUE(m_viewer->tool()->channelTimerActive());
    EXPECT_TRUE(menus.isEmpty()) << "not before the hold";
    // Runs until the timer has fired and the runner has noted a title. If that never comes, the
    // test ends here and doesn't go on to compare empty lists.
    ASSERT_TRUE(spinUntil([&] { return !menus.isEmpty(); }));
    EXPECT_EQ(menus, QStringList {QStringLiteral("Render Channels")});
    // One entry for each channel: Base, Two and Three.
    EXPECT_EQ(entries.size(), 3);
    releaseAt(flag);
    // Once the menu has opened, the release no longer counts as a short click, so the flag keeps
    // the value it had before the press.
    EXPECT_EQ(a->isRenderNode(7), held);
}

} // namespace diagram_tool_test
} // namespace krel::test
