// Graph inputs and outputs nodes mirror their graph's ports and parameters
// and carry data between the graph cache and its members.

#include "evaluation_test_nodes.h"

#include "kernel/graphic/graphic.h"
#include "studio/nodes/graph_inputs_node.h"
#include "studio/nodes/graph_outputs_node.h"
#include "studio/parameters/event_code.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace graph_io_node_test {

// A graph with a raster and a vector input and one vector output, and a
// user parameter 1000.
struct IoGraph
{
    // Ports and the user parameter are added before the two nodes are inserted, so the nodes have
    // to pick up what already exists. Changes made after insertion are tested separately.
    IoGraph()
    {
        ensureValueTypes();
        graph.init();
        graph.addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("Image"), InputDirection));
        graph.addDataPort(new Port(nullptr, DataGraphic, 1, QStringLiteral("Shape"), InputDirection));
        graph.addDataPort(new Port(nullptr, DataGraphic, 2, QStringLiteral("Result"), OutputDirection));
        // The id passed is 0, yet the parameter is reached as 1000 on the next line: the graph
        // assigns user ids itself, and the next one added becomes 1001.
        graph.addUserParameter(new DoubleParameter(0, 2.5, 0x82));
        graph.setParameterData(1000, Parameter::NameRole, QStringLiteral("Scale"));
        inputs = new GraphInputsNode();
        inputs->init();
        outputs = new GraphOutputsNode();
        outputs->init();
        graph.insertNode(inputs);
        graph.insertNode(outputs);
    }
    Graph graph{"krel.test.graph", Node::GraphAttribute};
    GraphInputsNode* inputs = nullptr;
    GraphOutputsNode* outputs = nullptr;
};

TEST(GraphIoNodes, PortsMirrorTheGraphsPortsInOrder)
{
    IoGraph io;
    const QVector<Port*> outs = io.inputs->dataOutputPorts();
    ASSERT_EQ(outs.size(), 2);
    // Mirrored ids count positions among ports of the same direction and are not the graph's ids.
    // The two agree here, but the graph's output 2 appears below as input 0 of the outputs node.
    EXPECT_EQ(outs[0]->id(), 0u);
    EXPECT_EQ(outs[1]->id(), 1u);
    EXPECT_EQ(outs[0]->name(), QStringLiteral("Image"));
    EXPECT_EQ(outs[1]->name(), QStringLiteral("Shape"));
    EXPECT_EQ(outs[0]->dataType(), DataRaster);
    // The node passes on data held by the graph cache, so its port must not claim ownership.
    EXPECT_FALSE(outs[0]->ownsData());
    EXPECT_TRUE(io.inputs->dataInputPorts().isEmpty());
    const QVector<Port*> ins = io.outputs->dataInputPorts();
    ASSERT_EQ(ins.size(), 1);
    EXPECT_EQ(ins[0]->id(), 0u);
    EXPECT_EQ(ins[0]->name(), QStringLiteral("Result"));
    EXPECT_EQ(io.inputs->attributes() & Node::Renderable, 0);
    EXPECT_NE(io.inputs->attributes() & GraphInputsNode::InputsAttribute, 0);
    EXPECT_EQ(io.outputs->attributes() & Node::Renderable, 0);
}

TEST(GraphIoNodes, ParametersAreMirroredWithShiftedIds)
{
    IoGraph io;
    // Ids shift by 4 on the inputs node and by 2 on the outputs node, so graph parameter 1000
    // becomes 1004 and 1002. The shift leaves the low ids free for the nodes' own parameters, such
    // as 2 and 3 on the inputs node.
    EXPECT_NE(io.inputs->parameter(1004), nullptr);
    EXPECT_NE(io.outputs->parameter(1002), nullptr);
    EXPECT_EQ(io.inputs->parameterData(1004, Parameter::NameRole).toString(), QStringLiteral("Scale"));
    EXPECT_EQ(io.outputs->parameterData(1002, Parameter::NameRole).toString(), QStringLiteral("Scale"));
    // Parameter 0 is never mirrored; 1 is.
    EXPECT_EQ(io.inputs->parameter(4), nullptr);
    // The same shifts apply to built-in parameters: 1 becomes 5 here and 3 on the outputs node.
    EXPECT_NE(io.inputs->parameter(5), nullptr);
    EXPECT_EQ(io.outputs->parameter(2), nullptr);
    EXPECT_NE(io.outputs->parameter(3), nullptr);
    // The inputs node's own parameters and the fixed answers.
    EXPECT_EQ(io.inputs->parameterData(2, Parameter::NameRole).toString(), QStringLiteral("Frame"));
    EXPECT_EQ(io.inputs->parameterData(3, Parameter::NameRole).toString(), QStringLiteral("Unique Index"));
    EXPECT_EQ(io.inputs->parameterData(1004, Parameter::PortModeRole).toInt(), 2);
    EXPECT_TRUE(io.inputs->parameterData(2, Parameter::ReadOnlyRole).toBool());
    EXPECT_FALSE(io.inputs->parameterData(1, Parameter::UserParameterRole).toBool());

    // Gets id 1001, so its mirrors are 1005 and 1003. They must appear without the nodes being
    // inserted again.
    io.graph.addUserParameter(new DoubleParameter(0, 1.0, 0x82));
    EXPECT_NE(io.inputs->parameter(1005), nullptr);
    EXPECT_NE(io.outputs->parameter(1003), nullptr);
    Parameter* added = io.graph.parameter(1001);
    io.graph.removeParameter(added);
    // removeParameter only detaches the parameter, which leaves the caller to delete it.
    delete added;
    EXPECT_EQ(io.inputs->parameter(1005), nullptr);
    EXPECT_EQ(io.outputs->parameter(1003), nullptr);

    io.graph.addDataPort(new Port(nullptr, DataRaster, 3, QStringLiteral("Mask"), InputDirection));
    ASSERT_EQ(io.inputs->dataOutputPorts().size(), 3);
    // Graph port 3 is the third input, so its mirror takes position 2.
    EXPECT_EQ(io.inputs->dataOutputPorts()[2]->id(), 2u);
}

