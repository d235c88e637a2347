// The graph browser panel as a user drives it: it follows the selected
// node, keeps a bounded history with back, forward and up, ignores a
// temporary selection, and forgets everything when the project closes.

#include "studio/widgets/widget_fixture.h"

#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/gui/graph_browser_panel.h"
#include "studio/parameters/event_code.h"
#include "support/log_capture.h"

#include <QAction>
#include <QComboBox>

namespace krel::test {
namespace graph_browser_panel_test {

class BrowsedNode : public Node
{
public:
    explicit BrowsedNode(const QString& name) : Node("krel.test.browsed", 0)
    {
        init();
        setName(name);
    }
    void evaluate(NodeCache*, const EvaluationContext&) const override {}
};

class AcceptingPanel : public GraphBrowserPanel
{
public:
    AcceptingPanel() : GraphBrowserPanel("krel.test.panel.browser") {}
    bool acceptCache(NodeCache*) override { return true; }
    void cacheSelected(NodeCache* cache) override { shown.append(cache); }
    QList<NodeCache*> shown;
};

class GraphBrowserPanelTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        setApplicationSetting("krel.settings.panel.graph_browser.history_size", 3);
        for (const char* name : {"A", "B", "C", "D"})
            nodes.append(new BrowsedNode(QString::fromLatin1(name)));
        openGraph(nodes);
        panel = show(new AcceptingPanel, QSize(400, 200));
        panel->init();
    }
    void TearDown() override
    {
        setApplicationSetting("krel.settings.panel.graph_browser.history_size", 20);
        WidgetTest::TearDown();
    }
    void select(Node* node) { core::selection()->setSelection(node, SelectionReplace); }
    GraphAddress addressOf(Node* node) { return cacheOf(node)->address(); }

    QList<Node*> nodes;
    AcceptingPanel* panel = nullptr;
};

TEST_F(GraphBrowserPanelTest, KeepsTheLastEntriesUpToTheHistorySize)
{
    for (Node* node : nodes)
        select(node);
    ASSERT_EQ(panel->addressHistory().size(), 3);
    EXPECT_EQ(panel->currentHistoryIndex(), 2);
    EXPECT_EQ(panel->addressHistory().first(), addressOf(nodes[1]));
    EXPECT_EQ(panel->addressHistory().last(), addressOf(nodes[3]));
    EXPECT_EQ(panel->cache(), cacheOf(nodes[3]));
    EXPECT_EQ(panel->node(), nodes[3]);
    EXPECT_TRUE(panel->backAction()->isEnabled());
    EXPECT_FALSE(panel->forwardAction()->isEnabled());
    EXPECT_EQ(panel->addressField()->count(), 3);
}

TEST_F(GraphBrowserPanelTest, ShowingOneCacheTwiceRecordsItOnce)
{
    select(nodes[0]);
    core::selection()->clearSelection();
    select(nodes[0]);
    EXPECT_EQ(panel->addressHistory().size(), 1);
    EXPECT_EQ(panel->currentHistoryIndex(), 0);
}

TEST_F(GraphBrowserPanelTest, BackAndForwardStopAtTheEndsWithAWarning)
{
    select(nodes[0]);
    select(nodes[1]);
    LogCapture log;
    panel->backPress();
    EXPECT_EQ(panel->currentHistoryIndex(), 0);
    panel->backPress();
    EXPECT_TRUE(log.contains(QStringLiteral("index cannot be less than zero.")));
    EXPECT_EQ(panel->currentHistoryIndex(), 0);
    panel->forwardPress();
    EXPECT_EQ(panel->currentHistoryIndex(), 1);
    panel->forwardPress();
    EXPECT_TRUE(log.contains(QStringLiteral("index cannot be larger than the stack.")));
    EXPECT_EQ(panel->currentHistoryIndex(), 1);
}

TEST_F(GraphBrowserPanelTest, BackThenForwardReturnsWithoutDoublingAnEntry)
{
    for (int i = 0; i < 3; ++i)
        select(nodes[i]);
    const QVector<GraphAddress> before = panel->addressHistory();
    panel->backAction()->trigger();
    panel->backAction()->trigger();
    EXPECT_EQ(panel->cache(), cacheOf(nodes[0]));
    EXPECT_EQ(panel->currentAddress(), addressOf(nodes[0]));
    EXPECT_TRUE(panel->forwardAction()->isEnabled());
    panel->forwardAction()->trigger();
    panel->forwardAction()->trigger();
    EXPECT_EQ(panel->addressHistory(), before);
    EXPECT_EQ(panel->currentHistoryIndex(), 2);
    EXPECT_EQ(panel->cache(), cacheOf(nodes[2]));
    // Picking an entry from the field's list moves the same way.
    panel->addressField()->setCurrentIndex(0);
    EXPECT_EQ(panel->cache(), cacheOf(nodes[0]));
    EXPECT_EQ(panel->addressHistory(), before);
}

