// A graph keeps its members in dependency order by moving only the members
// between a new link's ends, where it once sorted the whole list after
// every link. These tests replay seeded edit sequences and check after each
// link that the members stand where a whole sort of the list puts them,
// each numbered by its position, also after edits the graph does not see.

#include "studio/graph/graph.h"

#include "studio/graph/graph_sorter.h"
#include "studio/graph/graph_utils.h"
#include "tests/studio/graph/graph_test_nodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace krel {
namespace graph_order_test {
using test::in;
using test::makeNode;

// A node with one input taking many links and two outputs, so the order a
// walk takes the links in matters.
Node* orderNode(int number)
{
    Node* node = makeNode(QStringLiteral("N%1").arg(number));
    in(node)->setAllowMultiple(true);
    node->addDataPort(new Port(nullptr, DataGraphic, 2, QStringLiteral("Second"), OutputDirection));
    return node;
}

Port* outputOf(Node* node, int which)
{
    const QVector<Port*> outputs = node->dataOutputPorts();
    return outputs.at(which % outputs.size());
}

void expectNumbered(const Graph& graph, int step)
{
    const QList<Node*> members = graph.nodes();
    for (int i = 0; i < members.size(); ++i)
        ASSERT_EQ(members.at(i)->sortIndex(), i) << "step " << step;
}

class GraphOrder : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(GraphOrder, EveryLinkLeavesTheOrderOfAWholeSort)
{
    std::mt19937 rng(GetParam());
    std::uniform_int_distribution<int> percent(0, 99);
    Graph graph(QByteArrayLiteral("krel.test.graph"), 0);
    std::vector<std::unique_ptr<Node>> removed;
    int made = 0;
    auto member = [&]() { return graph.nodeAtIndex(int(rng() % unsigned(graph.nodeCount()))); };

    for (int step = 0; step < 1500; ++step) {
        const int r = percent(rng);
        if (r < 12 || graph.nodeCount() < 4) {
            graph.insertNode(orderNode(made++));
            continue;
        }
        Node* a = member();
        Node* b = member();
        Port* output = outputOf(a, int(rng() % 2));
        if (r < 75) {
            // A link through the graph, unless it would close a loop.
            if (a == b || !GraphUtils::checkForFinite(a, b))
                continue;
            const bool added = !output->connections().contains(in(b));
            const QList<Node*> before = graph.nodes();
            ASSERT_TRUE(graph.connectPorts(output, in(b)));
            const QList<Node*> expected = added ? GraphSorter(before).sorted : before;
            ASSERT_EQ(graph.nodes(), expected) << "step " << step;
            if (added)
                expectNumbered(graph, step);
        } else if (r < 85) {
            if (output->isConnected())
                graph.disconnectPorts(output, output->connections().at(int(rng() % unsigned(output->connectionCount()))));
        } else if (r < 89) {
            Node* gone = member();
            graph.removeNode(gone);
            removed.emplace_back(gone);
        } else if (r < 93) {
            // A link made past the graph, which it has to notice.
            if (a == b || !GraphUtils::checkForFinite(a, b) || output->connections().contains(in(b)))
                continue;
            output->addConnection(in(b));
            in(b)->addConnection(output);
        } else if (r < 96) {
            // A sort index written past the graph.
            member()->setSortIndex(int(rng() % 50));
        } else {
            // A member taken out and put back at the end, links and all.
            Node* moved = member();
            graph.removeNode(moved);
            graph.insertNode(moved);
        }
    }
    EXPECT_GT(graph.nodeCount(), 20);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GraphOrder, ::testing::Values(1u, 2u, 3u, 61u));

// The measure the benchmarks take: a long chain, then links from a new node
// into its head and back out again.
TEST(GraphOrderChain, LinkIntoTheHeadOfALongChain)
{
    Graph graph(QByteArrayLiteral("krel.test.graph"), 0);
    std::vector<Node*> chain;
    for (int i = 0; i < 300; ++i) {
        chain.push_back(orderNode(i));
        graph.insertNode(chain.back());
        if (i > 0) {
            ASSERT_TRUE(graph.connectPorts(test::out(chain[std::size_t(i) - 1]), in(chain.back())));
        }
    }
    Node* source = orderNode(1000);
    graph.insertNode(source);
    for (int round = 0; round < 3; ++round) {
        const QList<Node*> before = graph.nodes();
        ASSERT_TRUE(graph.connectPorts(test::out(source), in(chain.front())));
        EXPECT_EQ(graph.nodes(), GraphSorter(before).sorted);
        EXPECT_EQ(graph.nodes().front(), source);
        expectNumbered(graph, round);
        graph.disconnectPorts(test::out(source), in(chain.front()));
    }
}

} // namespace graph_order_test
} // namespace krel
