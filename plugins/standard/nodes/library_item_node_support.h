#pragma once
// What the two library-item node kinds share: the item parameter, the
// prerequisite rule and the parameter group.

#include "studio/parameters/graph_address.h"

#include <QByteArray>
#include <QVariant>
#include <QVector>

namespace krel {
class LibraryItem;
class Node;
class NodeCache;
class ParameterLayout;
} // namespace krel

namespace krel::standard {

namespace library_item_nodes {

// An item address of any item type, empty at first.
void addItemParameter(Node* node, unsigned int id);
// The address when it names an item of the open project's library, found
// to its last step; otherwise nothing. GUI thread.
QVector<GraphAddress> resolvedAddress(const QVariant& value);
// The item the node's item parameter `id` names, its value read from the
// cache when there is one; null for an empty address or one that names no
// item. GUI thread.
LibraryItem* chosenItem(const Node* node, NodeCache* cache, unsigned int id);
// One group titled with the kind's translated id holding the item row.
void addItemGroup(NodeCache* cache, ParameterLayout* layout, const QByteArray& kind, unsigned int id);

} // namespace library_item_nodes
} // namespace krel::standard
