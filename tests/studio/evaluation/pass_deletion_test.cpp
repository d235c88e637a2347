// Deleting what a running pass reaches: a parameter whose value a linked
// port processes. The GUI thread may delete it as soon as it is taken out;
// no run may be left that reads it, and the cut pass is evaluated again.

#include "evaluation_test_nodes.h"
#include "pass_gate.h"
#include "pool_thread.h"

#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/evaluation_pool.h"

#include <gtest/gtest.h>

#include <QObject>

#include <atomic>

namespace krel::test {
namespace pass_deletion_test {

// The application's pool for the test's lifetime: what the program's
// passes run on.
struct ApplicationPool
{
    ApplicationPool() : previous(EvaluationPool::applicationPool()) { EvaluationPool::setApplicationPool(&pools.pool); }
    ~ApplicationPool() { EvaluationPool::setApplicationPool(previous); }
    PoolThread pools;
    EvaluationPool* previous;
};


TEST(PassDeletion, AParameterDeletedWhileAPassRunsIsNeverReachedAgain)
{
    ApplicationPool app;
    Graph graph{"krel.test.graph", 0};
    auto* gate = new ChainNode(QStringLiteral("Gate"));
    auto* producer = new ChainNode(QStringLiteral("Producer"));
    auto* consumer = new ChainNode(QStringLiteral("Consumer"));
    for (Node* n : {static_cast<Node*>(gate), static_cast<Node*>(producer), static_cast<Node*>(consumer)})
        graph.insertNode(n);
    producer->addExposedParameter(new DoubleParameter(7, QVariant(3.0), 0x82));
    auto* linked = DoubleParameter::createBounded(7, QVariant(1.0), 0.0, 2.0, 0x82);
    consumer->addExposedParameter(linked);
    ASSERT_TRUE(graph.connectPorts(gate->defaultOutputPort(), consumer->defaultInputPort()));
    ASSERT_TRUE(graph.connectPorts(producer->parameterPort(7, OutputDirection), consumer->parameterPort(7, InputDirection)));
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
    PassGate held(true);
    held.install(gate, true);

    // Told on this thread, as the program's clients hear of their jobs.
    bool finished = false;
    QObject receiver;
    QObject::connect(&app.pools.pool, &EvaluationPool::jobFinished, &receiver,
                     [&finished](QUuid, bool) { finished = true; }, Qt::QueuedConnection);
    cache->setIsEvaluating(true);
    cache->markWashing();
    app.pools.pool.createJob(cache.get());
    app.pools.pool.beginJobs();
    ASSERT_TRUE(spinUntil([&held] { return held.entered.load(); }));

    // The consumer's step is still to come; its link reads the parameter.
    consumer->removeParameter(linked);
    delete linked;
    held.release();
    ASSERT_TRUE(spinUntil([&finished] { return finished; }));
    cache->setIsEvaluating(false);
    cache->finishPass();
    EXPECT_TRUE(cache->cacheForNode(consumer, false)->isDirty()) << "the cut pass is evaluated again";

    // The next pass runs without the parameter.
    finished = false;
    cache->setIsEvaluating(true);
    cache->markWashing();
    app.pools.pool.createJob(cache.get());
    app.pools.pool.beginJobs();
    ASSERT_TRUE(spinUntil([&finished] { return finished; }));
    cache->setIsEvaluating(false);
    cache->finishPass();
    EXPECT_FALSE(cache->cacheForNode(consumer, false)->isDirty());
    gate->hook = nullptr;
    cache->destroy();
}

} // namespace pass_deletion_test
} // namespace krel::test
