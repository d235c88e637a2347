// The diagram scene: blocks per node, lanes per shown layer, one wire per
// connection, and keeping all of them in step with the graph's events.

#include "tests/plugins/standard/block_fixture.h"
#include "tests/plugins/standard/diagram_viewer_fixture.h"

#include "plugins/standard/diagram/block_port.h"
#include "plugins/standard/diagram/wire_item.h"

#include "plugins/standard/diagram/diagram.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/gui/application.h"
#include "studio/core/help_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/undo_stack.h"
#include "studio/nodes/node_library_item.h"
#include "studio/plugins/plugin_factory.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QMenu>
#include <QDataStream>
#include <QDateTime>
#include <QSet>
#include <QSignalSpy>

#include <algorithm>
#include <random>

namespace krel::test {
using namespace krel::standard;
namespace diagram_scene_test {

// Drives a DiagramScene over a plain graph, whose blocks stand at stored positions, and a scene
// graph, whose layers get lanes and blocks when updateLayers shows them. The tests change the
// graph or the shown layers, then read blocks, wires and lanes back from the scene. Relayouts are
// delayed, so tests that check laid-out positions call timerFired to run the pending one first.
// The later menu fixture works on the scene of its own diagram and sends real context menu events,
// with a presenter acting on the menu. The scene has to let go of a graph before that graph is
// destroyed.
class SceneContents : public BlockTest
{
protected:
    // A scene graph with the given layers, each holding `perLayer` one-in,
    // one-out nodes linked into one chain.
    void makeSceneGraph(int layers, int perLayer)
    {
        // Carrying the scene attribute as well as the graph one, this graph shows no blocks after
        // setGraph until updateLayers names some of its layers.
        m_sceneGraph.reset(new Graph(QByteArrayLiteral("krel.test.scene_graph"),
                                     Node::GraphAttribute | Node::SceneAttribute));
        // Nodes are linked within their own layer and not across layers, so the graph holds layers
        // * (perLayer - 1) connections: makeSceneGraph(2, 3) gives 4. With perLayer 0 the layers
        // stay empty.
        for (int i = 0; i < layers; ++i) {
            Layer* l = Layer::create();
            l->setName(QStringLiteral("L%1").arg(i));
            m_sceneGraph->insertNode(l);
            m_sceneLayers.append(l);
            Node* previous = nullptr;
            for (int k = 0; k < perLayer; ++k) {
                auto* node = new BlockTestNode(QByteArrayLiteral("krel.test.block_node"), 0);
                node->setName(QStringLiteral("N%1.%2").arg(i).arg(k));
                addBlockTestPorts(node, 1, 1);
                m_sceneGraph->insertNode(node);
                l->addNode(node);
                // The first node of each layer has nothing before it, so its input stays free, as
                // does the last node's output. Tests that extend a chain rely on that free output.
                if (previous) {
                    EXPECT_TRUE(m_sceneGraph->connectPorts(previous->dataOutputPorts().first(),
                                                           node->dataInputPorts().first()));
                }
                previous = node;
            }
        }
    }
    void TearDown() override
    {
        // The scene stops listening before the graph goes.
        m_scene.reset();
        // Tests that did not call makeSceneGraph hold a null pointer here, and resetting that does
        // nothing.
        m_sceneGraph.reset();
        BlockTest::TearDown();
    }
    // Counts the listed blocks that are also visible. A block can be in the scene's list and still
    // be hidden, so this may be lower than blocks().size().
    int visibleBlocks() const
    {
        int count = 0;
        for (Block* b : m_scene->blocks())
            if (b->isVisible())
                ++count;
        return count;
    }
    // Turns positions in m_sceneLayers into lanes, in the order given. laneForLayer makes a lane
    // when the layer has none, so asking for a layer that is not shown adds a lane to the scene.
    QList<LayerLane*> lanesOf(const QList<int>& indices) const
    {
        QList<LayerLane*> lanes;
        for (int i : indices)
            lanes.append(m_scene->laneForLayer(m_sceneLayers.at(i)));
        return lanes;
    }

