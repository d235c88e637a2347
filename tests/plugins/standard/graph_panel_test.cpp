// The graph panel tried as a new user would: it follows the project and the
// active graph, shows the lanes of the selected layers, turns a selection
// made on its canvas into the application's, opens its node menu below the
// add-node button, saves the graph as a picture, and looks as drawn.

#include "tests/plugins/standard/graph_panel_fixture.h"

#include "plugins/standard/commands/graph/frame_selected_blocks.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"

#include "studio/parameters/double_parameter.h"
#include "studio/widgets/screenshot_compare.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QTemporaryDir>

namespace krel::test {
using namespace krel::standard;
namespace {

using GraphPanelLanes = GraphPanelTest;
using GraphPanelSync = GraphPanelTest;
using GraphPanelMenu = GraphPanelTest;
using GraphPanelImage = GraphPanelTest;

// Takes the list by value, so the sort reorders a copy and the caller's list keeps its order. The
// tests use it to build the expected lanes without assuming which index each added layer was
// given.
QList<Layer*> byIndex(QList<Layer*> layers)
{
    // Lower indexes come first, and layers that share an index would keep the order they were
    // passed in.
    std::stable_sort(layers.begin(), layers.end(), [](Layer* a, Layer* b) { return a->index() < b->index(); });
    return layers;
}

TEST_F(GraphPanelLanes, SelectedLayersShowTheirLanesInIndexOrder)
{
    openDiagram(true);
    Layer* one = addLayer(QStringLiteral("One"), {QStringLiteral("n1")});
    Layer* two = addLayer(QStringLiteral("Two"), {QStringLiteral("n2")});
    Layer* three = addLayer(QStringLiteral("Three"), {QStringLiteral("n3")});
    showPanel();
    // The graph already has three layers here, so an empty list shows that a layer gets a lane by
    // being selected, not merely by being in the graph.
    EXPECT_TRUE(panelScene()->shownLayers().isEmpty());

    // A node of layer three, then one of layer one.
    core::selection()->setSelection(
        QList<Node*> {nodeNamed(three, QStringLiteral("n3")), nodeNamed(one, QStringLiteral("n1"))}, SelectionReplace);
    settle();
    // Layer three's node was named first in the selection, so this comparison also shows that the
    // lanes follow the layer index and not the order of selection. Selecting a node inside a layer
    // is enough to bring up that layer's lane.
    EXPECT_EQ(panelScene()->shownLayers(), byIndex({one, three}));
    EXPECT_FALSE(panelScene()->shownLayers().contains(two));

    // Clearing the selection leaves the lanes as they were.
    core::selection()->clearSelection();
    settle();
    EXPECT_EQ(panelScene()->shownLayers(), byIndex({one, three}));
}

TEST_F(GraphPanelLanes, APinnedLaneStaysWhenTheSelectionMovesOn)
{
    openDiagram(true);
    Layer* one = addLayer(QStringLiteral("One"), {QStringLiteral("n1")});
    Layer* two = addLayer(QStringLiteral("Two"), {QStringLiteral("n2")});
    Layer* three = addLayer(QStringLiteral("Three"), {QStringLiteral("n3")});
    showPanel();
    // The layers themselves are selected this time, not nodes inside them, and each gets its lane
    // all the same.
    core::selection()->setSelection(QList<Node*> {one, three}, SelectionReplace);
    settle();
    // The pin is a variable on the layer, set once its lane is up. Layer three gets its lane in
    // the same way but is not pinned, so it serves as the control: when the selection moves to
    // layer two, one has to stay and three has to go.
    one->setVariable(LayerLane::PinnedVariable, true);

    core::selection()->setSelection(nodeNamed(two, QStringLiteral("n2")), SelectionReplace);
    settle();
    const QList<Layer*> shown = panelScene()->shownLayers();
    EXPECT_TRUE(shown.contains(one));
    EXPECT_TRUE(shown.contains(two));
    EXPECT_FALSE(shown.contains(three));

    // With nothing asked for, only the pinned lane remains.
    canvas()->showLayers({});
    settle();
    EXPECT_EQ(panelScene()->shownLayers(), QList<Layer*> {one});
}

TEST_F(GraphPanelSync, TheCanvasFollowsTheProjectAndTheActiveGraph)
{
    // The panel is shown before a diagram is opened, which gives the state that closing the
    // project has to bring back: a disabled canvas that holds no graph.
    showPanel();
    EXPECT_FALSE(canvas()->isEnabled());
    EXPECT_FALSE(canvas()->graph());

    openDiagram(false);
    settle();
    EXPECT_TRUE(canvas()->isEnabled());
    // This compares pointers: the canvas has to work on the open graph itself, not on an equal
    // one.
    EXPECT_EQ(canvas()->graph(), m_graph);

    core().closeProject(false);
    settle();
    EXPECT_FALSE(canvas()->isEnabled());
    EXPECT_FALSE(canvas()->graph());
}

TEST_F(GraphPanelSync, FramingTheSelectedBlocksCentresTheCanvasOnThem)
{
    openDiagram(true);
    Layer* one = addLayer(QStringLiteral("One"), {QStringLiteral("n1")});
    Layer* two = addLayer(QStringLiteral("Two"), {QStringLiteral("n2")});
    GraphPanel* panel = showPanel();
    core::selection()->setSelection(QList<Node*> {one, two}, SelectionReplace);
    settle();
    layOutPanel();
    Node* picked = nodeNamed(two, QStringLiteral("n2"));
    // The picked node's layer already has a lane from the selection of both layers. Layout runs
    // again after this change, so the block's position is read from the final arrangement.
    core::selection()->setSelection(picked, SelectionReplace);
    settle();
    layOutPanel();
    Block* block = panelScene()->findBlockForNode(picked);
    ASSERT_NE(block, nullptr);
    DiagramViewer* viewer = panelViewer();
    // The view is first sent far away from the block. Without this it might already be centred
    // there, and the check would pass even if the command did nothing.
    viewer->centerOn(QPointF(-5000, -5000));
    settle();

    FrameSelectedBlocks frame(nullptr);
    CommandContext context;
    // The selection and the panel are assigned after takeServices(), so the values given here are
    // the ones the command sees.
    context.takeServices();
    context.selection = core::selection();
    context.panel = panel;
    EXPECT_EQ(frame.execute(context), Command::Acted);
    settle();
    const QPointF shown = viewer->mapToScene(viewer->viewport()->rect().center());
    // The bounding rectangle is in the block's own coordinates, so its centre is added to the
    // scene position. That sum is right for an item that is neither scaled nor rotated.
    const QPointF wanted = block->scenePos() + block->boundingRect().center();
    // The view scrolls in whole pixels and the viewport's centre is a whole pixel too, so an exact
    // match cannot be asked for. An offset of (1, 1) has length 1.41 and passes, while (2, 1) has
    // length 2.24 and fails.
    EXPECT_LE(QLineF(shown, wanted).length(), 2.0) << "centre " << shown.x() << "," << shown.y();
}

// Going back to a scene gives it its saved selection again; the selection
// manager may announce it before the panel loads the scene, and the
// selected layer's lane is still shown rather than none.
TEST_F(GraphPanelSync, ASceneMadeActiveAgainShowsTheLanesOfItsRestoredSelection)
{
    openDiagram(true);
    // The session is kept now, while it is the active one, because it is the way back once the
    // other scene has taken over.
    GraphSession* main = core::sessions()->activeSession();
    ASSERT_NE(main, nullptr);
    addLayer(QStringLiteral("One"), {QStringLiteral("n1")});
    Layer* two = addLayer(QStringLiteral("Two"), {QStringLiteral("n2")});
    showPanel();
    core::selection()->setSelection(nodeNamed(two, QStringLiteral("n2")), SelectionReplace);
    settle();
    // Fixes the state before leaving, so the same comparison at the end shows that the lane came
    // back.
    ASSERT_EQ(panelScene()->shownLayers(), QList<Layer*> {two});

    auto* other = new ViewerTestScene;
    other->init();
    other->setName(QStringLiteral("Other"));
    auto* item = new NodeLibraryItem(other, NodeLibraryItem::TypeId, QString());
    Project::current()->library()->addItem(item, Project::current()->library()->rootFolder());
    // edit() moves the canvas to the other scene. The assertion after it matters: if the switch
    // did not happen, the rest of the test would pass without ever having left the first graph.
    item->edit();
    settle();
    ASSERT_EQ(canvas()->graph(), other);

    main->makeActive();
    settle();
    ASSERT_EQ(canvas()->graph(), m_graph);
    EXPECT_EQ(panelScene()->shownLayers(), QList<Layer*> {two});
}

TEST_F(GraphPanelSync, ThePanelHostsTheRegisteredCanvasWithItsOwnToolbar)
{
    openDiagram(false);
    showPanel();
    EXPECT_EQ(m_panel->id(), QByteArray("krel.panel.graph"));
    EXPECT_EQ(m_panel->panelWidget(), m_panel->diagram());
    EXPECT_TRUE(canvas());
    EXPECT_TRUE(m_panel->toolbarIsHidden());
    EXPECT_TRUE(canvas()->toolbar()->isVisible());
    // This is the same button below which the menu test expects the node menu to open.
    EXPECT_EQ(m_panel->menuAnchor(), canvas()->addNodeButton());
    // The sync action is checked as auto-centre and stores its state.
    ASSERT_TRUE(m_panel->syncAction());
    EXPECT_TRUE(m_panel->syncAction()->isCheckable());
    EXPECT_TRUE(m_panel->syncAction()->isChecked());
    EXPECT_TRUE(m_panel->autoCenter());
    // The action starts checked, so one toggle switches it off, and autoCenter() has to follow
    // from true to false.
    m_panel->syncAction()->toggle();
    EXPECT_FALSE(m_panel->autoCenter());
}

TEST_F(GraphPanelSync, ASelectionMadeOnTheCanvasBecomesTheApplications)
{
    openDiagram(false);
    // The two nodes lie 220 units apart on one line, so each block can be clicked by itself and
    // the canvas below them stays empty.
    Node* a = addAt(QStringLiteral("A"), QPoint(0, 0));
    Node* b = addAt(QStringLiteral("B"), QPoint(220, 0));
    showPanel();
    clickBlock(a);
    EXPECT_EQ(selectedNodes(), QList<Node*> {a});
    // With Shift held, the click adds to the selection; the plain click before it left only the
    // clicked node selected.
    clickBlock(b, Qt::ShiftModifier);
    const QList<Node*> both = selectedNodes();
    // Compared as sets, because the order in which the two nodes are reported is not part of what
    // is tested.
    EXPECT_EQ(QSet<Node*>(both.begin(), both.end()), (QSet<Node*> {a, b}));
    // A click on the empty canvas clears it.
    QWidget* port = panelViewer()->viewport();
    // The point lies well below both nodes, which sit at y 0. It is given in scene coordinates and
    // has to be mapped, since the click is sent in viewport coordinates.
    const QPoint empty = panelViewer()->mapFromScene(QPointF(100, 300));
    // The cursor is put where the click will land, so code that asks for the cursor position and
    // code that reads the event agree.
    QCursor::setPos(port->mapToGlobal(empty));
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, empty);
    settle();
    EXPECT_TRUE(selectedNodes().isEmpty());
}

TEST_F(GraphPanelSync, DeletingFromTheCanvasStoresTheSelectionForUndo)
{
    openDiagram(false);
    Node* a = addAt(QStringLiteral("A"), QPoint(0, 0));
    addAt(QStringLiteral("B"), QPoint(220, 0));
    showPanel();
    clickBlock(a);
    ASSERT_EQ(selectedNodes(), QList<Node*> {a});
    // The id is taken while the node is still in the graph. The undo record is checked by id, so
    // the node's pointer is not needed after the deletion.
    const QUuid id = a->uniqueId();
    panelCommandFor(QKeySequence(Qt::Key_Delete))->trigger();
    settle();
    EXPECT_EQ(m_graph->nodeCount(), 1);
    // The deletion's record carries the selection from before it.
    ASSERT_GE(undo()->index(), 1);
    // The index counts the steps that are done, so the latest one sits just below it: with an
    // index of 1 this reads step 0. The assertion before it keeps the argument from becoming -1.
    Undo* record = undo()->undoAtIndex(undo()->index() - 1);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->selection().nodes(), QList<QUuid> {id});
}

