/*
 * Checks the ordering of linked nodes and the loop test for new links, on nodes linked raw without
 * a graph, so that even cycles can be set up. Small cases spell out the expected order. One seeded
 * test sorts a list, adds links that run backwards in it, and requires the partial reordering to
 * equal a fresh sort of the whole list. The closing tests ask checkForFinite about a link from its
 * first node to its second, which is finite when the first cannot be reached from the second.
 */
#include "studio/graph/graph_sorter.h"

#include "studio/commands/graph_utils.h"
#include "tests/studio/graph/graph_test_nodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace krel {
namespace graph_sorter_test {
using test::in;
using test::out;

using Walkers = test::RawLinkTest;

TEST_F(Walkers, SorterOrders)
{
    Node* a = node("A");
    Node* b = node("B");
    Node* c = node("C");
    EXPECT_EQ(GraphSorter({a, b, c}).sorted, (QList<Node*>{a, b, c}));
    EXPECT_TRUE(GraphSorter({}).sorted.isEmpty());
    link(a, b);
    EXPECT_EQ(GraphSorter({b, a}).sorted, (QList<Node*>{a, b}));
    // A node listed twice comes out once: b, a, b gives a, b.
    EXPECT_EQ(GraphSorter({b, a, b}).sorted, (QList<Node*>{a, b}));
    EXPECT_EQ(GraphSorter({b, a}).pending, (QList<Node*>{a, b}));
}

TEST_F(Walkers, SorterKeepsInputOrderOfIndependentFeeds)
{
    Node* a = node("A");
    Node* b = node("B");
    Node* c = node("C");
    link(a, c);
    link(b, c);
    EXPECT_EQ(GraphSorter({a, b, c}).sorted, (QList<Node*>{a, b, c}));
}

TEST_F(Walkers, SorterFollowsLinkOrder)
{
    Node* a = node("A");
    Node* b = node("B");
    Node* c = node("C");
    link(c, a);
    link(c, b);
    // Both a and b depend only on c, yet b comes out first: the order of c's links decides here,
    // not the input order, in which a leads.
    EXPECT_EQ(GraphSorter({a, b, c}).sorted, (QList<Node*>{c, b, a}));
}

TEST_F(Walkers, SorterFollowsParameterPorts)
{
    Node* a = node("A");
    Node* b = node("B");
    // The default data ports stay unlinked and b is listed first, so a can only reach the front if
    // the sorter also follows parameter ports.
    auto* po = new Port(nullptr, DataDecimal, 3, "p", OutputDirection, Port::ParameterPort);
    auto* pi = new Port(nullptr, DataDecimal, 3, "p", InputDirection, Port::ParameterPort);
    a->addParameterPort(po);
    b->addParameterPort(pi);
    link(po, pi);
    EXPECT_EQ(GraphSorter({b, a}).sorted, (QList<Node*>{a, b}));
}

TEST_F(Walkers, SorterEndsOnCyclesAndSkipsStrangers)
{
    Node* a = node("A");
    Node* b = node("B");
    Node* c = node("C");
    Node* stranger = node("S");
    link(a, b);
    link(b, c);
    link(c, a);
    link(b, stranger);
    // No order is asserted, because each order of a closed loop leaves some link running
    // backwards. What must hold is that the sort ends, keeps all three nodes and does not pull in
    // a node that was not listed.
    const QList<Node*> sorted = GraphSorter({a, b, c}).sorted;
    EXPECT_EQ(sorted.size(), 3);
    EXPECT_FALSE(sorted.contains(stranger));
}

TEST_F(Walkers, SorterHandlesLongChains)
{
    QList<Node*> chain;
    for (int i = 0; i < 20000; ++i) {
        chain.append(node("n"));
        if (i > 0)
            link(chain.at(i - 1), chain.at(i));
    }
    // Each node is now listed before its source. With 20000 nodes in the chain, a walk that
    // recursed once per link would nest that many calls.
    QList<Node*> reversed;
    for (Node* n : chain)
        reversed.prepend(n);
    EXPECT_EQ(GraphSorter(reversed).sorted, chain);
}

// A list in dependency order, then links from several members back to
// members before them (some closing loops, some twice the same, some
// into members that a nearer source already pulled): the stretch worked
// out from the sources gives the order the whole sort gives, numbered or
// not, and says when the links close a loop.
TEST_F(Walkers, PlacingSeveralNewLinksGivesTheWholeSort)
{
    std::mt19937 rng(7);
    // The bound is a divisor, so it must be at least 1; count starts at 2 to keep count - 1 usable
    // below.
    auto pick = [&](int below) { return int(rng() % unsigned(below)); };
    for (int round = 0; round < 400; ++round) {
        const int count = 2 + pick(40);
        QList<Node*> order;
        for (int i = 0; i < count; ++i)
            order.append(node("n"));
        // Forward links only: the list is what the sort makes of it.
        for (int k = pick(3 * count); k-- > 0;) {
            const int a = pick(count);
            const int b = pick(count);
            if (a < b)
                link(order.at(a), order.at(b));
        }
        const bool numbered = round % 3 != 0;
        for (int i = 0; i < count; ++i)
            order.at(i)->setSortIndex(numbered ? i : -1);
        // The partial reordering starts from a list already in dependency order, so this must hold
        // before the comparison means anything.
        ASSERT_EQ(GraphSorter(order).sorted, order) << "round " << round;
        int lowest = count;
        int last = -1;
        for (int k = 1 + pick(6); k-- > 0;) {
            // The target lies before the source: with count 5 and from 3, to is 0, 1 or 2. The
            // lowest and highest source positions are kept, as they bound the stretch to rework.
            const int from = 1 + pick(count - 1);
            const int to = pick(from);
            link(order.at(from), order.at(to));
            lowest = std::min(lowest, from);
            last = std::max(last, from);
        }
        const QList<Node*> whole = GraphSorter(order).sorted;
        QHash<const Node*, int> at;
        for (int i = 0; i < count; ++i)
            at.insert(order.at(i), i);
        // Starts as true so that a call that never wrote the answer would fail in the rounds
        // without a loop.
        bool loop = true;
        QList<Node*> placed = order;
        const int changed = GraphSorter::placeAfterNewLinks(
            placed, lowest, last, [&at](const Node* n) { return at.value(n, -1); }, &loop);
        ASSERT_EQ(placed, whole) << "round " << round;
        // Positions before the returned one and after the last source must be untouched.
        for (int i = 0; i < count; ++i) {
            if (i < changed || i > last) {
                ASSERT_EQ(placed.at(i), order.at(i)) << "round " << round << ", position " << i;
            }
        }
        // The returned position is the first that really differs. When it equals last, nothing can
        // have moved, since a reordering cannot change a single place alone.
        if (changed < last) {
            EXPECT_NE(placed.at(changed), order.at(changed)) << "round " << round;
        }
        // The map from before holds the old positions, so the check for backward links needs one
        // built from the new order.
        QHash<const Node*, int> after;
        for (int i = 0; i < count; ++i)
            after.insert(placed.at(i), i);
        EXPECT_EQ(loop, !GraphSorter::linksRunForward(placed, [&after](const Node* n) { return after.value(n, -1); }))
            << "round " << round;
    }
}

TEST_F(Walkers, CheckForFinite)
{
    Node* a = node("A");
    Node* b = node("B");
    Node* c = node("C");
    link(a, b);
    link(b, c);
    EXPECT_FALSE(GraphUtils::checkForFinite(a, a));
    // A shortcut from a to c beside the path through b closes no loop, although the two are
    // already connected.
    EXPECT_TRUE(GraphUtils::checkForFinite(a, c));
    EXPECT_FALSE(GraphUtils::checkForFinite(c, a));
    EXPECT_FALSE(GraphUtils::checkForFinite(c, b));
    Node* d = node("D");
    EXPECT_TRUE(GraphUtils::checkForFinite(d, a));
}

TEST_F(Walkers, CheckForFiniteOnADiamondLattice)
{
    // Twenty diamonds in a row: 2^20 paths from the top to the bottom, each
    // node reached once.
    Node* top = node("top");
    Node* joint = top;
    for (int i = 0; i < 20; ++i) {
        Node* left = node("l");
        Node* right = node("r");
        Node* next = node("j");
        link(joint, left);
        link(joint, right);
        link(left, next);
        link(right, next);
        joint = next;
    }
    Node* outside = node("outside");
    // The answer needs everything below top ruled out: 61 nodes, but over a million paths for a
    // walk that does not remember where it has been.
    EXPECT_TRUE(GraphUtils::checkForFinite(outside, top));
    EXPECT_FALSE(GraphUtils::checkForFinite(joint, top));
    EXPECT_TRUE(GraphUtils::checkForFinite(top, joint));
}

TEST_F(Walkers, CheckForFiniteEndsOnCycles)
{
    Node* a = node("A");
    Node* b = node("B");
    Node* c = node("C");
    link(a, b);
    link(b, a);
    // The loop between a and b already exists and does not count against the new link; c is not
    // reachable from a, and the search must still end.
    EXPECT_TRUE(GraphUtils::checkForFinite(c, a));
}

} // namespace graph_sorter_test

} // namespace krel
