// Evaluation on the pool while the GUI thread keeps editing and cancels
// passes at random points.

#include "evaluation_test_nodes.h"

#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/evaluation_pool.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <mutex>
#include <random>

namespace krel {
namespace background_evaluation_test {

// Runs two chains of nodes through one EvaluationPool living on its own thread, while the test's
// thread edits parameters and cancels. A Client takes its cache through a pass: start() marks it
// and queues a job, the pool reports the job's id to Finished, and only then may finish() close
// the pass and check() inspect the members. The edited chain is cancelled each round, whereas the
// other must complete uncancelled. A last undisturbed pass shows that the cancelled work was only
// postponed.
struct Client
{
    explicit Client(int count) : chain(count) {}
    // Starts a pass when none is in flight.
    void start(EvaluationPool& pool)
    {
        // The cache enters its pass before the job is created and begun, so the marks are in place
        // by the time a worker reaches it.
        chain.cache->setIsEvaluating(true);
        chain.cache->markWashing();
        job = pool.createJob(chain.cache.get())->id();
        pool.beginJobs();
    }
    void finish()
    {
        chain.cache->setIsEvaluating(false);
        chain.cache->finishPass();
        // A null id means that no pass is in flight, which is what the test looks at before
        // starting this client again.
        job = QUuid();
    }
    // Every member is out of its pass, and a clean one holds what its node
    // asks for now.
    void check(const char* when) const
    {
        for (int i = 0; i < chain.nodes.size(); ++i) {
            NodeCache* c = chain.cacheOf(i);
            ASSERT_FALSE(c->isWashing()) << when << " member " << i;
            // A dirty member may hold an older result after a cancel or an edit, so its output is
            // not compared.
            if (c->dirtyType() != 0)
                continue;
            const auto* out = static_cast<const Raster*>(c->outputRecord(1)->selectionData(0)->data());
            ASSERT_NE(out, nullptr) << when << " member " << i;
            // The size identifies the member and its parameter: member 3 is 4 wide, and a
            // parameter of 0 gives height 1 because of the lower limit.
            ASSERT_EQ(out->width(), unsigned(i + 1)) << when << " member " << i;
            const double height = std::max(1.0, chain.nodes[i]->parameterValue(2).toDouble());
            ASSERT_EQ(out->height(), unsigned(height)) << when << " member " << i;
        }
    }

    test::ChainGraph chain;
    QUuid job;
};

// Written by the pool's signal on whatever thread emits it and read by the test's thread, so each
// access takes the lock. cancelled() gives false for an unknown id, so has() must be asked first.
struct Finished
{
    void add(const QUuid& id, bool cancelled)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ids.insert(id, cancelled);
    }
    bool has(const QUuid& id)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_ids.contains(id);
    }
    bool cancelled(const QUuid& id)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_ids.value(id);
    }

private:
    std::mutex m_lock;
    QHash<QUuid, bool> m_ids;
};

TEST(BackgroundEvaluation, RandomCancelsLeaveEveryCacheCleanOrDirty)
{
    QThread thread;
    EvaluationPool pool;
    pool.moveToThread(&thread);
    thread.start();
    Finished finished;
    // A direct connection records the result at once on the emitting thread, without waiting for
    // an event loop.
    QObject::connect(&pool, &EvaluationPool::jobFinished, &pool,
                     [&finished](QUuid id, bool cancelled) { finished.add(id, cancelled); }, Qt::DirectConnection);
    std::atomic<int> lastDone{0}, lastTotal{0};
    QObject::connect(&pool, &EvaluationPool::progress, &pool, [&](int done, int total) {
        lastDone = done;
        lastTotal = total;
    }, Qt::DirectConnection);

    Client edited(200), other(25);
    // A fixed seed repeats the same edits and delays in each run, although thread timing still
    // varies.
    std::mt19937 random(20261214);
    const int rounds = 500;
    for (int round = 0; round < rounds; ++round) {
        edited.start(pool);
        if (!other.job.isNull() && finished.has(other.job)) {
            // Cancelling is done per cache, so the edited client's cancels must not reach this
            // job.
            ASSERT_FALSE(finished.cancelled(other.job));
            other.finish();
            other.check("other");
            other.chain.nodes[int(random() % 25)]->setParameterValue(2, double(random() % 4));
        }
        if (other.job.isNull())
            other.start(pool);
        // Edit while the job runs, then cancel at a random point.
        const int edits = int(random() % 3);
        for (int e = 0; e < edits; ++e)
            edited.chain.nodes[int(random() % 200)]->setParameterValue(2, double(random() % 5));
        QThread::usleep(unsigned(random() % 1500));
        // The job may already be done by now. Both outcomes end in jobFinished, so the loop below
        // waits for the id and not for a cancelled state.
        pool.cancelJobs(edited.chain.cache.get());
        QElapsedTimer timer;
        timer.start();
        while (!finished.has(edited.job) && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        ASSERT_TRUE(finished.has(edited.job)) << "round " << round;
        // The pass is closed first, because check() requires that no member is still washing.
        edited.finish();
        edited.check("edited");
        // No event loop runs in this test, so objects released with deleteLater() are flushed by
        // hand.
        if (round % 50 == 0)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A last pass of each, uncancelled, brings everything up to date.
    QElapsedTimer timer;
    timer.start();
    while (!other.job.isNull() && !finished.has(other.job) && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    if (!other.job.isNull()) {
        ASSERT_FALSE(finished.cancelled(other.job));
        other.finish();
    }
    pool.waitForIdle();
    QCoreApplication::processEvents();
    edited.start(pool);
    const QUuid last = edited.job;
    timer.restart();
    while (!finished.has(last) && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    ASSERT_TRUE(finished.has(last));
    edited.finish();
    edited.check("final");
    // Unlike check(), which skips dirty members, this demands that all 200 are clean.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(edited.chain.cacheOf(i)->dirtyType(), 0u) << i;
    EXPECT_GT(lastTotal.load(), 0);
    EXPECT_EQ(lastDone.load(), lastTotal.load());

    // The thread is stopped only once the pool is idle, and joined before the locals that its
    // callbacks use are destroyed.
    pool.waitForIdle();
    thread.quit();
    thread.wait();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace background_evaluation_test
} // namespace krel
