#include "studio/graph/node_data.h"

#include "studio/parameters/double_parameter.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"

#include <gtest/gtest.h>

#include <memory>

namespace krel {
namespace node_data_test {
Node* nodeWithPorts(int count)
{
    auto* node = new Node(QByteArrayLiteral("krel.test.node"), 0);
    for (int i = 0; i < count; ++i)
        node->addDataPort(new Port(nullptr, i == 0 ? DataRaster : DataGraphic, unsigned(i),
                                   QStringLiteral("port"), i == 0 ? InputDirection : OutputDirection));
    return node;
}

TEST(NodeData, SlotsFollowTheDataPorts)
{
    std::unique_ptr<Node> three(nodeWithPorts(3));
    std::unique_ptr<Node> one(nodeWithPorts(1));
    NodeData data(three.get(), 12.0);
    EXPECT_EQ(data.data(0), nullptr);
    data.loadFromNode(three.get());
    Graphic graphic;
    data.setData(2, &graphic);
    EXPECT_EQ(data.data(2), &graphic);
    EXPECT_EQ(data.data(0), nullptr);
    EXPECT_EQ(data.data(1), nullptr);
    data.loadFromNode(one.get());
    EXPECT_EQ(data.data(0), nullptr);
    // Indices outside the slots are refused.
    EXPECT_EQ(data.data(2), nullptr);
    EXPECT_EQ(data.data(-1), nullptr);
    data.setData(5, &graphic);
    data.setData(-3, &graphic);
    EXPECT_EQ(data.data(5), nullptr);
    EXPECT_EQ(data.data(one.get(), 0), nullptr);
}

TEST(NodeData, ValuesAreASnapshot)
{
    std::unique_ptr<Node> node(nodeWithPorts(0));
    node->addParameter(new DoubleParameter(2, QVariant(4.5), 2));
    NodeData data(node.get(), 0.0);
    data.setParameterValue(2, 9.0);
    data.loadFromNode(node.get());
    EXPECT_EQ(data.doubleValue(2), 4.5);
    data.setParameterValue(2, 7.0);
    EXPECT_EQ(node->parameterValue(2).toDouble(), 4.5);
    data.setParameterValue(5, QStringLiteral("2.5"));
    EXPECT_EQ(data.doubleValue(5), 2.5);
    EXPECT_EQ(data.doubleValue(99), 0.0);
    EXPECT_FALSE(data.parameter(99).isValid());
    data.setParameterValue(6, QStringLiteral("many"));
    EXPECT_EQ(data.doubleValue(6), 0.0);
    // A later load replaces what was stored under the node's ids only.
    data.loadFromNode(node.get());
    EXPECT_EQ(data.doubleValue(2), 4.5);
    EXPECT_EQ(data.doubleValue(5), 2.5);
}

// The sanitizer build checks the ownership: a raster that the slot failed to
// delete would leak, and a graphic on the stack that it deleted would crash.
TEST(NodeData, ReplacingARasterDeletesItOtherDataStays)
{
    std::unique_ptr<Node> node(nodeWithPorts(2));
    NodeData data(node.get(), 0.0);
    data.loadFromNode(node.get());
    data.setData(0, new Raster(8, 8, RGBA8, Color()));
    auto* second = new Raster(4, 4, RGBA8, Color());
    data.setData(0, second);
    // The same pointer again is no replacement and must not free it.
    data.setData(0, second);
    EXPECT_EQ(data.data(0), second);
    EXPECT_EQ(second->memoryUsage(), Raster(4, 4, RGBA8, Color()).memoryUsage());
    data.setData(0, nullptr);

    Graphic a;
    Graphic b;
    data.setData(1, &a);
    data.setData(1, &b);
    EXPECT_EQ(data.data(1), &b);
    // Going away, the snapshot deletes none of the data it points to.
}

} // namespace node_data_test

} // namespace krel
