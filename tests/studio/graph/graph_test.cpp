/*
 * Exercises a graph's editing operations: inserting and removing members, linking ports, searching
 * by name or id, and pasting serialized records. Most tests build members through the fixture,
 * attach an EventLog once the setup is done, perform one operation, then compare links, member
 * order and the recorded events. Refused links are also checked through captured log text and
 * alerts, which reach either a recording notifier or real pop-overs. Removing a node leaves it to
 * the caller, so tests that remove members take them over or delete them. The final test compares
 * searches by id with a plain scan of the member list over random changes.
 */
#include "studio/graph/graph.h"

#include "studio/commands/graph_utils.h"
#include "studio/parameters/event_code.h"
#include "studio/graph/serialized_node.h"
#include "studio/core/notifier.h"
#include "studio/gui/alert_pop_over.h"
#include "studio/gui/pop_over_notifier.h"
#include "support/log_capture.h"
#include "tests/studio/graph/graph_test_nodes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include <memory>
#include <random>
#include <vector>

namespace krel {
namespace graph_test {
using test::in;
using test::makeNode;
using test::out;

// Records the events of the models it listens to; stops listening when it
// goes, so the models may outlive it.
struct EventLog : IEventListener
{
    EventLog() = default;
    explicit EventLog(AbstractParameterModel* model) { listen(model); }
    // Calls into each model listened to, so those models must still be alive when the log goes. A
    // test that deletes a node it listens to has to end the log first.
    ~EventLog() override
    {
        for (AbstractParameterModel* m : models)
            m->removeEventListener(this);
    }
    void listen(AbstractParameterModel* model)
    {
        model->addEventListener(this, "log");
        models.push_back(model);
    }
    std::vector<AbstractParameterModel*> models;
    // The sender is not kept, so a log on several models cannot tell them apart; tests that need
    // to know use one log per model.
    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        Q_UNUSED(sender)
        codes.push_back(code);
        firsts.push_back(a);
        seconds.push_back(b);
    }
    // The three lists grow together: the same index in each belongs to the same event.
    std::vector<int> codes;
    std::vector<void*> firsts;
    std::vector<void*> seconds;
    bool has(int code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
    // Forgets the events but goes on listening, so a test can drop those of its setup.
    void clear()
    {
        codes.clear();
        firsts.clear();
        seconds.clear();
    }
};

// The texts of the alert pop-overs currently shown; closes them.
QStringList takeAlerts()
{
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!qobject_cast<AlertPopOver*>(w))
            continue;
        for (QLabel* label : w->findChildren<QLabel*>())
            texts << label->text();
        w->hide();
        // The widget stays valid until the deferred delete is sent below, so nothing is destroyed
        // while the loop still runs over the list of top-level widgets.
        w->deleteLater();
    }
    // Outside an event loop deferred deletes wait for an explicit send; an
    // alert left standing would be taken again by the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return texts;
}

class GraphTest : public ::testing::Test
{
protected:
    // Each test gets a fresh graph, because the test framework builds a new fixture object for
    // every test.
    Graph graph {"krel.test.graph", 0};

    // The graph takes over the node; the returned pointer is only for use in the test. Passing
    // DataUnknown for a type leaves out that port.
    Node* add(const QString& name, DataType inType = DataGraphic, DataType outType = DataGraphic)
    {
        Node* n = makeNode(name, inType, outType);
        graph.insertNode(n);
        return n;
    }
};

TEST_F(GraphTest, InsertAddsTheGraphBitOwnsAndAnnounces)
{
    // The graph was constructed with attributes 0, so it must have added this bit itself.
    EXPECT_TRUE(graph.attributes() & Node::GraphAttribute);
    EventLog log(&graph);
    Node* a = add("A");
    EXPECT_EQ(a->graph(), &graph);
    EXPECT_EQ(graph.nodeCount(), 1);
    EXPECT_EQ(graph.nodeAtIndex(0), a);
    EXPECT_TRUE(graph.isSaveDirty());
    // The change is announced before the insertion, and the order is part of what is checked.
    EXPECT_EQ(log.codes, (std::vector<int>{Modified, NodeInserted}));
    EXPECT_EQ(log.firsts.back(), a);
    EXPECT_EQ(graph.findNodeByUniqueId(a->uniqueId()), a);
    // A search by id also finds the graph itself, not only its members.
    EXPECT_EQ(graph.findNodeByUniqueId(graph.uniqueId()), &graph);
    EXPECT_EQ(graph.findNodeByUniqueId(QUuid::createUuid()), nullptr);
    graph.markSaveClean();
    EXPECT_FALSE(graph.isSaveDirty());
}

