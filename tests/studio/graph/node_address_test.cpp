// The address made from a node, through the id reader the node model
// installs for the address's floor.

#include "studio/graph/node.h"
#include "studio/parameters/graph_address.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace krel {
namespace node_address_test {

// Puts the node model's id reader back however a test leaves it.
class KeptIdReader
{
public:
    KeptIdReader() : m_kept(GraphAddress::installedNodeIdReader()) {}
    ~KeptIdReader() { GraphAddress::installNodeIdReader(m_kept); }
    GraphAddress::NodeIdReader kept() const { return m_kept; }

private:
    GraphAddress::NodeIdReader m_kept;
};

TEST(NodeAddress, TheInstalledReaderNamesTheNodeByItsUniqueId)
{
    KeptIdReader reader;
    ASSERT_NE(reader.kept(), nullptr) << "the node model installs its reader when the library loads";
    Node node("krel.test.node", 0);
    const GraphAddress address(&node);
    EXPECT_EQ(address, GraphAddress(node.uniqueId(), GraphAddress::NodeType));
    ASSERT_EQ(address.size(), 1);
    EXPECT_EQ(address.nodes().first().type, GraphAddress::NodeType);
    // A node's own address ends with the same element.
    EXPECT_EQ(node.address().nodes().last(), address.nodes().first());
    node.regenUniqueId();
    EXPECT_EQ(GraphAddress(&node), GraphAddress(node.uniqueId(), GraphAddress::NodeType));
    EXPECT_TRUE(GraphAddress(static_cast<const Node*>(nullptr)).isEmpty());
}

TEST(NodeAddress, WithoutAReaderANodeGivesTheEmptyAddressAndSaysSo)
{
    KeptIdReader reader;
    GraphAddress::installNodeIdReader(nullptr);
    Node node("krel.test.node", 0);
    test::LogCapture log;
    EXPECT_TRUE(GraphAddress(&node).isEmpty());
    EXPECT_TRUE(log.containsPart(QStringLiteral("no reader of node ids")));
    // A null node needs no reader and says nothing.
    test::LogCapture quiet;
    EXPECT_TRUE(GraphAddress(static_cast<const Node*>(nullptr)).isEmpty());
    EXPECT_TRUE(quiet.messages().isEmpty());
}

} // namespace node_address_test
} // namespace krel
