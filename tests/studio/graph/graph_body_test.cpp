/*
 * Checks how a graph writes its members and links to a stream and rebuilds them, including input
 * that is damaged, cyclic or nested too deeply. Most tests build a small graph from member()
 * nodes, take its bytes with body(), and read them into a second graph, where members are found
 * again by unique id. A body holds the node part, the member count and records, then the link
 * count and links; counts() walks that layout to look at the numbers directly. The last test
 * copies a graph without a stream and expects the same structure.
 */
#include "studio/graph/graph.h"

#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/event_code.h"
#include "support/log_capture.h"
#include "tests/studio/graph/graph_test_nodes.h"
#include "tests/studio/graph/record_test_kinds.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace krel {
namespace graph_body_test {
using test::in;
using test::out;

// Keeps the event codes in order of arrival and ignores sender and arguments, which is enough to
// show that an event did not occur.
struct CodeLog : IEventListener
{
    void receiveEvent(int code, void*, void*, void*) override { codes.push_back(code); }
    bool has(int code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
    std::vector<int> codes;
};

class GraphBody : public ::testing::Test
{
protected:
    // The kinds must be known to the factory before member() asks it for a node by kind.
    void SetUp() override { test::registerRecordKinds(); }

    // A member of a registered kind with a graphic input and output.
    static Node* member(const QByteArray& kind = test::CountingKind)
    {
        // The default kind lets a test cast the node to CountingNode and read its hook counters.
        // The node comes back outside any graph, so the caller has to insert it.
        Node* n = PluginFactory::current()->createNode(kind, false);
        n->addDataPort(new Port(nullptr, DataGraphic, 0, "Input", InputDirection));
        n->addDataPort(new Port(nullptr, DataGraphic, 1, "Output", OutputDirection));
        return n;
    }
    // Writes the bare body without the record that streaming a Node* produces, so it has to be
    // read by calling readFromStream() on a graph that already exists.
    static QByteArray body(Graph& graph)
    {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        graph.writeToStream(stream, Node::WriteInfo());
        return bytes;
    }
    // Skips the graph's own node body and returns the member and
    // connection counts.
    static std::pair<qint32, qint32> counts(const QByteArray& bytes)
    {
        Graph scratch(test::GraphKind, 0);
        QDataStream in(bytes);
        // The qualified call runs only the Node part of reading, even though scratch is a Graph,
        // and leaves the stream standing at the member count.
        scratch.Node::readFromStream(in, Node::ReadInfo());
        qint32 members = 0;
        in >> members;
        for (qint32 i = 0; i < members; ++i) {
            // The records have no fixed size here, so each member is really read, just to move the
            // stream past it, and then deleted.
            Node* n = nullptr;
            in >> n;
            delete n;
        }
        qint32 links = 0;
        in >> links;
        return {members, links};
    }
};

TEST_F(GraphBody, TwoLinkedMembersWriteTheLinkTwiceAndReadItOnce)
{
    Graph graph(test::GraphKind, 0);
    Node* a = member();
    Node* b = member();
    graph.insertNode(a);
    graph.insertNode(b);
    graph.connectPorts(out(a), in(b));
    const QByteArray bytes = body(graph);
    // Two members, and two entries for one link: it is written once from the output of a and once
    // from the input of b.
    EXPECT_EQ(counts(bytes), std::make_pair(2, 2));

    Graph back(test::GraphKind, 0);
    CodeLog log;
    back.addEventListener(&log, "log");
    QDataStream stream(bytes);
    back.readFromStream(stream, Node::ReadInfo());
    // The log is declared after the graph and so destroyed first; it must be off the listener list
    // by then. Taking it off here also limits the log to the events of the reading.
    back.removeEventListener(&log);
    ASSERT_EQ(stream.status(), QDataStream::Ok);
    ASSERT_EQ(back.nodeCount(), 2);
    Node* ra = back.findNodeByUniqueId(a->uniqueId());
    Node* rb = back.findNodeByUniqueId(b->uniqueId());
    ASSERT_TRUE(ra && rb);
    // Each list must hold exactly one port, so the second entry for the same link may not add a
    // duplicate.
    EXPECT_EQ(out(ra)->connections(), QVector<Port*>{in(rb)});
    EXPECT_EQ(in(rb)->connections(), QVector<Port*>{out(ra)});
    EXPECT_EQ(back.nodes(), (QList<Node*>{ra, rb}));
    EXPECT_EQ(ra->graph(), &back);
    // No link or insertion events, no link hooks on the members.
    EXPECT_FALSE(log.has(GraphPortsConnected));
    EXPECT_FALSE(log.has(NodeInserted));
    EXPECT_FALSE(log.has(PortsConnected));
    EXPECT_EQ(static_cast<test::CountingNode*>(ra)->connected, 0);
    EXPECT_EQ(static_cast<test::CountingNode*>(rb)->connected, 0);
    EXPECT_EQ(static_cast<test::CountingNode*>(rb)->initial, 0);
    // The graph hears its members.
    ra->setIsSelected(true);
    EXPECT_EQ(back.selectedNodes(), QList<Node*>{ra});
}

TEST_F(GraphBody, ALinkToAnOutsideNodeIsWrittenOnceAndDroppedOnReading)
{
    Graph graph(test::GraphKind, 0);
    Graph elsewhere(test::GraphKind, 0);
    Node* inside = member();
    Node* outside = member();
    graph.insertNode(inside);
    elsewhere.insertNode(outside);
    // Linked across graphs, as only a damaged or hand-made model can be.
    out(outside)->addConnection(in(inside));
    // Both ends are set by hand, so each port lists the other although they belong to different
    // graphs.
    in(inside)->addConnection(out(outside));
    const QByteArray bytes = body(graph);
    // Only the end at the inside member is written here, hence one entry instead of the two for a
    // link between members.
    EXPECT_EQ(counts(bytes), std::make_pair(1, 1));
    // The link is cleared at both ends, so neither graph is destroyed while one of its ports still
    // lists a port of the other.
    out(outside)->removeAllConnections();
    in(inside)->removeAllConnections();

    Graph back(test::GraphKind, 0);
    test::LogCapture log;
    QDataStream stream(bytes);
    back.readFromStream(stream, Node::ReadInfo());
    EXPECT_TRUE(log.contains("Could not find nodes"));
    ASSERT_EQ(back.nodeCount(), 1);
    EXPECT_FALSE(in(back.nodeAtIndex(0))->isConnected());
}

TEST_F(GraphBody, MembersComeBackInDependencyOrderWithParameterLinks)
{
    Graph graph(test::GraphKind, 0);
    Node* c = member();
    Node* b = member();
    Node* a = member();
    // Inserted in reverse of the dependency order: the links run from a to b to c, so a must come
    // first after reading.
    for (Node* n : {c, b, a})
        graph.insertNode(n);
    graph.connectPorts(out(a), in(b));
    graph.connectPorts(out(b), in(c));
    QByteArray record;
    {
        QDataStream s(&record, QIODevice::WriteOnly);
        s << static_cast<Node*>(&graph);
    }
    // From here on this stream hides the helper test::in, so ports can no longer be fetched by
    // that name in this test.
    QDataStream in(record);
    Node* read = nullptr;
    in >> read;
    std::unique_ptr<Node> owned(read);
    ASSERT_EQ(in.status(), QDataStream::Ok);
    auto* back = dynamic_cast<Graph*>(read);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->nodeCount(), 3);
    EXPECT_EQ(back->nodeAtIndex(0)->uniqueId(), a->uniqueId());
    EXPECT_EQ(back->nodeAtIndex(2)->uniqueId(), c->uniqueId());
    // The stored position and the sort index must agree: c depends on both others and sits at
    // index 2 of 0 to 2.
    EXPECT_EQ(back->nodeAtIndex(2)->sortIndex(), 2);
}

TEST_F(GraphBody, DamagedListsEndEmptyAndCyclesAreNotRead)
{
    Graph graph(test::GraphKind, 0);
    Node* a = member();
    Node* b = member();
    graph.insertNode(a);
    graph.insertNode(b);
    graph.connectPorts(out(a), in(b));
    // A hand-made cycle and a link between two inputs.
    out(b)->addConnection(in(a));
    in(a)->addConnection(out(b));
    // Taken while the cycle is in place; the hand-made link is removed from the live graph right
    // afterwards.
    QByteArray bytes = body(graph);
    out(b)->removeConnection(in(a));
    in(a)->removeConnection(out(b));
    {
        Graph back(test::GraphKind, 0);
        QDataStream stream(bytes);
        back.readFromStream(stream, Node::ReadInfo());
        ASSERT_EQ(back.nodeCount(), 2);
        int links = 0;
        // Counting at the outputs alone counts each link once. Of the two links, a to b and b to
        // a, one must remain, whichever it is.
        for (Node* n : back.nodes())
            links += out(n)->connectionCount();
        EXPECT_EQ(links, 1);
    }
    // Cuts the body after 0, 7, 14 and so on bytes. Whatever the cut hits, reading must return
    // with no more members than were written; the stream status is left open.
    for (int cut = 0; cut < bytes.size(); cut += 7) {
        Graph back(test::GraphKind, 0);
        QDataStream stream(bytes.left(cut));
        back.readFromStream(stream, Node::ReadInfo());
        EXPECT_LE(back.nodeCount(), 2);
    }
}

TEST_F(GraphBody, DeepNestingIsRefusedWhole)
{
    // 200 graphs, each the only member of the one above: deeper than
    // records may nest, so the writer refuses the tree instead of writing a
    // file the reader would cut short.
    auto* top = new Graph(test::GraphKind, 0);
    std::unique_ptr<Node> owner(top);
    Graph* g = top;
    // Each turn goes one level down, which leaves 200 graphs below top, 201 in all.
    for (int i = 0; i < 200; ++i) {
        auto* inner = new Graph(test::GraphKind, 0);
        g->insertNode(inner);
        g = inner;
    }
    QByteArray bytes;
    test::LogCapture log;
    {
        QDataStream s(&bytes, QIODevice::WriteOnly);
        s << static_cast<Node*>(top);
        // Refusal has to show in the stream's status, so that a caller can tell the record is not
        // usable; the log must name the reason as well.
        EXPECT_EQ(s.status(), QDataStream::WriteFailed);
    }
    bool named = false;
    for (const QString& m : log.messages())
        named = named || m.contains(QStringLiteral("nested more than"));
    EXPECT_TRUE(named) << log.messages().join(QLatin1Char('\n')).toStdString();
}

// A graph's own parameter whose body disagrees with its kind: before, the
// graph read with all three members and lost them all once written and read
// again. Now the first reading already fails.
TEST_F(GraphBody, ParameterOfTheWrongKindFailsTheFirstReading)
{
    Graph graph(test::GraphKind, 0);
    graph.addParameter(new BoolParameter(2, true, 0x102, 1, DataBool));
    for (int i = 0; i < 3; ++i)
        graph.insertNode(member());
    QByteArray bytes = body(graph);
    // Parameter count, id, then the record: version (count and three
    // parts), kind, null custom type, and the body's own type.
    const int at = 4 + 4 + 4 + 3 * 4 + 4 + 4;
    QDataStream patch(&bytes, QIODevice::ReadWrite);
    // The sum gives 32: the record starts at byte 8, its version ends at 24, the kind at 28 and
    // the null custom type at 32.
    patch.device()->seek(at);
    qint32 stored = 0;
    patch >> stored;
    // Guards the computed offset: if the layout changes, the test stops here instead of
    // overwriting some other field.
    ASSERT_EQ(stored, qint32(DataBool));
    // Reading the four bytes moved the position to 36, so it is set back to 32 before writing.
    patch.device()->seek(at);
    patch << qint32(99);

    Graph back(test::GraphKind, 0);
    QDataStream stream(bytes);
    back.readFromStream(stream, Node::ReadInfo());
    EXPECT_NE(stream.status(), QDataStream::Ok);
    // A failed reading must leave nothing behind, neither the three members nor the parameter.
    EXPECT_EQ(back.nodeCount(), 0);
    EXPECT_EQ(back.parameter(2), nullptr);
}

TEST_F(GraphBody, CopyFromClonesMembersAndLinks)
{
    Graph graph(test::GraphKind, 0);
    Node* a = member(test::PlainKind);
    Node* b = member(test::PlainKind);
    graph.insertNode(a);
    graph.insertNode(b);
    graph.connectPorts(out(a), in(b));
    Graph copy(test::GraphKind, 0);
    copy.copyFrom(graph);
    ASSERT_EQ(copy.nodeCount(), 2);
    Node* ca = copy.findNodeByUniqueId(a->uniqueId());
    Node* cb = copy.findNodeByUniqueId(b->uniqueId());
    // Clones keep the unique ids of their originals, so the id lookup finds them, and the pointer
    // comparison proves that they are separate nodes.
    ASSERT_TRUE(ca && cb && ca != a);
    // The copied link must lead to the clone of b and not back into the source graph.
    EXPECT_EQ(out(ca)->connections(), QVector<Port*>{in(cb)});
    EXPECT_EQ(ca->graph(), &copy);
}

} // namespace graph_body_test

} // namespace krel
