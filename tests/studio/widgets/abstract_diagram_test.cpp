// The diagram base: the shown graph, the drag mode and the two handlers.

#include "studio/widgets/widget_fixture.h"
#include "studio/core/core.h"
#include "studio/document/graph_session_manager.h"

#include "studio/document/selection_manager.h"
#include "studio/graph/graph.h"
#include "studio/widgets/abstract_diagram.h"

#include <QMenu>

namespace krel::test {

namespace abstract_diagram_test {

// dragModeChanged is a protected hook, so a subclass is needed to see when setDragMode passes a
// mode on.
class ModeRecordingDiagram : public AbstractDiagram
{
public:
    QList<int> modes;

protected:
    void dragModeChanged(DragMode mode) override { modes << int(mode); }
};

class AbstractDiagramTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Each emission adds one entry, including a null one, so the list shows both the order of
        // loads and the calls that stayed silent.
        QObject::connect(&diagram, &AbstractDiagram::graphDidLoad, [this](GraphPtr graph) { loads << graph; });
    }

    ModeRecordingDiagram diagram;
    QList<Graph*> loads;
};

TEST_F(AbstractDiagramTest, LoadingTheShownGraphEmitsNothingAndNullEmitsNull)
{
    Graph graph("krel.test.widget_graph", Node::GraphAttribute);
    EXPECT_EQ(diagram.graph(), nullptr);
    // Null is already the shown graph at this point, so this counts as no change. The same call
    // further down follows a real graph and does emit.
    diagram.loadGraph(nullptr);
    EXPECT_TRUE(loads.isEmpty());
    diagram.loadGraph(&graph);
    diagram.loadGraph(&graph);
    EXPECT_EQ(loads, QList<Graph*>{&graph});
    EXPECT_EQ(diagram.graph(), &graph);
    diagram.loadGraph(nullptr);
    EXPECT_EQ(loads, (QList<Graph*>{&graph, nullptr}));
    EXPECT_EQ(diagram.graph(), nullptr);
}

TEST_F(AbstractDiagramTest, DeleteNodesHandsTheSelectedNodesToTheHandler)
{
    QList<Node*> nodes;
    for (int i = 0; i < 4; ++i) {
        auto* node = new Graph("krel.test.widget_graph", Node::GraphAttribute);
        node->init();
        nodes << node;
    }
    // The four nodes become the contents of the active session's graph, which the diagram is then
    // pointed at.
    openGraph(nodes);
    Graph* graph = core::sessions()->activeSession()->graph();
    diagram.loadGraph(graph);
    // Selected in the order 3, 0, 2 on purpose. The handed list is first compared as a set and
    // then with graph->selectedNodes(), so the order expected is the graph's and not the order of
    // selecting.
    core::selection()->setSelection(QList<Node*>{nodes[3], nodes[0], nodes[2]}, SelectionReplace);

    // Without a handler nothing happens.
    diagram.deleteNodes();
    QList<QList<Node*>> handed;
    diagram.setDeleteHandler([&handed](const QList<Node*>& list) { handed << list; });
    diagram.deleteNodes();
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0].size(), 3);
    EXPECT_EQ(QSet<Node*>(handed[0].begin(), handed[0].end()), (QSet<Node*>{nodes[0], nodes[2], nodes[3]}));
    EXPECT_EQ(handed[0], graph->selectedNodes());
    // A given list goes as it is, and the diagram removes nothing itself.
    diagram.deleteNodes(QList<Node*>{nodes[1]});
    EXPECT_EQ(handed[1], QList<Node*>{nodes[1]});
    EXPECT_EQ(graph->nodeCount(), 4);
    // The selection is shared by the whole program, so it is emptied here to keep this test's
    // nodes out of whatever runs next.
    core::selection()->clearSelection();
}

TEST_F(AbstractDiagramTest, WithoutAGraphTheHandlerGetsAnEmptyList)
{
    QList<QList<Node*>> handed;
    // The handler is called even though no graph is loaded, so a handler must cope with an empty
    // list.
    diagram.setDeleteHandler([&handed](const QList<Node*>& list) { handed << list; });
    diagram.deleteNodes();
    ASSERT_EQ(handed.size(), 1);
    EXPECT_TRUE(handed[0].isEmpty());
}

TEST_F(AbstractDiagramTest, NodeMenuComesFromTheHandlerOrIsNull)
{
    EXPECT_EQ(diagram.nodeMenu(), nullptr);
    diagram.setMenuHandler([] { return new QMenu(QStringLiteral("Nodes")); });
    // The handler makes a new menu for each call and the caller owns it, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(diagram.nodeMenu());
    ASSERT_NE(menu.get(), nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Nodes"));
}

TEST_F(AbstractDiagramTest, DragModeStartsAtZeroAndOnlyAChangeIsPassedOn)
{
    EXPECT_EQ(int(diagram.dragMode()), 0);
    // Mode 0 is already set, so the hook stays silent. The first change to 2 is recorded and the
    // repeat is not, which leaves one entry.
    diagram.setDragMode(AbstractDiagram::DragMode(0));
    diagram.setDragMode(AbstractDiagram::DragMode(2));
    diagram.setDragMode(AbstractDiagram::DragMode(2));
    EXPECT_EQ(diagram.modes, QList<int>{2});
    EXPECT_EQ(int(diagram.dragMode()), 2);
}

TEST_F(AbstractDiagramTest, TheOperationsDefaultToNeutralAnswers)
{
    EXPECT_TRUE(diagram.toImage(QRectF(0, 0, 10, 10)).isNull());
    EXPECT_FALSE(diagram.hasSelection());
    EXPECT_FALSE(diagram.canPaste());
    // The base class ignores the level it is given: zoomLevel() stays at 1.0 and a real diagram
    // has to override both.
    diagram.setZoomLevel(3.0);
    EXPECT_EQ(diagram.zoomLevel(), 1.0);
}

} // namespace abstract_diagram_test

} // namespace krel::test
