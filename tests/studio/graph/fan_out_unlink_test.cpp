// One output linked to many inputs, its links broken one at a time and all
// at once, in a seeded run. Whatever a listener sees at each disconnect
// event (the order of the events, the output's list, its count, its first
// link, whether each side is still linked) is what taking the links out of
// a plain list one by one gives.

#include "studio/graph/graph.h"

#include "studio/parameters/event_code.h"
#include "tests/studio/graph/graph_test_nodes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace krel {
namespace fan_out_unlink_test {
using test::in;
using test::makeNode;
using test::out;

// What a listener reads when a link is broken.
struct Seen
{
    Port* output = nullptr;
    Port* input = nullptr;
    QVector<Port*> links;
    int count = 0;
    Port* first = nullptr;
    bool inputLinked = false;
    bool operator==(const Seen& o) const
    {
        return output == o.output && input == o.input && links == o.links && count == o.count && first == o.first
            && inputLinked == o.inputLinked;
    }
};

struct Watcher : IEventListener
{
    Port* watched = nullptr;
    std::vector<Seen> seen;
    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        Q_UNUSED(sender)
        if (code != GraphPortsDisconnected)
            return;
        Seen s;
        s.output = static_cast<Port*>(a);
        s.input = static_cast<Port*>(b);
        s.count = watched->connectionCount();
        s.first = watched->firstConnection();
        s.inputLinked = s.input->isLinkedTo(s.output);
        // The whole list read at every other event only, so that runs of
        // links are broken unread too.
        if (seen.size() % 2 == 0)
            s.links = watched->connections();
        seen.push_back(s);
    }
};

class FanOutUnlink : public ::testing::TestWithParam<unsigned>
{};

TEST_P(FanOutUnlink, ShowsListenersWhatTakingLinksOutOneByOneShows)
{
    std::mt19937 random(GetParam());
    auto pick = [&](int size) { return std::uniform_int_distribution<int>(0, size - 1)(random); };
    Graph graph(QByteArrayLiteral("krel.test.graph"), 0);
    Node* source = makeNode(QStringLiteral("source"));
    graph.insertNode(source);
    Port* output = out(source);
    std::vector<Port*> inputs;
    for (int i = 0; i < 60; ++i) {
        Node* target = makeNode(QStringLiteral("t%1").arg(i));
        in(target)->setAllowMultiple(true);
        graph.insertNode(target);
        inputs.push_back(in(target));
    }
    Watcher watcher;
    watcher.watched = output;
    graph.addEventListener(&watcher, "watch");

    QVector<Port*> model;
    std::vector<Seen> expected;
    auto takeOut = [&](Port* input) {
        model.removeOne(input);
        Seen s;
        s.output = output;
        s.input = input;
        if (expected.size() % 2 == 0)
            s.links = model;
        s.count = model.size();
        s.first = model.isEmpty() ? nullptr : model.first();
        s.inputLinked = false;
        expected.push_back(s);
    };
    for (int step = 0; step < 40; ++step) {
        // Some inputs linked anew, in a random order.
        for (int n = pick(40); n > 0; --n) {
            Port* input = inputs.at(std::size_t(pick(int(inputs.size()))));
            if (model.contains(input))
                continue;
            ASSERT_TRUE(graph.connectPorts(output, input));
            model.append(input);
        }
        if (model.isEmpty())
            continue;
        if (pick(3) == 0) {
            const QVector<Port*> all = model;
            graph.disconnectPort(output);
            for (Port* input : all)
                takeOut(input);
        } else {
            Port* input = model.at(pick(model.size()));
            graph.disconnectPorts(output, input);
            takeOut(input);
        }
        ASSERT_EQ(output->connections(), model) << "step " << step;
        ASSERT_EQ(output->connectionCount(), model.size()) << "step " << step;
        ASSERT_EQ(watcher.seen.size(), expected.size()) << "step " << step;
        for (std::size_t k = 0; k < expected.size(); ++k)
            ASSERT_TRUE(watcher.seen.at(k) == expected.at(k)) << "step " << step << " event " << k;
    }
    graph.removeEventListener(&watcher);
}

INSTANTIATE_TEST_SUITE_P(Seeds, FanOutUnlink, ::testing::Values(3u, 41u, 977u));

} // namespace fan_out_unlink_test
} // namespace krel