TEST_F(GraphBrowserPanelTest, ATemporarySelectionIsNotFollowed)
{
    select(nodes[0]);
    // What the selection manager announces around a temporary selection.
    panel->temporarySelectionWillBegin();
    select(nodes[1]);
    EXPECT_EQ(panel->cache(), cacheOf(nodes[0]));
    EXPECT_EQ(panel->addressHistory().size(), 1);
    panel->temporarySelectionDidCancel();
    select(nodes[2]);
    panel->temporarySelectionWillBegin();
    panel->temporarySelectionDidEnd();
    select(nodes[1]);
    EXPECT_EQ(panel->cache(), cacheOf(nodes[1]));
}

TEST_F(GraphBrowserPanelTest, TheLockStopsFollowingTheSelection)
{
    select(nodes[0]);
    panel->lockAction()->trigger();
    EXPECT_TRUE(panel->isLockedToAddress());
    EXPECT_EQ(panel->addressField()->styleSheet(), QStringLiteral("background-color:gray;"));
    select(nodes[1]);
    EXPECT_EQ(panel->cache(), cacheOf(nodes[0]));
    panel->toggleLockedToAddress();
    EXPECT_EQ(panel->addressField()->styleSheet(), QStringLiteral("background-color:transparent;"));
}

TEST_F(GraphBrowserPanelTest, ADeletedCacheClearsTheAddressAndClosingForgetsTheHistory)
{
    select(nodes[0]);
    select(nodes[1]);
    panel->receiveEvent(CacheDeleted, cacheOf(nodes[1]), nullptr, nullptr);
    EXPECT_EQ(panel->cache(), nullptr);
    EXPECT_TRUE(panel->addressField()->currentText().isEmpty());
    EXPECT_TRUE(panel->currentAddress().isEmpty());
    EXPECT_EQ(panel->addressHistory().size(), 2);
    core().closeProject(false);
    EXPECT_TRUE(panel->addressHistory().isEmpty());
    EXPECT_EQ(panel->currentHistoryIndex(), -1);
    EXPECT_FALSE(panel->addressField()->isEnabled());
    EXPECT_FALSE(panel->backAction()->isEnabled());
}

// A node taken out of the graph leaves the history: the address field
// lists every entry, and one naming a node that is gone would be looked up
// in vain each time the list is shown again. A gone current entry hands
// over to the one before it, and the panel shows nothing.
TEST_F(GraphBrowserPanelTest, ANodeTakenOutOfTheGraphLeavesTheHistory)
{
    NodeCache* root = core().cache();
    ASSERT_NE(root, nullptr);
    auto* graph = dynamic_cast<Graph*>(root->node());
    ASSERT_NE(graph, nullptr);
    for (int i = 0; i < 3; ++i)
        select(nodes[i]);
    const GraphAddress a = addressOf(nodes[0]);
    const GraphAddress c = addressOf(nodes[2]);
    const GraphAddress d = addressOf(nodes[3]);
    const auto takeOut = [graph](Node* node) {
        graph->removeNode(node);
        node->destroy();
        delete node;
    };
    LogCapture log;
    core::selection()->clearSelection();
    takeOut(nodes[1]);
    EXPECT_EQ(panel->addressHistory(), QVector<GraphAddress>({a, c}));
    EXPECT_EQ(panel->currentHistoryIndex(), 1);
    EXPECT_EQ(panel->currentAddress(), c);
    EXPECT_EQ(panel->addressField()->count(), 2);
    select(nodes[3]);
    EXPECT_EQ(panel->addressHistory(), QVector<GraphAddress>({a, c, d}));

    core::selection()->clearSelection();
    takeOut(nodes[3]);
    EXPECT_EQ(panel->addressHistory(), QVector<GraphAddress>({a, c}));
    EXPECT_EQ(panel->currentHistoryIndex(), 1);
    EXPECT_EQ(panel->cache(), nullptr);
    EXPECT_TRUE(panel->addressField()->currentText().isEmpty());
    EXPECT_FALSE(panel->forwardAction()->isEnabled());
    select(nodes[0]);
    EXPECT_EQ(panel->addressHistory(), QVector<GraphAddress>({a, c, a}));
    EXPECT_FALSE(log.containsPart(QStringLiteral("was not able to resolve"))) << log.messages().join('\n').toStdString();
}

