#pragma once
// What the two library-item node kinds share: the item parameter, the
// prerequisite rule, the parameter group and the node operations built on
// them. A kind adds only its base, its output port and what it copies of
// the chosen item.

#include "studio/nodes/prepared_node_cache.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/parameter_rows.h"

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

// The parameter that holds the chosen item's address, and the one row both
// kinds show: its name.
constexpr unsigned int ItemParameterId = 2;
extern const ParameterRow ItemRows[1];

} // namespace library_item_nodes

// A node on `Base` whose parameter 2 picks a library item. The kind's
// constructor passes its id and the base's attributes; its init() calls
// this init() and then adds its output port.
template <class Base>
class LibraryItemNode : public WithParameterRows<Base>, public IPreparingNode
{
public:
    enum : unsigned int { ItemParameter = library_item_nodes::ItemParameterId };
    enum : unsigned int { OutputPort = 0 };

    void init() override
    {
        Base::init();
        library_item_nodes::addItemParameter(this, ItemParameter);
    }

    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override
    {
        Base::layoutParameters(cache, layout);
        library_item_nodes::addItemGroup(cache, layout, this->nodeType(), ItemParameter);
    }

    QVector<GraphAddress> prerequisites() const override
    {
        return library_item_nodes::resolvedAddress(this->parameterValue(ItemParameter));
    }

    void receiveEvent(int code, void* sender, void* a, void* b) override { Base::receiveEvent(code, sender, a, b); }

protected:
    LibraryItemNode(const QByteArray& id, int attributes)
        : WithParameterRows<Base>(library_item_nodes::ItemRows, id, attributes)
    {
    }
};
} // namespace krel::standard
