// What the graph and its ports keep beside their lists to answer without
// reading them (a graph's selected members, a long link list's counts)
// must always give what reading the lists gives. Seeded random edits
// compare the two after every step.

#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "tests/studio/graph/graph_test_nodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace krel {
namespace graph_kept_state_test {

QList<Node*> scannedSelection(const Graph& graph)
{
    QList<Node*> out;
    for (auto it = graph.constBegin(); it != graph.constEnd(); ++it)
        if ((*it)->isSelected())
            out.append(*it);
    return out;
}

class GraphSelectionKept : public ::testing::TestWithParam<unsigned>
{};

TEST_P(GraphSelectionKept, MatchesTheMembersReadInOrder)
{
    std::mt19937 random(GetParam());
    Graph graph("krel.test.graph", 0);
    int made = 0;
    auto pick = [&]() -> Node* {
        if (graph.nodeCount() == 0)
            return nullptr;
        return graph.nodeAtIndex(int(random() % unsigned(graph.nodeCount())));
    };
    for (int step = 0; step < 600; ++step) {
        switch (random() % 9) {
        case 0:
        case 1: {
            Node* node = test::makeNode(QStringLiteral("N%1").arg(++made));
            // Some arrive already selected, as a pasted or restored node does.
            node->setIsSelected(random() % 3 == 0);
            graph.insertNode(node);
            break;
        }
        case 2:
            if (Node* node = pick()) {
                graph.removeNode(node);
                delete node;
            }
            break;
        case 3:
        case 4:
            if (Node* node = pick())
                node->setIsSelected(!node->isSelected());
            break;
        case 5: {
            // Links move members and renumber their sort indices.
            Node* a = pick();
            Node* b = pick();
            if (a && b && a != b)
                graph.connectPorts(test::out(a), test::in(b));
            break;
        }
        case 6:
            graph.sortForDependencies();
            break;
        case 7: {
            // An undo puts the members back in an order of its own.
            QList<Node*> order = graph.nodes();
            std::shuffle(order.begin(), order.end(), random);
            graph.restoreMemberOrder(order, {}, 0);
            break;
        }
        default:
            // The answer is kept between questions; asking twice changes
            // nothing, and a member's new id must not be hidden behind it.
            if (Node* node = pick())
                node->regenUniqueId();
            ASSERT_EQ(graph.selectedNodes(), scannedSelection(graph)) << "step " << step;
            break;
        }
        ASSERT_EQ(graph.selectedNodes(), scannedSelection(graph)) << "step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GraphSelectionKept, ::testing::Values(1u, 7u, 2026u));

TEST(GraphSelectionKeptEdges, ANodeListedTwiceIsAnsweredFromTheList)
{
    Graph graph("krel.test.graph", 0);
    Node* a = test::makeNode(QStringLiteral("A"));
    Node* b = test::makeNode(QStringLiteral("B"));
    graph.insertNode(a);
    graph.insertNode(b);
    a->setIsSelected(true);
    // Inserting a member again lists it twice; the list then decides.
    graph.insertNode(a);
    EXPECT_EQ(graph.selectedNodes(), (QList<Node*>{a, a}));
    b->setIsSelected(true);
    EXPECT_EQ(graph.selectedNodes(), (QList<Node*>{a, b, a}));
    graph.removeNode(a);
    EXPECT_EQ(graph.selectedNodes(), scannedSelection(graph));
}

class PortLinkCounts : public ::testing::TestWithParam<unsigned>
{};

TEST_P(PortLinkCounts, AnswerAsTheListDoes)
{
    std::mt19937 random(GetParam());
    Port output(nullptr, DataGraphic, 1, QStringLiteral("Output"), OutputDirection);
    std::vector<std::unique_ptr<Port>> far;
    for (int i = 0; i < 80; ++i)
        far.push_back(std::make_unique<Port>(nullptr, DataGraphic, 0, QStringLiteral("Input"), InputDirection));
    for (int step = 0; step < 4000; ++step) {
        Port* other = far[random() % far.size()].get();
        const unsigned what = random() % 100;
        if (what < 55)
            output.addConnection(other);
        else if (what < 99)
            output.removeConnection(other);
        else
            output.removeAllConnections();
        // Every far port asked, both listed ones and the rest: the lists
        // grow past the length where counts are kept and shrink below it.
        if (step % 7 == 0) {
            for (const auto& p : far)
                ASSERT_EQ(output.isLinkedTo(p.get()), output.connections().contains(p.get())) << "step " << step;
        }
        ASSERT_EQ(output.isLinkedTo(other), output.connections().contains(other)) << "step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, PortLinkCounts, ::testing::Values(3u, 11u, 4242u));

// A member that goes leaves the others in their order, whichever way the
// list was reordered or shortened before: runs of removals (every second
// member from the front or from the back, as a batch deletion takes them),
// links and sorts that move members, new members, a member listed twice.
class GraphMemberRemoval : public ::testing::TestWithParam<unsigned>
{};

TEST_P(GraphMemberRemoval, TakesOutTheFirstListingAndKeepsTheOrder)
{
    std::mt19937 random(GetParam());
    Graph graph("krel.test.graph", 0);
    int made = 0;
    auto pick = [&]() -> Node* {
        return graph.nodeCount() == 0 ? nullptr : graph.nodeAtIndex(int(random() % unsigned(graph.nodeCount())));
    };
    auto removeAt = [&](int at) {
        QList<Node*> expected = graph.nodes();
        Node* gone = expected.at(at);
        expected.removeAt(expected.indexOf(gone));
        graph.removeNode(gone);
        ASSERT_EQ(graph.nodes(), expected);
        if (!expected.contains(gone))
            delete gone;
    };
    for (int i = 0; i < 30; ++i)
        graph.insertNode(test::makeNode(QStringLiteral("N%1").arg(++made)));
    for (int step = 0; step < 80; ++step) {
        const int n = graph.nodeCount();
        switch (random() % 6) {
        case 0:
            for (int at = 0; at < n / 2; ++at)
                removeAt(at);
            break;
        case 1:
            for (int at = n - 2; at >= 0; at -= 2)
                removeAt(at);
            break;
        case 2:
            for (int k = 0; k < 5 && graph.nodeCount() > 0; ++k)
                removeAt(int(random() % unsigned(graph.nodeCount())));
            break;
        case 3: {
            Node* a = pick();
            Node* b = pick();
            if (a && b && a != b)
                graph.connectPorts(test::out(a), test::in(b));
            graph.sortForDependencies();
            break;
        }
        default:
            for (int k = 0; k < 12; ++k)
                graph.insertNode(test::makeNode(QStringLiteral("N%1").arg(++made)));
            break;
        }
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // A member listed twice goes from its first place first.
    Node* twice = test::makeNode(QStringLiteral("twice"));
    graph.insertNode(twice);
    graph.insertNode(test::makeNode(QStringLiteral("between")));
    graph.insertNode(twice);
    removeAt(graph.nodes().indexOf(twice));
    removeAt(graph.nodes().indexOf(twice));
    EXPECT_FALSE(graph.nodes().contains(twice));
}

INSTANTIATE_TEST_SUITE_P(Seeds, GraphMemberRemoval, ::testing::Values(3u, 41u, 2027u));

} // namespace graph_kept_state_test
} // namespace krel