TEST_F(GraphPanelMenu, TheNodeMenuShowsItsFourEntriesOnceEachTimeAndLeavesTheSharedMenuAlone)
{
    openDiagram(false);
    showPanel();
    QMenu* shared = PluginFactory::current()->nodeMenu();
    // There may be no shared menu; the count is then 0 and the comparisons at the end of the loop
    // are skipped.
    const int sharedEntries = shared ? shared->actions().size() : 0;
    const QStringList extra {QStringLiteral("Frame All"), QStringLiteral("Center on Selection"),
                             QStringLiteral("Copy Nodes"), QStringLiteral("Paste Nodes")};
    // The menu is opened twice because entries added to a menu that is kept between openings would
    // show up double only the second time.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        PopupMenuDriver driver;
        MenuPlacement placement;
        placement.arm();
        // Both helpers are armed before the menu is asked for, so they are ready when it comes up.
        // With an empty path the driver is used just to read the entries; the tests that pick one
        // hand it the path to that entry.
        driver.arm({});
        m_panel->nodesMenu();
        ASSERT_TRUE(spinUntil([&] { return driver.finished; }, 20000));
        ASSERT_FALSE(driver.seen.isEmpty());
        const QStringList texts = driver.seen.first();
        for (const QString& entry : extra)
            EXPECT_EQ(texts.count(entry), 1) << entry.toStdString();
        // The four entries also have to be the last ones, in this order: with 7 texts, mid(3)
        // gives the texts at 3 to 6.
        EXPECT_EQ(texts.mid(texts.size() - 4), extra);
        EXPECT_TRUE(placement.isBelow(canvas()->addNodeButton()));
        if (shared) {
            // An unchanged count shows that the panel's own entries did not end up in the shared
            // menu.
            EXPECT_EQ(shared->actions().size(), sharedEntries);
            for (QAction* action : shared->actions())
                EXPECT_FALSE(extra.contains(action->text()));
        }
    }
}