// A member that draws a fresh id is found by it at once, and no longer by
// the old one: the graph hears of the change.
TEST_F(GraphTest, AMemberWithAFreshIdIsFoundByIt)
{
    Node* a = add("A");
    const QUuid old = a->uniqueId();
    // Searching before the change matters: a graph that remembers where ids lead has by now stored
    // the old one, and must drop it.
    ASSERT_EQ(graph.findNodeByUniqueId(old), a);
    a->regenUniqueId();
    ASSERT_NE(a->uniqueId(), old);
    EXPECT_EQ(graph.findNodeByUniqueId(a->uniqueId()), a);
    EXPECT_EQ(graph.findNodeByUniqueId(old), nullptr);
}

TEST_F(GraphTest, ConnectLinksBothSidesNotifiesAndSorts)
{
    // b is inserted first, so the expected order a, b can only come from the sort that follows the
    // link.
    Node* b = add("B");
    Node* a = add("A");
    EventLog graphLog(&graph), aLog(a), bLog(b);
    graph.connectPorts(in(b), out(a)); // either order
    EXPECT_EQ(out(a)->connections(), QVector<Port*>{in(b)});
    EXPECT_EQ(in(b)->connections(), QVector<Port*>{out(a)});
    EXPECT_EQ(graph.nodes(), (QList<Node*>{a, b}));
    EXPECT_EQ(a->sortIndex(), 0);
    EXPECT_EQ(b->sortIndex(), 1);
    EXPECT_TRUE(aLog.has(PortsConnected));
    // Only the receiving node becomes dirty: its input changed, while a's own result did not.
    EXPECT_FALSE(aLog.has(NodeDirty));
    EXPECT_TRUE(bLog.has(PortsConnected));
    EXPECT_TRUE(bLog.has(NodeDirty));
    // The size is unsigned, so taking 2 from a shorter log would wrap around and index far outside
    // it. The assertion stops the test before that.
    ASSERT_GE(graphLog.codes.size(), 2u);
    EXPECT_EQ(graphLog.codes[graphLog.codes.size() - 2], GraphPortsConnected);
    // The event names the output first and the input second, although the call above passed them
    // the other way round.
    EXPECT_EQ(graphLog.firsts[graphLog.codes.size() - 2], out(a));
    EXPECT_EQ(graphLog.seconds[graphLog.codes.size() - 2], in(b));
    EXPECT_EQ(graphLog.codes.back(), Modified);
}

TEST_F(GraphTest, RefusedConnectionsLogAndLinkNothing)
{
    Node* a = add("A", DataPoint, DataPoint);
    Node* b = add("B", DataBool, DataDecimal);
    test::LogCapture log;
    graph.connectPorts(out(a), in(b));
    graph.connectPorts(nullptr, in(b));
    graph.connectPorts(out(a), nullptr);
    EXPECT_FALSE(out(a)->isConnected());
    EXPECT_TRUE(log.contains("could not connect 10  3"));
    EXPECT_TRUE(log.contains("Could not find output port"));
    EXPECT_TRUE(log.contains("Could not find input port"));
    // Bool input takes a decimal output.
    graph.connectPorts(out(b), in(b));
    // Both ports belong to b, and a link from a node to itself is refused whatever its types
    // allow.
    EXPECT_FALSE(out(b)->isConnected());
}

// What the model reported, without any window.
struct RecordingNotifier : Notifier
{
    // Stores the message instead of showing it, so the test needs no QApplication.
    void alert(const QString& message) override { alerts << message; }
    QStringList alerts;
};

