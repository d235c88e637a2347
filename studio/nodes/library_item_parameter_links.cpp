// The library-item parameter's links to the items it refers to, and the
// reference cycle check over node items: both need the library and the node
// items, which sit on this floor. They are installed for the parameter when
// the library loads.
#include "studio/document/library_item.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/graph_address_parameter.h"
#include "studio/parameters/library_item_parameter.h"

#include <QSet>

namespace krel {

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

class NodeItemLinks : public LibraryItemParameter::Links
{
public:
    void listen(LibraryItem* item, IEventListener* listener, bool on, const QByteArray& key) const override
    {
        if (on)
            item->addEventListener(listener, key);
        else
            item->removeEventListener(listener);
    }

    void markDirty(AbstractParameterModel* model) const override
    {
        if (auto* node = dynamic_cast<Node*>(model))
            node->markDirty();
    }

    bool checkFinite(LibraryItem* item, LibraryItem* candidate) const override
    {
        QSet<QUuid> visited;
        return checkFiniteFrom(item, candidate, visited);
    }
};

// Made once and kept for the process: parameters still leave their items'
// listeners while statics are torn down.
const bool linksInstalled = [] {
    LibraryItemParameter::installLinks(new NodeItemLinks);
    return true;
}();

} // namespace

} // namespace krel