TEST(GraphIoNodes, ConnectingTheFrameOutputMakesTheNodeTimeDependent)
{
    IoGraph io;
    auto* user = new ChainNode();
    io.graph.insertNode(user);
    // Exposing comes first because the port fetched below belongs to an exposed parameter.
    io.inputs->exposeParameter(GraphInputsNode::FrameParameter);
    user->setParameterData(2, Parameter::PortModeRole, 1);
    user->exposeParameter(2u);
    Port* frame = io.inputs->parameterPort(GraphInputsNode::FrameParameter, OutputDirection);
    Port* target = user->parameterPort(2, InputDirection);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(target, nullptr);
    // Exposing the frame is not enough to set the flag; it follows the connection and goes away
    // again with it.
    EXPECT_FALSE(io.inputs->attributes() & Node::TimeDependent);
    ASSERT_TRUE(io.graph.connectPorts(frame, target));
    EXPECT_TRUE(io.inputs->attributes() & Node::TimeDependent);
    io.graph.disconnectPorts(frame, target);
    EXPECT_FALSE(io.inputs->attributes() & Node::TimeDependent);
}

TEST(GraphIoNodes, InputsCacheCopiesTheGraphCachesDataAndFrame)
{
    IoGraph io;
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(io.graph.createCache(nullptr)));
    auto* inputsCache = dynamic_cast<GraphInputsCache*>(cache->cacheForNode(io.inputs, false));
    ASSERT_NE(inputsCache, nullptr);
    EXPECT_EQ(inputsCache->inputCache(), cache.get());

    // The graph cache going dirty makes the inputs cache dirty too.
    cache->clearDirty();
    // Both caches start clean, so the bits checked below can only come from marking the graph
    // cache.
    inputsCache->clearDirty();
    cache->markDirty(NodeCache::DirtyAny);
    // Compared with the whole mask because a plain nonzero test would pass with just one of the
    // two bits set.
    EXPECT_EQ(inputsCache->dirtyType() & 0x82u, 0x82u);

    auto* raster = new Raster(3, 2, Gray8, Color());
    // Passing true hands the raster to the cache, which is why the test never deletes it.
    cache->setData(0, raster, true, 0);
    cache->setValue(1000, 7.5);
    cache->setFrame(12.5);
    // Called directly, without GraphEvaluator, so the node itself has to fetch everything from the
    // graph cache.
    io.inputs->evaluate(inputsCache, EvaluationContext());
    EXPECT_EQ(inputsCache->value(GraphInputsNode::FrameParameter).toDouble(), 12.5);
    EXPECT_EQ(inputsCache->value(GraphInputsNode::UniqueIndexParameter).toUInt(), inputsCache->uniqueIndex());
    // Graph parameter 1000 arrives under its shifted id, 1000 + 4.
    EXPECT_EQ(inputsCache->value(1004).toDouble(), 7.5);
    // Equal pointers: the raster is shared between the caches, not duplicated.
    EXPECT_EQ(inputsCache->data(0, 0), cache->data(0, 0));

    // Without a graph cache above it only the frame and index are set.
    GraphInputsNode loose;
    loose.init();
    // Declared after the node, so the cache is freed before the node it was made for.
    std::unique_ptr<NodeCache> alone(loose.createCache(nullptr));
    alone->setFrame(3.0);
    loose.evaluate(alone.get(), EvaluationContext());
    EXPECT_EQ(alone->value(GraphInputsNode::FrameParameter).toDouble(), 3.0);
    // destroy() has to run before the unique_ptr frees the cache at the end of the scope, and the
    // same holds for the graph cache below.
    alone->destroy();
    cache->destroy();
}

TEST(GraphIoNodes, OutputsNodeHandsItsInputToTheGraphCache)
{
    IoGraph io;
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(io.graph.createCache(nullptr)));
    NodeCache* outputsCache = cache->cacheForNode(io.outputs, false);
    ASSERT_NE(outputsCache, nullptr);
    auto* shape = new Graphic();
    outputsCache->setData(0, shape, true, 0);
    io.outputs->evaluate(outputsCache, EvaluationContext());
    // Data travels upwards here: input 0 of the outputs node stands for the graph's Result port,
    // whose id is 2. Both caches then return the same object, though only the outputs cache was
    // given ownership by the test.
    EXPECT_EQ(cache->data(2, 0), outputsCache->data(0, 0));
    cache->destroy();
}

} // namespace graph_io_node_test
} // namespace krel::test