// Two nodes and no application object: the link that would close the loop
// is refused and reported through the notifier.
TEST(GraphModel, LoopOfTwoNodesIsRefusedThroughTheNotifier)
{
    RecordingNotifier notifier;
    // Declared after the notifier and so destroyed before it: the installed notifier outlives its
    // installation.
    ScopedNotifier installed(&notifier);
    Graph graph {"krel.test.graph", 0};
    Node* a = makeNode("A", DataGraphic, DataGraphic);
    Node* b = makeNode("B", DataGraphic, DataGraphic);
    graph.insertNode(a);
    graph.insertNode(b);
    graph.connectPorts(out(a), in(b));
    ASSERT_TRUE(in(b)->isConnected());
    // The link from a to b exists, so this one would close the loop. Both ports must stay free,
    // and exactly one alert must arrive.
    graph.connectPorts(out(b), in(a));
    EXPECT_FALSE(in(a)->isConnected());
    EXPECT_FALSE(out(b)->isConnected());
    EXPECT_EQ(notifier.alerts, QStringList{"Cannot connect. Infinite Loop."});
    EXPECT_EQ(Notifier::installed(), &notifier);
}

TEST_F(GraphTest, CycleIsRefusedShownLoggedAndKeepsTheOldLink)
{
    // The GUI's notifier, as the application object installs it.
    PopOverNotifier popOvers;
    ScopedNotifier shown(&popOvers);
    Node* c = add("C");
    Node* a = add("A");
    Node* b = add("B");
    graph.connectPorts(out(c), in(a));
    graph.connectPorts(out(a), in(b));
    // Clears any alert left standing, so that the list taken below holds only what the refused
    // link caused.
    takeAlerts();
    // Attached after the two good links, so a single recorded event would mean that the refused
    // link changed something.
    EventLog graphLog(&graph);
    test::LogCapture log;
    graph.connectPorts(out(b), in(a));
    EXPECT_TRUE(log.contains("Infinite Loop"));
    EXPECT_EQ(takeAlerts(), QStringList{"Cannot connect. Infinite Loop."});
    // The input takes one link and already has one from c. The loop must be detected before that
    // link is given up, or the refusal would cost the user the old connection.
    EXPECT_EQ(in(a)->connections(), QVector<Port*>{out(c)});
    EXPECT_FALSE(out(b)->isConnected());
    EXPECT_TRUE(graphLog.codes.empty());
    // A node never links to itself.
    Node* self = add("Self");
    graph.connectPorts(out(self), in(self));
    EXPECT_FALSE(out(self)->isConnected());
}

TEST_F(GraphTest, SingleInputReplacesItsLink)
{
    Node* a = add("A");
    Node* b = add("B");
    Node* c = add("C");
    graph.connectPorts(out(a), in(c));
    EventLog log(&graph);
    graph.connectPorts(out(b), in(c));
    EXPECT_EQ(in(c)->connections(), QVector<Port*>{out(b)});
    EXPECT_FALSE(out(a)->isConnected());
    // Keeps only link events: other codes, such as Modified, come in between and are not the
    // subject here.
    std::vector<int> links;
    for (int code : log.codes)
        if (code == GraphPortsConnected || code == GraphPortsDisconnected)
            links.push_back(code);
    // The old link goes before the new one is made, so a listener never sees a single input with
    // two links.
    EXPECT_EQ(links, (std::vector<int>{GraphPortsDisconnected, GraphPortsConnected}));

    // The same link again: broken and made again.
    log.clear();
    links.clear();
    graph.connectPorts(out(b), in(c));
    for (int code : log.codes)
        if (code == GraphPortsConnected || code == GraphPortsDisconnected)
            links.push_back(code);
    EXPECT_EQ(links, (std::vector<int>{GraphPortsDisconnected, GraphPortsConnected}));
    EXPECT_EQ(in(c)->connectionCount(), 1);
}

TEST_F(GraphTest, RepeatedLinkOnMultipleInputChangesNothing)
{
    Node* a = add("A");
    Node* b = add("B");
    // This is what sets the case apart from the test before it. An input for a single link breaks
    // and remakes a repeated link, with events; one for many links already holds it and stays
    // silent.
    in(b)->setAllowMultiple(true);
    graph.connectPorts(out(a), in(b));
    EventLog log(&graph);
    graph.connectPorts(out(a), in(b));
    EXPECT_TRUE(log.codes.empty());
    EXPECT_EQ(in(b)->connectionCount(), 1);
    EXPECT_EQ(out(a)->connectionCount(), 1);
}

