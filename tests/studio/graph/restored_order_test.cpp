// Putting a node list back into a recorded order, against the plain way of
// doing it with hash sets: seeded random lists with nodes listed twice,
// nodes of the order that are not in the list, and null entries.

#include "studio/graph/restored_order.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

#include <random>
#include <vector>

namespace krel {
namespace restored_order_test {

// Only the addresses are compared; no node is ever read.
std::vector<char> g_storage(256);

// Negative numbers become null entries; others become addresses inside g_storage, so i must stay
// below its 256 bytes. The largest number drawn here is 69, from an order list with 60 + 10 kinds.
Node* nodeAt(int i) { return i < 0 ? nullptr : reinterpret_cast<Node*>(&g_storage[std::size_t(i)]); }

// The first pass walks the order and keeps each member at its first mention; the second appends
// what the order never named. With current {A, B, B, C} and order {B, X, B, A}, the result is {B,
// A, C} and placedAt is {0, 3}.
QList<Node*> plainOrder(const QList<Node*>& current, const QList<Node*>& order, QVector<int>& placedAt)
{
    const QSet<Node*> members(current.begin(), current.end());
    QSet<Node*> taken;
    QList<Node*> placed;
    for (int i = 0; i < order.size(); ++i) {
        Node* n = order.at(i);
        if (!members.contains(n) || taken.contains(n))
            continue;
        taken.insert(n);
        placed.append(n);
        placedAt.append(i);
    }
    // taken is not updated in this loop, so a node listed twice but absent from the order stays
    // twice, while one the order placed appears once.
    for (Node* n : current)
        if (!taken.contains(n))
            placed.append(n);
    return placed;
}

// The distribution includes both ends: kinds - 1 is the highest number drawn, and -1 joins the
// range just when nulls are wanted.
QList<Node*> randomList(std::mt19937& random, int length, int kinds, bool nulls)
{
    QList<Node*> list;
    std::uniform_int_distribution<int> pick(nulls ? -1 : 0, kinds - 1);
    for (int i = 0; i < length; ++i)
        list.append(nodeAt(pick(random)));
    return list;
}

TEST(RestoredOrder, PutsBackAsTheHashSetsDo)
{
    std::mt19937 random(20261220);
    for (int round = 0; round < 400; ++round) {
        const int kinds = 1 + int(random() % 60);
        const bool nulls = round % 5 == 0;
        // Mostly each node once, as a graph's members stand; sometimes twice.
        QList<Node*> current;
        if (round % 3 == 0) {
            current = randomList(random, int(random() % 80), kinds, nulls);
        } else {
            for (int i = 0; i < kinds; ++i)
                current.append(nodeAt(i));
            std::shuffle(current.begin(), current.end(), random);
        }
        // Ten more kinds than current can hold, so some entries name nodes outside the list: with
        // 5 kinds, current draws from 0 to 4 and the order from 0 to 14.
        const QList<Node*> order = randomList(random, int(random() % 90), kinds + 10, nulls);
        QVector<int> expectedAt;
        const QList<Node*> expected = plainOrder(current, order, expectedAt);
        QVector<int> placedAt;
        const QList<Node*> got = restoredOrder(current, order, [&](int i, Node* n) {
            EXPECT_EQ(order.at(i), n);
            placedAt.append(i);
        });
        ASSERT_EQ(expected, got) << "round " << round;
        ASSERT_EQ(expectedAt, placedAt) << "round " << round;
        // Leaving out the callback must not change the order that comes back.
        ASSERT_EQ(expected, restoredOrder(current, order)) << "round " << round;
    }
}

TEST(RestoredOrder, PlacesAnswerFirstOrLastAsAsked)
{
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        const QList<Node*> list = randomList(random, int(random() % 70), 1 + int(random() % 40), round % 4 == 0);
        QHash<const Node*, int> first;
        QHash<const Node*, int> last;
        for (int i = 0; i < list.size(); ++i) {
            // The guard keeps the earliest index, while the plain insert below overwrites and
            // keeps the latest. For {A, B, A}, A is 0 in first and 2 in last.
            if (!first.contains(list.at(i)))
                first.insert(list.at(i), i);
            last.insert(list.at(i), i);
        }
        const NodePlaces firstPlaces(list, false);
        const NodePlaces lastPlaces(list, true);
        EXPECT_EQ(first.size(), firstPlaces.distinct());
        // -1 asks for the null entry. The lists hold at most 40 kinds, so nodes 40 to 59 are
        // absent in each round and must answer -1.
        for (int k = -1; k < 60; ++k) {
            const Node* n = nodeAt(k);
            ASSERT_EQ(first.value(n, -1), firstPlaces.place(n)) << "round " << round << " node " << k;
            ASSERT_EQ(last.value(n, -1), lastPlaces.place(n)) << "round " << round << " node " << k;
        }
    }
}

} // namespace restored_order_test
} // namespace krel
