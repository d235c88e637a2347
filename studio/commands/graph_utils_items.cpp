// Inserting library items into a graph as instance nodes (GraphUtils).

#include "studio/commands/graph_utils.h"

#include "studio/commands/graph_builder.h"
#include "studio/commands/graph_utils_support.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/logging.h"
#include "studio/core/notifier.h"
#include "studio/document/library_item.h"
#include "studio/document/value_items.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/nodes/instance_node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/library_item_parameter.h"

namespace krel {

namespace {

// Null fails here, so the insertion loop can hand over list entries unchecked. Any type id other
// than the three compared below is passed over without a message.
bool isInsertableItem(const LibraryItem* item)
{
    if (!item)
        return false;
    const QByteArray type = item->type();
    return type == NodeLibraryItem::TypeId || type == InternalRasterItem::TypeId
        || type == InternalGraphicItem::TypeId;
}

} // namespace

// Builds one instance node per accepted item and returns those nodes in item order. Layers made
// along the way are not in the list, and skipped items leave no placeholder: three items with one
// refused give two nodes.
QList<Node*> GraphUtils::addItemsToScene(const QList<LibraryItem*>& items, Graph* graph, Layer* layer)
{
    QList<Node*> result;
    if (!graph)
        graph = graph_utils::activeGraph();
    UndoManager* undo = graph_utils::undoManager();
    // One group spans the whole loop, so the call is undone as a single step. The loop leaves a
    // round only by `continue`, so the group is closed below.
    if (undo)
        undo->startGroup(QStringLiteral("Add Items"));
    LibraryItem* holder = graph ? graph->address().toLibraryItem() : nullptr;
    for (LibraryItem* item : items) {
        if (!isInsertableItem(item))
            continue;
        // Tested before a builder exists, so a refused item leaves no node behind and the rest of
        // the list still goes in.
        if (!LibraryItemParameter::checkFinite(holder, item)) {
            Notifier::notifyAlert(QStringLiteral("Recursive Loop. You can't insert an object inside itself."));
            qCWarning(lcCommands) << "Recursive loop.";
            continue;
        }
        // The builder's records join the open "Add Items" group.
        GraphBuilder builder(graph, GraphBuilder::RasterMask | GraphBuilder::RecordUndo | GraphBuilder::SelectAdded
                                        | GraphBuilder::SetRenderNode | GraphBuilder::CreateLayer
                                        | GraphBuilder::InsertOnly | GraphBuilder::KeepUndoGroup
                                        | GraphBuilder::NoUndoGroup);
        // The link is an address of a single step, the item's id. It is handed to the builder
        // ahead of addNode(), so that it counts as an initial value of the new node.
        GraphAddress source;
        source.append(GraphAddress::AddressNode{item->uniqueId(), GraphAddress::LibraryItemType});
        builder.setInitialValues({{InstanceNode::LinkParameter, QVariant::fromValue(source)}});
        if (layer)
            builder.setLayer(layer);
        builder.addNode(InstanceNode::IdType);
        const QList<Node*> added = builder.addedNodes();
        if (added.isEmpty())
            continue;
        // The builder puts a new layer ahead of the node it holds; the node
        // that stands for the item is the instance.
        Node* node = builder.findAddedNode(InstanceNode::IdType);
        if (!node)
            node = added.first();
        node->setName(item->name());
        node->activate();
        Layer* own = node->layer();
        if (own && own != node)
            own->setName(node->name());
        node->markDirty();
        result.append(node);
        builder.finalize();
    }
    if (undo)
        undo->endGroup();
    return result;
}

} // namespace krel