    std::unique_ptr<Graph> m_sceneGraph;
    // The layers in creation order, so index i is the layer named "L" plus i. Entries stay when a
    // test hides a layer or takes it out of the graph; tests that follow what is shown keep a list
    // of their own.
    QList<Layer*> m_sceneLayers;
};

TEST_F(SceneContents, APlainGraphShowsEveryNodeAtItsStoredPosition)
{
    // The first three are written to the nodes; the last is just the expected place of the fourth
    // node, which stores no position and so has to land at the origin.
    const QList<QPoint> positions {{10, 20}, {200, 40}, {-50, 300}, {0, 0}};
    QList<Node*> nodes;
    for (int i = 0; i < 4; ++i) {
        nodes.append(add(QStringLiteral("N%1").arg(i), 1, 1));
        if (i < 3)
            nodes.last()->setVariable(Block::NodePosition, positions.at(i));
    }
    // A position stored as another type converts; the fourth has none.
    nodes.at(1)->setVariable(Block::NodePosition, QVariant(QPointF(200, 40)));
    QList<Graph*> opened;
    QObject::connect(scene(), &DiagramScene::openGraph, [&](Graph* g) { opened.append(g); });
    scene()->setGraph(m_graph.get());
    // Comparing the whole list checks both the graph that was announced and that it was announced
    // exactly once.
    EXPECT_EQ(opened, QList<Graph*> {m_graph.get()});
    ASSERT_EQ(scene()->blocks().size(), 4);
    EXPECT_EQ(visibleBlocks(), 4);
    for (int i = 0; i < 4; ++i) {
        Block* b = scene()->findBlockForNode(nodes.at(i));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->pos(), QPointF(positions.at(i))) << i;
        // Lanes belong to layers, so the blocks of a plain graph stand directly in the scene.
        EXPECT_EQ(b->lane(), nullptr);
    }
    EXPECT_TRUE(scene()->lanes().isEmpty());
}

TEST_F(SceneContents, AConnectionGivesOneWireWhicheverEndRewiresFirst)
{
    QList<Node*> nodes;
    for (int i = 0; i < 3; ++i)
        nodes.append(add(QStringLiteral("N%1").arg(i), 1, 1));
    ASSERT_TRUE(link(nodes.at(0), nodes.at(1)));
    ASSERT_TRUE(link(nodes.at(1), nodes.at(2)));
    scene()->setGraph(m_graph.get());
    EXPECT_EQ(scene()->wires().size(), 2);
    // The middle node touches both connections, so rewiring it and then each neighbour reaches
    // each connection from its two ends. A scene that made a wire per end would now list more than
    // 2.
    Block* middle = scene()->findBlockForNode(nodes.at(1));
    scene()->rewireBlock(middle, false);
    scene()->rewireBlock(scene()->findBlockForNode(nodes.at(0)), false);
    scene()->rewireBlock(scene()->findBlockForNode(nodes.at(2)), false);
    EXPECT_EQ(scene()->wires().size(), 2);
    // The same check with the flag set: whichever value is passed, the count of wires has to stay
    // at one per connection.
    scene()->rewireBlock(middle, true);
    EXPECT_EQ(scene()->wires().size(), 2);
    scene()->rewireAllBlocks();
    EXPECT_EQ(scene()->wires().size(), 2);
    Port* out = nodes.at(0)->dataOutputPorts().first();
    Port* in = nodes.at(1)->dataInputPorts().first();
    WireItem* wire = scene()->findWireForPort(out, in);
    ASSERT_TRUE(wire);
    // Lanes are checked to have a z value of -1000 in another test, so a wire at -2000 sorts
    // beneath them.
    EXPECT_EQ(wire->zValue(), -2000);
    EXPECT_EQ(wire->portA()->port, out);
    // The lookup is directional: output first, then input. Swapped ports find nothing, unlike
    // removeWire below, which takes its two ends in either order.
    EXPECT_EQ(scene()->findWireForPort(in, out), nullptr);
    // Removing by records works in either order.
    scene()->removeWire(wire->portB(), wire->portA());
    EXPECT_EQ(scene()->findWireForPort(out, in), nullptr);
    EXPECT_EQ(scene()->wires().size(), 1);
}

TEST_F(SceneContents, GraphEventsAddAndRemoveBlocksAndWires)
{
    Node* a = add(QStringLiteral("A"), 1, 1);
    scene()->setGraph(m_graph.get());
    ASSERT_EQ(scene()->blocks().size(), 1);

    // This node joins after setGraph, so its block can come just from the graph's event, not from
    // the first build of the scene.
    Node* b = add(QStringLiteral("B"), 1, 1);
    Block* bb = scene()->findBlockForNode(b);
    ASSERT_TRUE(bb);
    EXPECT_TRUE(bb->isVisible());
    ASSERT_TRUE(link(a, b));
    ASSERT_EQ(scene()->wires().size(), 1);
    WireItem* wire = scene()->wires().first();
    EXPECT_EQ(wire->portA()->port, a->dataOutputPorts().first());
    EXPECT_EQ(wire->portB()->port, b->dataInputPorts().first());
    // The wire is registered with the block as well as listed by the scene. Both have to be
    // cleared when the connection goes, which the checks after disconnecting cover.
    EXPECT_EQ(bb->wires(), QVector<WireItem*> {wire});

    m_graph->disconnectPorts(a->dataOutputPorts().first(), b->dataInputPorts().first());
    EXPECT_TRUE(scene()->wires().isEmpty());
    EXPECT_TRUE(bb->wires().isEmpty());
    EXPECT_TRUE(bb->previousBlocks().isEmpty());

    // Linked again so that the node is removed while a wire still hangs on it; the wire has to go
    // along with the block, and the block at the other end has to forget it.
    ASSERT_TRUE(link(a, b));
    m_graph->removeNode(b);
    // removeNode hands the node back to the caller, so the test takes ownership here. The node is
    // still alive while it serves as the key of the lookup below.
    std::unique_ptr<Node> removed(b);
    EXPECT_EQ(scene()->findBlockForNode(b), nullptr);
    EXPECT_EQ(scene()->blocks().size(), 1);
    EXPECT_TRUE(scene()->wires().isEmpty());
    EXPECT_TRUE(scene()->findBlockForNode(a)->wires().isEmpty());
}

TEST_F(SceneContents, ASceneGraphShowsBlocksOnlyForItsShownLayers)
{
    makeSceneGraph(2, 3);
    scene()->setGraph(m_sceneGraph.get());
    EXPECT_TRUE(scene()->blocks().isEmpty());
    EXPECT_TRUE(scene()->lanes().isEmpty());

    // The counter is read before each change and compared after it, so the test depends on the
    // difference and not on how many rewires happened earlier.
    int rewires = scene()->fullRewireCount();
    scene()->updateLayers({m_sceneLayers.at(0), m_sceneLayers.at(1)}, {});
    // Two layers shown, the wires rebuilt once.
    EXPECT_EQ(scene()->fullRewireCount(), rewires + 1);
    ASSERT_EQ(scene()->lanes().size(), 2);
    // The layer's own block and its three nodes, per lane.
    EXPECT_EQ(scene()->blocks().size(), 8);
    // Three nodes in a chain have two links, and no link crosses the layers: 2 layers * 2 links =
    // 4 wires.
    EXPECT_EQ(scene()->wires().size(), 4);
    LayerLane* a = scene()->lanes().at(0);
    LayerLane* b = scene()->lanes().at(1);
    EXPECT_EQ(a->layer(), m_sceneLayers.at(0));
    EXPECT_EQ(a->blocks().size(), 4);
    EXPECT_EQ(a->zValue(), -1000);
    EXPECT_EQ(b->previousLane(), a);
    EXPECT_EQ(a->nextLane(), b);

    rewires = scene()->fullRewireCount();
    // The first list is what to show, the second what to hide. Layer 0 is already shown, so naming
    // it again has to keep its lane; the check of lanes() below compares against the same pointer.
    scene()->updateLayers({m_sceneLayers.at(0)}, {m_sceneLayers.at(1)});
    EXPECT_EQ(scene()->fullRewireCount(), rewires + 1);
    EXPECT_EQ(scene()->lanes(), QList<LayerLane*> {a});
    EXPECT_EQ(scene()->shownLayers(), QList<Layer*> {m_sceneLayers.at(0)});
    EXPECT_EQ(scene()->blocks().size(), 4);
    EXPECT_EQ(a->nextLane(), nullptr);
    for (Node* node : m_sceneLayers.at(1)->nodes())
        EXPECT_EQ(scene()->findBlockForNode(node), nullptr);
    // The wires of the lane that stayed were made anew.
    ASSERT_EQ(scene()->wires().size(), 2);

    // While a click changes the selection, lanes stay as they are.
    scene()->layerUpdatesLocked = true;
    // While the lock is set the request is dropped, not postponed: after unlocking, layer 0 is
    // still shown and has to be hidden by a new call.
    scene()->updateLayers({}, {m_sceneLayers.at(0)});
    EXPECT_EQ(scene()->lanes().size(), 1);
    scene()->layerUpdatesLocked = false;
    // Showing what is shown already and hiding nothing rebuilds nothing.
    rewires = scene()->fullRewireCount();
    scene()->updateLayers({m_sceneLayers.at(0)}, {});
    EXPECT_EQ(scene()->fullRewireCount(), rewires);

    // Removing the last shown layer leaves an empty scene.
    scene()->updateLayers({}, {m_sceneLayers.at(0)});
    EXPECT_TRUE(scene()->lanes().isEmpty());
    EXPECT_TRUE(scene()->blocks().isEmpty());
    EXPECT_TRUE(scene()->wires().isEmpty());
    EXPECT_TRUE(scene()->items().isEmpty());
}

TEST_F(SceneContents, ShowingAnotherGraphTakesEveryItemAwayAndLeavesTheNodesAsTheyWere)
{
    // Docked chains in two shown lanes, a lane made for a layer not shown,
    // and a plain graph's chain at stored positions.
    makeSceneGraph(3, 4);
    QList<Node*> plain;
    for (int i = 0; i < 5; ++i) {
        plain.append(add(QStringLiteral("P%1").arg(i), 1, 1));
        plain.last()->setVariable(Block::NodePosition, QPoint(0, 70 * i));
        if (i > 0) {
            ASSERT_TRUE(link(plain.at(i - 1), plain.at(i)));
        }
    }
    // Copies the variables of each node by value, so two snapshots can be compared as a whole. A
    // variable added, changed or dropped on any listed node makes the lists differ.
    auto variablesOf = [](const QList<Node*>& nodes) {
        QList<QHash<QByteArray, QVariant>> all;
        for (Node* node : nodes)
            all.append(node->variables());
        return all;
    };
    // A layer is itself a node with a block and variables, so it is listed ahead of the nodes it
    // holds.
    QList<Node*> sceneNodes;
    for (Layer* layer : qAsConst(m_sceneLayers)) {
        sceneNodes.append(layer);
        sceneNodes.append(layer->nodes());
    }

    scene()->setGraph(m_sceneGraph.get());
    scene()->updateLayers({m_sceneLayers.at(0), m_sceneLayers.at(1)}, {});
    ASSERT_NE(scene()->laneForLayer(m_sceneLayers.at(2)), nullptr);
    // Two shown layers give 2 * (1 + 4) = 10 blocks and 2 * 3 = 6 wires. The lane asked for above,
    // of the layer not shown, adds to neither number.
    ASSERT_EQ(scene()->blocks().size(), 10);
    ASSERT_EQ(scene()->wires().size(), 6);
    // Taken after showing, since a layout can itself store positions in the nodes. What is checked
    // is that taking the items away writes nothing more.
    const auto sceneShown = variablesOf(sceneNodes);

    scene()->setGraph(m_graph.get());
    EXPECT_EQ(variablesOf(sceneNodes), sceneShown);
    EXPECT_TRUE(scene()->lanes().isEmpty());
    ASSERT_EQ(scene()->blocks().size(), 5);
    ASSERT_EQ(scene()->wires().size(), 4);
    for (Node* node : qAsConst(sceneNodes))
        EXPECT_EQ(scene()->findBlockForNode(node), nullptr);
    // Only the plain graph's blocks and wires are items of the scene.
    int topLevel = 0;
    // items() also returns the children of blocks and wires, so just items without a parent are
    // counted. The expected 9 is 5 blocks plus 4 wires, which leaves no room for a lane left
    // behind.
    for (QGraphicsItem* item : scene()->items())
        topLevel += item->parentItem() ? 0 : 1;
    EXPECT_EQ(topLevel, 9);
    const auto plainShown = variablesOf(plain);
    // Places are kept by value because the blocks themselves are gone once the graph is taken
    // away; the second showing is compared by place and not by block pointer.
    QList<QPointF> places;
    for (Node* node : qAsConst(plain))
        places.append(scene()->findBlockForNode(node)->pos());

    scene()->setGraph(nullptr);
    EXPECT_EQ(variablesOf(plain), plainShown);
    EXPECT_TRUE(scene()->blocks().isEmpty());
    EXPECT_TRUE(scene()->wires().isEmpty());
    EXPECT_TRUE(scene()->items().isEmpty());

    // Shown again, the graph gives the same blocks at the same places.
    scene()->setGraph(m_graph.get());
    ASSERT_EQ(scene()->blocks().size(), 5);
    EXPECT_EQ(scene()->wires().size(), 4);
    for (int i = 0; i < 5; ++i) {
        Block* b = scene()->findBlockForNode(plain.at(i));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->pos(), places.at(i)) << i;
    }
}

