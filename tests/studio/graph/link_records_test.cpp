// Link records made many at once against the same records made one at a
// time, on seeded random graphs: chains, diamonds, fans into and out of one
// node, members that are graphs themselves, nodes outside the graph and
// records that would close a loop, repeat, run backwards or name nothing.
// `connectRecords` must leave what `connectPorts` leaves record by record,
// and a graph body read back must hold what the reader that tested every
// link with the whole walk made of it, down to the bytes written again.

#include "studio/graph/graph.h"

#include "studio/commands/graph_utils.h"
#include "tests/studio/graph/graph_test_nodes.h"
#include "tests/studio/graph/record_test_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace krel {
namespace link_records_test {
using test::in;

// One record to make: output `port` (0 or 1) of node `from` into the input
// of node `to`, as it was recorded; `backwards` names the input as output.
struct Link
{
    int from;
    int port;
    int to;
    bool fromInput;
    bool backwards;
};

// A seeded set of records over `count` nodes: the shapes a drawn graph is
// made of, along a hidden rank, plus some records that must be refused.
std::vector<Link> randomLinks(std::mt19937& rng, int count)
{
    std::vector<int> rank(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        rank[std::size_t(i)] = i;
    std::shuffle(rank.begin(), rank.end(), rng);
    // The node holding rank r.
    std::vector<int> at(rank.size());
    for (int i = 0; i < count; ++i)
        at[std::size_t(rank[std::size_t(i)])] = i;
    std::vector<Link> links;
    auto add = [&](int fromRank, int toRank) {
        if (fromRank == toRank || fromRank < 0 || toRank < 0 || fromRank >= count || toRank >= count)
            return;
        links.push_back(Link{at[std::size_t(fromRank)], int(rng() % 3 == 0), at[std::size_t(toRank)], rng() % 2 == 0,
                             false});
    };
    const int shapes = 1 + int(rng() % 6);
    for (int s = 0; s < shapes; ++s) {
        const int start = int(rng() % unsigned(count));
        const int size = 2 + int(rng() % unsigned(std::max(2, count / 3)));
        switch (rng() % 5) {
        case 0: // chain
            for (int r = start; r + 1 < std::min(count, start + size); ++r)
                add(r, r + 1);
            break;
        case 1: // diamonds in a row
            for (int r = start; r + 3 < std::min(count, start + size); r += 3) {
                add(r, r + 1);
                add(r, r + 2);
                add(r + 1, r + 3);
                add(r + 2, r + 3);
            }
            break;
        case 2: // fan out of one node
            for (int r = start + 1; r < std::min(count, start + size); ++r)
                add(start, r);
            break;
        case 3: { // fan into one node
            const int end = std::min(count - 1, start + size);
            for (int r = start; r < end; ++r)
                add(r, end);
            break;
        }
        default: // scattered links along the rank
            for (int k = 0; k < size; ++k) {
                const int a = int(rng() % unsigned(count));
                const int b = int(rng() % unsigned(count));
                add(std::min(a, b), std::max(a, b));
            }
            break;
        }
    }
    std::shuffle(links.begin(), links.end(), rng);
    // In half the sets, records that close a loop, repeat, or name the
    // input as the output.
    const std::size_t plain = rng() % 2 == 0 ? links.size() : 0;
    for (std::size_t k = 0; plain > 0 && k < plain / 8 + 1; ++k) {
        Link l = links[rng() % plain];
        switch (rng() % 3) {
        case 0: std::swap(l.from, l.to); break;
        case 1: break;
        default: l.backwards = true; break;
        }
        links.insert(links.begin() + std::ptrdiff_t(rng() % (links.size() + 1)), l);
    }
    return links;
}

// The member's port list by number, with the port ids its links lead to.
QStringList linkState(const std::vector<Node*>& nodes)
{
    QStringList out;
    for (Node* n : nodes)
        for (Port* p : n->dataPorts()) {
            QStringList far;
            for (Port* f : p->connections())
                far << QStringLiteral("%1.%2").arg(f->node() ? f->node()->name() : QStringLiteral("?")).arg(f->id());
            out << QStringLiteral("%1.%2 -> %3").arg(n->name()).arg(p->id()).arg(far.join(QLatin1Char(',')));
        }
    return out;
}

QStringList orderState(const Graph& graph)
{
    QStringList out;
    for (Node* n : graph.nodes())
        out << QStringLiteral("%1@%2").arg(n->name()).arg(n->sortIndex());
    out << QStringLiteral("numbered %1").arg(graph.numberedMembers());
    return out;
}

// A member with an input taking one or many links and two outputs; every
// fifth is a graph holding a small chain of its own.
Node* makeMember(int number, bool single, bool nested)
{
    test::registerRecordKinds();
    Node* node = PluginFactory::current()->createNode(nested ? test::GraphKind : test::CountingKind, false);
    node->setName(QStringLiteral("N%1").arg(number));
    auto* input = new Port(nullptr, DataGraphic, 0, QStringLiteral("Input"), InputDirection);
    input->setAllowMultiple(!single);
    node->addDataPort(input);
    node->addDataPort(new Port(nullptr, DataGraphic, 1, QStringLiteral("Output"), OutputDirection));
    node->addDataPort(new Port(nullptr, DataGraphic, 2, QStringLiteral("Second"), OutputDirection));
    if (auto* graph = dynamic_cast<Graph*>(node)) {
        Node* previous = nullptr;
        for (int i = 0; i < 3; ++i) {
            Node* inner = makeMember(number * 10 + i, false, false);
            graph->insertNode(inner);
            if (previous)
                graph->connectPorts(test::out(previous), in(inner));
            previous = inner;
        }
    }
    return node;
}

SerializedConnection recordOf(const Link& l, const std::vector<Node*>& nodes)
{
    Node* from = nodes[std::size_t(l.from)];
    Node* to = nodes[std::size_t(l.to)];
    SerializedConnection c;
    c.outputNode = from->uniqueId();
    c.outputPort = from->dataOutputPorts().at(l.port)->uniqueId();
    c.inputNode = to->uniqueId();
    c.inputPort = in(to)->uniqueId();
    if (l.backwards) {
        std::swap(c.outputNode, c.inputNode);
        std::swap(c.outputPort, c.inputPort);
    }
    c.recordedFromInput = l.fromInput;
    return c;
}

// A graph with members, some of them linked already, and nodes outside it
// that some members feed or are fed by.
struct Twin
{
    Graph graph {test::GraphKind, 0};
    std::vector<Node*> nodes;
    std::vector<std::unique_ptr<Node>> outsiders;

    ~Twin()
    {
        for (auto& o : outsiders)
            for (Port* p : o->dataPorts())
                graph.disconnectPort(p);
    }
};

class LinkRecords : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(LinkRecords, ManyAtOnceLinkAsOneByOne)
{
    std::mt19937 rng(GetParam());
    for (int round = 0; round < 40; ++round) {
        Twin batch;
        Twin single;
        const int count = 2 + int(rng() % 80);
        for (int i = 0; i < count; ++i) {
            const bool one = rng() % 5 == 0;
            const bool nested = rng() % 5 == 0;
            for (Twin* t : {&batch, &single}) {
                t->nodes.push_back(makeMember(i, one, nested));
                t->graph.insertNode(t->nodes.back());
            }
        }
        // Every third round only links that run forward in the members'
        // order, as a paste in dependency order brings them.
        const bool forwardOnly = round % 3 == 0;
        auto keep = [forwardOnly](const Link& l) { return !forwardOnly || (l.from < l.to && !l.backwards); };
        // Links made before, one by one on both.
        const std::vector<Link> before = randomLinks(rng, count);
        for (std::size_t k = 0; k < before.size() / 2; ++k)
            for (Twin* t : {&batch, &single})
                if (keep(before[k]))
                    t->graph.connectPorts(recordOf(before[k], t->nodes), false);
        // Nodes outside the graph, linked raw to members.
        const int outside = forwardOnly ? 0 : int(rng() % 3);
        for (int o = 0; o < outside; ++o) {
            const int member = int(rng() % unsigned(count));
            const bool feeds = rng() % 2 == 0;
            for (Twin* t : {&batch, &single}) {
                t->outsiders.emplace_back(makeMember(1000 + o, false, false));
                Node* stranger = t->outsiders.back().get();
                Port* a = feeds ? test::out(stranger) : test::out(t->nodes[std::size_t(member)]);
                Port* b = feeds ? in(t->nodes[std::size_t(member)]) : in(stranger);
                a->addConnection(b);
                b->addConnection(a);
            }
        }
        if (rng() % 4 == 0) {
            // Members in an order the graph has not checked.
            const int at = int(rng() % unsigned(count));
            const int index = int(rng() % 9);
            for (Twin* t : {&batch, &single})
                t->nodes[std::size_t(at)]->setSortIndex(index);
        }
        // The records, and some naming a node no graph holds.
        const std::vector<Link> links = randomLinks(rng, count);
        QVector<SerializedConnection> batchRecords;
        QVector<SerializedConnection> singleRecords;
        for (const Link& l : links) {
            if (!keep(l))
                continue;
            batchRecords.append(recordOf(l, batch.nodes));
            singleRecords.append(recordOf(l, single.nodes));
            if (rng() % 16 == 0) {
                SerializedConnection stray = batchRecords.last();
                stray.outputNode = QUuid::createUuid();
                batchRecords.append(stray);
                singleRecords.append(stray);
            }
        }
        if (forwardOnly || rng() % 2 == 0) {
            // A whole sort right before: the twin graphs trust their order
            // again (each link anywhere, the other twin's too, makes a graph
            // stop trusting it).
            single.graph.sortForDependencies();
            batch.graph.sortForDependencies();
        }
        batch.graph.connectRecords(batchRecords);
        for (const SerializedConnection& c : qAsConst(singleRecords))
            single.graph.connectPorts(c, false);
        ASSERT_EQ(orderState(batch.graph), orderState(single.graph)) << "round " << round;
        ASSERT_EQ(linkState(batch.nodes), linkState(single.nodes)) << "round " << round;
        std::vector<Node*> batchOutside;
        std::vector<Node*> singleOutside;
        for (auto& o : batch.outsiders)
            batchOutside.push_back(o.get());
        for (auto& o : single.outsiders)
            singleOutside.push_back(o.get());
        ASSERT_EQ(linkState(batchOutside), linkState(singleOutside)) << "round " << round;
    }
}

// The graph body holding the members and the given records.
QByteArray bodyWith(Graph& graph, const QVector<SerializedConnection>& records)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    graph.Node::writeToStream(stream, Node::WriteInfo());
    stream << qint32(graph.nodeCount());
    for (Node* n : graph.nodes())
        stream << n;
    stream << qint32(records.size());
    for (const SerializedConnection& c : records)
        stream << c;
    return bytes;
}

QByteArray bodyOf(Graph& graph)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    graph.writeToStream(stream, Node::WriteInfo());
    return bytes;
}