TEST_F(GraphPanelMenu, TheEntriesFollowTheSelectionAndTheClipboard)
{
    openDiagram(false);
    Node* a = addAt(QStringLiteral("A"), QPoint(0, 0));
    showPanel();
    // Opens the menu, reads which entries are enabled and lets things settle. Each call has a
    // driver of its own, so index 0 belongs to this opening, and value(0) gives an empty list when
    // nothing was recorded.
    const auto enabledEntries = [&] {
        PopupMenuDriver driver;
        driver.arm({});
        m_panel->nodesMenu();
        EXPECT_TRUE(driver.finished);
        settle();
        return driver.enabled.value(0);
    };
    // This test has selected and copied nothing yet, so of the four entries only the one that
    // needs neither is expected to be enabled.
    QStringList enabled = enabledEntries();
    EXPECT_TRUE(enabled.contains(QStringLiteral("Frame All")));
    EXPECT_FALSE(enabled.contains(QStringLiteral("Center on Selection")));
    EXPECT_FALSE(enabled.contains(QStringLiteral("Copy Nodes")));
    EXPECT_FALSE(enabled.contains(QStringLiteral("Paste Nodes")));

    core::selection()->setSelection(a, SelectionReplace);
    settle();
    // The copy goes through the canvas and fills the clipboard from the selection. One selected
    // node therefore enables centring and copying, and the copy enables pasting.
    canvas()->diagramCopy();
    enabled = enabledEntries();
    EXPECT_TRUE(enabled.contains(QStringLiteral("Center on Selection")));
    EXPECT_TRUE(enabled.contains(QStringLiteral("Copy Nodes")));
    EXPECT_TRUE(enabled.contains(QStringLiteral("Paste Nodes")));

    // "Paste Nodes" pastes through the canvas.
    PopupMenuDriver driver;
    driver.arm({QStringLiteral("Paste Nodes")});
    m_panel->nodesMenu();
    ASSERT_TRUE(spinUntil([&] { return driver.finished; }, 20000));
    settle();
    // The one node of the start plus its pasted copy.
    EXPECT_EQ(m_graph->nodeCount(), 2);
}

