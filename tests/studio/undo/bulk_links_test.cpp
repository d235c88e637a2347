// Links restored together (a paste, an undone deletion) are made in one
// go: one loop test over the whole set and one sort. The graph must come
// out exactly as when each link is made on its own: the same links in the
// same order on every port, the same member order, the same sort indices,
// and the same links refused when the set would close a loop.

#include "node_records_support.h"

#include "studio/commands/node_undo_streams.h"
#include "studio/graph/port.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <random>

namespace krel::test {
namespace bulk_links_test {

constexpr int kNodes = 60;

// A plain graph holding its own copy of the same nodes (same node and port
// ids, same order).
struct Twin {
    explicit Twin(const QByteArray& nodes) : graph(QByteArrayLiteral("krel.test.bulk"), 0)
    {
        QVector<SerializedNode> entries = readSerializedNodes(nodes);
        for (SerializedNode& e : entries)
            e.connections.clear();
        graph.insertNodes(entries);
    }
    Graph graph;
};

// Everything the two ways of linking must agree on, as text.
QByteArray shape(const Graph& graph)
{
    QByteArray text;
    for (Node* n : graph.nodes()) {
        text += n->uniqueId().toByteArray() + " sort " + QByteArray::number(n->sortIndex()) + '\n';
        for (Port* port : n->dataPorts() + n->parameterPorts()) {
            text += "  " + port->uniqueId().toByteArray();
            for (Port* far : port->connections())
                text += ' ' + far->node()->uniqueId().toByteArray() + '/' + far->uniqueId().toByteArray();
            text += '\n';
        }
    }
    return text;
}

// Where two shapes first part, for a readable failure.
::testing::AssertionResult sameShape(const QByteArray& expected, const QByteArray& actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    const QList<QByteArray> a = expected.split('\n');
    const QList<QByteArray> b = actual.split('\n');
    int at = 0;
    while (at < a.size() && at < b.size() && a.at(at) == b.at(at))
        ++at;
    return ::testing::AssertionFailure() << "line " << at << "\n one by one: " << a.value(at).toStdString()
                                         << "\n in one go:  " << b.value(at).toStdString();
}

class BulkLinksTest : public ::testing::TestWithParam<unsigned int>
{
protected:
    // Nodes in a shuffled order, and link records between them: forward in
    // a hidden rank when `acyclic`, anywhere otherwise.
    void make(bool acyclic, int linkCount, bool forward = false)
    {
        std::mt19937 random(GetParam());
        krel::Layer* layer = f.layer(QStringLiteral("L"));
        QList<Node*> nodes;
        for (int i = 0; i < kNodes; ++i)
            nodes.append(f.draw(layer, QStringLiteral("N%1").arg(i)));
        std::shuffle(nodes.begin(), nodes.end(), random);
        bytes = serializedNodeBytes(nodes);
        if (!forward)
            std::shuffle(nodes.begin(), nodes.end(), random);
        auto pick = [&random](int size) { return std::uniform_int_distribution<int>(0, size - 1)(random); };
        for (int k = 0; k < linkCount; ++k) {
            int from = pick(kNodes);
            int to = pick(kNodes);
            if (acyclic && from > to)
                std::swap(from, to);
            if (from == to)
                continue;
            SerializedConnection c;
            c.outputNode = nodes.at(from)->uniqueId();
            c.outputPort = f.out(nodes.at(from))->uniqueId();
            c.inputNode = nodes.at(to)->uniqueId();
            c.inputPort = f.in(nodes.at(to))->uniqueId();
            c.recordedFromInput = pick(2) == 0;
            links.append(c);
        }
    }

    void expectSameAsOneByOne()
    {
        LogCapture quiet;
        Twin single(bytes);
        Twin bulk(bytes);
        for (const SerializedConnection& c : qAsConst(links))
            single.graph.connectPorts(c, false);
        bulk.graph.connectRecords(links);
        EXPECT_TRUE(sameShape(shape(single.graph), shape(bulk.graph)));
    }

    RecordFixture f;
    QByteArray bytes;
    QVector<SerializedConnection> links;
};

TEST_P(BulkLinksTest, LinksWithoutLoopsComeOutAsOneByOne)
{
    make(true, 90);
    expectSameAsOneByOne();
}

// Links that all run forward in the member order (an undone deletion)
// are placed by numbering the members once.
TEST_P(BulkLinksTest, LinksThatRunForwardComeOutAsOneByOne)
{
    make(true, 90, true);
    {
        Twin look(bytes);
        QHash<QUuid, int> at;
        for (Node* n : look.graph.nodes())
            at.insert(n->uniqueId(), at.size());
        for (const SerializedConnection& c : qAsConst(links))
            ASSERT_LT(at.value(c.outputNode), at.value(c.inputNode)) << "the set must run forward";
    }
    expectSameAsOneByOne();
}

TEST_P(BulkLinksTest, ASetThatClosesLoopsRefusesTheSameLinks)
{
    make(false, 90);
    expectSameAsOneByOne();
}

TEST_P(BulkLinksTest, LinksIntoAGraphThatHasLinksComeOutAsOneByOne)
{
    make(true, 120);
    const QVector<SerializedConnection> all = links;
    LogCapture quiet;
    Twin single(bytes);
    Twin bulk(bytes);
    // Half the links are there before; the rest come in one set.
    for (int i = 0; i < all.size() / 2; ++i) {
        single.graph.connectPorts(all.at(i), false);
        bulk.graph.connectPorts(all.at(i), false);
    }
    const QVector<SerializedConnection> rest = all.mid(all.size() / 2);
    for (const SerializedConnection& c : rest)
        single.graph.connectPorts(c, false);
    bulk.graph.connectRecords(rest);
    EXPECT_TRUE(sameShape(shape(single.graph), shape(bulk.graph)));
}

INSTANTIATE_TEST_SUITE_P(Seeds, BulkLinksTest, ::testing::Range(1u, 21u));

} // namespace bulk_links_test
} // namespace krel::test