TEST_F(SceneContents, ALaneOfALayerNotShownIsMadeAnewAfterTheSceneEmpties)
{
    makeSceneGraph(2, 1);
    scene()->setGraph(m_sceneGraph.get());
    // Asking for the lane of a layer that is not shown creates it and puts it in the scene. It
    // then has to disappear together with the lanes of the shown layers.
    LayerLane* hidden = scene()->laneForLayer(m_sceneLayers.at(1));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->scene(), scene());
    scene()->updateLayers({m_sceneLayers.at(0)}, {});
    // Hiding the only shown layer empties the scene, the other lane too.
    scene()->updateLayers({}, {m_sceneLayers.at(0)});
    EXPECT_TRUE(scene()->items().isEmpty());
    EXPECT_TRUE(scene()->lanes().isEmpty());
    LayerLane* again = scene()->laneForLayer(m_sceneLayers.at(1));
    ASSERT_NE(again, nullptr);
    // The new lane is judged by its layer and scene. Comparing it with the earlier pointer would
    // prove nothing, since a new item may get the address of a deleted one.
    EXPECT_EQ(again->layer(), m_sceneLayers.at(1));
    EXPECT_EQ(again->scene(), scene());
    EXPECT_EQ(scene()->lanes(), QList<LayerLane*>{again});
}

TEST_F(SceneContents, NewLanesGoRightOfTheShownOnesInTheOrderGiven)
{
    makeSceneGraph(4, 1);
    scene()->setGraph(m_sceneGraph.get());
    // Layer 3 is shown first and named last in the next call. It keeps its place at the left and
    // the two new layers follow in the order given, so the lanes read 3, 1, 2.
    scene()->updateLayers({m_sceneLayers.at(3)}, {});
    scene()->updateLayers({m_sceneLayers.at(1), m_sceneLayers.at(2), m_sceneLayers.at(3)}, {});
    EXPECT_EQ(scene()->lanes(), lanesOf({3, 1, 2}));
    EXPECT_EQ(scene()->shownLayers(),
              (QList<Layer*> {m_sceneLayers.at(3), m_sceneLayers.at(1), m_sceneLayers.at(2)}));
    // After a relayout every lane starts where the one before it ends.
    scene()->timerFired();
    const QList<LayerLane*> lanes = scene()->lanes();
    for (int i = 1; i < lanes.size(); ++i)
        EXPECT_EQ(lanes.at(i)->left(), lanes.at(i - 1)->left() + lanes.at(i - 1)->width()) << i;
    // Without this the edge-to-edge check above could hold trivially, with lanes of zero width all
    // standing at the same place.
    EXPECT_GT(lanes.at(0)->width(), 0);
    // A point inside the second lane finds it.
    const QRectF second = lanes.at(1)->sceneBoundingRect();
    EXPECT_EQ(scene()->laneAtPoint(point_d(second.center().x(), 10)), lanes.at(1));
    // A point left of the first lane belongs to no lane, and the answer is null, not the nearest
    // lane.
    EXPECT_EQ(scene()->laneAtPoint(point_d(-5000, 10)), nullptr);
}

// A lane that grows moves every lane after it, however many lanes one
// relayout handles: each lane starts where the one before it ends, and the
// wires of the lanes that moved go with them.
TEST_F(SceneContents, ALaneThatGrowsMovesEveryLaneAfterItWithItsWires)
{
    makeSceneGraph(8, 2);
    scene()->setGraph(m_sceneGraph.get());
    scene()->updateLayers(m_sceneLayers, {});
    scene()->timerFired();
    // The assertions inside return from the lambda and not from the test, so a failed check ends
    // that pass and the test goes on. The text passed in tells which pass failed.
    auto expectPlacedInOrder = [&](const char* when) {
        const QList<LayerLane*> lanes = scene()->lanes();
        ASSERT_EQ(lanes.size(), 8) << when;
        for (int i = 1; i < lanes.size(); ++i)
            EXPECT_EQ(lanes.at(i)->left(), lanes.at(i - 1)->left() + lanes.at(i - 1)->width()) << when << ", lane " << i;
        for (int i = 0; i < lanes.size(); ++i) {
            // Lane i can be matched with m_sceneLayers.at(i) because the layers were shown in one
            // call, in list order, and none is hidden in this test.
            const QList<Node*> nodes = m_sceneLayers.at(i)->nodes();
            WireItem* wire = scene()->findWireForPort(nodes.at(0)->dataOutputPorts().first(),
                                                      nodes.at(1)->dataInputPorts().first());
            ASSERT_NE(wire, nullptr) << when << ", lane " << i;
            const QRectF area = scene()->laneForLayer(m_sceneLayers.at(i))->sceneBoundingRect();
            // Wires lie in scene coordinates, so a wire left behind when its lane moved would
            // stick out of the lane's rectangle. Just left and right are compared, as lanes are
            // placed along x.
            const QRectF drawn = wire->sceneBoundingRect();
            EXPECT_TRUE(drawn.left() >= area.left() && drawn.right() <= area.right()) << when << ", lane " << i;
        }
    };
    expectPlacedInOrder("first layout");
    // Unlinked nodes open columns of their own: the second and fifth lanes
    // grow in the same relayout.
    for (int at : {1, 4})
        for (int k = 0; k < 2; ++k) {
            // Each layer started as one chain, so one column. Two nodes without links add two
            // more, which takes the second and fifth lanes from one column to three.
            auto* extra = new BlockTestNode(QByteArrayLiteral("krel.test.block_node"), 0);
            addBlockTestPorts(extra, 1, 1);
            m_sceneGraph->insertNode(extra);
            m_sceneLayers.at(at)->addNode(extra);
        }
    // Read before timerFired, because the new blocks mark the lane dirty and its width is settled
    // in the relayout that follows.
    const int before = scene()->laneForLayer(m_sceneLayers.at(1))->width();
    scene()->timerFired();
    EXPECT_GT(scene()->laneForLayer(m_sceneLayers.at(1))->width(), before);
    expectPlacedInOrder("after growing");
}

// Lanes taken out, at the ends, in the middle and several at once, leave
// the others edge to edge after the next relayout, each block inside its
// lane and still found by its node.
TEST_F(SceneContents, LanesTakenOutLeaveTheOthersEdgeToEdge)
{
    makeSceneGraph(10, 2);
    scene()->setGraph(m_sceneGraph.get());
    scene()->updateLayers(m_sceneLayers, {});
    scene()->timerFired();
    // The left edge of the row after the first layout. When the first lane is taken out, the next
    // one has to move onto this same edge.
    const int start = scene()->lanes().first()->left();
    // The test's own record of what should be shown, in order. It is changed alongside the scene
    // and compared with the scene's lanes after each step.
    QList<Layer*> shown = m_sceneLayers;
    auto expectEdgeToEdge = [&](const char* when) {
        const QList<LayerLane*> lanes = scene()->lanes();
        ASSERT_EQ(lanes.size(), shown.size()) << when;
        ASSERT_FALSE(lanes.isEmpty()) << when;
        EXPECT_EQ(lanes.first()->left(), start) << when;
        for (int i = 0; i < lanes.size(); ++i) {
            EXPECT_EQ(lanes.at(i)->layer(), shown.at(i)) << when << ", lane " << i;
            if (i > 0) {
                EXPECT_EQ(lanes.at(i)->left(), lanes.at(i - 1)->left() + lanes.at(i - 1)->width())
                    << when << ", lane " << i;
            }
            const QRectF area = lanes.at(i)->sceneBoundingRect();
            for (Node* node : shown.at(i)->nodes()) {
                Block* block = scene()->findBlockForNode(node);
                ASSERT_NE(block, nullptr) << when << ", lane " << i;
                const QRectF drawn = block->sceneBoundingRect();
                EXPECT_TRUE(drawn.left() >= area.left() && drawn.right() <= area.right()) << when << ", lane " << i;
            }
        }
    };
    // The indices refer to the list as it stands at the call, so all of them are looked up before
    // anything is removed. With {0, 2, 3, 5}, removing entry 0 first would make index 2 pick what
    // had been entry 3.
    auto hide = [&](const QList<int>& indices) {
        QList<Layer*> going;
        for (int i : indices)
            going.append(shown.at(i));
        for (Layer* layer : going)
            shown.removeOne(layer);
        scene()->updateLayers({}, going);
        EXPECT_TRUE(scene()->relayoutPending());
        scene()->timerFired();
        // The hidden layers stay in the graph with their nodes, so each node can still be looked
        // up; what has to be gone is its block.
        for (Layer* layer : going)
            for (Node* node : layer->nodes())
                EXPECT_EQ(scene()->findBlockForNode(node), nullptr);
    };
    hide({0});
    expectEdgeToEdge("first taken out");
    hide({4});
    expectEdgeToEdge("a middle one taken out");
    hide({shown.size() - 1});
    expectEdgeToEdge("last taken out");
    // Seven layers are left by now: 1, 2, 3, 4, 6, 7 and 8. These indices take out 1, 3, 4 and 7,
    // at the left end, side by side and further on, which leaves 2, 6 and 8.
    hide({0, 2, 3, 5});
    expectEdgeToEdge("four at once");
}