// What the reader made of the records when it tested every link with the
// whole walk as it came: the members are read without records, then each
// record is linked raw unless it is missing, already there, backwards or
// closes a loop; then the members are sorted, keeping the sort indices
// read when the order read stands.
void readOneByOne(Graph& graph, Graph& source, const QVector<SerializedConnection>& records)
{
    {
        const QByteArray members = bodyWith(source, {});
        QDataStream stream(members);
        graph.readFromStream(stream, Node::ReadInfo());
    }
    for (bool fromInput : {true, false}) {
        for (const SerializedConnection& c : records) {
            if (c.recordedFromInput != fromInput)
                continue;
            Node* outNode = graph.findNodeByUniqueId(c.outputNode);
            Node* inNode = graph.findNodeByUniqueId(c.inputNode);
            Port* out = outNode ? outNode->findPortByUniqueId(c.outputPort) : nullptr;
            Port* input = inNode ? inNode->findPortByUniqueId(c.inputPort) : nullptr;
            if (!out || !input || out->connections().contains(input))
                continue;
            if (out->isInput() || !input->isInput() || !GraphUtils::checkForFinite(outNode, inNode))
                continue;
            out->addConnection(input);
            input->addConnection(out);
        }
    }
    QVector<int> readIndices;
    for (const Node* n : graph.nodes())
        readIndices.append(n->sortIndex());
    const QList<Node*> readOrder = graph.nodes();
    graph.sortForDependencies();
    if (graph.nodes() == readOrder)
        for (int i = 0; i < graph.nodeCount(); ++i)
            if (graph.nodeAtIndex(i)->sortIndex() != readIndices.at(i))
                graph.nodeAtIndex(i)->setSortIndex(readIndices.at(i));
}

