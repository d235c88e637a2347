// The library-item parameter's links to the items it refers to, and the
// reference cycle check over node items: both need the library and the node
// items, which sit on this floor.
#include "studio/document/library_item.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/graph_address_parameter.h"
#include "studio/parameters/library_item_parameter.h"

#include <QSet>

namespace krel {

namespace {
const QByteArray kLibraryItemParameterKey = QByteArrayLiteral("LibraryItemParameter");
} // namespace

LibraryItemParameter::~LibraryItemParameter()
{
    listenTo(addressFromVariant(value()), false, QByteArray());
    delete m_pickWindow.window.data();
}

void LibraryItemParameter::listenTo(const GraphAddress& address, bool on, const QByteArray& key)
{
    LibraryItem* item = address.toLibraryItem();
    if (!item)
        return;
    if (on)
        item->addEventListener(this, key);
    else
        item->removeEventListener(this);
}

bool LibraryItemParameter::setValue(const QVariant& value)
{
    const GraphAddress old = addressFromVariant(this->value());
    LibraryItem* oldItem = old.toLibraryItem();
    if (!Parameter::setValue(value))
        return false;
    if (oldItem)
        oldItem->removeEventListener(this);
    listenTo(addressFromVariant(this->value()), true, kLibraryItemParameterKey);
    return true;
}

void LibraryItemParameter::activate()
{
    LibraryItem* item = addressFromVariant(value()).toLibraryItem();
    if (!item)
        return;
    item->addEventListener(this, QByteArray());
    if (auto* node = dynamic_cast<Node*>(model()))
        node->markDirty();
}

namespace {

// Depth-first over the library-item parameters of the candidate's graph
// members. `visited` holds the candidates already walked: a loop among
// other items then ends instead of recursing without end.
bool checkFiniteFrom(LibraryItem* item, LibraryItem* candidate, QSet<QUuid>& visited)
{
    if (item->uniqueId() == candidate->uniqueId())
        return false;
    if (candidate->type() != NodeLibraryItem::TypeId)
        return true;
    if (visited.contains(candidate->uniqueId()))
        return true;
    visited.insert(candidate->uniqueId());
    auto* nodeItem = dynamic_cast<NodeLibraryItem*>(candidate);
    Node* node = nodeItem ? nodeItem->node() : nullptr;
    auto* graph = node && (node->attributes() & Node::GraphAttribute) ? dynamic_cast<Graph*>(node) : nullptr;
    if (!graph)
        return true;
    const QList<Node*> members = graph->nodes();
    for (Node* member : members) {
        const QList<Parameter*> parameters = member->parameters();
        for (Parameter* p : parameters) {
            if (p->parameterType() != DataLibraryItem)
                continue;
            LibraryItem* referred = addressFromVariant(member->parameterValue(p->id())).toLibraryItem();
            if (referred && !checkFiniteFrom(item, referred, visited))
                return false;
        }
    }
    return true;
}

} // namespace

bool LibraryItemParameter::checkFinite(LibraryItem* item, LibraryItem* candidate)
{
    if (!item || !candidate)
        return true;
    QSet<QUuid> visited;
    return checkFiniteFrom(item, candidate, visited);
}

} // namespace krel