TEST_F(GraphPanelMenu, PickingANodeKindAddsItToTheSceneRecordsItAndSelectsIt)
{
    openDiagram(true);
    addLayer(QStringLiteral("Base"), {QStringLiteral("b")});
    showPanel();
    ASSERT_TRUE(PluginFactory::current()->nodeMenu());
    layOutPanel();
    // The graph's record is taken before the menu is used, because expectUndoAndRedo() needs the
    // earlier state at the end.
    const QByteArray before = viewerGraphRecord(m_graph);
    const QList<Node*> membersBefore = m_graph->nodes();
    const int undoBefore = undoSize();
    const QStringList path = menuPathOf(PanelNodeKind);
    // The path is looked up from the node kind, so the test does not depend on the names of
    // submenus. An empty path would leave the driver with nothing to pick.
    ASSERT_FALSE(path.isEmpty());
    PopupMenuDriver driver;
    driver.arm(path);
    m_panel->nodesMenu();
    ASSERT_TRUE(spinUntil([&] { return driver.finished; }, 20000));
    settle();
    // The source gets a layer of its own; both are one creation step.
    QList<Node*> added;
    for (Node* n : m_graph->nodes())
        if (!membersBefore.contains(n))
            added << n;
    ASSERT_EQ(added.size(), 2);
    // The order of the two new nodes is left open, so the one of the picked kind is looked for at
    // either end; the other is its layer.
    Node* node = added.first()->nodeType() == PanelNodeKind ? added.first() : added.last();
    ASSERT_EQ(node->nodeType(), PanelNodeKind);
    EXPECT_EQ(selectedNodes(), QList<Node*> {node});
    // Two nodes were added but the undo list grew by one, so a single undo takes back both the
    // node and its layer.
    EXPECT_EQ(undoSize(), undoBefore + 1);
    expectUndoAndRedo(before);
}

