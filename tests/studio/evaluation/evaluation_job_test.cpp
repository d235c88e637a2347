/*
 * Runs evaluation jobs directly on the test's thread, without a pool, over caches that belong to
 * no scene. A cache is first marked washing, which takes its dirty bits into the pass, then added
 * to a job as a step, and run() works through the steps in order. Ending the pass with
 * finishPass() shows what the job left behind: a cache it evaluated comes out clean, one it
 * skipped comes out dirty again. Jobs can also wait for others, either as prerequisites or because
 * they were split off.
 */
#include "evaluation_test_nodes.h"

#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/node_cache.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace krel {
namespace evaluation_job_test {

// A new cache starts out dirty. One pass that ends clean removes those first bits, so a test that
// marks the cache afterwards knows exactly which bits the job will see.
void settle(NodeCache& cache)
{
    cache.markWashing();
    cache.markClean();
}

TEST(EvaluationJobRun, AJobWithoutStepsCompletesAtOnce)
{
    GraphEvaluationJob job(QStringLiteral("empty"));
    // run() completes before it returns, so the spy has to be attached first.
    QSignalSpy completed(&job, &EvaluationJob::evaluationCompleted);
    job.run();
    ASSERT_EQ(completed.count(), 1);
    EXPECT_EQ(completed.first().first().value<EvaluationJob*>(), &job);
    EXPECT_TRUE(job.hasFinished());
}

TEST(EvaluationJobRun, ACancelledJobRunsNoStepButStillCompletes)
{
    test::ChainNode a, b;
    NodeCache ca(&a, nullptr), cb(&b, nullptr);
    ca.markWashing();
    cb.markWashing();
    GraphEvaluationJob job(QStringLiteral("cancelled"));
    job.addEvaluationData(EvaluationData(&ca, EvaluationData::Evaluate));
    job.addEvaluationData(EvaluationData(&cb, EvaluationData::Evaluate));
    QSignalSpy completed(&job, &EvaluationJob::evaluationCompleted);
    // Cancelled before run(), so both steps end up in skippedSteps() and none counts as run.
    job.cancelEvaluation();
    job.run();
    EXPECT_EQ(completed.count(), 1);
    EXPECT_TRUE(job.isCancelled());
    EXPECT_EQ(a.evaluations.load(), 0);
    EXPECT_EQ(job.stepsRun(), 0);
    EXPECT_EQ(job.skippedSteps().size(), 2);
    // The caches the job never reached are dirty again, not clean.
    ca.finishPass();
    EXPECT_FALSE(ca.isWashing());
    EXPECT_TRUE(ca.dirtyType() & 0x80u);
}

TEST(EvaluationJobRun, ACancelInsideAStepStopsBeforeTheNext)
{
    test::ChainNode a, b;
    NodeCache ca(&a, nullptr), cb(&b, nullptr);
    ca.markWashing();
    cb.markWashing();
    GraphEvaluationJob job(QStringLiteral("cut"));
    job.addEvaluationData(EvaluationData(&ca, EvaluationData::Evaluate));
    job.addEvaluationData(EvaluationData(&cb, EvaluationData::Evaluate));
    // The cancel comes from within the first step. That step is finished and its data kept, and
    // the job looks at the cancel again before it would start the second.
    a.hook = [&job](NodeCache*) { job.cancelEvaluation(); };
    job.run();
    EXPECT_EQ(a.evaluations.load(), 1);
    EXPECT_EQ(b.evaluations.load(), 0);
    EXPECT_EQ(job.stepsRun(), 1);
    ASSERT_EQ(job.skippedSteps().size(), 1);
    EXPECT_EQ(job.skippedSteps().first().cache, &cb);
    ca.finishPass();
    cb.finishPass();
    EXPECT_EQ(ca.dirtyType(), 0u);
    EXPECT_NE(ca.data(1, 0), nullptr);
    EXPECT_NE(cb.dirtyType(), 0u);
}

TEST(EvaluationJobRun, WithoutTheEvaluateBitOnlyTheTimingIsUpdated)
{
    test::ChainNode a;
    NodeCache cache(&a, nullptr);
    settle(cache);
    cache.markDirty(0x2);
    cache.markWashing();
    // Guards the test's premise: if the settled cache still carried 0x80, the node would be
    // evaluated and the case would prove nothing.
    ASSERT_FALSE(cache.washingDirtyType() & 0x80u);
    GraphEvaluationJob job(QStringLiteral("timing"));
    job.addEvaluationData(EvaluationData(&cache, EvaluationData::Evaluate));
    job.run();
    EXPECT_EQ(a.evaluations.load(), 0);
    EXPECT_TRUE(cache.lastEvaluationTime().isValid());
    cache.markClean();
}

TEST(EvaluationJobRun, DisabledCachesTakeTheDisabledEvaluation)
{
    test::ChainNode a;
    // Parameter 1 set to false is what makes isEnabled() answer false below.
    a.setParameterValue(1, false);
    NodeCache cache(&a, nullptr);
    cache.markWashing();
    GraphEvaluationJob job(QStringLiteral("disabled"));
    job.addEvaluationData(EvaluationData(&cache, EvaluationData::Evaluate));
    EXPECT_FALSE(cache.isEnabled());
    job.run();
    EXPECT_EQ(a.evaluations.load(), 0);
    cache.markClean();
}

TEST(EvaluationJobRun, NodesThatCannotEvaluateLoseTheirData)
{
    Node node("krel.test.needy", 0);
    // This input is not optional and nothing is connected to it, so the node cannot evaluate.
    node.addDataPort(new Port(nullptr, DataRaster, 0, "In", InputDirection));
    node.addDataPort(new Port(nullptr, DataRaster, 1, "Out", OutputDirection));
    NodeCache cache(&node, nullptr);
    // Gives the cache a 5 by 5 raster to lose; without it the empty result at the end would show
    // nothing.
    cache.setData(1, new Raster(5, 5, Gray8, Color()), true, 0);
    settle(cache);
    cache.markDirty(0x80);
    cache.markWashing();
    GraphEvaluationJob job(QStringLiteral("needy"));
    job.addEvaluationData(EvaluationData(&cache, EvaluationData::Evaluate));
    job.run();
    EXPECT_EQ(job.stepsRun(), 1);
    cache.finishPass();
    EXPECT_TRUE(cache.isEmpty());
    // The old raster gives way to an empty one rather than to null, so data() can still be read,
    // and the step counts as run although the node never evaluated.
    EXPECT_EQ(static_cast<Raster*>(cache.data(1, 0))->width(), 0u);
}

struct QualityCase
{
    int contextQuality;
    int attributes;
    unsigned int bits;
    int expected;
};

class EvaluationJobQuality : public ::testing::TestWithParam<QualityCase>
{
};

TEST_P(EvaluationJobQuality, DraftOnlyForDraftCapableNodesAskingForIt)
{
    const QualityCase c = GetParam();
    Node node("krel.test.node", c.attributes);
    NodeCache cache(&node, nullptr);
    settle(cache);
    cache.markDirty(int(c.bits));
    cache.markWashing();
    GraphEvaluationJob job(QStringLiteral("quality"));
    EvaluationContext context;
    context.quality = EvaluationQuality(c.contextQuality);
    job.setContext(context);
    job.addEvaluationData(EvaluationData(&cache, EvaluationData::Evaluate));
    job.run();
    EXPECT_EQ(cache.quality(), c.expected);
    cache.markClean();
}

// Quality 0 comes out only when the context asks for 0, the node has attribute 0x200000 and the
// dirty bits include 0x1000000. The other three rows each drop one of these, in turn the context,
// the attribute and the bit, and all give 2.
INSTANTIATE_TEST_SUITE_P(Cases, EvaluationJobQuality,
                         ::testing::Values(QualityCase{2, 0x200000, 0x1000080, 2}, QualityCase{0, 0x200000, 0x1000080, 0},
                                           QualityCase{0, 0, 0x1000080, 2}, QualityCase{0, 0x200000, 0x80, 2}));

TEST(EvaluationJobSplit, TheCutStepsRunInANewJobAfterTheFirst)
{
    test::ChainNode a, b, c;
    NodeCache ca(&a, nullptr), cb(&b, nullptr), cc(&c, nullptr);
    GraphEvaluationJob job(QStringLiteral("Root job"));
    for (NodeCache* cache : {&ca, &cb, &cc})
        job.addEvaluationData(EvaluationData(cache, EvaluationData::Evaluate));
    // The job holds no AfterChildren step for this cache, so there is nowhere to cut: the result
    // is null and the job keeps its three steps.
    EXPECT_EQ(job.splitJobAtCache(&cb, EvaluationData::AfterChildren), nullptr);
    // The named step and all after it move to the new job, here cb and cc, and ca stays behind.
    // The caller owns the returned job.
    std::unique_ptr<GraphEvaluationJob> split(job.splitJobAtCache(&cb, EvaluationData::Evaluate));
    ASSERT_TRUE(split);
    EXPECT_EQ(split->description(), QStringLiteral("Split Root job"));
    ASSERT_EQ(job.steps().size(), 1);
    EXPECT_EQ(job.steps().first().cache, &ca);
    ASSERT_EQ(split->steps().size(), 2);
    EXPECT_EQ(split->steps().at(0).cache, &cb);
    EXPECT_EQ(split->steps().at(1).cache, &cc);
    // The moved cache must point to the job that now holds its step, or later lookups would end at
    // the old one.
    EXPECT_EQ(cb.evaluationJob(), split.get());
    EXPECT_EQ(split->findJobForCache(&cc, EvaluationData::Evaluate), split.get());
    EXPECT_FALSE(split->isReadyForEvaluation());
    QSignalSpy ready(split.get(), &EvaluationJob::readyForEvaluation);
    // The split job waits for the one it was cut from, so finishing the remaining step is what
    // makes it ready.
    job.run();
    EXPECT_EQ(ready.count(), 1);
    EXPECT_TRUE(split->isReadyForEvaluation());
}

TEST(EvaluationJobPrerequisites, TwoPrerequisitesMakeTheJobReadyOnce)
{
    GraphEvaluationJob first(QStringLiteral("1")), second(QStringLiteral("2")), last(QStringLiteral("3"));
    last.addPrerequisite(&first);
    last.addPrerequisite(&second);
    EXPECT_EQ(last.prerequisites(), 2);
    QSignalSpy ready(&last, &EvaluationJob::readyForEvaluation);
    first.run();
    // One of the two prerequisites is still open, so the job must not be announced yet; the second
    // one to complete releases it, with the job's own id in the signal.
    EXPECT_EQ(ready.count(), 0);
    second.run();
    ASSERT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.first().first().toUuid(), last.id());
    EXPECT_NE(first.id(), second.id());
}

