// The sequence exporter evaluates one frame per job over a range, reports
// each frame and its progress, and ends itself.

#include "evaluation_test_nodes.h"
#include "pool_thread.h"

#include "studio/evaluation/cache_sequence_exporter.h"
#include "studio/evaluation/evaluation_job.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <atomic>

namespace krel::test {
namespace cache_sequence_exporter_test {

// Logs what the exporter signals, in order of arrival, so that a test can check it after the
// exporter is gone. The lambdas capture this, so a Record must keep its address and outlive the
// exporter's signals.
struct Record
{
    explicit Record(CacheSequenceExporter* exporter) : exporter(exporter)
    {
        QObject::connect(exporter, &CacheSequenceExporter::frameComplete,
                         [this](NodeCache* cache, double frame) {
                             frames.append(frame);
                             cacheFrames.append(cache->frame());
                         });
        QObject::connect(exporter, &CacheSequenceExporter::frameCancelled,
                         [this](NodeCache*, double frame) { cancelledFrames.append(frame); });
        QObject::connect(exporter, &CacheSequenceExporter::progressUpdated,
                         [this](double value) { progress.append(value); });
        QObject::connect(exporter, &CacheSequenceExporter::exportComplete, [this] {
            ++completions;
            // Progress and frames come before the end.
            framesAtEnd = frames.size();
        });
    }
    // Turns null when the exporter is destroyed, which is how the tests see that it has deleted
    // itself.
    QPointer<CacheSequenceExporter> exporter;
    QList<double> frames, cacheFrames, cancelledFrames, progress;
    int completions = 0;
    // Stays -1 until the end is signalled, so a missing completion can't pass for one that came
    // after no frames.
    int framesAtEnd = -1;
};

struct RangeCase
{
    double start;
    double end;
    QList<double> frames;
    QList<double> progress;
};

class ExporterRange : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(ExporterRange, ReportsEveryFrameThenCompletesAndDeletesItself)
{
    PoolThread pools;
    ChainGraph chain(3);
    // Record connects after the exporter's constructor has returned, so the expected lists hold
    // only if nothing is signalled from inside that constructor.
    Record record(new CacheSequenceExporter(chain.cache.get(), GetParam().start, GetParam().end, &pools.pool));
    ASSERT_TRUE(spinUntil([&] { return record.exporter.isNull(); }));
    EXPECT_EQ(record.frames, GetParam().frames);
    EXPECT_EQ(record.cacheFrames, GetParam().frames);
    EXPECT_EQ(record.progress, GetParam().progress);
    EXPECT_EQ(record.completions, 1);
    EXPECT_EQ(record.framesAtEnd, GetParam().frames.size());
    EXPECT_TRUE(record.cancelledFrames.isEmpty());
    EXPECT_FALSE(chain.cache->isEvaluating());
    EXPECT_FALSE(chain.cache->isInPass());
}

// Frames go up by 1 from the start until one reaches or passes the end, and progress is (frame -
// start) / (end - start). With 0 to 2.5, frame 3 is still evaluated and reports 3 / 2.5 = 1.2, so
// progress may exceed 1. An empty or reversed range gives the start frame alone with progress 1,
// where the division would give no usable value.
INSTANTIATE_TEST_SUITE_P(Ranges, ExporterRange,
                         ::testing::Values(RangeCase{0, 2, {0, 1, 2}, {0, 0.5, 1}},
                                           RangeCase{0, 2.5, {0, 1, 2, 3}, {0, 0.4, 0.8, 1.2}},
                                           // One frame, which is all of the range.
                                           RangeCase{4, 4, {4}, {1}},
                                           RangeCase{5, 1, {5}, {1}}));

TEST(CacheSequenceExporter, CancelDuringTheFirstFrameReportsItThenCompletes)
{
    PoolThread pools;
    ChainGraph chain(3);
    std::atomic<bool> entered{false}, released{false};
    // Holds the middle node inside its evaluation on a pool thread, so the cancel below is sure to
    // fall within frame 0. The flags are atomic because the two threads share them.
    chain.nodes[1]->hook = [&](NodeCache*) {
        entered = true;
        while (!released.load())
            QThread::usleep(100);
    };
    Record record(new CacheSequenceExporter(chain.cache.get(), 0, 10, &pools.pool));
    ASSERT_TRUE(spinUntil([&] { return entered.load(); }));
    record.exporter->cancel();
    released = true;
    ASSERT_TRUE(spinUntil([&] { return record.exporter.isNull(); }));
    // The frame under way when cancel() came is still reported as complete, with progress 0 / 10 =
    // 0, and frames 1 to 10 never start.
    EXPECT_EQ(record.frames, QList<double>{0.0});
    EXPECT_EQ(record.progress, QList<double>{0.0});
    EXPECT_EQ(record.completions, 1);
}

TEST(CacheSequenceExporter, AFrameCutShortByAnotherClientIsReportedAsCancelled)
{
    PoolThread pools;
    ChainGraph chain(3);
    std::atomic<bool> entered{false}, released{false};
    // exchange() returns the old value, so only the first evaluation waits here and later ones
    // pass straight through.
    chain.nodes[0]->hook = [&](NodeCache*) {
        if (entered.exchange(true))
            return;
        while (!released.load())
            QThread::usleep(100);
    };
    Record record(new CacheSequenceExporter(chain.cache.get(), 0, 1, &pools.pool));
    ASSERT_TRUE(spinUntil([&] { return entered.load(); }));
    // Someone else cancels everything: the frame in flight stops early.
    pools.pool.cancelAllJobs();
    released = true;
    ASSERT_TRUE(spinUntil([&] { return record.exporter.isNull(); }));
    // An empty list yields -1 here, which fails the comparison instead of reading out of range.
    EXPECT_EQ(record.cancelledFrames.value(0, -1), 0.0);
    EXPECT_FALSE(record.frames.contains(0.0));
    EXPECT_EQ(record.completions, 1);
    EXPECT_FALSE(chain.cache->isInPass());
}

TEST(CacheSequenceExporter, WaitsForAnotherPassThatHoldsTheCache)
{
    PoolThread pools;
    ChainGraph chain(2);
    // Another client's pass holds the cache.
    chain.cache->setIsEvaluating(true);
    chain.cache->markWashing();
    Record record(new CacheSequenceExporter(chain.cache.get(), 0, 1, &pools.pool));
    // Gives the exporter time to start wrongly; without the wait, the two checks below would pass
    // before it had a chance to run.
    spinFor(50);
    EXPECT_TRUE(record.frames.isEmpty());
    EXPECT_EQ(chain.nodes[0]->evaluations.load(), 0);
    const QUuid held = pools.pool.createJob(chain.cache.get())->id();
    Q_UNUSED(held)
    pools.pool.beginJobs();
    // The single evaluation is that of the holder's own job, as the exporter is still waiting for
    // the pass to end.
    ASSERT_TRUE(spinUntil([&] { return chain.nodes[0]->evaluations.load() == 1; }));
    pools.pool.waitForIdle();
    spinFor(20);
    // The holder's job has to be over before its pass is ended; only then may the exporter take
    // the cache and run both of its frames.
    chain.cache->setIsEvaluating(false);
    chain.cache->finishPass();
    ASSERT_TRUE(spinUntil([&] { return record.exporter.isNull(); }));
    EXPECT_EQ(record.frames, (QList<double>{0.0, 1.0}));
}

TEST(CacheSequenceExporter, WithoutAPoolItCompletesAtOnce)
{
    ChainGraph chain(1);
    // With no pool no frame can run, yet the completion must still arrive after Record has
    // connected.
    Record record(new CacheSequenceExporter(chain.cache.get(), 0, 3, nullptr));
    ASSERT_TRUE(spinUntil([&] { return record.exporter.isNull(); }));
    EXPECT_EQ(record.completions, 1);
    EXPECT_TRUE(record.frames.isEmpty());
}

} // namespace cache_sequence_exporter_test
} // namespace krel::test
