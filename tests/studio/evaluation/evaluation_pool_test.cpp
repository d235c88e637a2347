/*
 * Runs real evaluation jobs on worker threads and checks how the pool starts, orders, cancels,
 * logs and reports them. The usual path is to mark a cache washing, create a job for it, begin the
 * waiting jobs, poll until the job's id is reported finished, and then call finishPass on the
 * cache before reading its dirty bits. The pool lives on its own thread, so what its signals
 * deliver is kept in fixture state guarded by a mutex or an atomic. Tests that need a fixed
 * interleaving block a worker inside a node's hook until the test thread sets a flag.
 */
#include "evaluation_test_nodes.h"
#include "support/pool_hold.h"

#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/evaluation_pool.h"
#include "studio/evaluation/node_cache.h"

#include <gtest/gtest.h>

#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <functional>

namespace krel {
namespace evaluation_pool_test {

// Polls a condition from the test thread while keeping that thread's Qt events moving, since no
// event loop runs here. The condition is looked at before the clock, so one that already holds
// succeeds even with a limit of 0. Returns false once the limit is passed, which callers turn into
// a failure instead of a hang.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Deferred deletions are sent by hand because processEvents does not deliver them when no
        // event loop is running, and a condition may depend on an object being destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::usleep(200);
    }
    return true;
}

// A pool on its own thread, as the application runs it.
struct PoolFixture : ::testing::Test
{
    void SetUp() override
    {
        // The move has to come from the thread that owns the pool now, and before any job exists.
        pool.moveToThread(&thread);
        thread.start();
        // A direct connection runs the lambda in whichever thread emits the signal, so an id is
        // recorded before the emit returns. That is why the list needs a lock, and why a test can
        // look for an id straight after a cancel.
        QObject::connect(&pool, &EvaluationPool::jobFinished, &pool, [this](QUuid id, bool) {
            std::lock_guard<std::mutex> lock(finishedLock);
            finished.append(id);
        }, Qt::DirectConnection);
    }
    // Order matters: jobs are cancelled and drained while the pool's thread still handles events,
    // and only then is that thread stopped. Deletions still posted to the test thread are
    // delivered last.
    void TearDown() override
    {
        pool.cancelAllJobs();
        pool.waitForIdle();
        waitUntil([this] { return pool.runningCount() == 0; });
        thread.quit();
        thread.wait();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool hasFinished(const QUuid& id)
    {
        std::lock_guard<std::mutex> lock(finishedLock);
        return finished.contains(id);
    }
    int finishedCount()
    {
        std::lock_guard<std::mutex> lock(finishedLock);
        return finished.size();
    }
    // Counts the pool's published logs (emitted on the pool's thread).
    std::atomic<int>& countLogs()
    {
        QObject::connect(&pool, &EvaluationPool::logUpdated, &pool, [this] { ++logs; }, Qt::DirectConnection);
        return logs;
    }
    std::atomic<int> logs{0};

    QThread thread;
    EvaluationPool pool;
    // Declared after the pool and so destroyed before it, together with the list below. The slot
    // that uses them must not run by then, which holds because TearDown has stopped the jobs and
    // the thread.
    std::mutex finishedLock;
    QVector<QUuid> finished;
};

TEST_F(PoolFixture, ARootJobForAPlainCacheHoldsOneStep)
{
    test::ChainNode node;
    NodeCache cache(&node, nullptr);
    cache.markWashing();
    GraphEvaluationJob* job = pool.createJob(&cache);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->description(), QStringLiteral("Root job"));
    ASSERT_EQ(job->steps().size(), 1);
    EXPECT_EQ(job->steps().first().cache, &cache);
    EXPECT_EQ(job->steps().first().mode, EvaluationData::Evaluate);
    EXPECT_EQ(pool.waitingCount(), 1);
    // The id is copied while the job still waits, so nothing has to be read through the pointer
    // once other threads are working on the job.
    const QUuid id = job->id();
    pool.beginJobs();
    EXPECT_EQ(pool.waitingCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return hasFinished(id); }));
    cache.finishPass();
    EXPECT_EQ(node.evaluations.load(), 1);
    EXPECT_EQ(cache.dirtyType(), 0u);
    // The input port is unconnected, so evaluate takes width 1 rather than an input's width plus
    // one.
    EXPECT_EQ(static_cast<Raster*>(cache.outputRecord(1)->selectionData(0)->data())->width(), 1u);
}