// Layers hidden and shown again in a seeded random order, laid out or not
// in between: the blocks and lanes the scene lists are the shown layers'
// own, once each and in the order shown, whatever was taken out before
// (a new item may be given the address of one just deleted).
TEST_F(SceneContents, TheListedBlocksAndLanesFollowLayersHiddenAndShownAgain)
{
    makeSceneGraph(24, 2);
    scene()->setGraph(m_sceneGraph.get());
    QList<Layer*> shown;
    // The fixed seed gives the same run of numbers each time, so a failing round can be repeated.
    // std::shuffle may use those numbers differently from one standard library to another.
    std::mt19937 random(20261220);
    auto expectListsMatch = [&](int round) {
        const QList<LayerLane*> lanes = scene()->lanes();
        ASSERT_EQ(lanes.size(), shown.size()) << "round " << round;
        for (int i = 0; i < lanes.size(); ++i) {
            EXPECT_EQ(lanes.at(i)->layer(), shown.at(i)) << "round " << round << ", lane " << i;
            EXPECT_EQ(lanes.at(i)->scene(), scene()) << "round " << round;
            // The neighbour links are held against the list: the first lane has none before it,
            // the last none after it, and each one between points at its direct neighbours. A link
            // left pointing at a removed lane fails here.
            EXPECT_EQ(lanes.at(i)->previousLane(), i > 0 ? lanes.at(i - 1) : nullptr) << "round " << round;
            EXPECT_EQ(lanes.at(i)->nextLane(), i + 1 < lanes.size() ? lanes.at(i + 1) : nullptr) << "round " << round;
        }
        QList<Block*> expected;
        for (Layer* layer : qAsConst(shown)) {
            expected.append(scene()->findBlockForNode(layer));
            for (Node* node : layer->nodes())
                expected.append(scene()->findBlockForNode(node));
        }
        const QList<Block*> blocks = scene()->blocks();
        // Checked ahead of the set comparison, so a shown layer or node without a block is
        // reported as such and not just as a difference between two sets.
        EXPECT_FALSE(expected.contains(nullptr)) << "round " << round;
        // A set drops repeats, so equal sizes mean that no block is listed twice. The sets
        // compared next ignore order; the order shown is checked on the lanes alone.
        EXPECT_EQ(QSet<Block*>(blocks.begin(), blocks.end()).size(), blocks.size()) << "round " << round;
        EXPECT_EQ(QSet<Block*>(blocks.begin(), blocks.end()), QSet<Block*>(expected.begin(), expected.end()))
            << "round " << round;
        for (Block* block : blocks)
            EXPECT_EQ(block->scene(), scene()) << "round " << round;
    };
    for (int round = 0; round < 40; ++round) {
        QList<Layer*> hide;
        QList<Layer*> show;
        for (Layer* layer : qAsConst(m_sceneLayers)) {
            // Exactly one number is drawn per layer whichever branch is taken: a shown layer is
            // hidden about one time in three, a hidden one is shown about one time in two. No
            // layer can land in both lists of a round.
            const bool isShown = shown.contains(layer);
            if (isShown && random() % 3 == 0)
                hide.append(layer);
            else if (!isShown && random() % 2 == 0)
                show.append(layer);
        }
        // Shuffled so that the order of showing differs from the order of creation; a scene that
        // sorted its lanes by the graph's order would fail.
        std::shuffle(show.begin(), show.end(), random);
        scene()->updateLayers(show, hide);
        // Hidden layers leave the record first and newly shown ones are then added at its end,
        // which matches the scene putting new lanes to the right of those that stay.
        for (Layer* layer : qAsConst(hide))
            shown.removeOne(layer);
        for (Layer* layer : qAsConst(show))
            if (!shown.contains(layer))
                shown.append(layer);
        // Without a relayout the next round begins with lanes and blocks just added and a relayout
        // still pending, so taking items out is tried in that state too.
        if (random() % 2 == 0)
            scene()->timerFired();
        expectListsMatch(round);
    }
}

// The lanes across an extent of the x axis are found by halving; the range
// found must hold every lane that meets the extent, whether the lanes were
// just placed edge to edge or still stand where they were before some were
// taken out or grew.
TEST_F(SceneContents, TheLanesAcrossAnExtentHoldEveryLaneThatMeetsIt)
{
    makeSceneGraph(30, 1);
    scene()->setGraph(m_sceneGraph.get());
    scene()->updateLayers(m_sceneLayers, {});
    std::mt19937 random(1220);
    // The generator is captured by reference, so each call draws new extents and goes on along the
    // same seeded sequence.
    auto expectRangesHold = [&](const char* when) {
        const QList<LayerLane*> lanes = scene()->lanes();
        ASSERT_FALSE(lanes.isEmpty()) << when;
        const double end = lanes.last()->left() + lanes.last()->width() + 400.0;
        // Just inside each lane's right edge, where a lane that grew
        // reaches over those after it, then anywhere.
        QVector<QPair<double, double>> probes;
        // These extents have no width: both ends lie half a unit inside the lane's right edge. If
        // a lane has grown from 170 to 500 wide and the next still starts at 170, the point 499.5
        // meets both.
        for (LayerLane* lane : lanes)
            probes.append(qMakePair(lane->left() + lane->width() - 0.5, lane->left() + lane->width() - 0.5));
        for (double at = -100.0; at < end; at += 45.0)
            probes.append(qMakePair(at, at));
        // Every fourth of the 60 extents has no width, the rest up to 900 units. They start
        // anywhere from 400 units left of the origin to 400 beyond the last lane, so some meet no
        // lane at all.
        for (int probe = 0; probe < 60; ++probe) {
            const double left = std::uniform_real_distribution<double>(-400.0, end)(random);
            probes.append(qMakePair(
                left, left + (probe % 4 == 0 ? 0.0 : std::uniform_real_distribution<double>(0.0, 900.0)(random))));
        }
        for (const QPair<double, double>& probe : qAsConst(probes)) {
            const double left = probe.first;
            const double right = probe.second;
            // The range is half open: first is the index of the first lane in it, second is one
            // past the last. Equal values mean an empty range, and second may be equal to the
            // number of lanes.
            const QPair<int, int> range = scene()->lanesAcross(left, right);
            ASSERT_LE(0, range.first) << when;
            ASSERT_LE(range.first, range.second) << when;
            ASSERT_LE(range.second, lanes.size()) << when;
            for (int i = 0; i < lanes.size(); ++i) {
                const double laneLeft = lanes.at(i)->left();
                const double laneRight = laneLeft + lanes.at(i)->width();
                // Touching counts as meeting, so an extent at 170 meets a lane over 0 to 170 and
                // also one over 170 to 340, and both have to be in the range.
                const bool meets = laneRight >= left && laneLeft <= right;
                if (meets) {
                    // The check goes one way: a lane that meets the extent has to be in the range,
                    // but the range may also hold lanes that do not. Callers must still test each
                    // lane they get.
                    EXPECT_TRUE(i >= range.first && i < range.second)
                        << when << ": lane " << i << " [" << laneLeft << ", " << laneRight << "] meets [" << left
                        << ", " << right << "] outside the range " << range.first << ".." << range.second;
                }
            }
        }
        // Past both ends nothing is found.
        const QPair<int, int> before = scene()->lanesAcross(-1e9, -1e9 + 1);
        EXPECT_EQ(before.first, before.second) << when;
        const QPair<int, int> after = scene()->lanesAcross(end + 1e6, end + 2e6);
        EXPECT_EQ(after.first, after.second) << when;
    };
    expectRangesHold("before the first layout");
    scene()->timerFired();
    expectRangesHold("laid out");
    // Lanes taken out leave the others where they stood until the relayout.
    scene()->updateLayers({}, {m_sceneLayers.at(3), m_sceneLayers.at(4), m_sceneLayers.at(17)});
    expectRangesHold("some taken out");
    // A lane that grows overlaps the next until the relayout places them.
    Layer* grown = m_sceneLayers.at(2);
    // Eight nodes without links open eight more columns beside the one the layer has, enough to
    // make this lane reach across several of those after it.
    for (int k = 0; k < 8; ++k) {
        auto* node = new BlockTestNode(QByteArrayLiteral("krel.test.block_node"), 0);
        addBlockTestPorts(node, 1, 1);
        m_sceneGraph->insertNode(node);
        grown->addNode(node);
    }
    scene()->laneForLayer(grown)->layoutBlocks(false);
    expectRangesHold("one grown in place");
    scene()->timerFired();
    expectRangesHold("laid out again");
    // Layer 4 comes back as a new lane at the right end and not at its old place between the
    // others, and it is probed before any relayout has placed it.
    scene()->updateLayers({m_sceneLayers.at(4)}, {});
    expectRangesHold("one shown again");
}

