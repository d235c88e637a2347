// The controller drives one graph cache: debounced evaluation on the pool,
// re-arming after changes made during a pass, frames and playback, draft
// previews, and cancellation that touches only its own jobs.

#include "evaluation_test_nodes.h"
#include "pass_gate.h"
#include "pool_thread.h"

#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/evaluation_job.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/integer_parameter.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <cmath>
#include <limits>

namespace krel::test {
namespace cache_controller_test {

using Gate = PassGate;

// Holds a chain of eight nodes, a pool on its own thread and a controller that connects them, and
// counts completed evaluations. Tests change a node or dispatch an event, then spin the event loop
// until the count or the controller's state shows the result. A PassGate can hold a pass inside a
// chosen node, which makes "during a pass" a definite moment. The controller is declared after the
// pool and the chain, so it is destroyed before them.
struct ControllerFixture : ::testing::Test
{
    ControllerFixture() : chain(8)
    {
        controller.setEvaluationPool(&pools.pool);
        QObject::connect(&controller, &CacheController::evalComplete, [this] { ++completions; });
    }
    ~ControllerFixture() override
    {
        // The controller lets go of the cache while the chain and the pool still exist.
        controller.setCache(nullptr);
    }
    // Starts on the cache and waits for the first evaluation.
    void startAndSettle()
    {
        controller.setCache(chain.cache.get());
        ASSERT_TRUE(spinUntil([this] { return completions == 1; }));
        // A completion can leave the evaluation timer armed, so waiting for the count alone could
        // let a leftover pass run into the test.
        spinUntil([this] { return !controller.evaluationTimer()->isActive() && !controller.isEvaluating(); });
        // Tests count from zero, so the first pass they cause is completion 1.
        completions = 0;
    }