TEST_F(PoolFixture, WaitingJobsAreFoundByCacheAndStartedWhenUpdated)
{
    test::ChainNode a, b;
    NodeCache ca(&a, nullptr), cb(&b, nullptr);
    ca.markWashing();
    GraphEvaluationJob* job = pool.createJob(&ca);
    EXPECT_EQ(pool.findJobForCache(&ca, EvaluationData::Evaluate), job);
    // The lookup matches the mode as well as the cache: this job holds an Evaluate step for the
    // cache but no AfterChildren step.
    EXPECT_EQ(pool.findJobForCache(&ca, EvaluationData::AfterChildren), nullptr);
    EXPECT_EQ(pool.findJobForCache(&cb, EvaluationData::Evaluate), nullptr);
    // An update of an id the table does not hold changes nothing.
    pool.updateEvaluation(QUuid::createUuid());
    EXPECT_EQ(pool.waitingCount(), 1);
    const QUuid id = job->id();
    // Updating a waiting job by its id starts it, without a call to beginJobs.
    pool.updateEvaluation(id);
    EXPECT_EQ(pool.waitingCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return hasFinished(id); }));
    EXPECT_EQ(pool.findJobForCache(&ca, EvaluationData::Evaluate), nullptr);
    ca.finishPass();
    EXPECT_EQ(a.evaluations.load(), 1);
}

TEST_F(PoolFixture, BeginningWithNothingWaitingKeepsTheLog)
{
    test::ChainNode node;
    NodeCache cache(&node, nullptr);
    cache.markWashing();
    std::atomic<int>& logged = countLogs();
    const QUuid id = pool.createJob(&cache)->id();
    pool.beginJobs();
    // The finished notice and the log are separate signals, so both are waited for before the log
    // is read.
    ASSERT_TRUE(waitUntil([&] { return hasFinished(id) && logged.load() == 1; }));
    cache.finishPass();
    const int lines = pool.log().entries.size();
    EXPECT_EQ(lines, 1);
    pool.beginJobs();
    EXPECT_EQ(pool.log().entries.size(), lines);
}

TEST_F(PoolFixture, AJobWaitsForItsPrerequisite)
{
    test::ChainNode a, b;
    NodeCache ca(&a, nullptr), cb(&b, nullptr);
    std::atomic<bool> release{false};
    // Keeps a worker inside the first node until the flag is set, so the second job's state can be
    // checked while its prerequisite is certainly unfinished.
    a.hook = [&release](NodeCache*) {
        while (!release.load())
            QThread::usleep(100);
    };
    ca.markWashing();
    cb.markWashing();
    std::atomic<int>& logged = countLogs();
    GraphEvaluationJob* first = pool.createJob(&ca);
    GraphEvaluationJob* second = pool.createJob(&cb);
    // Set before beginJobs, which would otherwise be free to start both jobs at once.
    second->addPrerequisite(first);
    const QUuid firstId = first->id(), secondId = second->id();
    pool.beginJobs();
    EXPECT_EQ(pool.waitingCount(), 1);
    EXPECT_EQ(b.evaluations.load(), 0);
    release = true;
    ASSERT_TRUE(waitUntil([&] { return hasFinished(firstId) && hasFinished(secondId); }));
    // Both jobs end up in one published log with two entries, although the second started only
    // after the first had ended.
    ASSERT_TRUE(waitUntil([&] { return logged.load() == 1; }));
    EXPECT_EQ(b.evaluations.load(), 1);
    EXPECT_EQ(pool.log().entries.size(), 2);
    ca.finishPass();
    cb.finishPass();
}