TEST_F(GraphPanelMenu, InAPlainGraphThePickedKindFollowsTheSelectedNode)
{
    openDiagram(false);
    Node* a = addAt(QStringLiteral("A"), QPoint(0, 0));
    showPanel();
    const QStringList path = menuPathOf(PanelNodeKind);
    ASSERT_FALSE(path.isEmpty());
    const int undoBefore = undoSize();
    // Nothing selected: the kind has no place to go, and nothing is recorded.
    PopupMenuDriver driver;
    driver.arm(path);
    m_panel->nodesMenu();
    ASSERT_TRUE(spinUntil([&] { return driver.finished; }, 20000));
    settle();
    EXPECT_EQ(m_graph->nodeCount(), 1);
    // A pick that adds nothing must not leave an empty step for the user to undo.
    EXPECT_EQ(undoSize(), undoBefore);

    // With a node selected, the same pick has a place to go: one more node, one more undo step,
    // and the selection moves from the old node to the new one.
    core::selection()->setSelection(a, SelectionReplace);
    settle();
    driver.arm(path);
    m_panel->nodesMenu();
    ASSERT_TRUE(spinUntil([&] { return driver.finished; }, 20000));
    settle();
    ASSERT_EQ(m_graph->nodeCount(), 2);
    EXPECT_EQ(undoSize(), undoBefore + 1);
    ASSERT_EQ(selectedNodes().size(), 1);
    EXPECT_EQ(selectedNodes().first()->nodeType(), PanelNodeKind);
}

