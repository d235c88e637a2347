/*
 * Checks which nodes a graph iterator reaches from a start node and in what order. The tests link
 * bare nodes by hand, which also allows cycles, and compare the result of walk() with an expected
 * list. The flags decide whether data links, parameter links or both are followed, and each node
 * may appear only once however many links lead to it. Two large graphs at the end check that the
 * walk copes with many paths and with great depth.
 */
#include "studio/graph/graph_iterator.h"

#include "tests/studio/graph/graph_test_nodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace krel {
namespace graph_iterator_test {
using test::in;
using test::out;

class IteratorTest : public test::RawLinkTest
{
protected:
    using RawLinkTest::link;
    // Steps through the iterator by hand and also compares the result with nodes(), so every test
    // checks that both ways of reading agree.
    static QList<Node*> walk(Node* start, int flags)
    {
        GraphIterator it(start, flags);
        QList<Node*> seen;
        for (auto i = it.first(); i != it.last(); ++i)
            seen.append(*i);
        EXPECT_EQ(seen, it.nodes());
        return seen;
    }
    // A parameter link from a's output parameter port to b's input one.
    void linkParameters(Node* a, Node* b)
    {
        auto* po = new Port(nullptr, DataDecimal, 3, "p", OutputDirection, Port::ParameterPort);
        auto* pi = new Port(nullptr, DataDecimal, 3, "p", InputDirection, Port::ParameterPort);
        a->addParameterPort(po);
        b->addParameterPort(pi);
        link(po, pi);
    }
};

TEST_F(IteratorTest, FlagsZeroHoldsOnlyTheStart)
{
    Node* a = node("A");
    Node* b = node("B");
    link(a, b);
    EXPECT_EQ(walk(a, 0), QList<Node*>{a});
}

TEST_F(IteratorTest, DepthFirstOrderOfFirstDiscovery)
{
    Node* a = node("A");
    Node* b = node("B");
    Node* c = node("C");
    link(a, b);
    link(a, c);
    link(b, c);
    // Two links lead to C, from A and from B, yet it is listed once.
    EXPECT_EQ(walk(a, GraphIterator::FollowData), (QList<Node*>{a, b, c}));
}

TEST_F(IteratorTest, LinkOrderDecidesAndEachNodeComesOnce)
{
    Node* a = node("A");
    Node* b = node("B");
    Node* c = node("C");
    link(a, c);
    link(a, b);
    link(b, c);
    // C comes before B because A was linked to it first; the later link from B to C adds nothing.
    EXPECT_EQ(walk(a, 1), (QList<Node*>{a, c, b}));
}

TEST_F(IteratorTest, AForcedCycleEnds)
{
    Node* a = node("A");
    Node* b = node("B");
    Node* c = node("C");
    link(a, c);
    link(a, b);
    link(b, c);
    link(c, a);
    EXPECT_EQ(walk(a, 1), (QList<Node*>{a, c, b}));
    // Started at C, the walk goes on to A, ignores A's link back to C, and ends with B.
    EXPECT_EQ(walk(c, 1), (QList<Node*>{c, a, b}));
}

TEST_F(IteratorTest, FlagsChooseDataOrParameterLinks)
{
    Node* a = node("A");
    Node* b = node("B");
    Node* c = node("C");
    link(a, b);
    linkParameters(a, c);
    EXPECT_EQ(walk(a, GraphIterator::FollowData), (QList<Node*>{a, b}));
    EXPECT_EQ(walk(a, GraphIterator::FollowParameters), (QList<Node*>{a, c}));
    EXPECT_EQ(walk(a, 3), (QList<Node*>{a, b, c}));
    // An input parameter port is not followed back upstream.
    EXPECT_EQ(walk(c, 3), QList<Node*>{c});
}

TEST_F(IteratorTest, ALatticeOfDiamondsIsWalkedOnce)
{
    // 40 diamonds in a row: 2^40 paths from the top, 121 nodes.
    Node* top = node("top");
    Node* last = top;
    for (int i = 0; i < 40; ++i) {
        Node* left = node("l");
        Node* right = node("r");
        Node* join = node("j");
        link(last, left);
        link(last, right);
        link(left, join);
        link(right, join);
        last = join;
    }
    const QList<Node*> seen = walk(top, 1);
    // The top plus three nodes for each of 40 diamonds: 1 + 40 * 3 = 121. A walk that did not
    // remember visited nodes would follow every path and not finish in reasonable time.
    EXPECT_EQ(seen.size(), 121);
    EXPECT_EQ(seen.first(), top);
}

TEST_F(IteratorTest, ALongChainDoesNotExhaustTheStack)
{
    Node* first = node("0");
    Node* last = first;
    for (int i = 0; i < 20000; ++i) {
        Node* next = node("n");
        link(last, next);
        last = next;
    }
    const QList<Node*> seen = walk(first, 1);
    // 20000 links join 20001 nodes; a walk that recursed once per node would be 20000 calls deep
    // here.
    EXPECT_EQ(seen.size(), 20001);
    EXPECT_EQ(seen.last(), last);
}

} // namespace graph_iterator_test
} // namespace krel
