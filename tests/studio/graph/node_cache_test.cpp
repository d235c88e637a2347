/*
 * Checks how a node cache is filled from the nodes wired upstream, what a disabled node hands on,
 * how cache slots and lifetimes behave, and which parameter groups a node builds. The
 * PreparedCache fixture joins a producer to a consumer by a data link and a parameter link and
 * seeds the producer's cache, so that prepareCache on the consumer has something to pull. Dirty
 * bits steer that pull: markWashing has to run first, because it turns the pending bits into the
 * washing set that prepareCache goes by. ConnectedValues repeats the parameter pull for several
 * parameter kinds.
 */
#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/transform_parameter.h"
#include "studio/plugins/value_types.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <functional>
#include <memory>

namespace krel {
namespace node_cache_test {
// Collects Qt's log messages while an instance lives. The handler has to be a plain function
// pointer with no object behind it, so the collected messages are static rather than a member.
struct MessageCapture
{
    // qInstallMessageHandler returns the handler it displaces. The destructor puts that one back,
    // so nested captures must end in reverse order of creation.
    MessageCapture() { previous = qInstallMessageHandler(&MessageCapture::handler); }
    ~MessageCapture() { qInstallMessageHandler(previous); }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message) { messages() << message; }
    // The list outlives each capture and keeps what earlier ones collected. A test therefore
    // clears it after constructing its capture and before the call it examines, or an old message
    // could satisfy the check.
    static QStringList& messages()
    {
        static QStringList list;
        return list;
    }
    QtMessageHandler previous;
};

// Registers the connection on both ports. Callers pass the output port first and the input port
// second.
void link(Port* from, Port* to)
{
    from->addConnection(to);
    to->addConnection(from);
}

// A producer feeding a consumer through a data link and a parameter link,
// inside a graph with a graph cache.
class PreparedCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both nodes join the graph before their caches are requested, since cacheForNode gives
        // null for a node that is not in the graph.
        graph.insertNode(producer);
        graph.insertNode(consumer);
        // A port's third argument is the index under which its data is found in the cache: the
        // producer writes slot 0, while the consumer reads slot 0 and writes slot 1.
        producer->addDataPort(new Port(nullptr, DataGraphic, 0, "out", OutputDirection));
        consumer->addDataPort(new Port(nullptr, DataGraphic, 0, "in", InputDirection));
        consumer->addDataPort(new Port(nullptr, DataGraphic, 1, "out", OutputDirection));
        link(producer->defaultOutputPort(), consumer->defaultInputPort());

        // Both parameters have id 5 and default 1.0, but only the consumer's is bounded, to 0..2.
        // A pulled value can thus be told from a default and from an unbounded copy.
        producer->addExposedParameter(new DoubleParameter(5, QVariant(1.0), 2));
        consumer->addExposedParameter(DoubleParameter::createBounded(5, QVariant(1.0), 0.0, 2.0, 2));
        link(producer->parameterPort(5, OutputDirection), consumer->parameterPort(5, InputDirection));

        graphCache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
        producerCache = graphCache->cacheForNode(producer, true);
        consumerCache = graphCache->cacheForNode(consumer, true);
        ASSERT_TRUE(producerCache && consumerCache);
        // The seed goes into the producer's cache, not its parameter, which stays at 1.0. A
        // consumer value of 1.0 then means nothing was pulled, 2.0 means pulled and bounded, and
        // 3.0 would mean pulled without the bounds.
        producerCache->setData(0, &upstream, false, 0);
        producerCache->setValue(5, 3.0);
    }
    // Cuts the data link and the parameter link from the consumer's side while both nodes still
    // exist; the graph member is destroyed only after this has run.
    void TearDown() override
    {
        for (Port* p : consumer->parameterPorts())
            p->removeAllConnections();
        for (Port* p : consumer->dataInputPorts())
            p->removeAllConnections();
    }

    // Declared ahead of graphCache, so that members, destroyed in reverse order, let the cache go
    // before the graph it was made from.
    Graph graph{"krel.test.graph", 0};
    Node* producer = new Node("krel.test.producer", 0);
    Node* consumer = new Node("krel.test.consumer", 0);
    std::unique_ptr<GraphCache> graphCache;
    NodeCache* producerCache = nullptr;
    NodeCache* consumerCache = nullptr;
    // Only the address matters: the cache stores a pointer and the tests compare pointers, so the
    // number is never read.
    int upstream = 42;
};