    PoolThread pools;
    ChainGraph chain;
    CacheController controller;
    int completions = 0;
};

TEST_F(ControllerFixture, ABurstOfChangesStartsOneEvaluation)
{
    startAndSettle();
    const int before = chain.nodes[3]->evaluations.load();
    // The heights set are 2, 3, 4, 5 and 6. Only the last should be evaluated, as the checks for
    // one extra evaluation and height 6 show.
    for (int i = 0; i < 5; ++i)
        chain.nodes[3]->setParameterValue(2, double(2 + i));
    ASSERT_TRUE(spinUntil([this] { return completions == 1; }));
    // Waits on after the first completion, so that an unwanted second pass has time to show up.
    spinFor(80);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(chain.nodes[3]->evaluations.load(), before + 1);
    EXPECT_EQ(chain.output(3)->height(), 6u);
    EXPECT_FALSE(chain.cache->isDirty());
}

TEST_F(ControllerFixture, AChangeDuringAPassStartsExactlyOneMoreTenMillisecondsAfterCompletion)
{
    startAndSettle();
    Gate gate;
    gate.install(chain.nodes[4]);
    // Armed only after the first evaluation has settled, so the gate catches the pass started by
    // the next change.
    gate.armed = true;
    chain.nodes[1]->setParameterValue(2, 3.0);
    ASSERT_TRUE(spinUntil([&] { return gate.entered.load(); }));
    // Node 6 lies behind the gate at node 4 and is changed twice while the pass is held. Both
    // changes must end in one further pass that uses the last value, 5.
    chain.nodes[6]->setParameterValue(2, 4.0);
    chain.nodes[6]->setParameterValue(2, 5.0);
    // The timer fires during the pass and is absorbed.
    spinFor(40);
    // The pass is still held at the gate, so nothing can have completed.
    EXPECT_EQ(completions, 0);
    bool timerArmed = false;
    int interval = -1;
    // Slots run in the order they were connected, so the fixture has already raised the count and
    // the first completion is seen here as 1. Later completions return early and leave the
    // recorded values alone.
    QObject::connect(&controller, &CacheController::evalComplete, [&] {
        if (completions != 1)
            return;
        // The completion re-arms the timer after announcing itself.
        QTimer::singleShot(0, &controller, [&] {
            timerArmed = controller.evaluationTimer()->isActive();
            interval = controller.evaluationTimer()->interval();
        });
    });
    gate.release();
    ASSERT_TRUE(spinUntil([this] { return completions == 2; }));
    spinFor(80);
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(timerArmed);
    EXPECT_EQ(interval, CacheController::DirtyDelay);
    EXPECT_EQ(chain.output(6)->height(), 5u);
    EXPECT_FALSE(chain.cache->isDirty());
}

TEST_F(ControllerFixture, CancelEventCancelsOnlyItsOwnJobAndTheNextPassFinishesTheRest)
{
    startAndSettle();
    // Another client evaluates its own graph on the same pool.
    ChainGraph other(6);
    Gate otherGate;
    otherGate.install(other.nodes[2]);
    otherGate.armed = true;
    bool otherDone = false, otherCancelled = false;
    // This client does by hand what the controller does for its own cache, so it must also close
    // the pass itself further down.
    other.cache->setIsEvaluating(true);
    other.cache->markWashing();
    const QUuid otherJob = pools.pool.createJob(other.cache.get())->id();
    // Heard on this thread, like the controller hears its own.
    QObject receiver;
    // The queued connection runs the lambda on this thread while it spins, so plain bools are
    // enough. It is made before beginJobs(), so the end of the job cannot be missed.
    QObject::connect(&pools.pool, &EvaluationPool::jobFinished, &receiver, [&](QUuid id, bool cancelled) {
        if (id == otherJob) {
            otherCancelled = cancelled;
            otherDone = true;
        }
    }, Qt::QueuedConnection);
    pools.pool.beginJobs();
    // The other job is known to be inside a node before the controller starts its own, so both are
    // in flight when the cancel comes.
    ASSERT_TRUE(spinUntil([&] { return otherGate.entered.load(); }));

    Gate gate;
    gate.install(chain.nodes[2]);
    gate.armed = true;
    // Kept to show that the controller still holds the same data object after a cancelled pass and
    // the one that follows.
    const void* shownBefore = controller.cacheData().data();
    chain.nodes[0]->setParameterValue(2, 7.0);
    ASSERT_TRUE(spinUntil([&] { return gate.entered.load(); }));
    // Dispatched while node 2 is held, so the pass still has nodes ahead of it that the cancel can
    // leave for later.
    chain.cache->dispatchEvent(CacheController::CancelAndReevaluate, nullptr, nullptr);
    gate.release();
    otherGate.release();

    ASSERT_TRUE(spinUntil([&] { return otherDone; }));
    EXPECT_FALSE(otherCancelled);
    // Closing the pass comes before the look at the members, which must all be clean because this
    // job ran to its end.
    other.cache->setIsEvaluating(false);
    other.cache->finishPass();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(other.cacheOf(i)->dirtyType(), 0u) << i;

    // The cancelled pass announces nothing; the next one brings every
    // member up to date.
    ASSERT_TRUE(spinUntil([this] { return completions == 1; }));
    spinFor(60);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(controller.cacheData().data(), shownBefore);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(chain.cacheOf(i)->dirtyType(), 0u) << i;
        // Only node 0 was changed, to 7. The others keep height 1, so the pass after the cancel
        // must not have mixed up or lost results.
        EXPECT_EQ(chain.output(i)->height(), i == 0 ? 7u : 1u) << i;
    }
}

TEST_F(ControllerFixture, ACancelWhileCleanEndsWithoutANewEvaluation)
{
    startAndSettle();
    Gate gate;
    // Node 7 ends the chain of eight, so by the time the gate is entered no later member remains
    // for the cancel to stop.
    gate.install(chain.nodes[7]);
    gate.armed = true;
    chain.nodes[7]->setParameterValue(2, 3.0);
    ASSERT_TRUE(spinUntil([&] { return gate.entered.load(); }));
    chain.cache->dispatchEvent(CacheController::CancelAndReevaluate, nullptr, nullptr);
    gate.release();
    // Waits for the controller's state and not for a completion, as a cancelled pass may end
    // without announcing one.
    ASSERT_TRUE(spinUntil([this] { return !controller.isEvaluating(); }));
    spinFor(80);
    // The last member was reached, so the pass ran whole: nothing is left.
    EXPECT_FALSE(chain.cache->isDirty());
    EXPECT_FALSE(controller.evaluationTimer()->isActive());
    EXPECT_EQ(chain.output(7)->height(), 3u);
}

TEST_F(ControllerFixture, DestroyRequestDropsTheCache)
{
    startAndSettle();
    chain.cache->dispatchEvent(ModelWillBeDestroyed, nullptr, nullptr);
    // The controller drops its pointer while the event is being dispatched, with no spinning in
    // between. The fixture's own setCache(nullptr) then runs with no cache set.
    EXPECT_EQ(controller.cache(), nullptr);
    EXPECT_FALSE(controller.isActive());
}

// A scene-like graph: frame range in parameters 6 and 7, rate in 8.
struct SceneGraph
{
    SceneGraph(int first, int last, double rate)
    {
        // The range and rate are in place before the cache is created and given to a controller,
        // which reads them when it takes the scene.
        graph.addParameter(new IntegerParameter(CacheController::FirstFrameParameter, first, 0));
        graph.addParameter(new IntegerParameter(CacheController::LastFrameParameter, last, 0));
        graph.addParameter(new DoubleParameter(CacheController::FrameRateParameter, rate, 0));
        auto* node = new ChainNode();
        graph.insertNode(node);
        cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
    }
    ~SceneGraph()
    {
        // The cache is ended and freed here, while the graph that created it is still alive.
        cache->destroy();
        cache.reset();
    }
    // This attribute is what makes the controller treat the graph as a scene. The plain chain
    // graph lacks frames and playback.
    Graph graph{"krel.test.scene", Node::SceneAttribute};
    std::unique_ptr<GraphCache> cache;
};

struct PlayCase
{
    double rate;
    int interval;
};

class PlaybackTest : public ::testing::TestWithParam<PlayCase>
{
};

// Plays right after setting the cache, without waiting for an evaluation, so the interval must
// come from the scene's parameters and not from a finished pass.
TEST_P(PlaybackTest, FrameTimerRunsAtTheScenesRate)
{
    PoolThread pools;
    SceneGraph scene(0, 10, GetParam().rate);
    CacheController controller;
    controller.setEvaluationPool(&pools.pool);
    controller.setCache(scene.cache.get());
    ASSERT_EQ(controller.scene(), &scene.graph);
    controller.play();
    EXPECT_TRUE(controller.isPlaying());
    EXPECT_EQ(controller.frameTimerInterval(), GetParam().interval);
    controller.togglePlay();
    EXPECT_FALSE(controller.isPlaying());
    controller.setCache(nullptr);
}

// The interval is 1000 divided by the rate, cut to whole milliseconds: 24 gives 41.67 and so 41,
// 60 gives 16. Zero, negative and NaN rates have no usable interval and give 33, the same as 30
// frames per second.
INSTANTIATE_TEST_SUITE_P(Rates, PlaybackTest,
                         ::testing::Values(PlayCase{24.0, 41}, PlayCase{30.0, 33}, PlayCase{60.0, 16},
                                           PlayCase{0.0, 33}, PlayCase{-12.0, 33},
                                           PlayCase{std::numeric_limits<double>::quiet_NaN(), 33}));

// With a range of 0 to 2, stepping back from 0 wraps to 2 and stepping on from 2 wraps to 0.
// frameChanged comes at once with the request, while currentFrame() follows only when the pass for
// that frame is done, so the test spins between steps.
TEST(CacheControllerFrames, NavigationWrapsAndFollowsTheEvaluatedFrame)
{
    PoolThread pools;
    SceneGraph scene(0, 2, 30.0);
    CacheController controller;
    controller.setEvaluationPool(&pools.pool);
    int completions = 0;
    QList<double> frames;
    QObject::connect(&controller, &CacheController::evalComplete, [&] { ++completions; });
    QObject::connect(&controller, &CacheController::frameChanged, [&](double f) { frames.append(f); });
    controller.setCache(scene.cache.get());
    ASSERT_TRUE(spinUntil([&] { return completions == 1; }));

    // The frame being shown is not requested again.
    controller.gotoFrame(0.0);
    EXPECT_TRUE(frames.isEmpty());
    controller.gotoPreviousFrame();
    EXPECT_EQ(frames, QList<double>{2.0});
    ASSERT_TRUE(spinUntil([&] { return controller.currentFrame() == 2.0 && !controller.isEvaluating(); }));
    EXPECT_EQ(scene.cache->frame(), 2.0);
    controller.gotoNextFrame();
    EXPECT_EQ(frames, (QList<double>{2.0, 0.0}));
    ASSERT_TRUE(spinUntil([&] { return controller.currentFrame() == 0.0 && !controller.isEvaluating(); }));
    controller.gotoNextFrame();
    EXPECT_EQ(frames.last(), 1.0);
    // Asked for while frame 1 is still pending. The later request wins, and the controller settles
    // on 2.
    controller.gotoLastFrame();
    EXPECT_EQ(frames.last(), 2.0);
    ASSERT_TRUE(spinUntil([&] { return controller.currentFrame() == 2.0 && !controller.isEvaluating(); }));
    controller.setCache(nullptr);
}

TEST(CacheControllerFrames, AskingForTheShownFrameWhileAnotherIsPendingStaysThere)
{
    PoolThread pools;
    SceneGraph scene(0, 4, 30.0);
    CacheController controller;
    controller.setEvaluationPool(&pools.pool);
    int completions = 0;
    QList<double> frames;
    QObject::connect(&controller, &CacheController::evalComplete, [&] { ++completions; });
    QObject::connect(&controller, &CacheController::frameChanged, [&](double f) { frames.append(f); });
    controller.setCache(scene.cache.get());
    ASSERT_TRUE(spinUntil([&] { return completions == 1 && !controller.isEvaluating(); }));
    ASSERT_EQ(controller.currentFrame(), 0.0);

    // Within the frame delay the user goes to 3 and back to 0.
    controller.gotoFrame(3.0);
    // Frame 0 is still the one shown, but 3 is the one requested, so this call has to count as a
    // change. Ignoring it because 0 is on screen would let the pending 3 win.
    controller.gotoFrame(0.0);
    EXPECT_EQ(frames, (QList<double>{3.0, 0.0}));
    EXPECT_EQ(controller.requestedFrame(), 0.0);
    // How many passes the two requests cause is left open. What matters is the frame on which the
    // controller comes to rest.
    ASSERT_TRUE(spinUntil([&] { return completions >= 2 && !controller.isEvaluating(); }));
    EXPECT_EQ(controller.currentFrame(), 0.0);
    EXPECT_EQ(scene.cache->frame(), 0.0);
    controller.setCache(nullptr);
}

// The frame stays with the controller from scene to scene, but a scene
// whose range leaves it out, as a project's scene of frames 5 to 60 does
// with the frame 0 a program starts at, is shown at its first frame.
TEST(CacheControllerFrames, AFrameOutsideTheScenesRangeMovesToItsFirstFrameOneInsideStays)
{
    PoolThread pools;
    SceneGraph wide(0, 100, 30.0);
    SceneGraph late(5, 60, 30.0);
    CacheController controller;
    controller.setEvaluationPool(&pools.pool);
    QList<double> frames;
    QObject::connect(&controller, &CacheController::frameChanged, [&](double f) { frames.append(f); });
    // Both conditions are needed: between two passes the controller is not evaluating, yet the
    // timer may already be armed for the next one.
    auto settled = [&] { return !controller.isEvaluating() && !controller.evaluationTimer()->isActive(); };

    controller.setCache(late.cache.get());
    // The move from 0 to 5 is announced inside setCache(), before any pass has run.
    EXPECT_EQ(frames, QList<double>{5.0});
    EXPECT_EQ(controller.requestedFrame(), 5.0);
    ASSERT_TRUE(spinUntil([&] { return settled() && controller.currentFrame() == 5.0; }));
    EXPECT_EQ(late.cache->frame(), 5.0) << "the scene was evaluated at its first frame";

    controller.gotoFrame(20.0);
    ASSERT_TRUE(spinUntil([&] { return settled() && controller.currentFrame() == 20.0; }));
    frames.clear();
    // The cache is swapped without going through null, and the requested frame carries over from
    // one scene to the next.
    controller.setCache(wide.cache.get());
    EXPECT_TRUE(frames.isEmpty()) << "frame 20 lies in the range 0 to 100";
    EXPECT_EQ(controller.requestedFrame(), 20.0);
    controller.gotoFrame(80.0);
    ASSERT_TRUE(spinUntil([&] { return settled() && controller.currentFrame() == 80.0; }));
    frames.clear();
    controller.setCache(late.cache.get());
    EXPECT_EQ(frames, QList<double>{5.0}) << "frame 80 lies past the range 5 to 60";
    ASSERT_TRUE(spinUntil([&] { return settled() && controller.currentFrame() == 5.0; }));
    controller.setCache(nullptr);
}

TEST(CacheControllerFrames, AGraphThatIsNotASceneHasNoFramesOrPlayback)
{
    PoolThread pools;
    ChainGraph chain(2);
    CacheController controller;
    controller.setEvaluationPool(&pools.pool);
    QList<double> frames;
    QObject::connect(&controller, &CacheController::frameChanged, [&](double f) { frames.append(f); });
    controller.setCache(chain.cache.get());
    // Each call is accepted and has no effect: no frame is announced, playback does not start, and
    // the last frame stays 0.
    controller.gotoFrame(5.0);
    controller.gotoNextFrame();
    controller.play();
    EXPECT_TRUE(frames.isEmpty());
    EXPECT_FALSE(controller.isPlaying());
    EXPECT_EQ(controller.lastFrame(), 0.0);
    controller.setCache(nullptr);
}

// A scene deleted while it plays: its cache announces the end, then the
// graph is freed. Nothing the controller answers afterwards may come from
// it, and the frame timer must not walk into it.
TEST(CacheControllerFrames, ADestroyedSceneLeavesNoFramesOrPlaybackBehind)
{
    PoolThread pools;
    // Held by pointer so that the scene can be freed in the middle of the test while the
    // controller lives on.
    auto scene = std::make_unique<SceneGraph>(3, 40, 30.0);
    CacheController controller;
    controller.setEvaluationPool(&pools.pool);
    QList<double> frames;
    QObject::connect(&controller, &CacheController::frameChanged, [&](double f) { frames.append(f); });
    controller.setCache(scene->cache.get());
    ASSERT_EQ(frames, QList<double>{3.0}) << "the scene opened at its first frame";
    frames.clear();
    controller.play();
    ASSERT_TRUE(controller.isPlaying());
    ASSERT_EQ(controller.lastFrame(), 40.0);

    // The event must come before the reset: it is the controller's chance to drop the cache, the
    // graph and the scene while they still exist.
    scene->cache->dispatchEvent(ModelWillBeDestroyed, nullptr, nullptr);
    scene.reset();

    EXPECT_EQ(controller.cache(), nullptr);
    EXPECT_EQ(controller.graph(), nullptr);
    EXPECT_EQ(controller.scene(), nullptr);
    EXPECT_FALSE(controller.isPlaying());
    EXPECT_FALSE(controller.frameTimer()->isActive());
    // The scene's range was 3 to 40, so zeros show that the answers no longer come from it.
    EXPECT_EQ(controller.firstFrame(), 0.0);
    EXPECT_EQ(controller.lastFrame(), 0.0);
    // Called directly, as a late tick of the timer would be. It and the navigation calls below
    // must return without touching the freed graph.
    controller.frameTimerFire();
    controller.gotoNextFrame();
    controller.gotoLastFrame();
    controller.play();
    EXPECT_TRUE(frames.isEmpty());
    EXPECT_FALSE(controller.isPlaying());
    // Nothing to let go of: the cache left already.
    controller.setCache(nullptr);
}

// A node that can evaluate at draft quality.
class DraftNode : public ChainNode
{
public:
    DraftNode() { setAttributes(ReducedQuality, true); }
};

// Ending a preview must re-evaluate only what was made at draft quality. The first half previews
// without any draft member and expects no marks, the second marks the member as draft and expects
// it to be evaluated again in full.
TEST(CacheControllerPreview, EndingAPreviewAfterADraftPassAsksForFullQuality)
{
    PoolThread pools;
    Graph graph{"krel.test.graph", 0};
    auto* node = new DraftNode();
    graph.insertNode(node);
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
    CacheController controller;
    controller.setEvaluationPool(&pools.pool);
    int completions = 0;
    QObject::connect(&controller, &CacheController::evalComplete, [&] { ++completions; });
    controller.setCache(cache.get());
    ASSERT_TRUE(spinUntil([&] { return completions == 1; }));
    NodeCache* member = cache->cacheForNode(node, false);

    // A full pass: ending a preview marks nothing.
    controller.startPreview();
    EXPECT_EQ(controller.quality(), DraftQuality);
    ASSERT_TRUE(spinUntil([&] { return completions == 2 && !controller.isEvaluating(); }));
    // The controller asks for draft quality, but isDraft() tells whether the pass produced any.
    // Here the member was clean, so it did not.
    EXPECT_FALSE(controller.isDraft());
    // Lets a timer armed by the completion run out, so the marks checked below can only come from
    // endPreview().
    spinFor(30);
    controller.endPreview();
    EXPECT_EQ(member->dirtyType(), 0u);
    EXPECT_EQ(cache->dirtyType(), 0u);

    // A draft pass: the draft member is marked for evaluation.
    controller.startPreview();
    spinUntil([&] { return !controller.isEvaluating() && !controller.evaluationTimer()->isActive(); });
    // Starting the preview may add a number of passes that the test does not fix, so later counts
    // are relative to this one.
    const int before = completions;
    // The mark starts the pass by itself through the evaluation timer. It is set while the preview
    // is on, so the member is evaluated at draft quality.
    member->markDirty(int(NodeCache::DirtyDraft | NodeCache::DirtyEvaluate));
    ASSERT_TRUE(spinUntil([&] { return completions == before + 1; }));
    EXPECT_TRUE(controller.isDraft());
    EXPECT_EQ(member->quality(), int(DraftQuality));
    controller.endPreview();
    // The mark is there as soon as endPreview() returns. The full-quality pass it leads to comes
    // later, from the timer.
    EXPECT_TRUE(member->dirtyType() & NodeCache::DirtyEvaluate);
    ASSERT_TRUE(spinUntil([&] { return completions == before + 2 && !controller.isEvaluating(); }));
    EXPECT_EQ(member->quality(), int(FullQuality));
    controller.setCache(nullptr);
    // The cache is ended only after the controller has let go of it.
    cache->destroy();
}

} // namespace cache_controller_test
} // namespace krel::test