TEST_F(GraphPanelMenu, WithoutAGraphTheNodeMenuStaysShut)
{
    showPanel();
    bool opened = false;
    bool looked = false;
    // The timer is started before nodesMenu(), because a menu that did open could hold that call
    // until it closed; the timer then notes it and closes it. The looked flag tells that the check
    // really ran, since an opened flag that is still false proves nothing by itself.
    QTimer::singleShot(50, m_panel, [&] {
        looked = true;
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            opened = true;
            menu->close();
        }
    });
    m_panel->nodesMenu();
    ASSERT_TRUE(spinUntil([&looked] { return looked; }));
    EXPECT_FALSE(opened);
}

// ---- Saving the graph as a picture ----

struct ChooserAnswer
{
    QString caption;
    QString filter;
    // Counts the calls, so that being asked twice fails just as never being asked does.
    int asked = 0;
};

TEST_F(GraphPanelImage, CancellingTheSaveDialogWritesNothing)
{
    openDiagram(false);
    addAt(QStringLiteral("A"), QPoint(0, 0));
    showPanel();
    QTemporaryDir folder;
    ChooserAnswer answer;
    // The chooser stands in for the file dialog: it receives the caption and the filter and
    // returns the chosen path. An empty string means that the user cancelled.
    GraphPanel::setFileChooser([&](const QString& caption, const QString& filter) {
        answer.caption = caption;
        answer.filter = filter;
        ++answer.asked;
        return QString();
    });
    m_panel->saveGraphToImage();
    settle();
    EXPECT_EQ(answer.asked, 1);
    EXPECT_EQ(answer.caption, QStringLiteral("Save Image"));
    EXPECT_EQ(answer.filter, QStringLiteral("Image (*.png)"));
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Cancelling is a choice and not a failure, so no alert may appear.
    EXPECT_TRUE(alertTexts().isEmpty());
}

TEST_F(GraphPanelImage, CancellingThePlatformsSaveDialogWritesNothing)
{
    openDiagram(false);
    addAt(QStringLiteral("A"), QPoint(0, 0));
    showPanel();
    const QStringList filesBefore = QDir::current().entryList(QDir::Files);
    // The dialog the program shows, answered with its Cancel once it is up.
    QString caption;
    QStringList filters;
    // The context object of the timers. A poll still waiting when it is destroyed is dropped, so
    // it cannot run later on local variables that are gone.
    QObject polls;
    QElapsedTimer clock;
    clock.start();
    // Looks for the dialog every 20 ms and gives up after 20 seconds. It is a std::function
    // because the lambda has to name itself to schedule the next look.
    std::function<void()> poll = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (clock.elapsed() < 20000)
                QTimer::singleShot(20, &polls, poll);
            return;
        }
        // The title and the filters are read while the dialog is still up, since reject() ends it.
        caption = dialog->windowTitle();
        filters = dialog->nameFilters();
        dialog->reject();
    };
    // The first look is queued before the save starts, because a modal dialog holds the call until
    // it is answered.
    QTimer::singleShot(20, &polls, poll);
    m_panel->saveGraphToImage();
    settle();
    EXPECT_EQ(caption, QStringLiteral("Save Image"));
    EXPECT_EQ(filters, QStringList {QStringLiteral("Image (*.png)")});
    EXPECT_EQ(QDir::current().entryList(QDir::Files), filesBefore);
    EXPECT_TRUE(alertTexts().isEmpty());
}