// Only an input's first link sets its node up: a later link, which
// replaces the first, keeps what the first one set.
TEST_F(GraphTest, OnlyTheFirstLinkOfADataInputCallsInitialConnect)
{
    // Records each port handed to initialConnect, so a second call for the same input would show
    // up as a second entry.
    struct Counting : Node
    {
        using Node::Node;
        void initialConnect(Port* port) override { ports.push_back(port); }
        std::vector<Port*> ports;
    };
    auto* target = new Counting(QByteArrayLiteral("krel.test.counting"), 0);
    target->addDataPort(new Port(nullptr, DataGraphic, 0, "In", InputDirection));
    graph.insertNode(target);
    Node* a = add("A");
    Node* b = add("B");
    EXPECT_TRUE(in(target)->neverConnected());
    graph.connectPorts(out(a), in(target));
    EXPECT_FALSE(in(target)->neverConnected());
    graph.connectPorts(out(b), in(target));
    // Breaking the link does not make the input new again: the link made after it must not call
    // initialConnect either, which leaves one entry after three links.
    graph.disconnectPort(in(target));
    graph.connectPorts(out(a), in(target));
    EXPECT_EQ(target->ports, std::vector<Port*>{in(target)});
}

TEST_F(GraphTest, DisconnectBreaksBothSidesAndIgnoresTwoInputs)
{
    Node* a = add("A");
    Node* b = add("B");
    graph.connectPorts(out(a), in(b));
    EventLog log(&graph);
    // Two inputs cannot share a link, so the request does nothing: no event is sent and the real
    // link remains.
    graph.disconnectPorts(in(b), in(a));
    EXPECT_TRUE(log.codes.empty());
    graph.disconnectPorts(in(b), out(a));
    EXPECT_FALSE(out(a)->isConnected());
    EXPECT_FALSE(in(b)->isConnected());
    EXPECT_EQ(log.codes, (std::vector<int>{GraphPortsDisconnected, Modified}));
    // The output is reported first although the input was passed first.
    EXPECT_EQ(log.firsts.front(), out(a));
}

TEST_F(GraphTest, RemovingTheMiddleOfAChainHealsIt)
{
    Node* a = add("A");
    Node* m = add("M");
    Node* c = add("C");
    graph.connectPorts(out(a), in(m));
    graph.connectPorts(out(m), in(c));
    EventLog log(&graph);
    graph.removeNode(m);
    // The graph has let go of m, so the test must delete it; the smart pointer also does so when a
    // later assertion fails.
    std::unique_ptr<Node> owned(m);
    // The chain a, m, c closes to a, c: the source of the removed node is linked to what the node
    // fed.
    EXPECT_EQ(out(a)->connections(), QVector<Port*>{in(c)});
    EXPECT_FALSE(in(m)->isConnected());
    EXPECT_FALSE(out(m)->isConnected());
    EXPECT_EQ(graph.nodes(), (QList<Node*>{a, c}));
    // The node keeps its pointer to the graph after removal, so graph() alone does not prove
    // membership.
    EXPECT_EQ(m->graph(), &graph);
    EXPECT_EQ(log.codes.front(), NodeWillBeRemoved);
    EXPECT_EQ(log.codes.back(), NodeRemoved);
    EXPECT_EQ(log.firsts.back(), m);
    // The graph no longer hears the removed node.
    log.clear();
    // Selecting a member makes the graph announce a selection change; silence here shows that the
    // graph stopped listening to the removed node.
    m->setIsSelected(true);
    EXPECT_FALSE(log.has(NodeSelectionChanged));
}

TEST_F(GraphTest, RemovingANodeThatFeedsTwoLinksUpstreamToBoth)
{
    Node* a = add("A");
    Node* m = add("M");
    Node* c = add("C");
    Node* d = add("D");
    graph.connectPorts(out(a), in(m));
    graph.connectPorts(out(m), in(c));
    graph.connectPorts(out(m), in(d));
    graph.removeNode(m);
    std::unique_ptr<Node> owned(m);
    // One upstream link becomes two, in the order in which m fed c and d.
    EXPECT_EQ(out(a)->connections(), (QVector<Port*>{in(c), in(d)}));
}

TEST_F(GraphTest, RemovingAStrangerStillAnnounces)
{
    // Never inserted, so it stays with the test from start to end. The removal still sends its
    // full sequence of events, and listeners must cope with a node they never saw inserted.
    std::unique_ptr<Node> stranger(makeNode("S"));
    EventLog log(&graph);
    graph.removeNode(stranger.get());
    EXPECT_EQ(log.codes, (std::vector<int>{NodeWillBeRemoved, Modified, NodeRemoved}));
}