TEST_F(PreparedCache, CachesOfMembersAreMadeOnceAndKnowTheirGraphCache)
{
    EXPECT_EQ(graphCache->cacheForNode(producer, true), producerCache);
    EXPECT_EQ(producerCache->graphCache(), graphCache.get());
    EXPECT_EQ(producerCache->node(), producer);
    // Passing true does not help a node outside the graph: the answer is null and callers have to
    // check for it.
    Node outsider("krel.test.outsider", 0);
    EXPECT_EQ(graphCache->cacheForNode(&outsider, true), nullptr);
}

TEST_F(PreparedCache, APassPullsInputDataAndProcessedParameterValues)
{
    consumerCache->markWashing(); // a new cache holds 0x8083
    consumer->prepareCache(consumerCache, 0);
    EXPECT_EQ(consumerCache->data(0, 0), &upstream);
    // The upstream value 3 goes through the consumer's bounds 0..2.
    EXPECT_DOUBLE_EQ(consumerCache->value(5).toDouble(), 2.0);
    // Comparing the masked value with the whole mask requires both bits to survive the pass; one
    // of them alone would fail. From the starting value, 0x8083 & 0x82 gives 0x82.
    EXPECT_EQ(consumerCache->washingDirtyType() & 0x82u, 0x82u);
}

TEST_F(PreparedCache, WithoutDirtyBitsNothingIsPulled)
{
    // The first call moves the starting bits into the washing set, and the second replaces that
    // set with an empty one. With a single call the pull below would take place.
    consumerCache->markWashing();
    consumerCache->markWashing(); // nothing pending: the washing set is empty
    consumer->prepareCache(consumerCache, 0);
    EXPECT_EQ(consumerCache->data(0, 0), nullptr);
    // 1.0 is the consumer's own default, so the 3.0 waiting upstream was not fetched.
    EXPECT_DOUBLE_EQ(consumerCache->value(5).toDouble(), 1.0);
    // Flag 4 takes the input data only; flag 2 refreshes parameters always.
    consumer->prepareCache(consumerCache, 4);
    EXPECT_EQ(consumerCache->data(0, 0), &upstream);
    EXPECT_DOUBLE_EQ(consumerCache->value(5).toDouble(), 1.0);
    // The washing set is still empty here, so the flag alone causes the refresh: 3.0 is fetched
    // and held to the upper bound of 2.0.
    consumer->prepareCache(consumerCache, 2);
    EXPECT_DOUBLE_EQ(consumerCache->value(5).toDouble(), 2.0);
}

TEST_F(PreparedCache, DisabledEvaluationPassesMatchingInputThrough)
{
    // The input slot is filled by hand, so no prepareCache is needed. Input 0 and output 1 are
    // both DataGraphic, which is why the same pointer turns up in slot 1.
    consumerCache->setData(0, &upstream, false, 0);
    consumer->disabledEvaluate(consumerCache, EvaluationContext());
    EXPECT_EQ(consumerCache->data(1, 0), &upstream);
}

// A value fed through a wire is read held to the receiving parameter's
// bounds and options, as a typed value is stored.
struct ConnectedBound
{
    // Becomes the test's name suffix, so it must be unique within the suite and made of characters
    // a test name allows.
    const char* name;
    // A factory rather than a ready parameter: each run needs a new one to add to its own node.
    std::function<Parameter*()> make;
    // Placed in the producer's cache as it stands, whatever its type, although the producer's
    // parameter is a DoubleParameter in each case.
    QVariant fed;
    // Expected twice: from the consumer's cache after the pull, and from the receiving parameter
    // after a direct setValue.
    QVariant read;
};

class ConnectedValues : public ::testing::TestWithParam<ConnectedBound>
{
};

TEST_P(ConnectedValues, AreHeldToTheReceivingParametersBounds)
{
    registerValueTypes();
    Graph graph{"krel.test.graph", 0};
    auto* producer = new Node("krel.test.producer", 0);
    auto* consumer = new Node("krel.test.consumer", 0);
    graph.insertNode(producer);
    graph.insertNode(consumer);
    producer->addExposedParameter(new DoubleParameter(5, QVariant(0.0), 2));
    Parameter* receiving = GetParam().make();
    consumer->addExposedParameter(receiving);
    link(producer->parameterPort(5, OutputDirection), consumer->parameterPort(5, InputDirection));
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
    NodeCache* from = cache->cacheForNode(producer, true);
    NodeCache* to = cache->cacheForNode(consumer, true);
    ASSERT_TRUE(from && to);
    from->setValue(5, GetParam().fed);
    // Without this step the washing set would lack the bits that make prepareCache fetch the
    // parameter.
    to->markWashing();
    consumer->prepareCache(to, 0);
    EXPECT_EQ(to->value(5), GetParam().read);
    // The same value typed in is stored the same way.
    receiving->setValue(GetParam().fed);
    EXPECT_EQ(receiving->value(), GetParam().read);
    // The link is cut while both nodes are alive, as in the fixture's TearDown.
    for (Port* p : consumer->parameterPorts())
        p->removeAllConnections();
    cache->destroy();
}