TEST_F(GraphPanelImage, TheImageIsAPngOfSevenHundredSquareWithTheSuffixAddedWhenMissing)
{
    openDiagram(false);
    addAt(QStringLiteral("A"), QPoint(0, 0));
    showPanel();
    QTemporaryDir folder;
    // Each row has the name given and the name expected on disk. A name without a suffix gains
    // ".png", "graph.png" does not become "graph.png.png", and "picture.dat" keeps its suffix
    // although its contents are still a PNG.
    const struct
    {
        const char* given;
        const char* written;
    } rows[] = {{"graph", "graph.png"}, {"graph.png", "graph.png"}, {"picture.dat", "picture.dat"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.given);
        const QString given = folder.filePath(QString::fromLatin1(row.given));
        const QString written = folder.filePath(QString::fromLatin1(row.written));
        // The first two rows write the same file, so it is removed first; otherwise the second row
        // could pass on what the first one left behind.
        QFile::remove(written);
        GraphPanel::setFileChooser([&](const QString&, const QString&) { return given; });
        m_panel->saveGraphToImage();
        settle();
        ASSERT_TRUE(QFile::exists(written));
        QImageReader reader(written);
        EXPECT_EQ(reader.format(), QByteArray("png"));
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), QSize(700, 700));
    }
    EXPECT_TRUE(alertTexts().isEmpty());
}

TEST_F(GraphPanelImage, AFailedWriteShowsAnAlertAndLeavesNoFile)
{
    openDiagram(false);
    addAt(QStringLiteral("A"), QPoint(0, 0));
    showPanel();
    QTemporaryDir folder;
    // A folder that is not there cannot take the file.
    const QString target = folder.filePath(QStringLiteral("missing/graph.png"));
    GraphPanel::setFileChooser([&](const QString&, const QString&) { return target; });
    m_panel->saveGraphToImage();
    ASSERT_TRUE(spinUntil([] { return !alertTexts().isEmpty(); }, 3000));
    EXPECT_TRUE(alertTexts().join(QLatin1Char(' ')).contains(QStringLiteral("graph.png")));
    EXPECT_FALSE(QFile::exists(target));
    // Hidden entries and folders are listed too, so neither a temporary file nor a newly made
    // "missing" folder would go unnoticed.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(GraphPanelImage, ANameTakenByAFolderShowsAnAlertAndLeavesTheFolderAlone)
{
    openDiagram(false);
    addAt(QStringLiteral("A"), QPoint(0, 0));
    showPanel();
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("graph.png"));
    // A folder is made under the very name the picture is to have, so the file cannot be put
    // there.
    ASSERT_TRUE(QDir().mkpath(target));
    GraphPanel::setFileChooser([&](const QString&, const QString&) { return target; });
    m_panel->saveGraphToImage();
    ASSERT_TRUE(spinUntil([] { return !alertTexts().isEmpty(); }, 3000));
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_TRUE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    // Nothing half-written beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList {QStringLiteral("graph.png")});
}

// ---- The picture of the panel ----

// A scene node whose exposed parameters carry the label "Row <id>".
class ScreenshotNode : public ViewerTestNode
{
public:
    ScreenshotNode(int inputs, int outputs) : ViewerTestNode(inputs, outputs) {}
    // Names the ids from 10 up to, but not including, FirstUserParameter: id 10 becomes "Row 10"
    // and id 11 "Row 11". Other ids and other roles get the base class's answer.
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override
    {
        if (role == Parameter::NameRole && id >= 10 && id < FirstUserParameter)
            return QStringLiteral("Row %1").arg(id);
        return ViewerTestNode::parameterData(id, role);
    }
};

