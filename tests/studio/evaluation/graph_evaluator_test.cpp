/*
 * Checks what GraphEvaluator::evaluate delivers to a node before running it: linked data, linked
 * parameter values and values read from tracks. The fixture links two source nodes to one sink,
 * seeds the sources' caches by hand instead of evaluating them, and then evaluates the sink's
 * cache alone. The sink records what reached it, and the tests compare that with the seeded
 * values. A last test, without the fixture, covers an evaluation step whose cache has since been
 * destroyed.
 */
#include "evaluation_test_nodes.h"

#include "studio/evaluation/evaluation_data.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/graph_evaluator.h"
#include "studio/parameters/track.h"

#include <gtest/gtest.h>

namespace krel {
namespace graph_evaluator_test {

// Collects its inputs' first entries and the parameter it reads.
class Sink : public Node
{
public:
    Sink() : Node("krel.test.sink", 0x100)
    {
        test::ensureValueTypes();
        init();
        // AllowMultiple matters here, as the fixture links both sources to this one port.
        auto* many = new Port(nullptr, DataRaster, 0, QStringLiteral("Many"), InputDirection, Port::AllowMultiple);
        addDataPort(many);
        addDataPort(new Port(nullptr, DataRaster, 1, QStringLiteral("Loose"), InputDirection, Port::Optional));
        addDataPort(new Port(nullptr, DataRaster, 2, QStringLiteral("Out"), OutputDirection));
        addExposedParameter(new DoubleParameter(5, QVariant(1.0), 0x82));
    }
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        seenQuality = context.quality;
        seenBoundsEmpty = !context.bounds.isValid();
        seenParameter = cache->doubleValue(5);
        ++evaluations;
    }
    // Mutable because evaluate() is const. A sink that never ran would still hold 0 evaluations
    // and parameter 0, and so fail the tests.
    mutable int evaluations = 0;
    mutable int seenQuality = -1;
    mutable bool seenBoundsEmpty = false;
    mutable double seenParameter = 0;
};

struct Evaluated : ::testing::Test
{
    void SetUp() override
    {
        // The casts give the braced list a single element type, which the range-for needs to
        // deduce it.
        for (Node* n : {static_cast<Node*>(first), static_cast<Node*>(second), static_cast<Node*>(sink)})
            graph.insertNode(n);
        // Link order decides the expected result: first is linked before second, so &a has to
        // arrive and not &b.
        graph.connectPorts(first->defaultOutputPort(), sink->dataPort(0));
        graph.connectPorts(second->defaultOutputPort(), sink->dataPort(0));
        first->addExposedParameter(new DoubleParameter(9, QVariant(4.0), 0x82));
        graph.connectPorts(first->parameterPort(9, OutputDirection), sink->parameterPort(5, InputDirection));
        cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
        // The rasters are fixture members, not heap objects, so no cache may take ownership of
        // them.
        cache->cacheForNode(first, false)->setData(1, &a, false, 0);
        cache->cacheForNode(second, false)->setData(1, &b, false, 0);
        // Differs from the parameter's own 4.0, so seeing 6.5 in the sink proves that the value
        // came from the source's cache.
        cache->cacheForNode(first, false)->setValue(9, 6.5);
        sinkCache = cache->cacheForNode(sink, false);
        sinkCache->setData(1, &loose, false, 0);
    }
    // Runs while the graph and rasters still exist. destroy() does not free the cache object; the
    // unique_ptr does that afterwards.
    void TearDown() override { cache->destroy(); }

    Graph graph{"krel.test.graph", 0};
    test::ChainNode* first = new test::ChainNode("First");
    test::ChainNode* second = new test::ChainNode("Second");
    Sink* sink = new Sink();
    std::unique_ptr<GraphCache> cache;
    NodeCache* sinkCache = nullptr;
    Raster a{1, 1, Gray8, Color()}, b{2, 1, Gray8, Color()}, loose{3, 1, Gray8, Color()};
};

TEST_F(Evaluated, OnlyTheFirstLinkOfAnInputArrivesAndLooseInputsStay)
{
    // Taken before the evaluation so that the final check can show the dirty bits unchanged.
    const unsigned int pending = sinkCache->dirtyType();
    GraphEvaluator::evaluate(sinkCache);
    EXPECT_EQ(sink->evaluations, 1);
    EXPECT_EQ(sinkCache->data(0, 0), &a);
    EXPECT_EQ(sinkCache->data(1, 0), &loose);
    // Linked parameter values arrive, held to the receiving parameter's
    // bounds (this one has none).
    EXPECT_EQ(sink->seenParameter, 6.5);
    EXPECT_EQ(sink->seenQuality, int(DraftQuality));
    EXPECT_TRUE(sink->seenBoundsEmpty);
    // Nothing is marked: the caller owns the pass.
    EXPECT_EQ(sinkCache->dirtyType(), pending);
}

TEST_F(Evaluated, TracksAreReadOnlyWhenTheirKeysChanged)
{
    // Removes the link that would otherwise bring 6.5 into parameter 5, leaving the track as its
    // source.
    graph.disconnectPort(sink->parameterPort(5, InputDirection));
    Track* track = sink->createParameterTrack(5);
    ASSERT_NE(track, nullptr);
    track->insertKeyAtFrame(QVariant(20.0), 0, SplinePoint::Linear);
    // Pending bits hold 0x200 (keys changed): the track's value is read.
    ASSERT_TRUE(sinkCache->dirtyType() & 0x200u);
    GraphEvaluator::evaluate(sinkCache);
    EXPECT_EQ(sink->seenParameter, 20.0);
    // Without 0x200 pending, a value set since stays.
    sinkCache->markWashing();
    sinkCache->markClean();
    // The track still gives 20.0, so reading 3.0 back shows that it was not consulted again.
    sinkCache->setValue(5, 3.0);
    GraphEvaluator::evaluate(sinkCache);
    EXPECT_EQ(sink->seenParameter, 3.0);
}

TEST(EvaluationStep, AStepKeepsTheNodeItWasMadeWith)
{
    test::ChainNode node;
    NodeCache cache(&node, nullptr);
    const EvaluationData step(&cache, EvaluationData::AfterChildren);
    // Clears the cache's node pointer, so the step passes only if it copied the pointer when it
    // was made.
    cache.destroy();
    EXPECT_EQ(cache.node(), nullptr);
    EXPECT_EQ(step.node, &node);
    EXPECT_EQ(step.mode, EvaluationData::AfterChildren);
    EXPECT_EQ(step.elapsed, 0);
}

} // namespace graph_evaluator_test
} // namespace krel