// Each case feeds a value outside the receiver's range and expects the nearest permitted one, not
// a rejection or the default. Colours are held channel by channel: 1.5 becomes 1, -0.5 becomes 0,
// 0.25 stays, and the last component goes from 3 to 1.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ConnectedValues,
    ::testing::Values(
        ConnectedBound{"CountBelowItsMinimum",
                       [] { return IntegerParameter::createBounded(5, QVariant(1), 0, 10, 2); }, QVariant(-5),
                       QVariant(0)},
        ConnectedBound{"DecimalAboveItsMaximum",
                       [] { return DoubleParameter::createBounded(5, QVariant(1.0), 0.0, 2.0, 2); },
                       QVariant(7.5), QVariant(2.0)},
        ConnectedBound{"OptionPastTheLast",
                       [] {
                           // Three options have the indices 0 to 2, so 7 ends at 2.
                           return new OptionParameter(5, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                                                      0, 2);
                       },
                       QVariant(7), QVariant(2)},
        ConnectedBound{"NegativeOption",
                       [] {
                           // The default is 1 here, so the expected 0 shows that -3 goes to the
                           // first option and does not fall back to the default.
                           return new OptionParameter(5, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                                                      1, 2);
                       },
                       QVariant(-3), QVariant(0)},
        ConnectedBound{"PointOutsideItsBounds",
                       [] {
                           // One pair of bounds serves both coordinates, each held separately: x
                           // goes from -4 to 0 and y from 25 to 10.
                           auto* p = new PointDParameter(5, point_d(1, 1), 2);
                           p->setMinimum(0.0);
                           p->setMaximum(10.0);
                           return p;
                       },
                       QVariant::fromValue(point_d(-4, 25)), QVariant::fromValue(point_d(0, 10))},
        ConnectedBound{"ColourBeyondFullIntensity",
                       [] { return new ColorParameter(5, Color(0.5, 0.5, 0.5, 0.0, 1.0), 2); },
                       QVariant::fromValue(Color(1.5, -0.5, 0.25, 0.0, 3.0)),
                       QVariant::fromValue(Color(1.0, 0.0, 0.25, 0.0, 1.0))},
        ConnectedBound{"TransformOutsideItsBounds",
                       [] {
                           // The same bounds apply to offset and rotation alike. A rotation of
                           // -400 stops at -100 and is not wrapped round as an angle.
                           auto* p = new TransformParameter(5, LayerTransform(), 2);
                           p->setMinimum(-100.0);
                           p->setMaximum(100.0);
                           return p;
                       },
                       QVariant::fromValue([] {
                           LayerTransform t;
                           t.tx = 500;
                           t.rot = -400;
                           return t;
                       }()),
                       QVariant::fromValue([] {
                           LayerTransform t;
                           t.tx = 100;
                           t.rot = -100;
                           return t;
                       }())}),
    [](const ::testing::TestParamInfo<ConnectedBound>& info) { return std::string(info.param.name); });

TEST(NodeDisabledEvaluation, DifferentTypesPassNothingAndSourcesPassTheirPorts)
{
    // Raster in and graphic out: with differing types the input pointer must not be handed on, so
    // slot 1 stays null.
    Node converter("krel.test.converter", 0);
    converter.addDataPort(new Port(nullptr, DataRaster, 0, "in", InputDirection));
    converter.addDataPort(new Port(nullptr, DataGraphic, 1, "out", OutputDirection));
    NodeCache cache(&converter, nullptr);
    int data = 1;
    cache.setData(0, &data, false, 0);
    converter.disabledEvaluate(&cache, EvaluationContext());
    EXPECT_EQ(cache.data(1, 0), nullptr);

    // A node without inputs has nothing to pass through. The pointer given to its output port
    // lands in the cache slot with the port's index, 3.
    int carried = 2;
    Node source("krel.test.source", 0);
    source.addDataPort(new Port(&carried, DataGraphic, 3, "out", OutputDirection));
    std::unique_ptr<NodeCache> sourceCache(source.createCache(nullptr));
    source.disabledEvaluate(sourceCache.get(), EvaluationContext());
    EXPECT_EQ(sourceCache->data(3, 0), &carried);
}