TEST_F(GraphTest, AppendNodeSplicesBehindTheGivenNode)
{
    Node* a = add("A");
    Node* c = add("C");
    graph.connectPorts(out(a), in(c));
    Node* m = makeNode("M");
    // The link from a to c is replaced by a to m and m to c, so what a fed before is now fed
    // through the new node.
    graph.appendNode(m, a);
    EXPECT_EQ(out(a)->connections(), QVector<Port*>{in(m)});
    EXPECT_EQ(out(m)->connections(), QVector<Port*>{in(c)});
    EXPECT_EQ(graph.nodes(), (QList<Node*>{a, m, c}));

    // Without `after`, the first selected member; with none, only inserted.
    Node* loose = makeNode("Loose");
    // With no node given and none selected there is nothing to link behind, so the node becomes a
    // member without links.
    graph.appendNode(loose, nullptr);
    EXPECT_FALSE(in(loose)->isConnected());
    EXPECT_EQ(loose->graph(), &graph);
    // From here a selected member stands in for the missing second argument.
    c->setIsSelected(true);
    Node* tail = makeNode("Tail");
    graph.appendNode(tail, nullptr);
    EXPECT_EQ(out(c)->connections(), QVector<Port*>{in(tail)});
}

TEST_F(GraphTest, FindByNameWantsTheLayerSuffixForLayers)
{
    Node* plain = add("Blur");
    auto* layer = new Node(QByteArrayLiteral("krel.test.layer"), Node::LayerAttribute);
    layer->setName("Back");
    graph.insertNode(layer);
    EXPECT_EQ(graph.findNodeByName("Blur"), plain);
    // The suffix counts in both directions: a plain node is not found with it, and a layer is not
    // found without it.
    EXPECT_EQ(graph.findNodeByName("Blur (Layer)"), nullptr);
    EXPECT_EQ(graph.findNodeByName("Back"), nullptr);
    EXPECT_EQ(graph.findNodeByName("Back (Layer)"), layer);
}

TEST_F(GraphTest, SelectedNodesAndSelectionEvents)
{
    Node* a = add("A");
    Node* b = add("B");
    EventLog log(&graph);
    // Selected in the reverse of the member order, which separates two rules: selectedNodes lists
    // a, b as the members stand, while the events follow the order of selection.
    b->setIsSelected(true);
    a->setIsSelected(true);
    EXPECT_EQ(graph.selectedNodes(), (QList<Node*>{a, b}));
    EXPECT_EQ(log.codes, (std::vector<int>{NodeSelectionChanged, NodeSelectionChanged}));
    EXPECT_EQ(log.firsts.front(), b);
}

TEST_F(GraphTest, MemberModificationMarksTheGraph)
{
    Node* a = add("A");
    // The insertion already marked the graph as changed; without this reset the check below would
    // pass even if the member's change never reached the graph.
    graph.markSaveClean();
    EventLog log(&graph);
    a->markModified();
    EXPECT_TRUE(graph.isSaveDirty());
    EXPECT_EQ(log.codes, (std::vector<int>{Modified}));
}

TEST_F(GraphTest, BuiltInParametersAreNotListed)
{
    EXPECT_EQ(graph.parameterData(0, Parameter::ListedRole), QVariant(false));
    EXPECT_EQ(graph.parameterData(1, Parameter::UserParameterRole), QVariant(false));
    EXPECT_GE(graph.memoryUsage(), 32u);
    EXPECT_NE(graph.undoStack(), nullptr);
}

TEST_F(GraphTest, RemovingAParameterPortBreaksAllItsLinks)
{
    // Without data ports on these nodes, the parameter ports are the only ones that can be linked.
    Node* source = add("Source", DataUnknown, DataUnknown);
    Node* t1 = add("T1", DataUnknown, DataUnknown);
    Node* t2 = add("T2", DataUnknown, DataUnknown);
    auto* outPort = new Port(nullptr, DataDecimal, 5, "Value", OutputDirection);
    source->addParameterPort(outPort);
    auto* in1 = new Port(nullptr, DataDecimal, 5, "Value", InputDirection);
    auto* in2 = new Port(nullptr, DataDecimal, 5, "Value", InputDirection);
    t1->addParameterPort(in1);
    t2->addParameterPort(in2);
    graph.connectPorts(outPort, in1);
    graph.connectPorts(outPort, in2);
    EXPECT_EQ(outPort->connectionCount(), 2);
    // The port feeds two inputs, so both links must be broken from both ends, or an input would go
    // on pointing to a port that the graph no longer holds. The removed port is then the test's to
    // delete.
    source->removeParameterPort(outPort);
    std::unique_ptr<Port> owned(outPort);
    EXPECT_FALSE(outPort->isConnected());
    EXPECT_FALSE(in1->isConnected());
    EXPECT_FALSE(in2->isConnected());
}

