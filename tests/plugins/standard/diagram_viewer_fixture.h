/*
 * Shows a small graph in a real diagram viewer and drives it with synthetic mouse events. A test
 * opens a project with a graph, adds nodes or layers, and then asks for the viewer, which is built
 * on first use and wired to the selection manager. Points travel from block or scene coordinates
 * through the viewer's mapping to viewport pixels, where the mouse helpers send their events and
 * share one record of the held buttons. Separate helpers turn a graph into comparable bytes, so a
 * state before an edit can be checked against the state after its undo.
 */
#pragma once
// A diagram viewer on the screen showing a graph of the open project, with
// its selection signals carried out by the application's selection manager
// as the diagram canvas does, and helpers that press, move and release on
// its viewport the way a hand does.

#include "plugins/standard/diagram/block.h"
#include "plugins/standard/diagram/block_port.h"
#include "plugins/standard/diagram/diagram_scene.h"
#include "plugins/standard/diagram/diagram_tool.h"
#include "plugins/standard/diagram/diagram_viewer.h"
#include "plugins/standard/diagram/layer_lane.h"
#include "plugins/standard/diagram/wire_item.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"
#include "studio/plugins/plugin_factory.h"
#include "tests/studio/widgets/widget_fixture.h"

#include <QDataStream>
#include <QDateTime>
#include <QSet>