TEST(NodeCacheData, IndicesBeyondTheEndAreRefused)
{
    Node node("krel.test.node", 0);
    node.addDataPort(new Port(nullptr, DataDecimal, 0, "out", OutputDirection));
    NodeCache cache(&node, nullptr);
    int a = 1;
    // Two separate refusals: the node has no port 4, and position 1000000 lies far past the end of
    // port 0's data. Neither leaves anything behind, so the cache still counts as empty.
    cache.setData(4, &a, false, 0);
    cache.setData(0, &a, false, 1000000);
    EXPECT_EQ(cache.data(0, 1000000), nullptr);
    EXPECT_TRUE(cache.isEmpty());
    // Positions 0 and 1, filled in turn, are accepted.
    cache.setData(0, &a, false, 0);
    cache.setData(0, &a, false, 1);
    EXPECT_EQ(cache.data(0, 1), &a);
    EXPECT_FALSE(cache.isEmpty());
}

TEST(NodeCacheData, ACacheOutlivingItsNodeForgetsIt)
{
    auto* node = new Node("krel.test.node", 0);
    NodeCache cache(node, nullptr);
    // The usual order of lifetimes is reversed: the cache is still in scope when its node goes.
    // Both queries below must return null and not follow the old pointer.
    delete node;
    EXPECT_EQ(cache.node(), nullptr);
    EXPECT_EQ(cache.parameter(1), nullptr);
}

TEST(NodeUserAdded, WithoutAnApplicationThereIsNoUpstreamCache)
{
    Node producer("krel.test.producer", 0);
    Node consumer("krel.test.consumer", 0);
    producer.addDataPort(new Port(nullptr, DataGraphic, 0, "out", OutputDirection));
    consumer.addDataPort(new Port(nullptr, DataGraphic, 0, "in", InputDirection));
    // The input needs a connection, so that there is an upstream node whose cache can be looked
    // for.
    link(producer.defaultOutputPort(), consumer.defaultInputPort());
    MessageCapture capture;
    MessageCapture::messages().clear();
    consumer.initAfterUserAdded();
    EXPECT_TRUE(MessageCapture::messages().contains(QStringLiteral("No cache")));
    consumer.defaultInputPort()->removeAllConnections();
}

TEST(NodeInterface, NodeAndUserParameterGroups)
{
    Node node("krel.test.node", 0);
    node.init();
    // Both are created with id 0, yet they are listed as 1000 and 1001: addUserParameter hands out
    // ids of its own, counting up.
    node.addUserParameter(new DoubleParameter(0, QVariant(1.0), 2));
    node.addUserParameter(new DoubleParameter(0, QVariant(2.0), 2));
    NodeCache cache(&node, nullptr);
    ParameterLayout layout("krel.test.sheet");
    node.buildInterface(&cache, &layout);
    const QList<ParameterViewGroup*> groups = layout.groups();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0]->title(), QStringLiteral("User Parameters"));
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(groups[0]->parameterIds(), (QVector<unsigned int>{1000, 1001}));
    EXPECT_EQ(groups[1]->title(), QStringLiteral("Node"));
    EXPECT_EQ(groups[1]->parameterIds(), (QVector<unsigned int>{1}));
    for (ParameterViewGroup* g : groups) {
        // The groups work on the cache given to buildInterface, not on the node.
        EXPECT_EQ(g->model(), &cache);
        EXPECT_FALSE(g->isExpanded());
    }
}

TEST(NodeInterface, KindsWithoutTheNodeGroupAndWithoutUserParameters)
{
    Node node("krel.test.node", Node::NoNodeGroup);
    node.init();
    NodeCache cache(&node, nullptr);
    ParameterLayout layout("krel.test.sheet");
    // NoNodeGroup drops the "Node" group even though init has run, and without user parameters no
    // empty group is made for them.
    node.buildInterface(&cache, &layout);
    EXPECT_TRUE(layout.groups().isEmpty());
}

TEST(NodeInterface, AGroupRefusesUnknownParameters)
{
    Node node("krel.test.node", 0);
    node.init();
    // Here the node itself serves as the group's model, in place of a cache. It has no parameter
    // 77, so the id is logged and not stored.
    ParameterViewGroup group(&node, QStringLiteral("G"));
    MessageCapture capture;
    MessageCapture::messages().clear();
    group.addParameter(77u);
    EXPECT_TRUE(group.parameterIds().isEmpty());
    EXPECT_TRUE(MessageCapture::messages().contains(QStringLiteral("Parameter does not exist.")));
}

} // namespace node_cache_test

} // namespace krel