TEST_F(GraphTest, PastingTwoLinkedRecordsMakesTheLinkOnce)
{
    std::unique_ptr<Node> a(makeNode("A"));
    std::unique_ptr<Node> b(makeNode("B"));
    // Linked outside any graph, as copied nodes are.
    out(a.get())->addConnection(in(b.get()));
    in(b.get())->addConnection(out(a.get()));
    QVector<SerializedNode> records = SerializedNode::SerializeNodes({a.get(), b.get()});
    ASSERT_EQ(records.size(), 2);
    // The single link is written into the record of each end, so the paste meets it twice and has
    // to make it once.
    EXPECT_EQ(records[0].connections.size(), 1);
    EXPECT_EQ(records[1].connections.size(), 1);
    // The records point to these same nodes, so their links are cleared first; what is found after
    // the paste then comes from the records alone.
    out(a.get())->removeAllConnections();
    in(b.get())->removeAllConnections();
    // The graph takes the nodes over on insertion, so the smart pointers have to give them up or
    // they would be deleted twice.
    Node* pa = a.release();
    Node* pb = b.release();
    graph.insertNodes(records);
    EXPECT_EQ(out(pa)->connections(), QVector<Port*>{in(pb)});
    EXPECT_EQ(in(pb)->connections(), QVector<Port*>{out(pa)});
    // The mark only applies while the paste runs and must be gone afterwards.
    EXPECT_FALSE(pa->attributes() & Node::BeingInserted);
    EXPECT_EQ(graph.nodeCount(), 2);
}

TEST_F(GraphTest, ConnectionRecordsNamingMissingThingsAreDropped)
{
    Node* a = add("A");
    Node* b = add("B");
    test::LogCapture log;
    // The fields are output node, output port, input node, input port. Only the input node is
    // unknown at first, so the search fails at the nodes before any port is looked up.
    SerializedConnection c{a->uniqueId(), out(a)->uniqueId(), QUuid::createUuid(), in(b)->uniqueId(), true};
    graph.connectPorts(c, false);
    EXPECT_TRUE(log.contains("Could not find nodes"));
    c.inputNode = b->uniqueId();
    // Both nodes can now be found and only the port is unknown, which leads to the second message.
    c.inputPort = QUuid::createUuid();
    graph.connectPorts(c, true);
    EXPECT_TRUE(log.contains("Could not find ports"));
    EXPECT_FALSE(out(a)->isConnected());
    c.inputPort = in(b)->uniqueId();
    EventLog events(&graph);
    graph.connectPorts(c, true);
    EXPECT_EQ(out(a)->connections(), QVector<Port*>{in(b)});
    // With true as the second argument the link is made without an event from the graph.
    EXPECT_TRUE(events.codes.empty());
    // Making a recorded link again leaves the one that is there.
    graph.connectPorts(c, true);
    EXPECT_EQ(out(a)->connectionCount(), 1);
}

TEST(SerializedNode, LayersFirstAndSwapIds)
{
    std::unique_ptr<Node> plain(test::makeNode("P"));
    std::unique_ptr<Node> layer1(new Node("krel.test.layer", Node::LayerAttribute));
    std::unique_ptr<Node> other(test::makeNode("O"));
    std::unique_ptr<Node> layer2(new Node("krel.test.layer", Node::LayerAttribute));
    // Five entries give four records, since the null one is skipped. Layers move to the front, and
    // both groups keep their own order: P, layer1, O, layer2 becomes layer1, layer2, P, O.
    const QVector<SerializedNode> records =
        SerializedNode::SerializeNodes({plain.get(), layer1.get(), nullptr, other.get(), layer2.get()});
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[0].node, layer1.get());
    EXPECT_EQ(records[1].node, layer2.get());
    EXPECT_EQ(records[2].node, plain.get());
    EXPECT_EQ(records[3].node, other.get());

    const QUuid oldId = QUuid::createUuid();
    const QUuid newId = QUuid::createUuid();
    const QUuid x = QUuid::createUuid();
    const QUuid y = QUuid::createUuid();
    SerializedNode r;
    // The old id stands once as output node and once as input node; the third connection does not
    // name it and must come through unchanged.
    r.connections = {{oldId, QUuid(), x, QUuid(), false}, {x, QUuid(), oldId, QUuid(), true},
                     {x, QUuid(), y, QUuid(), true}};
    r.swapIds(oldId, newId);
    EXPECT_EQ(r.connections[0].outputNode, newId);
    EXPECT_EQ(r.connections[1].inputNode, newId);
    EXPECT_EQ(r.connections[2].outputNode, x);
    EXPECT_EQ(r.connections[2].inputNode, y);
}