TEST_F(SceneContents, DirtyMarksWithinTheDelayGiveOneRelayout)
{
    makeSceneGraph(2, 2);
    scene()->setGraph(m_sceneGraph.get());
    scene()->updateLayers({m_sceneLayers.at(0), m_sceneLayers.at(1)}, {});
    // The spy is set up after the layers were shown and still catches the signal, since
    // updateLayers merely schedules the relayout; the layout runs once the event loop turns inside
    // wait.
    QSignalSpy laidOut(scene(), &DiagramScene::layoutChanged);
    ASSERT_TRUE(laidOut.wait(1000));
    EXPECT_EQ(laidOut.count(), 1);
    for (LayerLane* lane : scene()->lanes())
        EXPECT_FALSE(lane->isDirty());
    laidOut.clear();
    // One lane, the scene itself and the other lane ask in turn, without the event loop running in
    // between, so the three requests have to share a single pending relayout.
    scene()->lanes().at(0)->markDirty();
    scene()->markDirty();
    scene()->lanes().at(1)->markDirty();
    EXPECT_TRUE(scene()->relayoutPending());
    ASSERT_TRUE(spinUntil([&] { return !scene()->relayoutPending(); }));
    // The loop is run once more after the pending mark has cleared, so a second relayout queued by
    // one of the marks would still be counted.
    settle();
    EXPECT_EQ(laidOut.count(), 1);
    EXPECT_FALSE(scene()->relayoutPending());
}

TEST_F(SceneContents, LayerEventsFollowNodesAndLayers)
{
    makeSceneGraph(2, 2);
    scene()->setGraph(m_sceneGraph.get());
    scene()->updateLayers({m_sceneLayers.at(0), m_sceneLayers.at(1)}, {});
    Layer* first = m_sceneLayers.at(0);
    LayerLane* lane = scene()->laneForLayer(first);

    // A node joining a shown layer gets a block in its lane.
    auto* extra = new BlockTestNode(QByteArrayLiteral("krel.test.block_node"), 0);
    addBlockTestPorts(extra, 1, 1);
    // Belonging to the graph is not enough in a scene graph. The block appears when the node joins
    // a shown layer, not when it is inserted.
    m_sceneGraph->insertNode(extra);
    EXPECT_EQ(scene()->findBlockForNode(extra), nullptr);
    first->addNode(extra);
    Block* eb = scene()->findBlockForNode(extra);
    ASSERT_TRUE(eb);
    EXPECT_EQ(eb->lane(), lane);
    EXPECT_TRUE(lane->isDirty());

    // Default output to default input in one layer links a chain; a wire
    // joins them too.
    Node* last = first->nodes().at(1);
    ASSERT_TRUE(m_sceneGraph->connectPorts(last->dataOutputPorts().first(), extra->dataInputPorts().first()));
    Block* lb = scene()->findBlockForNode(last);
    // A chain is recorded at both ends, so the check looks from each block to the other. One side
    // alone would leave the lane's walk along the chain broken in one direction.
    EXPECT_TRUE(lb->nextBlocks().contains(eb));
    EXPECT_TRUE(eb->previousBlocks().contains(lb));
    EXPECT_TRUE(scene()->findWireForPort(last->dataOutputPorts().first(), extra->dataInputPorts().first()));

    // Leaving the layer takes the block away.
    first->removeNode(extra);
    EXPECT_EQ(scene()->findBlockForNode(extra), nullptr);
    // The layer's own block plus its two first nodes.
    EXPECT_EQ(lane->blocks().size(), 3);
    // eb serves as a bare address here. Its block has left the scene and must not be used, and the
    // neighbour must no longer hold that address.
    EXPECT_FALSE(lb->nextBlocks().contains(eb));

    // A layer taken out of the graph takes its lane and blocks with it.
    Layer* second = m_sceneLayers.at(1);
    // The list is copied before the layer leaves the graph, so the check below does not depend on
    // what the layer reports afterwards.
    const QList<Node*> secondNodes = second->nodes();
    m_sceneGraph->removeNode(second);
    // The graph has given the layer up, so the test owns it from here and deletes it when the body
    // ends, before TearDown destroys the graph.
    std::unique_ptr<Node> removedLayer(second);
    EXPECT_EQ(scene()->lanes(), QList<LayerLane*> {lane});
    EXPECT_EQ(scene()->shownLayers(), QList<Layer*> {first});
    for (Node* node : secondNodes)
        EXPECT_EQ(scene()->findBlockForNode(node), nullptr);
    EXPECT_EQ(scene()->findBlockForNode(second), nullptr);
}

TEST_F(SceneContents, OnlyDefaultPortsInOneLayerLinkBlocksAsAChain)
{
    // The layers start empty because each node is made by hand below, with the number of inputs
    // its case needs.
    makeSceneGraph(2, 0);
    Layer* l = m_sceneLayers.at(0);
    Layer* other = m_sceneLayers.at(1);
    auto make = [&](Layer* layer, int inputs) {
        auto* node = new BlockTestNode(QByteArrayLiteral("krel.test.block_node"), 0);
        addBlockTestPorts(node, inputs, 1);
        m_sceneGraph->insertNode(node);
        layer->addNode(node);
        return node;
    };
    Node* up = make(l, 1);
    Node* two = make(l, 2);
    Node* away = make(other, 1);
    scene()->setGraph(m_sceneGraph.get());
    scene()->updateLayers({l, other}, {});
    Block* ub = scene()->findBlockForNode(up);
    Block* tb = scene()->findBlockForNode(two);
    Block* ab = scene()->findBlockForNode(away);
    ASSERT_TRUE(ub && tb && ab);
    // States what the rest relies on: of the two inputs the first is the default one, so
    // connecting to at(1) is a connection to a port that is not the default.
    ASSERT_EQ(two->defaultInputPort(), two->dataInputPorts().first());

    // The second input is not the default one: only a wire.
    ASSERT_TRUE(m_sceneGraph->connectPorts(up->dataOutputPorts().first(), two->dataInputPorts().at(1)));
    // The same output is connected three times in this test, and the wires go 1, 2, 3. Each
    // connection has its wire; just the last one also links the blocks as a chain.
    EXPECT_EQ(scene()->wires().size(), 1);
    EXPECT_FALSE(ub->nextBlocks().contains(tb));
    // Another layer: only a wire.
    ASSERT_TRUE(m_sceneGraph->connectPorts(up->dataOutputPorts().first(), away->dataInputPorts().first()));
    EXPECT_EQ(scene()->wires().size(), 2);
    EXPECT_FALSE(ub->nextBlocks().contains(ab));
    // Default to default in the same layer: a chain.
    ASSERT_TRUE(m_sceneGraph->connectPorts(up->dataOutputPorts().first(), two->dataInputPorts().first()));
    EXPECT_EQ(scene()->wires().size(), 3);
    EXPECT_TRUE(ub->nextBlocks().contains(tb));
    EXPECT_TRUE(tb->previousBlocks().contains(ub));
}

