/*
 * Checks which ports may be linked, how constructor arguments turn into attribute bits, how links
 * are ordered, and what a clone or a record read back keeps of its source. The link rule depends
 * on direction, node and data type together, so the tests vary one of these while holding the
 * others fixed. Ports created with new and given to addDataPort are left to their node, while
 * ports that are cloned or read from bytes belong to the test.
 */
#include "studio/graph/port.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"
#include "studio/graph/node.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace krel {
namespace port_test {
// The input type always sits on the input port; expected is the answer whichever end is asked.
struct CanConnectCase
{
    DataType input;
    DataType output;
    bool expected;
};

class PortCanConnect : public ::testing::TestWithParam<CanConnectCase>
{};

TEST_P(PortCanConnect, FollowsTheTypeRule)
{
    const CanConnectCase c = GetParam();
    // Two nodes are needed, because ports of one node refuse each other whatever their types,
    // which would hide the type rule.
    Node a("krel.test.a", 0);
    Node b("krel.test.b", 0);
    auto* in = new Port(nullptr, c.input, 0, "In", InputDirection);
    auto* out = new Port(nullptr, c.output, 1, "Out", OutputDirection);
    a.addDataPort(in);
    b.addDataPort(out);
    EXPECT_EQ(in->canConnect(out), c.expected);
    EXPECT_EQ(out->canConnect(in), c.expected);
}

// A boolean input accepts integer, decimal, option and text outputs but no point, while a point
// input accepts a point and refuses the two number types.
INSTANTIATE_TEST_SUITE_P(
    Types, PortCanConnect,
    ::testing::Values(CanConnectCase{DataBool, DataInteger, true}, CanConnectCase{DataBool, DataDecimal, true},
                      CanConnectCase{DataBool, DataOption, true}, CanConnectCase{DataBool, DataText, true},
                      CanConnectCase{DataBool, DataBool, true}, CanConnectCase{DataBool, DataPoint, false},
                      CanConnectCase{DataPoint, DataPoint, true}, CanConnectCase{DataPoint, DataDecimal, false},
                      CanConnectCase{DataPoint, DataInteger, false}, CanConnectCase{DataText, DataColor, false},
                      CanConnectCase{DataRaster, DataGraphic, false}, CanConnectCase{DataCustom, DataCustom, true}));

TEST(Port, TwoInputsTwoOutputsOrOneNodeNeverConnect)
{
    Node a("krel.test.a", 0);
    Node b("krel.test.b", 0);
    auto* inA = new Port(nullptr, DataDecimal, 0, "In", InputDirection);
    auto* outA = new Port(nullptr, DataDecimal, 1, "Out", OutputDirection);
    auto* inB = new Port(nullptr, DataDecimal, 0, "In", InputDirection);
    auto* outB = new Port(nullptr, DataDecimal, 1, "Out", OutputDirection);
    a.addDataPort(inA);
    a.addDataPort(outA);
    b.addDataPort(inB);
    b.addDataPort(outB);
    EXPECT_FALSE(inA->canConnect(inB));
    EXPECT_FALSE(outA->canConnect(outB));
    EXPECT_FALSE(inA->canConnect(outA));
    EXPECT_FALSE(outA->canConnect(inA));
    // All four ports are decimal, so this accepted pair shows that the refusals above come from
    // direction or node and not from type.
    EXPECT_TRUE(outA->canConnect(inB));
    // Custom types count as equal whatever their ids.
    Port customIn(nullptr, QByteArray("krel.test.one"), 0, "In", InputDirection);
    Port customOut(nullptr, QByteArray("krel.test.two"), 1, "Out", OutputDirection);
    // These ports are locals and get their nodes through setNode alone. The nodes must differ, or
    // the link would be refused for that reason.
    customIn.setNode(&a);
    customOut.setNode(&b);
    EXPECT_TRUE(customIn.canConnect(&customOut));
}

TEST(Port, ConstructorAttributes)
{
    Port out(nullptr, DataRaster, 0, "Output", OutputDirection, 0);
    // With 0 passed in, an output starts as 0x8 | 0x2 and an input as 0x1.
    EXPECT_EQ(out.attributes(), 0xA);
    EXPECT_EQ(out.direction(), OutputDirection);
    Port in(nullptr, DataRaster, 0, "Input", InputDirection, 0);
    EXPECT_EQ(in.attributes(), 0x1);
    Raster mask;
    Port maskPort(&mask, DataRaster, 1, "Mask Input", InputDirection, 0x14);
    // The passed 0x14 is joined by 0x1 for an input and 0x40 for owning the data it was given:
    // 0x14 | 0x1 | 0x40 = 0x55.
    EXPECT_EQ(maskPort.attributes(), 0x55);
    EXPECT_TRUE(maskPort.ownsData());
    // The mask lives on the stack, so the port must have given up ownership before it is
    // destroyed. The second call checks that clearing twice does not set the bit again.
    maskPort.setOwnsData(false);
    EXPECT_FALSE(maskPort.ownsData());
    maskPort.setOwnsData(false);
    EXPECT_FALSE(maskPort.ownsData());
    in.setOwnsData(false);
    EXPECT_EQ(in.attributes() & 0x40, 0);
    EXPECT_TRUE(in.neverConnected());
    EXPECT_EQ(in.memoryUsage(), 8u);
}

TEST(Port, LinksKeepOrderAndRemoveFirstOccurrence)
{
    Port a(nullptr, DataDecimal, 0, "a", OutputDirection);
    Port b(nullptr, DataDecimal, 0, "b", InputDirection);
    Port c(nullptr, DataDecimal, 0, "c", InputDirection);
    EXPECT_EQ(a.firstConnection(), nullptr);
    a.addConnection(&b);
    a.addConnection(&c);
    // The same port may be linked twice. The list is now b, c, b, and removing b takes only the
    // first entry, leaving c, b.
    a.addConnection(&b);
    EXPECT_EQ(a.connectionCount(), 3);
    a.removeConnection(&b);
    EXPECT_EQ(a.connections(), (QVector<Port*>{&c, &b}));
    // Removing a port that is not in the list changes nothing.
    a.removeConnection(&a);
    EXPECT_EQ(a.connectionCount(), 2);
    EXPECT_EQ(a.firstConnection(), &c);
    a.removeAllConnections();
    EXPECT_FALSE(a.isConnected());
}

TEST(Port, CloneKeepsIdentityWithoutLinksOrNode)
{
    Node owner("krel.test.a", 0);
    auto* source = new Port(nullptr, DataGraphic, 4, "Output", OutputDirection, Port::Optional);
    owner.addDataPort(source);
    Port far(nullptr, DataGraphic, 0, "In", InputDirection);
    source->addConnection(&far);
    std::unique_ptr<Port> copy(source->clone());
    // A clone shares its source's unique id, so the id alone cannot tell the two apart.
    EXPECT_EQ(copy->uniqueId(), source->uniqueId());
    EXPECT_EQ(copy->attributes(), source->attributes());
    EXPECT_EQ(copy->direction(), OutputDirection);
    EXPECT_EQ(copy->id(), 4u);
    EXPECT_EQ(copy->name(), QStringLiteral("Output"));
    EXPECT_FALSE(copy->isConnected());
    EXPECT_EQ(copy->node(), nullptr);
    ASSERT_NE(copy->data(), nullptr);
    // The clone has data of its own and does not share the source's pointer.
    EXPECT_NE(copy->data(), source->data());
    // The far port is destroyed before the owner and its port, so the link is dropped while both
    // ends still exist.
    source->removeAllConnections();
}

TEST(Port, RecordRoundTrip)
{
    Port source(nullptr, DataRaster, 7, "Raster In", InputDirection, Port::Optional);
    // Format and inherit are set to values that are also checked one by one after the read,
    // besides the comparison of whole colours.
    Color color;
    color.channels = {0.25, 0.5, 0.75, 0.0};
    color.m_alpha = 0.5;
    color.format = Color::HSV;
    color.inherit = true;
    source.setColor(color);
    const QByteArray bytes = test::toBytes(&source);
    // id, type, name (4 + 18), uuid, colour (45), attributes, flag.
    EXPECT_EQ(bytes.size(), 4 + 4 + 4 + 18 + 16 + 45 + 4 + 1);

    Port* read = nullptr;
    ASSERT_EQ(test::fromBytes(bytes, read), QDataStream::Ok);
    std::unique_ptr<Port> owned(read);
    EXPECT_EQ(read->id(), 7u);
    EXPECT_EQ(read->dataType(), DataRaster);
    EXPECT_EQ(read->name(), QStringLiteral("Raster In"));
    EXPECT_EQ(read->uniqueId(), source.uniqueId());
    EXPECT_EQ(read->color(), color);
    EXPECT_EQ(read->color().format, Color::HSV);
    EXPECT_TRUE(read->color().inherit);
    EXPECT_EQ(read->attributes(), source.attributes());
    EXPECT_TRUE(read->neverConnected());
    // The source was built with null data, so this raster was made while reading. The parameter
    // port below, also a raster, gets none.
    EXPECT_NE(read->data(), nullptr);
    EXPECT_EQ(read->node(), nullptr);

    // A raster parameter port comes back without data; a graphic port with
    // an empty graphic.
    Port parameterPort(nullptr, DataRaster, 3, "p", InputDirection, Port::ParameterPort);
    Port* readParameter = nullptr;
    test::fromBytes(test::toBytes(&parameterPort), readParameter);
    std::unique_ptr<Port> ownedParameter(readParameter);
    EXPECT_EQ(readParameter->data(), nullptr);
    Port graphicPort(nullptr, DataGraphic, 3, "g", OutputDirection, Port::ParameterPort);
    Port* readGraphic = nullptr;
    test::fromBytes(test::toBytes(&graphicPort), readGraphic);
    std::unique_ptr<Port> ownedGraphic(readGraphic);
    EXPECT_NE(readGraphic->data(), nullptr);
}

TEST(Port, TruncatedRecordStillGivesAPort)
{
    Port source(nullptr, DataDecimal, 9, "Decimal", OutputDirection);
    const QByteArray bytes = test::toBytes(&source);
    // The cuts fall before the first byte, inside the id, right after the type, inside the
    // characters of the name (bytes 12 to 25), and one byte short of the end.
    for (int cut : {0, 3, 8, 20, int(bytes.size()) - 1}) {
        Port* read = nullptr;
        EXPECT_NE(test::fromBytes(bytes.left(cut), read), QDataStream::Ok);
        // The read reports failure and still hands over a port, which the caller has to delete.
        ASSERT_NE(read, nullptr);
        delete read;
    }
}

} // namespace port_test

} // namespace krel
