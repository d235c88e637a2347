// A graph keeps its members in dependency order by moving only the members
// between a new link's ends, where it once sorted the whole list after
// every link. These tests replay seeded edit sequences and check after each
// link that the members stand where a whole sort of the list puts them,
// each numbered by its position, also after edits the graph does not see.

#include "studio/graph/graph.h"

#include "studio/graph/graph_sorter.h"
#include "studio/graph/sort_index_journal.h"
#include "studio/commands/graph_utils.h"
#include "tests/studio/graph/graph_test_nodes.h"

#include <gtest/gtest.h>

#include <QDataStream>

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

// Every member's record as written, which holds its sort index.
QByteArray memberRecords(const Graph& graph)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (Node* member : graph.nodes())
        stream << member;
    return bytes;
}

class NestedLinks : public ::testing::TestWithParam<unsigned>
{
};

// Each node linked into the next, newer one listed before it, as layers
// are each moved into the one before: the newer one moves behind the
// source and every member between moves one place forward. Seeded other
// edits come between (links elsewhere, removals, members put back, indices
// written past the graph, a member list walked for writing). After each
// link every member reads its position as index and the order is the
// whole sort's; the records written read the same indices before and
// after the list is walked for writing; a member taken out and a copy keep
// the index they had.
TEST_P(NestedLinks, EachLinkLeavesTheNumberingOfAWholeSort)
{
    std::mt19937 rng(GetParam());
    std::uniform_int_distribution<int> percent(0, 99);
    Graph graph(QByteArrayLiteral("krel.test.graph"), 0);
    std::vector<std::unique_ptr<Node>> removed;
    std::vector<int> removedIndices;
    // Newest first, some with members of no link between, and one member
    // standing behind them all.
    std::vector<Node*> nested;
    for (int i = 0; i < 200; ++i)
        nested.push_back(orderNode(i));
    int made = 1000;
    for (int i = int(nested.size()); i-- > 0;) {
        graph.insertNode(nested[std::size_t(i)]);
        for (int k = int(rng() % 3); k-- > 1;)
            graph.insertNode(orderNode(made++));
    }
    graph.insertNode(orderNode(made++));
    auto member = [&]() { return graph.nodeAtIndex(int(rng() % unsigned(graph.nodeCount()))); };

    for (int step = 1; step < int(nested.size()); ++step) {
        Node* parent = nested[std::size_t(step) - 1];
        Node* child = nested[std::size_t(step)];
        if (graph.nodes().contains(parent) && graph.nodes().contains(child)
            && GraphUtils::checkForFinite(parent, child) && !test::out(parent)->connections().contains(in(child))) {
            const QList<Node*> before = graph.nodes();
            ASSERT_TRUE(graph.connectPorts(test::out(parent), in(child)));
            ASSERT_EQ(graph.nodes(), GraphSorter(before).sorted) << "step " << step;
            expectNumbered(graph, step);
        }
        const int r = percent(rng);
        if (r < 70)
            continue;
        if (r < 76) {
            Node* a = member();
            Node* b = member();
            if (a != b && GraphUtils::checkForFinite(a, b) && !outputOf(a, 1)->connections().contains(in(b))) {
                const QList<Node*> before = graph.nodes();
                ASSERT_TRUE(graph.connectPorts(outputOf(a, 1), in(b)));
                ASSERT_EQ(graph.nodes(), GraphSorter(before).sorted) << "step " << step;
            }
        } else if (r < 80) {
            Node* gone = member();
            const int index = gone->sortIndex();
            graph.removeNode(gone);
            EXPECT_EQ(gone->sortIndex(), index) << "step " << step;
            removed.emplace_back(gone);
            removedIndices.push_back(index);
        } else if (r < 84) {
            Node* moved = member();
            graph.removeNode(moved);
            graph.insertNode(moved);
        } else if (r < 88) {
            graph.insertNode(orderNode(made++));
        } else if (r < 92) {
            member()->setSortIndex(int(rng() % 50));
            graph.sortForDependencies();
        } else if (r < 96) {
            // Written records read each index as the graph keeps it, and
            // walking the list for writing leaves the same numbers.
            const QByteArray records = memberRecords(graph);
            ASSERT_NE(graph.begin(), graph.end());
            EXPECT_EQ(memberRecords(graph), records) << "step " << step;
        } else {
            // A copy takes the index the member reads.
            Node* original = member();
            auto* copy = new Node(QByteArrayLiteral("krel.test.node"), 0);
            copy->copyFrom(*original);
            EXPECT_EQ(copy->sortIndex(), original->sortIndex()) << "step " << step;
            removed.emplace_back(copy);
            removedIndices.push_back(copy->sortIndex());
        }
    }
    for (std::size_t i = 0; i < removed.size(); ++i)
        EXPECT_EQ(removed[i]->sortIndex(), removedIndices[i]);
    const QByteArray records = memberRecords(graph);
    ASSERT_NE(graph.begin(), graph.end());
    EXPECT_EQ(memberRecords(graph), records);
}