TEST_F(SceneContents, SwappingABlockKeepsItsPlaceAndRefusesStrangers)
{
    Node* a = add(QStringLiteral("A"), 1, 1);
    a->setVariable(Block::NodePosition, QPoint(40, 60));
    scene()->setGraph(m_graph.get());
    Block* old = scene()->findBlockForNode(a);
    ASSERT_TRUE(old);
    // A second block for the same node, made without being added to the scene. Which of the two
    // the scene holds is what decides whether a swap is allowed.
    auto* stranger = new Block(a);
    // Not in the scene: nothing changes.
    scene()->swapBlock(stranger, old);
    EXPECT_EQ(scene()->blocks(), QList<Block*> {old});
    // Already in the scene: nothing changes.
    scene()->swapBlock(old, old);
    EXPECT_EQ(scene()->blocks(), QList<Block*> {old});
    // The first argument is the block that is in the scene, the second its replacement. This is
    // the one call here with both in the right state, so it is the one that has an effect.
    scene()->swapBlock(old, stranger);
    EXPECT_EQ(scene()->blocks(), QList<Block*> {stranger});
    EXPECT_EQ(scene()->findBlockForNode(a), stranger);
    EXPECT_EQ(stranger->pos(), QPointF(40, 60));
    // The block swapped out has left the scene without being deleted, so it belongs to the caller,
    // which deletes it below. Its replacement now belongs to the scene.
    EXPECT_EQ(old->scene(), nullptr);
    delete old;
}

TEST_F(SceneContents, ATemporaryWireDrawnWhileTheGraphChangesIsDeletedOnce)
{
    Node* a = add(QStringLiteral("A"), 1, 1);
    Q_UNUSED(a)
    scene()->setGraph(m_graph.get());
    scene()->drawTempWire(QPointF(0, 0), QPointF(50, 50), Qt::green);
    ASSERT_TRUE(scene()->tempWire());
    // The names follow the wire's ends: the input update moves end(), the output update moves
    // start(), and each leaves the other end where it was.
    scene()->updateTempWireInput(QPointF(80, 90));
    EXPECT_EQ(scene()->tempWire()->end(), QPointF(80, 90));
    scene()->updateTempWireOutput(QPointF(5, 5));
    EXPECT_EQ(scene()->tempWire()->start(), QPointF(5, 5));
    EXPECT_EQ(scene()->tempWire()->style(), WireItem::Straight);
    // The drag is still on while another graph comes in.
    makeSceneGraph(1, 1);
    // Changing the graph clears the scene's items while the drag still counts as running. The
    // clearTempWire call that follows, as at the end of a drag, must then not delete the wire a
    // second time.
    scene()->setGraph(m_sceneGraph.get());
    scene()->clearTempWire();
    EXPECT_EQ(scene()->tempWire(), nullptr);

    // The same while the last shown layer goes.
    scene()->updateLayers({m_sceneLayers.at(0)}, {});
    scene()->drawTempWire(QPointF(0, 0), QPointF(50, 50), Qt::green);
    // Hiding the last shown layer empties the scene by another path than setGraph, so the
    // temporary wire has to be accounted for there as well.
    scene()->updateLayers({}, {m_sceneLayers.at(0)});
    scene()->clearTempWire();
    EXPECT_TRUE(scene()->items().isEmpty());
}

// ---- Pointer tracking ----

TEST_F(SceneContents, ThePointerHoversTheBlockUnderItOneAtATime)
{
    Node* a = add(QStringLiteral("A"), 1, 1);
    Node* b = add(QStringLiteral("B"), 1, 1);
    a->setVariable(Block::NodePosition, QPoint(100, 100));
    b->setVariable(Block::NodePosition, QPoint(300, 100));
    scene()->setGraph(m_graph.get());
    Block* ab = scene()->findBlockForNode(a);
    Block* bb = scene()->findBlockForNode(b);
    ASSERT_TRUE(ab && bb);
    view();

    // The point lies 75 right of and 35 below the first block's position of (100, 100), and 375 is
    // the same offset from the second block at 300. Both fall inside the blocks.
    hoverAt({175, 135});
    EXPECT_EQ(scene()->hoveredBlock(), ab);
    EXPECT_TRUE(ab->isHovering());
    // Moving onto another block releases the first.
    hoverAt({375, 135});
    EXPECT_EQ(scene()->hoveredBlock(), bb);
    EXPECT_TRUE(bb->isHovering());
    EXPECT_FALSE(ab->isHovering());

    // A click keeps the block under the pointer hovered but forgets it.
    const QPoint onB = view()->mapFromScene(QPointF(375, 135));
    QTest::mousePress(view()->viewport(), Qt::LeftButton, Qt::NoModifier, onB);
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, Qt::NoModifier, onB);
    // The scene's pointer and the block's own flag are separate state. A click clears the first
    // and leaves the second, so neither can be worked out from the other.
    EXPECT_EQ(scene()->hoveredBlock(), nullptr);
    EXPECT_TRUE(bb->isHovering());

    // Over empty canvas nothing is hovered and a hint left by others goes.
    hoverAt({175, 135});
    EXPECT_EQ(scene()->hoveredBlock(), ab);
    HelpHint hint;
    hint.options.append(HintOption(QStringLiteral("Something"), QList<HintOption::ActionCode> {HintOption::Drag}));
    // A hint is put up by hand, as another part of the program might do, so that an empty hint
    // afterwards shows that moving over the bare canvas has cleared it.
    core::showHint(hint);
    hoverAt({450, 350});
    EXPECT_EQ(scene()->hoveredBlock(), nullptr);
    EXPECT_FALSE(ab->isHovering());
    ASSERT_TRUE(core::help());
    EXPECT_TRUE(core::help()->hint().options.isEmpty());
}

TEST_F(SceneContents, WithoutAGraphThePointerIsIgnored)
{
    Node* a = add(QStringLiteral("A"), 1, 1);
    scene()->setGraph(nullptr);
    auto* ab = new Block(a);
    // With no graph the scene makes no block by itself, so one is added by hand, without a lane.
    // It stands exactly under the pointer; if hover and click do nothing, the missing graph is the
    // reason.
    scene()->addBlock(ab, nullptr);
    ab->setCustomPosition(QPoint(100, 100));
    view();
    hoverAt({175, 135});
    EXPECT_EQ(scene()->hoveredBlock(), nullptr);
    EXPECT_FALSE(ab->isHovering());
    const QPoint onA = view()->mapFromScene(QPointF(175, 135));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, onA);
    EXPECT_FALSE(ab->isSelected());
}

// ---- The canvas context menu ----

// A diagram that answers the menu's questions and counts what it is asked.
class CountingDiagram : public Diagram
{
public:
    bool hasSelection() const override { return selection; }
    bool canPaste() const override { return pasteable; }
    void frameAll() override { ++frames; }
    void centerOnSelected() override { ++centers; }
    void diagramCopy() override { ++copies; }
    void diagramPaste() override { ++pastes; }

    // Set by a test before it opens the menu. The menu asks through the overrides above, and the
    // answers decide which of its entries are enabled.
    bool selection = false;
    bool pasteable = false;
    int frames = 0, centers = 0, copies = 0, pastes = 0;
};

// A one-in, one-out node of the given data type, made by the registry.
Node* makeMenuNode(DataType type)
{
    // Any type other than DataGraphic gets the raster kind here, while the ports below take the
    // type just as it was passed.
    auto* node = new BlockTestNode(type == DataGraphic ? QByteArrayLiteral("krel.test.menu_vector")
                                                       : QByteArrayLiteral("krel.test.menu_raster"),
                                   0);
    node->setName(QStringLiteral("Picked"));
    node->addDataPort(new Port(nullptr, type, 0u, QStringLiteral("In"), InputDirection));
    node->addDataPort(new Port(nullptr, type, 100u, QStringLiteral("Out"), OutputDirection));
    return node;
}