TEST(EvaluationJobLog, LinesComeFromWhatWasNotedWhenStepsWereAdded)
{
    test::ChainNode a("Named");
    // Held by pointer so that it can be destroyed between the run and the writing of the log.
    auto cache = std::make_unique<NodeCache>(&a, nullptr);
    cache->markWashing();
    GraphEvaluationJob job(QStringLiteral("log"));
    job.addEvaluationData(EvaluationData(cache.get(), EvaluationData::Evaluate));
    job.setThread(3);
    job.run();
    cache->markClean();
    cache.reset(); // the log reads no cache
    EvaluationLog log;
    job.writeToLog(log);
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_EQ(log.entries[0].name, QStringLiteral("Named"));
    EXPECT_EQ(log.entries[0].type, QStringLiteral("krel.test.chain"));
    EXPECT_EQ(log.entries[0].thread, 3);
    EXPECT_EQ(log.entries[0].mode, 0);
    EXPECT_GT(log.entries[0].time, 0);
}

TEST(EvaluationJobRun, LibraryJobsCompleteAtOnce)
{
    // Has no graph steps to run, so completing is all that run() has to show, even with a null
    // argument.
    LibraryEvaluationJob job(nullptr);
    QSignalSpy completed(&job, &EvaluationJob::evaluationCompleted);
    job.run();
    EXPECT_EQ(completed.count(), 1);
    EXPECT_TRUE(job.description().isEmpty());
}

} // namespace evaluation_job_test
} // namespace krel