// A node inserted while its graph's cache evaluates gets its cache when
// the pass ends; selected before that, it is shown once the cache comes,
// unless the selection has moved on.
TEST_F(GraphBrowserPanelTest, ANodeSelectedBeforeItsCacheIsMadeIsShownWhenTheCacheComes)
{
    NodeCache* root = core().cache();
    ASSERT_NE(root, nullptr);
    auto* graph = dynamic_cast<Graph*>(root->node());
    ASSERT_NE(graph, nullptr);
    root->setIsEvaluating(true);
    auto* late = new BrowsedNode(QStringLiteral("E"));
    graph->insertNode(late);
    ASSERT_EQ(root->cacheForNode(late, true), nullptr);
    select(late);
    EXPECT_TRUE(panel->shown.isEmpty());
    root->setIsEvaluating(false);
    NodeCache* cache = root->cacheForNode(late, true);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(panel->shown, QList<NodeCache*>({cache}));
    EXPECT_EQ(panel->cache(), cache);
    EXPECT_EQ(panel->currentAddress(), cache->address());

    // Selected, then left for a node with a cache: the late cache does not
    // take the panel over.
    root->setIsEvaluating(true);
    auto* later = new BrowsedNode(QStringLiteral("F"));
    graph->insertNode(later);
    select(later);
    select(nodes[0]);
    root->setIsEvaluating(false);
    ASSERT_NE(root->cacheForNode(later, true), nullptr);
    EXPECT_EQ(panel->cache(), cacheOf(nodes[0]));
    EXPECT_EQ(panel->shown.size(), 2);
}

// Many nodes inserted in one pass: the selected one, whichever place it
// has among them, is shown once, with its own cache, when the pass ends.
TEST_F(GraphBrowserPanelTest, OfManyNodesMadeInOnePassTheSelectedOneIsShownOnce)
{
    NodeCache* root = core().cache();
    ASSERT_NE(root, nullptr);
    auto* graph = dynamic_cast<Graph*>(root->node());
    ASSERT_NE(graph, nullptr);
    for (int place : {0, 7, 19}) {
        SCOPED_TRACE(place);
        const int shownBefore = panel->shown.size();
        root->setIsEvaluating(true);
        QList<Node*> made;
        for (int i = 0; i < 20; ++i) {
            made.append(new BrowsedNode(QStringLiteral("N%1").arg(i)));
            graph->insertNode(made.last());
        }
        select(made[place]);
        ASSERT_EQ(panel->shown.size(), shownBefore);
        root->setIsEvaluating(false);
        NodeCache* cache = root->cacheForNode(made[place], true);
        ASSERT_NE(cache, nullptr);
        ASSERT_EQ(panel->shown.size(), shownBefore + 1);
        EXPECT_EQ(panel->shown.last(), cache);
        EXPECT_EQ(panel->cache(), cache);
        EXPECT_EQ(panel->node(), made[place]);
    }
}

// Going back to a graph gives it its saved selection again; the selection
// manager may announce it before the panel hears that the graph changed,
// and the panel still shows the selected node rather than nothing.
TEST_F(GraphBrowserPanelTest, AGraphMadeActiveAgainShowsItsRestoredSelection)
{
    GraphSession* main = core::sessions()->activeSession();
    ASSERT_NE(main, nullptr);
    select(nodes[1]);
    ASSERT_EQ(panel->cache(), cacheOf(nodes[1]));

    auto* other = new Graph("krel.test.widget_graph", Node::GraphAttribute);
    other->init();
    other->setName(QStringLiteral("Other"));
    other->insertNode(new BrowsedNode(QStringLiteral("E")));
    auto* item = new NodeLibraryItem(other, NodeLibraryItem::TypeId, QString());
    Project::current()->library()->addItem(item, Project::current()->library()->rootFolder());
    item->edit();
    settle();
    ASSERT_EQ(core().graph(), other);
    EXPECT_EQ(panel->cache(), nullptr);

    const int shownBefore = panel->shown.size();
    main->makeActive();
    settle();
    ASSERT_EQ(core::selection()->firstNode(), nodes[1]);
    EXPECT_EQ(panel->cache(), cacheOf(nodes[1]));
    ASSERT_GT(panel->shown.size(), shownBefore);
    EXPECT_EQ(panel->shown.last(), cacheOf(nodes[1]));
}

TEST_F(GraphBrowserPanelTest, AMissingOrNonsensicalHistorySizeCountsAsOne)
{
    setApplicationSetting("krel.settings.panel.graph_browser.history_size", 0);
    AcceptingPanel small;
    small.init();
    EXPECT_EQ(small.historySize(), 1);
    core::selection()->setSelection(nodes[0], SelectionReplace);
    core::selection()->setSelection(nodes[1], SelectionReplace);
    EXPECT_EQ(small.addressHistory().size(), 1);
    EXPECT_EQ(small.currentHistoryIndex(), 0);
    EXPECT_EQ(small.currentAddress(), addressOf(nodes[1]));
}

} // namespace graph_browser_panel_test
} // namespace krel::test