// The first listed member with the id, as a search down the list finds it.
Node* firstWithId(const Graph& graph, const QUuid& id)
{
    // Several members may carry the same id. The first one in member order counts, so a reordering
    // alone can change the answer.
    for (Node* n : graph.nodes())
        if (n->uniqueId() == id)
            return n;
    return nullptr;
}

// Searches by id agree with a search down the member list through every
// change of members, ids and order, shared ids included.
TEST_F(GraphTest, SearchByIdFollowsMembersIdsAndOrder)
{
    // A fixed seed repeats the same run with the same standard library; the distribution used
    // below may map the numbers differently in another one.
    std::mt19937 random(20261214);
    // Ids are never taken out again, so the searches also cover ids whose node was removed or
    // renumbered. Those must give null or the first remaining holder.
    std::vector<QUuid> asked;
    auto pick = [&random](int size) { return int(std::uniform_int_distribution<int>(0, size - 1)(random)); };
    for (int i = 0; i < 6; ++i)
        asked.push_back(add(QStringLiteral("N%1").arg(i))->uniqueId());
    for (int step = 0; step < 400; ++step) {
        // A copy of the list as it stood before the step, so the picks stay valid while the graph
        // changes its own.
        const QList<Node*> members = graph.nodes();
        const int kind = pick(8);
        // Below three members the step always adds one. Removal therefore leaves at least two, and
        // pick never gets an empty range.
        if (kind == 0 || members.size() < 3) {
            asked.push_back(add(QStringLiteral("M%1").arg(step))->uniqueId());
        } else if (kind == 1) {
            // A newcomer that carries a member's id.
            Node* n = makeNode(QStringLiteral("S%1").arg(step));
            n->setUniqueId(members.at(pick(members.size()))->uniqueId());
            graph.insertNode(n);
        } else if (kind == 2) {
            Node* n = members.at(pick(members.size()));
            graph.removeNode(n);
            // Deleted only after the graph has let go of it, as removal hands the node back to the
            // caller.
            delete n;
        } else if (kind == 3) {
            // Half the time a fresh id, otherwise one that a member already carries, so ids become
            // shared among members as well as through newcomers.
            const QUuid id = pick(2) ? QUuid::createUuid() : members.at(pick(members.size()))->uniqueId();
            members.at(pick(members.size()))->setUniqueId(id);
            asked.push_back(id);
        } else if (kind == 4) {
            // The two picks may be the same node or may close a loop. Such links are refused; the
            // others can move members, which changes who comes first among nodes sharing an id.
            graph.connectPorts(out(members.at(pick(members.size()))), in(members.at(pick(members.size()))));
        } else if (kind == 5) {
            graph.connectPorts(out(members.at(pick(members.size()))), in(members.at(pick(members.size()))));
        } else if (kind == 6) {
            // Turns the member order around without regard to links, so that of two members
            // sharing an id the other one now comes first.
            QList<Node*> reversed(members.rbegin(), members.rend());
            QVector<int> indices;
            for (int i = 0; i < reversed.size(); ++i)
                indices.append(i);
            graph.restoreMemberOrder(reversed, indices, reversed.size());
        } else {
            graph.sortForDependencies();
        }
        // Checked after every step and not just at the end, so a failure names the step that
        // caused it.
        for (Node* n : graph.nodes())
            ASSERT_EQ(graph.findNodeByUniqueId(n->uniqueId()), firstWithId(graph, n->uniqueId())) << step;
        for (const QUuid& id : asked)
            ASSERT_EQ(graph.findNodeByUniqueId(id), firstWithId(graph, id)) << step;
    }
}

} // namespace graph_test

} // namespace krel