// Runs the canvas menu against a scene owned by a counting diagram. The inherited scene() and
// view() work on that scene because SetUp puts it in the place of the one the base fixture holds.
class SceneMenu : public BlockTest
{
protected:
    void SetUp() override
    {
        BlockTest::SetUp();
        PluginFactory::current()->registerNodeFactory(QByteArrayLiteral("krel.test.menu_vector"),
                                                      [] { return makeMenuNode(DataGraphic); });
        PluginFactory::current()->registerNodeFactory(QByteArrayLiteral("krel.test.menu_raster"),
                                                      [] { return makeMenuNode(DataRaster); });
        m_diagram = new CountingDiagram;
        // The scene asks for the node submenu through this handler. Each call builds a new menu,
        // and each action carries the kind of node as its data; the visible text plays no part in
        // what is created.
        m_diagram->setMenuHandler([this]() {
            auto* nodes = new QMenu(QStringLiteral("Nodes"));
            nodes->addAction(QStringLiteral("Vector"))->setData(QByteArrayLiteral("krel.test.menu_vector"));
            nodes->addAction(QStringLiteral("Raster"))->setData(QByteArrayLiteral("krel.test.menu_raster"));
            ++menusMade;
            return nodes;
        });
        // From here both this pointer and the diagram refer to the same scene. The diagram stays
        // the owner, so TearDown has to release the pointer and not let it delete.
        m_scene.reset(m_diagram->scene());
    }
    void TearDown() override
    {
        // The presenter is static and would outlive this test, along with a function that captured
        // its local state, so it is taken out before anything else.
        DiagramScene::setMenuPresenter(nullptr);
        // Given up without deleting, since the scene goes with the diagram. The view is deleted
        // next, ahead of the diagram, so that it does not outlive the scene it shows.
        m_scene.release();
        delete m_view;
        delete m_diagram;
        BlockTest::TearDown();
    }
    // Opens the canvas menu at the scene point and lets `choose` act on it
    // as the user would.
    void openMenuAt(QPointF scenePoint, const std::function<void(QMenu*)>& choose)
    {
        // Stands in for showing the menu on screen, which would wait for a user. It holds `choose`
        // by reference, so the menu has to open before openMenuAt returns.
        DiagramScene::setMenuPresenter([&](QMenu* menu, const QPoint&) {
            shownTexts.clear();
            for (QAction* action : menu->actions())
                shownTexts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
            choose(menu);
            menu->close();
        });
        QWidget* viewport = view()->viewport();
        const QPoint local = view()->mapFromScene(scenePoint);
        // The event carries the point twice, in viewport and in screen coordinates. The view turns
        // it back into the scene point that menuPosition is later compared with.
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, viewport->mapToGlobal(local));
        // sendEvent delivers before it returns, so the presenter and `choose` have already run
        // when the events left over are settled below.
        QApplication::sendEvent(viewport, &event);
        settle();
    }
    // Matches the whole text and gives null when there is no such entry. Searches the top level of
    // the menu, not its submenus.
    static QAction* actionWithText(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    // Picks the node kind from the node submenu, as a click there does.
    static void pickNode(QMenu* menu, const QByteArray& type)
    {
        // The node submenu is expected as the first entry. value(0) gives null for an empty menu,
        // where at(0) would stop the program.
        QMenu* nodes = menu->actions().value(0) ? menu->actions().value(0)->menu() : nullptr;
        ASSERT_TRUE(nodes);
        // The signal is emitted on the outer menu with the submenu's action, just as QMenu passes
        // a choice in a submenu up to the menu that opened it.
        for (QAction* action : nodes->actions())
            if (action->data().toByteArray() == type)
                emit menu->triggered(action);
    }

    CountingDiagram* m_diagram = nullptr;
    QStringList shownTexts;
    int menusMade = 0;
};

TEST_F(SceneMenu, TheCanvasMenuOffersNodesAndTheDiagramsActions)
{
    add(QStringLiteral("A"), 1, 1);
    scene()->setGraph(m_graph.get());
    m_diagram->selection = false;
    m_diagram->pasteable = true;
    openMenuAt(QPointF(400, 300), [&](QMenu* menu) {
        EXPECT_FALSE(actionWithText(menu, QStringLiteral("Center on Selection"))->isEnabled());
        EXPECT_FALSE(actionWithText(menu, QStringLiteral("Copy Nodes"))->isEnabled());
        EXPECT_TRUE(actionWithText(menu, QStringLiteral("Paste Nodes"))->isEnabled());
        actionWithText(menu, QStringLiteral("Frame All"))->trigger();
    });
    // Checks the order as well as the texts; separators are recorded as "-". The node submenu has
    // to come first, since pickNode looks for it there.
    EXPECT_EQ(shownTexts, (QStringList {QStringLiteral("Nodes"), QStringLiteral("-"), QStringLiteral("Frame All"),
                                        QStringLiteral("Center on Selection"), QStringLiteral("-"),
                                        QStringLiteral("Copy Nodes"), QStringLiteral("Paste Nodes")}));
    EXPECT_EQ(m_diagram->frames, 1);
    EXPECT_EQ(scene()->menuPosition(), QPointF(400, 300));
    EXPECT_EQ(scene()->menuLayer(), nullptr);

    // Changed between two openings of the menu: entries that were disabled have to work now, so
    // the answers must be asked for each time and not remembered.
    m_diagram->selection = true;
    openMenuAt(QPointF(300, 300), [&](QMenu* menu) {
        actionWithText(menu, QStringLiteral("Center on Selection"))->trigger();
        actionWithText(menu, QStringLiteral("Copy Nodes"))->trigger();
        actionWithText(menu, QStringLiteral("Paste Nodes"))->trigger();
    });
    EXPECT_EQ(m_diagram->centers, 1);
    EXPECT_EQ(m_diagram->copies, 1);
    EXPECT_EQ(m_diagram->pastes, 1);

    // Without a graph there is no menu.
    scene()->setGraph(nullptr);
    // Compared after the attempt, to show that without a graph the node submenu is not even built,
    // let alone presented.
    const int made = menusMade;
    bool shown = false;
    openMenuAt(QPointF(300, 300), [&](QMenu*) { shown = true; });
    EXPECT_FALSE(shown);
    EXPECT_EQ(menusMade, made);
}

TEST_F(SceneMenu, ANodePickedOverAFittingWireIsSplicedIntoIt)
{
    Node* a = add(QStringLiteral("A"), 0, 1);
    Node* b = add(QStringLiteral("B"), 1, 0);
    a->setVariable(Block::NodePosition, QPoint(50, 20));
    b->setVariable(Block::NodePosition, QPoint(50, 220));
    ASSERT_TRUE(link(a, b));
    scene()->setGraph(m_graph.get());
    ASSERT_EQ(scene()->wires().size(), 1);
    WireItem* wire = scene()->wires().first();
    ASSERT_TRUE(wire->isDrawn());
    // The point halfway along the drawn curve lies on the wire wherever its ends are, so the menu
    // is sure to open over it.
    const QPointF middle = wire->path().pointAtPercent(0.5);
    QList<Node*> selected;
    QObject::connect(scene(), &DiagramScene::selectNode, [&](Node* n) { selected.append(n); });

    openMenuAt(middle, [&](QMenu* menu) { pickNode(menu, QByteArrayLiteral("krel.test.menu_vector")); });
    ASSERT_EQ(selected.count(), 1);
    Node* added = selected.first();
    ASSERT_TRUE(added);
    EXPECT_EQ(m_graph->nodeCount(), 3);
    Port* in = added->defaultInputPort();
    Port* out = added->defaultOutputPort();
    ASSERT_TRUE(in && out);
    // Compared as whole lists: A's output feeds the new node and nothing else reaches that input.
    // With the two checks below, A to B has become A to new node to B, with no direct link left.
    EXPECT_EQ(in->connections(), QVector<Port*> {a->dataOutputPorts().first()});
    EXPECT_EQ(out->connections(), QVector<Port*> {b->dataInputPorts().first()});
    EXPECT_EQ(b->dataInputPorts().first()->connections(), QVector<Port*> {out});
    // The scene followed: a block for the node and a wire on each side.
    EXPECT_TRUE(scene()->findBlockForNode(added));
    EXPECT_EQ(scene()->wires().size(), 2);
    EXPECT_TRUE(scene()->findWireForPort(a->dataOutputPorts().first(), in));
    EXPECT_TRUE(scene()->findWireForPort(out, b->dataInputPorts().first()));
}

