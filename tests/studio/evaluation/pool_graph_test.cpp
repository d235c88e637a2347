// The plug-ins' kind fixtures evaluate through PoolGraph::run: a pass that
// does not end in time must be over before run returns, or its job goes on
// writing into caches the test reads or deletes next.

#include "evaluation_test_nodes.h"
#include "pass_gate.h"

#include "support/graph_pass.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace pool_graph_test {

TEST(PoolGraphRun, APassThatDoesNotEndIsCancelledAndOverBeforeRunReturns)
{
    PoolGraph g("krel.test.graph");
    auto* gate = new ChainNode(QStringLiteral("Gate"));
    auto* after = new ChainNode(QStringLiteral("After"));
    g.graph.insertNode(gate);
    g.graph.insertNode(after);
    ASSERT_TRUE(g.graph.connectPorts(gate->defaultOutputPort(), after->defaultInputPort()));
    g.graphCache();
    // Held until the job is cancelled: only run's own cancel lets it go.
    PassGate held(true);
    held.install(gate, true);

    EXPECT_FALSE(g.run(0)) << "a pass that did not end is reported";
    EXPECT_TRUE(g.pool.waitForIdle(0)) << "no run is left in progress when run returns";
    EXPECT_EQ(after->evaluations.load(), 0) << "the cancelled job stopped before the next step";
    ASSERT_NE(g.cacheOf(after), nullptr);
    EXPECT_TRUE(g.cacheOf(after)->isDirty()) << "the cut pass is evaluated again";
    gate->hook = nullptr;

    // The next pass runs to its end.
    EXPECT_TRUE(g.run());
    EXPECT_EQ(after->evaluations.load(), 1);
}

} // namespace pool_graph_test
} // namespace krel::test