TEST_P(LinkRecords, ReadingLinksAsOneByOne)
{
    std::mt19937 rng(GetParam() + 100);
    for (int round = 0; round < 30; ++round) {
        Twin source;
        const int count = 2 + int(rng() % 60);
        for (int i = 0; i < count; ++i) {
            source.nodes.push_back(makeMember(i, rng() % 5 == 0, rng() % 6 == 0));
            source.graph.insertNode(source.nodes.back());
        }
        // A written member order is not always a dependency order.
        if (rng() % 3 == 0)
            for (Node* n : source.nodes)
                n->setSortIndex(int(rng() % unsigned(count)));
        QVector<SerializedConnection> records;
        for (const Link& l : randomLinks(rng, count)) {
            records.append(recordOf(l, source.nodes));
            if (rng() % 20 == 0) {
                records.last().inputPort = QUuid::createUuid();
            } else if (rng() % 20 == 0) {
                // A link from a member to itself.
                records.last().inputNode = records.last().outputNode;
                records.last().inputPort = in(source.graph.findNodeByUniqueId(records.last().outputNode))->uniqueId();
            }
        }
        Graph read(test::GraphKind, 0);
        {
            const QByteArray bytes = bodyWith(source.graph, records);
            QDataStream stream(bytes);
            read.readFromStream(stream, Node::ReadInfo());
            ASSERT_EQ(stream.status(), QDataStream::Ok);
        }
        Graph reference(test::GraphKind, 0);
        readOneByOne(reference, source.graph, records);
        ASSERT_EQ(orderState(read), orderState(reference)) << "round " << round;
        std::vector<Node*> readNodes;
        std::vector<Node*> referenceNodes;
        for (Node* n : read.nodes())
            readNodes.push_back(n);
        for (Node* n : reference.nodes())
            referenceNodes.push_back(n);
        ASSERT_EQ(linkState(readNodes), linkState(referenceNodes)) << "round " << round;
        EXPECT_EQ(bodyOf(read), bodyOf(reference)) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LinkRecords, ::testing::Values(1u, 2u, 3u, 17u, 61u));

// The graph's loop test answers as the whole walk does, for members and
// for nodes outside the graph, whether its order can be trusted or not.
TEST(GraphLoopTest, AnswersAsTheWholeWalk)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        Twin t;
        const int count = 2 + int(rng() % 40);
        for (int i = 0; i < count; ++i) {
            t.nodes.push_back(makeMember(i, false, false));
            t.graph.insertNode(t.nodes.back());
        }
        for (const Link& l : randomLinks(rng, count))
            t.graph.connectPorts(recordOf(l, t.nodes), false);
        t.outsiders.emplace_back(makeMember(999, false, false));
        Node* stranger = t.outsiders.back().get();
        if (round % 2 == 1) {
            // A member feeding a stranger: the order alone cannot answer.
            Port* a = test::out(t.nodes[std::size_t(rng() % unsigned(count))]);
            a->addConnection(in(stranger));
            in(stranger)->addConnection(a);
        }
        if (round % 3 == 2)
            t.nodes[std::size_t(rng() % unsigned(count))]->setSortIndex(0);
        std::vector<Node*> all = t.nodes;
        all.push_back(stranger);
        for (Node* a : all)
            for (Node* b : all)
                ASSERT_EQ(t.graph.linkClosesLoop(a, b), !GraphUtils::checkForFinite(a, b)) << "round " << round;
    }
}

} // namespace link_records_test
} // namespace krel