TEST_F(SceneMenu, UndoingASpliceGivesBackTheOldConnectionInOneStep)
{
    // Undo records find their graph through the project's library.
    Project* previousProject = Project::current();
    // The previous project is kept and put back at the end, because the current project is shared
    // by the whole test program.
    auto project = std::make_unique<Project>();
    Project::setCurrent(project.get());
    auto* graph = new Graph(QByteArrayLiteral("krel.test.block_graph"), Node::GraphAttribute);
    project->library()->addItem(new NodeLibraryItem(graph, NodeLibraryItem::TypeId, QString()),
                                project->library()->rootFolder());
    // Declared after the project and so destroyed before it, as is the undo manager: neither
    // outlives the graph that the project's library holds.
    SelectionManager selection;
    UndoManager undo;
    selection.activeGraphChanged(graph, nullptr);
    undo.init(nullptr, nullptr, &selection);
    undo.activeGraphChanged(graph, nullptr);

    auto make = [&](const QString& name, int inputs, int outputs, QPoint position) {
        auto* node = new BlockTestNode(QByteArrayLiteral("krel.test.block_node"), 0);
        node->setName(name);
        addBlockTestPorts(node, inputs, outputs);
        // The position is stored before the node enters the graph, so it belongs to the node from
        // the start and is not a later change to undo.
        node->setVariable(Block::NodePosition, position);
        graph->insertNode(node);
        return node;
    };
    Node* a = make(QStringLiteral("A"), 0, 1, QPoint(50, 20));
    Node* b = make(QStringLiteral("B"), 1, 0, QPoint(50, 220));
    Port* aOut = a->dataOutputPorts().first();
    Port* bIn = b->dataInputPorts().first();
    ASSERT_TRUE(graph->connectPorts(aOut, bIn));
    scene()->setGraph(graph);
    const QByteArray before = viewerGraphRecord(graph);
    // Counted after the nodes and their link were set up, so just what the menu adds is compared.
    const int steps = undo.size();
    const QPointF middle = scene()->wires().first()->path().pointAtPercent(0.5);
    openMenuAt(middle, [&](QMenu* menu) { pickNode(menu, QByteArrayLiteral("krel.test.menu_vector")); });
    ASSERT_EQ(graph->nodeCount(), 3);
    ASSERT_EQ(bIn->connections().size(), 1);
    ASSERT_NE(bIn->connections().first(), aOut);
    // The node and both of its links are one step.
    EXPECT_EQ(undo.size(), steps + 1);
    // No group may be left open after the splice, or later changes would be gathered into the same
    // undo step.
    EXPECT_EQ(undo.openGroup(), nullptr);

    undo.undo();
    EXPECT_EQ(graph->nodeCount(), 2);
    // Seen from both ports, the old connection is back and stands alone. The record compared next
    // covers the whole graph, so nothing else the splice touched may remain changed.
    EXPECT_EQ(bIn->connections(), QVector<Port*> {aOut});
    EXPECT_EQ(aOut->connections(), QVector<Port*> {bIn});
    EXPECT_EQ(viewerGraphRecord(graph), before);
    // The scene followed the undo: one wire from A to B again.
    EXPECT_EQ(scene()->blocks().size(), 2);
    EXPECT_TRUE(scene()->findWireForPort(aOut, bIn));
    EXPECT_EQ(scene()->wires().size(), 1);

    // The scene, the undo manager and the selection let go of the graph in turn before it is
    // destroyed with the project at the end of this body, which comes before TearDown.
    scene()->setGraph(nullptr);
    undo.activeGraphChanged(nullptr, graph);
    selection.activeGraphChanged(nullptr, graph);
    UndoStack::releaseDroppedRecords();
    Project::setCurrent(previousProject);
}

TEST_F(SceneMenu, ANodeWhosePortsDoNotFitTheWireIsAddedUnconnected)
{
    Node* a = add(QStringLiteral("A"), 0, 1);
    Node* b = add(QStringLiteral("B"), 1, 0);
    a->setVariable(Block::NodePosition, QPoint(50, 20));
    b->setVariable(Block::NodePosition, QPoint(50, 220));
    ASSERT_TRUE(link(a, b));
    scene()->setGraph(m_graph.get());
    // The same wire and the same midpoint as in the splice test; the port types of the picked node
    // are what differs, so they are what decides between splicing and adding.
    const QPointF middle = scene()->wires().first()->path().pointAtPercent(0.5);
    QList<Node*> selected;
    QObject::connect(scene(), &DiagramScene::selectNode, [&](Node* n) { selected.append(n); });
    openMenuAt(middle, [&](QMenu* menu) { pickNode(menu, QByteArrayLiteral("krel.test.menu_raster")); });
    ASSERT_EQ(selected.count(), 1);
    Node* added = selected.first();
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->defaultInputPort()->connections().isEmpty());
    EXPECT_TRUE(added->defaultOutputPort()->connections().isEmpty());
    // The wire's own connection has to survive. Cutting it before finding out that the new ports
    // do not fit would leave B without its input.
    EXPECT_EQ(b->dataInputPorts().first()->connections(), QVector<Port*> {a->dataOutputPorts().first()});
    EXPECT_EQ(scene()->wires().size(), 1);

    // A kind the registry does not know adds nothing.
    scene()->addNode(QByteArrayLiteral("krel.test.no_such_kind"));
    // Both numbers still stand as the menu pick above left them: one node selected, and A, B and
    // the raster node in the graph.
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(m_graph->nodeCount(), 3);
}

// A scene graph as the program makes them, for nodes the builder puts into
// a layer.
class MenuTestScene : public Scene
{
public:
    MenuTestScene() : Scene(QByteArrayLiteral("krel.test.menu_scene"), Node::GraphAttribute) {}
    // Left empty because nothing in this test evaluates the graph; just its layers and nodes
    // matter.
    void processLayers(SceneCache*, const EvaluationContext&) const override {}
};

TEST_F(SceneMenu, AParameterNodeInASceneGraphLandsAtTheMenuPosition)
{
    PluginFactory::current()->registerNodeFactory(QByteArrayLiteral("krel.test.menu_parameter"), [] {
        auto* node = new BlockTestNode(QByteArrayLiteral("krel.test.menu_parameter"), Node::ParameterNodeAttribute);
        node->setName(QStringLiteral("Value"));
        // The node has an output and no input, so unlike the nodes in the tests above it could not
        // be spliced into a wire.
        node->addDataPort(new Port(nullptr, DataGraphic, 100u, QStringLiteral("Out"), OutputDirection));
        return node;
    });
    // Takes the place of the handler from SetUp, whose menu does not offer this kind of node.
    m_diagram->setMenuHandler([]() {
        auto* nodes = new QMenu(QStringLiteral("Nodes"));
        nodes->addAction(QStringLiteral("Value"))->setData(QByteArrayLiteral("krel.test.menu_parameter"));
        return nodes;
    });
    MenuTestScene graph;
    Layer* layer = graph.createLayer(nullptr);
    ASSERT_TRUE(layer);
    scene()->setGraph(&graph);
    scene()->updateLayers({layer}, {});
    scene()->timerFired();
    LayerLane* lane = scene()->laneForLayer(layer);
    // Measured from the lane's own left edge, so the point stays inside the lane wherever that
    // stands. The relayout above has to come first, since it settles the lane's place and width.
    const QPointF at(lane->sceneBoundingRect().left() + 60, 230);
    ASSERT_EQ(scene()->laneAtPoint(point_d(at.x(), at.y())), lane);

    QList<Node*> selected;
    QObject::connect(scene(), &DiagramScene::selectNode, [&](Node* n) { selected.append(n); });
    openMenuAt(at, [&](QMenu* menu) { pickNode(menu, QByteArrayLiteral("krel.test.menu_parameter")); });
    EXPECT_EQ(scene()->menuLayer(), layer);
    ASSERT_EQ(selected.count(), 1);
    Node* added = selected.first();
    EXPECT_EQ(added->layer(), layer);
    Block* block = scene()->findBlockForNode(added);
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->useCustomPosition());
    // The custom position is the menu's scene point rounded to whole units. The flag checked above
    // keeps the block there, where a chained block would be placed by the lane's columns and rows.
    EXPECT_EQ(block->customPosition(), at.toPoint());
    // The graph is a local object and is destroyed when this body ends, before TearDown runs, so
    // the scene has to stop using it here.
    scene()->setGraph(nullptr);
}

} // namespace diagram_scene_test
} // namespace krel::test