TEST_F(GraphPanelImage, ThePanelLooksAsDrawn)
{
    ReferenceFont font;
    openDiagram(true);
    // Gives a node and its data ports fixed colours, so the picture does not depend on default
    // ones.
    const auto color = [](Node* n) {
        Color c;
        c.fromQColor(QColor(90, 98, 112));
        n->setColor(c);
        Color port;
        port.fromQColor(QColor(74, 163, 255));
        for (Port* p : n->dataPorts())
            p->setColor(port);
    };
    // Makes a named, coloured node, inserts it into the graph and then puts it into its layer. The
    // numbers are inputs first and outputs second, so the source with 0 and 1 can only feed
    // others.
    const auto make = [&](Layer* layer, const QString& name, int inputs, int outputs) {
        auto* node = new ScreenshotNode(inputs, outputs);
        node->setName(name);
        color(node);
        m_graph->insertNode(node);
        layer->addNode(node);
        return node;
    };
    // The first lane: a source feeding a stack of three slices.
    Layer* stackLayer = sceneGraph()->createLayer(nullptr);
    stackLayer->setName(QStringLiteral("Stack"));
    Node* source = make(stackLayer, QStringLiteral("Source"), 0, 1);
    Node* top = make(stackLayer, QStringLiteral("Top"), 1, 1);
    Node* middle = make(stackLayer, QStringLiteral("Middle"), 1, 1);
    Node* bottom = make(stackLayer, QStringLiteral("Bottom"), 1, 1);
    // The second lane: a standalone block with two parameter rows, fed by
    // the stack and feeding the stack's middle slice a parameter.
    Layer* sideLayer = sceneGraph()->createLayer(nullptr);
    sideLayer->setName(QStringLiteral("Side"));
    Node* offset = make(sideLayer, QStringLiteral("Offset"), 2, 1);
    offset->setVariable(Block::NodeShowParams, true);
    auto* rowA = new DoubleParameter(10, QVariant(1.0), 2);
    auto* rowB = new DoubleParameter(11, QVariant(2.0), 2);
    offset->addExposedParameter(rowA);
    offset->addExposedParameter(rowB);
    // Uses id 10 again, as the offset node's first row does. The two do not clash because they are
    // exposed on different nodes, and both are labelled "Row 10".
    auto* middleParam = new DoubleParameter(10, QVariant(1.0), 2);
    middle->addExposedParameter(middleParam);
    ASSERT_TRUE(m_graph->connectPorts(source->dataOutputPorts().first(), top->dataInputPorts().first()));
    ASSERT_TRUE(m_graph->connectPorts(top->dataOutputPorts().first(), middle->dataInputPorts().first()));
    ASSERT_TRUE(m_graph->connectPorts(middle->dataOutputPorts().first(), bottom->dataInputPorts().first()));
    ASSERT_TRUE(m_graph->connectPorts(bottom->dataOutputPorts().first(), offset->dataInputPorts().at(1)));
    m_graph->connectParameters(offset, rowA, middle, middleParam);

    // On its own window, so that the picture has the panel's full size
    // whatever the main window's docks leave it.
    auto* panel = static_cast<GraphPanel*>(PluginFactory::current()->createPanel(GraphPanel::IdType));
    m_panel = panel;
    panel->init();
    // The size is fixed because the picture is compared with a stored reference.
    panel->resize(640, 420);
    panel->move(100, 100);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    settle();
    core::selection()->setSelection(QList<Node*> {stackLayer, sideLayer}, SelectionReplace);
    settle();
    layOutPanel();
    // The offset node's layer already has its lane, and both lanes are still expected to be there
    // after the selection narrows to this one node.
    core::selection()->setSelection(offset, SelectionReplace);
    settle();
    layOutPanel();
    // Framing comes after the last layout, so that it fits the blocks where they finally lie.
    panelViewer()->frameAll();
    settle();
    // Nothing under the pointer.
    QCursor::setPos(QPoint(5, 5));
    settle();
    EXPECT_EQ(panelScene()->lanes().size(), 2);
    // The four port connections made above are the least that must be drawn; the parameter
    // connection may add to them.
    EXPECT_GE(panelScene()->wires().size(), 4);
    EXPECT_TRUE(matchesReference(m_panel, QStringLiteral("graph-panel")));
}

} // namespace
} // namespace krel::test
