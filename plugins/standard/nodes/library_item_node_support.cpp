/*
 * Gives a node a parameter holding a library item's address and turns that address back into
 * something usable. resolvedAddress() yields a list of one address or none, while chosenItem()
 * yields the item itself or null; both stop early on an empty address.
 */
#include "plugins/standard/nodes/library_item_node_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/node.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/library_item_parameter.h"
#include "studio/parameters/variant_value.h"

namespace krel::standard {
namespace library_item_nodes {

const ParameterRow ItemRows[1] = {{ItemParameterId, rows::plain("Item")}};

void addItemParameter(Node* node, unsigned int id)
{
    node->addParameter(new LibraryItemParameter(id, {}, GraphAddress(), 0x82));
}

QVector<GraphAddress> resolvedAddress(const QVariant& value)
{
    const GraphAddress address = variantAs(value, GraphAddress());
    if (address.isEmpty())
        return {};
    bool ok = false;
    address.resolve(&ok);
    // An address that is set but no longer resolves gives the same empty list as no address.
    if (!ok)
        return {};
    return {address};
}

LibraryItem* chosenItem(const Node* node, NodeCache* cache, unsigned int id)
{
    // When a cache is passed, its value is used and the node's own is not read.
    const QVariant value = cache ? cache->value(id) : node->parameterValue(id);
    const GraphAddress address = variantAs(value, GraphAddress());
    if (address.isEmpty())
        return nullptr;
    return address.toLibraryItem();
}

void addItemGroup(NodeCache* cache, ParameterLayout* layout, const QByteArray& kind, unsigned int id)
{
    // The group is created only when there is a layout to take it.
    if (!layout)
        return;
    auto* group = new ParameterViewGroup(cache, translateString(kind));
    group->addParameter(id);
    layout->addWidget(group);
}

} // namespace library_item_nodes
} // namespace krel::standard