INSTANTIATE_TEST_SUITE_P(Seeds, NestedLinks, ::testing::Values(1u, 2u, 3u, 61u));

// Members linked one after the other, each the source of the next.
std::vector<Node*> chainIn(Graph& graph, int count)
{
    std::vector<Node*> chain;
    for (int i = 0; i < count; ++i) {
        chain.push_back(orderNode(i));
        graph.insertNode(chain.back());
        if (i > 0) {
            EXPECT_TRUE(graph.connectPorts(test::out(chain[std::size_t(i) - 1]), in(chain.back())));
        }
    }
    return chain;
}

// The measure the benchmarks take: a long chain, then links from a new node
// into its head and back out again.
TEST(GraphOrderChain, LinkIntoTheHeadOfALongChain)
{
    Graph graph(QByteArrayLiteral("krel.test.graph"), 0);
    const std::vector<Node*> chain = chainIn(graph, 300);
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

// Taking out a member that a link placed among numbered members gives the
// others back the indices they had before it came; members that were
// never numbered keep what they carry.
TEST(GraphOrderRemoval, ANumberedMemberTakenOutLeavesTheOthersAsTheyWere)
{
    Graph graph(QByteArrayLiteral("krel.test.graph"), 0);
    const std::vector<Node*> chain = chainIn(graph, 3);
    expectNumbered(graph, 0);
    std::unique_ptr<Node> added(orderNode(3));
    graph.insertNode(added.get());
    ASSERT_TRUE(graph.connectPorts(test::out(added.get()), in(chain[1])));
    ASSERT_EQ(graph.nodes(), (QList<Node*>{chain[0], added.get(), chain[1], chain[2]}));
    expectNumbered(graph, 1);
    graph.removeNode(added.get());
    EXPECT_EQ(graph.nodes(), (QList<Node*>{chain[0], chain[1], chain[2]}));
    expectNumbered(graph, 2);

    // Members inserted by hand carry the index they came with.
    Graph loose(QByteArrayLiteral("krel.test.graph"), 0);
    std::vector<Node*> members;
    for (int i = 0; i < 3; ++i) {
        members.push_back(orderNode(10 + i));
        loose.insertNode(members.back());
    }
    std::unique_ptr<Node> first(loose.nodeAtIndex(0));
    loose.removeNode(first.get());
    for (Node* member : loose.nodes())
        EXPECT_EQ(member->sortIndex(), 0) << member->name().toStdString();
}

// Members taken out and appended again go back to their places with their
// sort indices, and the indices the removals wrote to the members that
// stayed are written back; a list that is not the one the removals left
// is refused and left as it is. A member put back is then found and taken
// out again as any other.
TEST(GraphOrderRemoval, TakenMembersGoBackToTheirPlacesOrTheListStaysAsItIs)
{
    Graph graph(QByteArrayLiteral("krel.test.graph"), 0);
    const std::vector<Node*> chain = chainIn(graph, 12);
    expectNumbered(graph, 0);
    const QList<Node*> before = graph.nodes();
    const int numbered = graph.numberedMembers();
    ASSERT_TRUE(graph.numberedMembersTrusted());
    // Taken from the front, the middle and the end; the members after each
    // are renumbered, and the chain is healed around the middle ones.
    const QVector<int> places{0, 5, 6, 11};
    QList<Node*> taken;
    QVector<int> indices;
    for (int p : places) {
        taken.append(before.at(p));
        indices.append(before.at(p)->sortIndex());
    }
    SortIndexJournal journal;
    {
        SortIndexJournalScope scope(&journal, &graph);
        for (Node* n : taken)
            graph.removeNode(n);
    }
    ASSERT_TRUE(journal.complete());
    ASSERT_FALSE(journal.entries.isEmpty());
    const QList<Node*> left = graph.nodes();
    ASSERT_EQ(left.size(), 8);
    QVector<QPair<Node*, int>> written;
    for (const auto& entry : journal.entries)
        if (!taken.contains(entry.first))
            written.append(entry);

    // Refused: the nodes appended in another number, a place out of order,
    // a written member that is not in the list.
    graph.insertNode(taken.at(0));
    EXPECT_FALSE(graph.restoreTakenMembers(left, places, taken, indices, written, numbered, true));
    for (int i = 1; i < taken.size(); ++i)
        graph.insertNode(taken.at(i));
    const QList<Node*> appended = graph.nodes();
    EXPECT_FALSE(graph.restoreTakenMembers(left, QVector<int>{0, 6, 5, 11}, taken, indices, written, numbered, true));
    std::unique_ptr<Node> stranger(orderNode(99));
    QVector<QPair<Node*, int>> strange = written;
    strange.append(qMakePair(stranger.get(), 3));
    EXPECT_FALSE(graph.restoreTakenMembers(left, places, taken, indices, strange, numbered, true));
    EXPECT_EQ(graph.nodes(), appended);

    ASSERT_TRUE(graph.restoreTakenMembers(left, places, taken, indices, written, numbered, true));
    EXPECT_EQ(graph.nodes(), before);
    expectNumbered(graph, 1);
    EXPECT_EQ(graph.numberedMembers(), numbered);

    // Each member put back, and one that stayed, is found where it stands.
    for (Node* n : QList<Node*>{before.at(11), before.at(5), before.at(3), before.at(0)}) {
        QList<Node*> expected = graph.nodes();
        expected.removeOne(n);
        graph.removeNode(n);
        EXPECT_EQ(graph.nodes(), expected) << n->name().toStdString();
    }
    for (Node* n : before)
        if (!graph.nodes().contains(n))
            delete n;
}

// The loop test of a new link reads the member order where it can instead
// of walking everything downstream: on seeded edit sequences every link
// asked for, loops included, is refused exactly when the whole walk finds
// a loop. Some links lead out to nodes that are not members and back in,
// which the order knows nothing of; some are made past the graph.
class LoopTests : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(LoopTests, RefusedExactlyWhenTheWholeWalkFindsALoop)
{
    std::mt19937 rng(GetParam());
    std::uniform_int_distribution<int> percent(0, 99);
    Graph graph(QByteArrayLiteral("krel.test.graph"), 0);
    std::vector<std::unique_ptr<Node>> outsiders;
    std::vector<std::unique_ptr<Node>> removed;
    int made = 0;
    int refused = 0;
    int accepted = 0;
    auto member = [&]() { return graph.nodeAtIndex(int(rng() % unsigned(graph.nodeCount()))); };

    for (int step = 0; step < 2500; ++step) {
        const int r = percent(rng);
        if (r < 8 || graph.nodeCount() < 4) {
            graph.insertNode(orderNode(made++));
            continue;
        }
        Node* a = member();
        Node* b = member();
        Port* output = outputOf(a, int(rng() % 2));
        if (r < 70) {
            const bool finite = GraphUtils::checkForFinite(a, b);
            ASSERT_EQ(graph.connectPorts(output, in(b)), finite) << "step " << step;
            (finite ? accepted : refused) += 1;
        } else if (r < 82) {
            if (output->isConnected())
                graph.disconnectPorts(output, output->connections().at(int(rng() % unsigned(output->connectionCount()))));
        } else if (r < 86) {
            // Out to a node that is no member and, later, back in from it.
            if (outsiders.size() < 6) {
                outsiders.emplace_back(orderNode(10000 + made++));
                in(outsiders.back().get())->setAllowMultiple(true);
            }
            Node* outside = outsiders[rng() % outsiders.size()].get();
            if (rng() % 2) {
                if (GraphUtils::checkForFinite(a, outside))
                    graph.connectPorts(output, in(outside));
            } else if (GraphUtils::checkForFinite(outside, b)) {
                graph.connectPorts(test::out(outside), in(b));
            }
        } else if (r < 90) {
            Node* gone = member();
            graph.removeNode(gone);
            removed.emplace_back(gone);
        } else if (r < 94) {
            // A link made past the graph.
            if (a == b || !GraphUtils::checkForFinite(a, b) || output->connections().contains(in(b)))
                continue;
            output->addConnection(in(b));
            in(b)->addConnection(output);
        } else if (r < 97) {
            member()->setSortIndex(int(rng() % 50));
        } else {
            // Links to outsiders broken again, so the order can be trusted.
            for (auto& outside : outsiders) {
                graph.disconnectPort(in(outside.get()));
                graph.disconnectPort(test::out(outside.get()));
            }
        }
    }
    EXPECT_GT(refused, 100);
    EXPECT_GT(accepted, 100);
    // The members are deleted with the graph; the outsiders' links go first.
    for (auto& outside : outsiders) {
        graph.disconnectPort(in(outside.get()));
        graph.disconnectPort(test::out(outside.get()));
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LoopTests, ::testing::Values(1u, 2u, 3u, 61u));

// Records linked as a batch against the same records linked one by one on
// a twin graph: the same links in every port, the same member order and
// the same sort indices, on seeded random graphs. The twins start from
// members already linked and take new members at the end, as pasting,
// duplicating and undoing a deletion do; some inputs take one link only,
// some records repeat or come from both ends, and some would close a loop.
class RecordBatches : public ::testing::TestWithParam<unsigned>
{
};

struct Twin
{
    Graph graph {QByteArrayLiteral("krel.test.graph"), 0};
    std::vector<Node*> nodes;

    void add(int number, bool single)
    {
        Node* node = orderNode(number);
        in(node)->setAllowMultiple(!single);
        nodes.push_back(node);
        graph.insertNode(node);
    }
    SerializedConnection record(int from, int port, int to, bool fromInput) const
    {
        SerializedConnection c;
        c.outputNode = nodes[std::size_t(from)]->uniqueId();
        c.outputPort = outputOf(nodes[std::size_t(from)], port)->uniqueId();
        c.inputNode = nodes[std::size_t(to)]->uniqueId();
        c.inputPort = in(nodes[std::size_t(to)])->uniqueId();
        c.recordedFromInput = fromInput;
        return c;
    }
    // Every member by number with its sort index, then every link by the
    // numbers and ports it joins, in the order each port holds them.
    QStringList state() const
    {
        QStringList out;
        for (Node* n : graph.nodes())
            out << QStringLiteral("%1@%2").arg(n->name()).arg(n->sortIndex());
        out << QStringLiteral("numbered %1").arg(graph.numberedMembers());
        for (Node* n : nodes)
            for (Port* p : n->dataPorts()) {
                QStringList far;
                for (Port* f : p->connections())
                    far << QStringLiteral("%1.%2").arg(f->node()->name()).arg(f->id());
                out << QStringLiteral("%1.%2 -> %3").arg(n->name()).arg(p->id()).arg(far.join(QLatin1Char(',')));
            }
        return out;
    }
};

TEST_P(RecordBatches, LinkAsOneByOne)
{
    std::mt19937 rng(GetParam());
    for (int round = 0; round < 60; ++round) {
        Twin batch;
        Twin single;
        const int old = int(rng() % 40);
        const int fresh = 1 + int(rng() % 60);
        const int count = old + fresh;
        // A hidden rank the links follow, so only the records meant to
        // close a loop can.
        std::vector<int> rank(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            rank[std::size_t(i)] = i;
        std::shuffle(rank.begin(), rank.end(), rng);
        std::vector<bool> oneLink(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            oneLink[std::size_t(i)] = rng() % 4 == 0;
        auto pick = [&](int from, int below) { return from + int(rng() % unsigned(below - from)); };
        auto linkPair = [&](int a, int b) {
            return rank[std::size_t(a)] < rank[std::size_t(b)] ? std::make_pair(a, b) : std::make_pair(b, a);
        };
        for (int i = 0; i < old; ++i) {
            batch.add(i, oneLink[std::size_t(i)]);
            single.add(i, oneLink[std::size_t(i)]);
        }
        for (int k = 0; old > 1 && k < old * 2; ++k) {
            const auto [a, b] = linkPair(pick(0, old), pick(0, old));
            if (a == b)
                continue;
            const int port = int(rng() % 2);
            ASSERT_EQ(batch.graph.connectPorts(outputOf(batch.nodes[std::size_t(a)], port), in(batch.nodes[std::size_t(b)])),
                      single.graph.connectPorts(outputOf(single.nodes[std::size_t(a)], port), in(single.nodes[std::size_t(b)])));
        }
        // New members arrive in no particular order.
        std::vector<int> arrivals;
        for (int i = old; i < count; ++i)
            arrivals.push_back(i);
        std::shuffle(arrivals.begin(), arrivals.end(), rng);
        for (int i : arrivals) {
            batch.add(i, oneLink[std::size_t(i)]);
            single.add(i, oneLink[std::size_t(i)]);
        }
        if (rng() % 8 == 0) {
            // A sort index written past the graph.
            const int at = pick(0, count);
            batch.nodes[std::size_t(at)]->setSortIndex(7);
            single.nodes[std::size_t(at)]->setSortIndex(7);
        }
        QVector<SerializedConnection> batchRecords;
        QVector<SerializedConnection> singleRecords;
        const int records = int(rng() % unsigned(3 * fresh + 8));
        for (int k = 0; k < records; ++k) {
            // Mostly links that touch a new member, as in a pasted copy.
            const int a = pick(old > 0 && rng() % 3 == 0 ? 0 : old, count);
            auto [from, to] = linkPair(a, pick(0, count));
            if (from == to)
                continue;
            if (rng() % 200 == 0)
                std::swap(from, to);
            const int port = rng() % 3 == 0 ? 1 : 0;
            const bool fromInput = rng() % 2 == 0;
            const int copies = rng() % 10 == 0 ? 2 : 1;
            for (int c = 0; c < copies; ++c) {
                batchRecords.append(batch.record(from, port, to, fromInput));
                singleRecords.append(single.record(from, port, to, fromInput));
            }
        }
        batch.graph.connectRecords(batchRecords);
        for (const SerializedConnection& c : qAsConst(singleRecords))
            single.graph.connectPorts(c, false);
        ASSERT_EQ(batch.state(), single.state()) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RecordBatches, ::testing::Values(1u, 2u, 3u, 4u, 61u));

// Links made while the graph holds their placement against the same links
// made one by one on a twin: after the hold the same member order, sort
// indices and links. Most links run from one new member to many old ones,
// as a new group takes its layers; some come from other members, replace
// a single input's link, would close a loop, or are broken again, and
// some members come and go in between.
class HeldLinks : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(HeldLinks, PlaceAsOneByOne)
{
    std::mt19937 rng(GetParam());
    for (int round = 0; round < 60; ++round) {
        Twin held;
        Twin single;
        const int old = 2 + int(rng() % 40);
        auto pick = [&](int below) { return int(rng() % unsigned(below)); };
        for (int i = 0; i < old; ++i) {
            const bool oneLink = rng() % 4 == 0;
            held.add(i, oneLink);
            single.add(i, oneLink);
        }
        auto link = [&](int a, int port, int b) {
            Port* heldOut = outputOf(held.nodes[std::size_t(a)], port);
            Port* singleOut = outputOf(single.nodes[std::size_t(a)], port);
            if (a == b)
                return;
            ASSERT_EQ(held.graph.connectPorts(heldOut, in(held.nodes[std::size_t(b)])),
                      single.graph.connectPorts(singleOut, in(single.nodes[std::size_t(b)])));
        };
        for (int k = 0; k < old * 2; ++k)
            link(pick(old), pick(2), pick(old));
        // The new member every held link starts from, mostly.
        held.add(old, false);
        single.add(old, false);
        int count = old + 1;
        const int source = old;
        const int steps = 1 + pick(3 * old);
        held.graph.holdLinkPlacement();
        for (int k = 0; k < steps; ++k) {
            const int r = pick(100);
            if (r < 70) {
                link(source, rng() % 6 == 0 ? 1 : 0, pick(count - 1));
            } else if (r < 82) {
                link(pick(count), pick(2), pick(count));
            } else if (r < 88) {
                // A link from a member behind the source back to it: a loop
                // when the source feeds that member.
                link(pick(count), 0, source);
            } else if (r < 93) {
                Port* heldOut = outputOf(held.nodes[std::size_t(source)], 0);
                if (heldOut->isConnected()) {
                    const int at = pick(heldOut->connectionCount());
                    Port* singleOut = outputOf(single.nodes[std::size_t(source)], 0);
                    held.graph.disconnectPorts(heldOut, heldOut->connections().at(at));
                    single.graph.disconnectPorts(singleOut, singleOut->connections().at(at));
                }
            } else if (r < 97) {
                const bool oneLink = rng() % 4 == 0;
                held.add(count, oneLink);
                single.add(count, oneLink);
                ++count;
            } else {
                // A second hold inside the first changes nothing.
                held.graph.holdLinkPlacement();
                link(source, 0, pick(count - 1));
                held.graph.releaseLinkPlacement();
            }
        }
        held.graph.releaseLinkPlacement();
        ASSERT_EQ(held.state(), single.state()) << "round " << round;
        // The order after the hold is one the next link builds on.
        link(source, 0, pick(old));
        ASSERT_EQ(held.state(), single.state()) << "round " << round << ", after";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, HeldLinks, ::testing::Values(1u, 2u, 3u, 4u, 61u));

} // namespace graph_order_test
} // namespace krel