TEST_F(PoolFixture, CancellingAllDisposesOfWaitingJobsAndLetsRunningOnesComplete)
{
    test::ChainNode a, b;
    NodeCache ca(&a, nullptr), cb(&b, nullptr);
    std::atomic<bool> entered{false}, release{false};
    a.hook = [&](NodeCache*) {
        entered = true;
        while (!release.load())
            QThread::usleep(100);
    };
    ca.markWashing();
    cb.markWashing();
    std::atomic<int>& logged = countLogs();
    GraphEvaluationJob* running = pool.createJob(&ca);
    GraphEvaluationJob* waiting = pool.createJob(&cb);
    waiting->addPrerequisite(running);
    bool waitingGone = false;
    QObject::connect(waiting, &QObject::destroyed, [&waitingGone] { waitingGone = true; });
    const QUuid runningId = running->id();
    const QUuid waitingId = waiting->id();
    pool.beginJobs();
    // The cancel must find the first job already inside its node. Had no worker picked it up yet,
    // it would complete unrun and the counts below would differ.
    ASSERT_TRUE(waitUntil([&] { return entered.load(); }));
    pool.cancelAllJobs();
    EXPECT_EQ(pool.waitingCount(), 0);
    EXPECT_TRUE(hasFinished(waitingId)); // told at once, never run
    release = true;
    // Waits for at least one log rather than exactly one, so that a surplus log shows up in the
    // exact check further down and not as a timeout here.
    ASSERT_TRUE(waitUntil([&] { return hasFinished(runningId) && waitingGone && logged.load() >= 1; }));
    // Nothing runs or waits any more, so nothing more can be logged.
    ASSERT_TRUE(waitUntil([&] { return pool.runningCount() == 0 && pool.waitingCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(logged.load(), 1);
    EXPECT_EQ(pool.runningCount(), 0);
    // The one entry belongs to the job that ran; the job cancelled while waiting leaves none.
    EXPECT_EQ(pool.log().entries.size(), 1);
    EXPECT_EQ(b.evaluations.load(), 0);
    ca.finishPass();
    cb.finishPass();
    EXPECT_EQ(ca.dirtyType(), 0u);
    // The second node was not evaluated, so its cache keeps bit 0x80, while the first was already
    // evaluating when the cancel came and ends clean.
    EXPECT_TRUE(cb.dirtyType() & 0x80u);
}

// Renders can hold every thread of Qt's pool for a long time. A job that is
// started but that no worker has picked up yet completes, unrun, within the
// cancel, so the wait for idle that follows a cancel waits for nobody.
TEST_F(PoolFixture, ACancelledJobNoWorkerHasStartedCompletesWithoutAThread)
{
    // Row 0 cancels the jobs of one cache, row 1 cancels all of them. The row number decides below
    // whether the other job is still owed a run.
    const std::vector<std::function<void(EvaluationPool&, NodeCache*)>> cancels = {
        [](EvaluationPool& p, NodeCache* c) { p.cancelJobs(c); },
        [](EvaluationPool& p, NodeCache*) { p.cancelAllJobs(); },
    };
    for (size_t row = 0; row < cancels.size(); ++row) {
        SCOPED_TRACE(row);
        test::ChainNode node, other;
        NodeCache cache(&node, nullptr), otherCache(&other, nullptr);
        cache.markWashing();
        otherCache.markWashing();
        QUuid id, otherId;
        {
            // The hold lasts to the end of this block, so the checks inside it are made while no
            // worker can take a job. The evaluation counts are read after it, when a job wrongly
            // left behind could have run.
            test::PoolHold hold;
            id = pool.createJob(&cache)->id();
            otherId = pool.createJob(&otherCache)->id();
            pool.beginJobs();
            EXPECT_EQ(pool.waitingCount(), 0);
            // Started jobs have left the waiting table but still count as work, so the pool is not
            // idle even though nothing is executing. A limit of 0 asks without blocking.
            EXPECT_FALSE(pool.waitForIdle(0)) << "both jobs wait for a worker";
            cancels[row](pool, &cache);
            if (row == 0) {
                // The other client's job is real work, still owed a thread.
                EXPECT_FALSE(pool.waitForIdle(0));
                EXPECT_TRUE(waitUntil([&] { return hasFinished(id); }));
                EXPECT_FALSE(hasFinished(otherId));
                pool.cancelJobs(&otherCache);
            }
            EXPECT_TRUE(pool.waitForIdle(0)) << "no run is left while the pool is held";
            ASSERT_TRUE(waitUntil([&] { return hasFinished(id) && hasFinished(otherId); }));
            EXPECT_TRUE(waitUntil([&] { return pool.runningCount() == 0; }));
        }
        cache.finishPass();
        otherCache.finishPass();
        EXPECT_EQ(node.evaluations.load(), 0);
        EXPECT_EQ(other.evaluations.load(), 0);
        EXPECT_TRUE(cache.dirtyType() & 0x80u) << "a cut pass leaves its cache to be evaluated again";
    }
}

TEST_F(PoolFixture, OverlappingClientsPublishOneLogWithBothJobs)
{
    test::ChainNode a, b;
    NodeCache ca(&a, nullptr), cb(&b, nullptr);
    std::atomic<bool> release{false};
    // Holds the first client's job open while the second client's job starts and ends. The second
    // job needs a worker of its own for this, as the first one is occupied.
    a.hook = [&release](NodeCache*) {
        while (!release.load())
            QThread::usleep(100);
    };
    ca.markWashing();
    cb.markWashing();
    std::atomic<int>& logged = countLogs();
    const QUuid first = pool.createJob(&ca)->id();
    pool.beginJobs();
    const QUuid second = pool.createJob(&cb)->id();
    pool.beginJobs();
    ASSERT_TRUE(waitUntil([&] { return hasFinished(second); }));
    // The second job is done, but the log is held back while the first still runs. Once that ends,
    // a single log carries both entries.
    EXPECT_EQ(logged.load(), 0);
    release = true;
    ASSERT_TRUE(waitUntil([&] { return hasFinished(first) && logged.load() == 1; }));
    const EvaluationLog log = pool.log();
    ASSERT_EQ(log.entries.size(), 2);
    EXPECT_TRUE(log.timeStamp.isValid());
    ca.finishPass();
    cb.finishPass();
}

TEST_F(PoolFixture, CancellingOneClientLeavesAnothersPass)
{
    test::ChainGraph mine(30), theirs(30);
    // Node 2 holds my pass until the cancel is issued, so the cancel always
    // lands inside it however the threads are scheduled.
    std::atomic<bool> started{false}, cancelIssued{false};
    mine.nodes[2]->hook = [&started, &cancelIssued](NodeCache*) {
        started = true;
        while (!cancelIssued.load())
            QThread::usleep(100);
    };
    for (test::ChainGraph* g : {&mine, &theirs}) {
        // While this flag is set the graph cache queues changes to its graph instead of applying
        // them, so the member list stays put during the pass. It is cleared again after the job
        // has finished.
        g->cache->setIsEvaluating(true);
        g->cache->markWashing();
    }
    const QUuid myJob = pool.createJob(mine.cache.get())->id();
    const QUuid theirJob = pool.createJob(theirs.cache.get())->id();
    pool.beginJobs();
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
    pool.cancelJobs(mine.cache.get());
    // Set only after the cancel has returned. The other way round, node 2 could go on and the pass
    // might complete before the cancel reached it.
    cancelIssued = true;
    ASSERT_TRUE(waitUntil([&] { return hasFinished(myJob) && hasFinished(theirJob); }));
    for (test::ChainGraph* g : {&mine, &theirs}) {
        g->cache->setIsEvaluating(false);
        g->cache->finishPass();
    }
    EXPECT_LT(mine.nodes.last()->evaluations.load(), 1);
    EXPECT_NE(mine.cacheOf(29)->dirtyType(), 0u);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(theirs.cacheOf(i)->dirtyType(), 0u);
        // Each node adds one pixel to its input's width, so node 0 gives 1 and node 29 gives 30. A
        // wrong width would mean the other client's cancel had disturbed this chain.
        EXPECT_EQ(theirs.output(i)->width(), unsigned(i + 1));
    }
}

TEST_F(PoolFixture, ClosingAProjectWaitsUntilNoJobRuns)
{
    test::ChainGraph chain(50);
    std::atomic<bool> inHook{false};
    // Atomic because the hooks read it on worker threads. It is assigned before beginJobs, so a
    // running hook does not find it null.
    std::atomic<EvaluationJob*> job{nullptr};
    for (test::ChainNode* n : chain.nodes)
        // A step runs until the close cancels its job, however long a GUI
        // thread held up by a loaded machine takes to close; the cancel
        // ends the chain early.
        n->hook = [&inHook, &job](NodeCache*) {
            inHook = true;
            QElapsedTimer held;
            held.start();
            // Cancelling sends no notice: the step watches the flag itself,
            // giving the thread up between looks; the limit only ends a fault.
            while (!job.load()->isCancelled() && held.elapsed() < 10000)
                std::this_thread::yield();
            inHook = false;
        };
    chain.cache->setIsEvaluating(true);
    chain.cache->markWashing();
    job = pool.createJob(chain.cache.get());
    const QUuid id = job.load()->id();
    pool.beginJobs();
    ASSERT_TRUE(waitUntil([&] { return inHook.load(); }));
    pool.projectWillClose(nullptr);
    // Checked without polling: projectWillClose must itself have blocked until the step left its
    // hook.
    EXPECT_FALSE(inHook.load());
    EXPECT_TRUE(pool.waitForIdle(0));
    ASSERT_TRUE(waitUntil([&] { return hasFinished(id); }));
    chain.cache->setIsEvaluating(false);
    chain.cache->finishPass();
    // The hook sits on all 50 nodes and lets go once the job is cancelled, so a count of 0 on the
    // last node shows that the rest of the chain was skipped.
    EXPECT_LT(chain.nodes.last()->evaluations.load(), 1);
}

TEST_F(PoolFixture, ProgressRisesToTheStepCount)
{
    test::ChainGraph chain(40);
    QVector<QPair<int, int>> reports;
    std::mutex reportLock;
    // Reports arrive on the emitting thread through the direct connection, so the list is locked
    // both here and where it is read.
    QObject::connect(&pool, &EvaluationPool::progress, &pool, [&](int done, int total) {
        std::lock_guard<std::mutex> lock(reportLock);
        reports.append({done, total});
    }, Qt::DirectConnection);
    chain.cache->markWashing();
    GraphEvaluationJob* job = pool.createJob(chain.cache.get());
    const int steps = job->steps().size();
    // The 40 member nodes give one step each, and the graph's own cache adds one before them and
    // one after: 40 + 2 = 42.
    EXPECT_EQ(steps, 42);
    const QUuid id = job->id();
    pool.beginJobs();
    ASSERT_TRUE(waitUntil([&] { return hasFinished(id); }));
    chain.cache->finishPass();
    std::lock_guard<std::mutex> lock(reportLock);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last(), qMakePair(steps, steps));
    // Neighbouring reports may repeat the same count, but the count may not fall.
    for (int i = 1; i < reports.size(); ++i)
        EXPECT_LE(reports[i - 1].first, reports[i].first);
}

} // namespace evaluation_pool_test
} // namespace krel
