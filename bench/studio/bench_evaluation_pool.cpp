// Background evaluation: one pass over a chain of N cheap nodes through the
// evaluation pool (job building on the calling thread, the run on a worker,
// the completion through the pool's thread), beside the same nodes
// evaluated one by one on the calling thread by GraphEvaluator; the
// difference per node is the pool's overhead per step. Also: dirtiness
// running down the chain from its head, and how long a cancel takes to
// bring a pass to its end when every node takes 5 ms.

#include "bench/studio/bench_application.h"
#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/evaluation_pool.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/graph_evaluator.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace bench_evaluation_pool {

void prepareApplication()
{
    krel::bench::ensureApplication();
}

class CheapNode : public krel::Node
{
public:
    CheapNode() : Node("krel.bench.cheap", 0)
    {
        addDataPort(new krel::Port(nullptr, krel::DataDecimal, 0, QStringLiteral("In"), krel::InputDirection,
                                   krel::Port::Optional));
        addDataPort(new krel::Port(nullptr, krel::DataDecimal, 1, QStringLiteral("Out"), krel::OutputDirection));
    }
    void evaluate(krel::NodeCache* cache, const krel::EvaluationContext& context) const override
    {
        Q_UNUSED(context)
        if (sleepMs > 0)
            QThread::msleep(unsigned(sleepMs));
        cache->setValue(1, cache->doubleValue(1) + 1);
    }
    int sleepMs = 0;
};

struct Chain
{
    explicit Chain(int count, int sleepMs = 0)
    {
        CheapNode* previous = nullptr;
        for (int i = 0; i < count; ++i) {
            auto* node = new CheapNode();
            node->sleepMs = sleepMs;
            graph.insertNode(node);
            // Linked directly and sorted once: a connect per member would
            // re-sort the whole chain every time.
            if (previous) {
                previous->defaultOutputPort()->addConnection(node->defaultInputPort());
                node->defaultInputPort()->addConnection(previous->defaultOutputPort());
            }
            previous = node;
        }
        graph.sortForDependencies();
        cache.reset(static_cast<krel::GraphCache*>(graph.createCache(nullptr)));
        head = cache->nodes().first();
    }
    ~Chain() { cache->destroy(); }
    // Every member needs evaluation again.
    void dirty()
    {
        for (krel::NodeCache* c : cache->nodes())
            c->markDirty(0x80);
    }

    krel::Graph graph{"krel.bench.graph", 0};
    std::unique_ptr<krel::GraphCache> cache;
    krel::NodeCache* head = nullptr;
};

// The pool on its thread, and a way to wait for one job's completion.
struct PoolRunner
{
    PoolRunner()
    {
        pool.moveToThread(&thread);
        thread.start();
        QObject::connect(&pool, &krel::EvaluationPool::jobFinished, &pool, [this](QUuid id, bool) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_finished = id;
            m_changed.notify_all();
        }, Qt::DirectConnection);
    }
    ~PoolRunner()
    {
        pool.waitForIdle();
        thread.quit();
        thread.wait();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void waitFor(const QUuid& id)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [&] { return m_finished == id; });
    }
    // One whole pass of the chain's graph cache; the cancel, when asked,
    // comes once the first node is being evaluated.
    void pass(krel::GraphCache* cache)
    {
        cache->setIsEvaluating(true);
        cache->markWashing();
        const QUuid id = pool.createJob(cache)->id();
        pool.beginJobs();
        waitFor(id);
        cache->setIsEvaluating(false);
        cache->finishPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QThread thread;
    krel::EvaluationPool pool;
    std::mutex m_lock;
    std::condition_variable m_changed;
    QUuid m_finished;
};

void BM_PoolChainPass(benchmark::State& state)
{
    prepareApplication();
    Chain chain(int(state.range(0)));
    PoolRunner runner;
    for (auto _ : state) {
        chain.dirty();
        runner.pass(chain.cache.get());
    }
    state.counters["ns_per_node"] = benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PoolChainPass)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_DirectChainPass(benchmark::State& state)
{
    prepareApplication();
    Chain chain(int(state.range(0)));
    for (auto _ : state) {
        chain.dirty();
        chain.cache->markWashing();
        for (krel::NodeCache* c : chain.cache->nodes())
            krel::GraphEvaluator::evaluate(c);
        chain.cache->markClean();
    }
    state.counters["ns_per_node"] = benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DirectChainPass)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_DirtyPropagation(benchmark::State& state)
{
    prepareApplication();
    Chain chain(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        for (krel::NodeCache* c : chain.cache->nodes())
            c->clearDirty();
        chain.cache->clearDirty();
        state.ResumeTiming();
        chain.head->markDirty(0x80);
    }
    benchmark::DoNotOptimize(chain.cache->nodes().last()->dirtyType());
    state.counters["ns_per_node"] = benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DirtyPropagation)->Arg(1000)->Unit(benchmark::kMicrosecond);

// From the cancel to the end of the job's run, with a 5 ms node running.
void BM_CancelLatency(benchmark::State& state)
{
    prepareApplication();
    Chain chain(20, 5);
    PoolRunner runner;
    for (auto _ : state) {
        chain.dirty();
        krel::GraphCache* cache = chain.cache.get();
        cache->setIsEvaluating(true);
        cache->markWashing();
        const QUuid id = runner.pool.createJob(cache)->id();
        runner.pool.beginJobs();
        // Somewhere inside the first node's 5 ms.
        QThread::usleep(2000);
        const auto start = std::chrono::steady_clock::now();
        runner.pool.cancelJobs(cache);
        runner.pool.waitForIdle();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        runner.waitFor(id);
        cache->setIsEvaluating(false);
        cache->finishPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_CancelLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace bench_evaluation_pool