namespace krel::test {
using namespace krel::standard;

// A scene node with vector data ports: `inputs` inputs ("In 0", ...) and
// `outputs` outputs ("Out 0", ...).
class ViewerTestNode : public SceneNode
{
public:
    explicit ViewerTestNode(int inputs = 1, int outputs = 1)
        : SceneNode(QByteArrayLiteral("krel.test.viewer_node"), 0)
    {
        // Inputs are numbered from 0 and outputs from 100, so the two ranges stay apart for up to
        // 100 inputs.
        for (int i = 0; i < inputs; ++i)
            addDataPort(new Port(nullptr, DataGraphic, unsigned(i), QStringLiteral("In %1").arg(i), InputDirection));
        for (int i = 0; i < outputs; ++i)
            addDataPort(new Port(nullptr, DataGraphic, unsigned(100 + i), QStringLiteral("Out %1").arg(i),
                                 OutputDirection));
    }
    void evaluate(NodeCache*, const EvaluationContext&) const override {}
};

class ViewerTestScene : public Scene
{
public:
    ViewerTestScene() : Scene(QByteArrayLiteral("krel.test.viewer_scene"), Node::GraphAttribute) {}
    void processLayers(SceneCache*, const EvaluationContext&) const override {}
};

// The graph's record with every modification time replaced by a fixed
// stamp: an edit undone differs from the start only in when it was made.
inline QByteArray viewerGraphRecord(Graph* graph)
{
    QByteArray record;
    {
        QDataStream out(&record, QIODevice::WriteOnly);
        out << static_cast<Node*>(graph);
    }
    // Both the graph and the nodes it lists carry a time, so both are collected. Equal times give
    // equal stamps, and the set keeps one of each.
    QList<Node*> all {graph};
    all += graph->nodes();
    QSet<QByteArray> stamps;
    for (Node* n : qAsConst(all)) {
        QByteArray stamp;
        QDataStream out(&stamp, QIODevice::WriteOnly);
        out << n->lastModified();
        stamps.insert(stamp);
    }
    // The filler is as long as the stamp, so the record keeps its size and a reported offset still
    // points into the original layout.
    for (const QByteArray& stamp : qAsConst(stamps))
        record.replace(stamp, QByteArray(stamp.size(), 'T'));
    return record;
}

// Where two records first differ, for a readable failure.
inline ::testing::AssertionResult sameRecord(const QByteArray& actual, const QByteArray& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // When one record is a prefix of the other, the loop stops at the shorter size and that is the
    // offset reported. The hex excerpts start up to 24 bytes earlier: a difference at byte 100
    // shows bytes 76 to 139, one at byte 10 starts from byte 0.
    int at = 0;
    while (at < actual.size() && at < expected.size() && actual.at(at) == expected.at(at))
        ++at;
    return ::testing::AssertionFailure()
           << "records differ from byte " << at << " (sizes " << actual.size() << " and " << expected.size()
           << "): " << actual.mid(qMax(0, at - 24), 64).toHex().constData() << " instead of "
           << expected.mid(qMax(0, at - 24), 64).toHex().constData();
}

class DiagramViewerTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A dropped node kind arrives as an id alone, so the factory has to know how to make it.
        // This kind gets the default single input and single output.
        PluginFactory::current()->registerNodeFactory(QByteArrayLiteral("krel.test.viewer_node"),
                                                      [] { return new ViewerTestNode; });
        PluginFactory::current()->registerNodeFactory(QByteArrayLiteral("krel.test.viewer_source"),
                                                      [] { return new ViewerTestNode(0, 1); });
    }
    void TearDown() override
    {
        // A menu runner set by a test is static state and would otherwise reach the next test.
        DiagramTool::setMenuRunner(nullptr);
        // The viewer lets go of the scene before either is deleted, and both go before the base
        // class tears down. The graph is not deleted here because the project owns it.
        if (m_viewer)
            m_viewer->setDiagramScene(nullptr);
        delete m_viewer;
        delete m_scene;
        WidgetTest::TearDown();
    }

    // Opens a graph for editing in a new project: a scene graph (layers)
    // or a plain graph. The project owns it.
    Graph* openDiagram(bool sceneGraph)
    {
        registerValueTypes();
        auto* project = new Project(false);
        core().openProject(project);
        Graph* graph = sceneGraph ? static_cast<Graph*>(new ViewerTestScene)
                                  : new Graph(QByteArrayLiteral("krel.test.viewer_graph"), Node::GraphAttribute);
        graph->init();
        graph->setName(QStringLiteral("Main"));
        auto* item = new NodeLibraryItem(graph, NodeLibraryItem::TypeId, QString());
        project->library()->addItem(item, project->library()->rootFolder());
        item->edit();
        m_graph = graph;
        return graph;
    }
    // The cast is unchecked, so this and addLayer are valid only after openDiagram(true).
    ViewerTestScene* sceneGraph() const { return static_cast<ViewerTestScene*>(m_graph); }

    // A node of the plain graph at a stored position.
    Node* addAt(const QString& name, QPoint position, int inputs = 1, int outputs = 1)
    {
        auto* node = new ViewerTestNode(inputs, outputs);
        node->setName(name);
        // The position is stored before the insert, so whatever reacts to the new node already
        // finds it.
        node->setVariable(Block::NodePosition, position);
        m_graph->insertNode(node);
        return node;
    }
    // A layer of the scene graph holding unlinked nodes.
    Layer* addLayer(const QString& name, const QStringList& nodes)
    {
        Layer* layer = sceneGraph()->createLayer(nullptr);
        layer->setName(name);
        for (const QString& n : nodes) {
            auto* node = new ViewerTestNode;
            node->setName(n);
            m_graph->insertNode(node);
            layer->addNode(node);
        }
        return layer;
    }
    // Gives the first match, or null when the layer has no node of that name.
    static Node* nodeNamed(Layer* layer, const QString& name)
    {
        for (Node* n : layer->nodes())
            if (n->name() == name)
                return n;
        return nullptr;
    }

    // The viewer on the screen, showing the open graph at zoom 1 with scene
    // (0, 0) at the viewport's top-left corner.
    DiagramViewer* viewer(QSize size = QSize(600, 400))
    {
        // Later calls return the same viewer and ignore their size. The graph must be open before
        // the first call, since the scene is given m_graph only then.
        if (m_viewer)
            return m_viewer;
        m_scene = new DiagramScene;
        m_viewer = new DiagramViewer;
        m_viewer->setFrameShape(QFrame::NoFrame);
        m_viewer->setDiagramScene(m_scene);
        m_scene->setGraph(m_graph);
        // The viewer only announces what was selected. Without these connections a click would
        // leave the selection manager unchanged, and selectedNodes() with it.
        SelectionManager* selection = core::selection();
        QObject::connect(m_viewer, &DiagramViewer::nodeWasSelected, selection,
                         [selection](Node* node, SelectionMode mode) { selection->setSelection(node, mode); });
        QObject::connect(m_viewer, &DiagramViewer::nodesWereSelected, selection,
                         [selection](const QList<Node*>& nodes, SelectionMode mode) {
                             selection->setSelection(nodes, mode);
                         });
        QObject::connect(m_viewer, &DiagramViewer::selectionWasCleared, selection, &SelectionManager::clearSelection);
        m_viewer->resize(size);
        m_viewer->move(100, 100);
        m_viewer->show();
        m_viewer->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_viewer));
        QApplication::setActiveWindow(m_viewer);
        scrollSceneOriginToCorner();
        settle();
        return m_viewer;
    }
    void scrollSceneOriginToCorner()
    {
        // The origin's present viewport position is exactly the distance to scroll: if it shows at
        // (40, 25), moving the view by (40, 25) brings it to the corner.
        const QPoint origin = m_viewer->mapFromScene(QPointF(0, 0));
        m_viewer->translateViewport(origin);
    }
    // Lays out the scene's lanes now rather than on its timer.
    void layOut()
    {
        m_scene->timerFired();
        settle();
    }
    void showLayers(const QList<Layer*>& layers)
    {
        // Called for its side effect: it creates m_scene, which the next line needs.
        viewer();
        m_scene->updateLayers(layers, {});
        layOut();
    }

    QWidget* viewport() { return viewer()->viewport(); }
    QPoint viewPointOf(QPointF scenePoint) { return viewer()->mapFromScene(scenePoint); }
    // Reads m_scene directly, so the viewer must exist already. A missing block or port record
    // fails the test without stopping it, and the point returned is then (0, 0).
    QPoint portPoint(Node* node, Port* port)
    {
        Block* block = m_scene->findBlockForNode(node);
        EXPECT_TRUE(block);
        BlockPort* record = block ? block->blockPortForPort(port) : nullptr;
        EXPECT_TRUE(record);
        return record ? viewPointOf(block->mapToScene(record->center)) : QPoint();
    }
    QPoint bodyPoint(Node* node)
    {
        Block* block = m_scene->findBlockForNode(node);
        EXPECT_TRUE(block);
        // Aims 8 units below the middle of the cell, in the block's own coordinates before they
        // are mapped.
        return block ? viewPointOf(block->mapToScene(block->cellRect().center() + QPointF(0, 8))) : QPoint();
    }

    // The hand on the viewport: the cursor goes first, then the event.
    void pressAt(QPoint viewPoint, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 Qt::MouseButton button = Qt::LeftButton)
    {
        QCursor::setPos(viewport()->mapToGlobal(viewPoint));
        QTest::mousePress(viewport(), button, modifiers, viewPoint);
        m_held |= button;
    }
    void moveTo(QPoint viewPoint, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPoint global = viewport()->mapToGlobal(viewPoint);
        QCursor::setPos(global);
        // A move has no button of its own, so button() is NoButton and the held ones travel in
        // buttons(). They come from m_held, which is why presses and releases should go through
        // these helpers.
        QMouseEvent move(QEvent::MouseMove, QPointF(viewPoint), QPointF(global), Qt::NoButton, m_held, modifiers);
        QApplication::sendEvent(viewport(), &move);
    }
    void releaseAt(QPoint viewPoint, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                   Qt::MouseButton button = Qt::LeftButton)
    {
        QCursor::setPos(viewport()->mapToGlobal(viewPoint));
        m_held &= ~button;
        QTest::mouseRelease(viewport(), button, modifiers, viewPoint);
    }
    // Press, a few moves on the way, release.
    void dragFromTo(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        pressAt(from, modifiers);
        // From (0, 0) to (100, 40) the moves go to (25, 10), (50, 20), (75, 30) and (100, 40), so
        // the last one already reaches the target before the release.
        for (int step = 1; step <= 4; ++step)
            moveTo(from + (to - from) * step / 4, modifiers);
        releaseAt(to, modifiers);
    }
    void clickAt(QPoint viewPoint, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        pressAt(viewPoint, modifiers);
        releaseAt(viewPoint, modifiers);
    }

    QList<Node*> selectedNodes() { return core::selection()->currentNodeSelection(); }
    UndoManager* undo() { return UndoManager::current(); }

    // Set by openDiagram and owned by the project.
    Graph* m_graph = nullptr;
    // The scene and the viewer are created together by viewer() and deleted by TearDown.
    DiagramScene* m_scene = nullptr;
    DiagramViewer* m_viewer = nullptr;
    Qt::MouseButtons m_held = Qt::NoButton;
};

} // namespace krel::test
