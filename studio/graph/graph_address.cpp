/*
 * Builds an address as a list of id and type pairs, extended at its end.
 */
#include "studio/graph/graph_address.h"

#include "studio/graph/node.h"

namespace krel {

GraphAddress::GraphAddress(const Node* node)
{
    if (node)
        m_nodes.append(AddressNode{node->uniqueId(), NodeType});
}

GraphAddress::GraphAddress(const QUuid& id, AddressType type)
{
    m_nodes.append(AddressNode{id, type});
}

GraphAddress::AddressNode GraphAddress::parameterNode(unsigned int id)
{
    // The number fills the id's first field and the rest stays zero: 5 gives
    // 00000005-0000-0000-0000-000000000000.
    return AddressNode{QUuid(id, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), ParameterType};
}

void GraphAddress::append(const AddressNode& node)
{
    m_nodes.append(node);
}

void GraphAddress::append(const GraphAddress& address)
{
    m_nodes += address.m_nodes;
}

} // namespace krel
