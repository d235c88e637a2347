// Turning addresses back into objects: the walk starts at a library item
// and goes down through node items' graphs, which sit on this floor. The
// resolver is installed for the addresses when the library loads.
#include "studio/core/logging.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/document/project.h"
#include "studio/graph/graph.h"
#include "studio/graph/bolt.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/nodes/instance_node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/graph_address_resolver.h"
#include "studio/parameters/parameter.h"

#include <QDebug>

namespace krel {

namespace {

// Follows an address from a library item of the current project down through graphs, instances and
// layers to a node, bolt or parameter. resolveAddress does the walk and returns an untyped pointer
// with a kind, and the typed lookups of ProjectAddressResolver cast it after checking that kind.
// toNodes walks again to collect the nodes on the way, which toHumanReadable joins into a path of
// names; fromHumanReadable builds an address from such a path. Without an open project the library
// is null, and the lookups return null, an empty result or the invalid text.
Library* openLibrary()
{
    Project* project = Project::current();
    return project ? project->library() : nullptr;
}

void logUnresolved(const GraphAddress::AddressNode& element)
{
    qCDebug(lcGraph).noquote() << QStringLiteral("was not able to resolve ") + element.id.toString() +
                                      QStringLiteral("  ") + QString::number(int(element.type));
}

// The member or contained node `id` of `current`, or null when `current` is
// neither a graph nor a container holding it.
Node* memberOf(Node* current, const QUuid& id, bool* descended)
{
    *descended = false;
    if (!current)
        return nullptr;
    if (current->attributes() & Node::GraphAttribute) {
        if (auto* graph = dynamic_cast<Graph*>(current)) {
            *descended = true;
            // descended is already true here, so a graph without the member gives null with
            // descended true. A node that is passed over gives itself with descended false, and
            // callers have to tell the two apart.
            return graph->findNodeByUniqueId(id);
        }
    }
    // A container (an instance) steps into the node it stands for when the
    // element names that node; otherwise the element is passed over.
    if (current->attributes() & Node::Container) {
        if (auto* instance = dynamic_cast<InstanceNode*>(current)) {
            Node* contained = instance->containedNode();
            if (contained && contained->uniqueId() == id) {
                *descended = true;
                return contained;
            }
        }
    }
    // A plain node also comes back unchanged, so the caller tries the next element against the
    // same node.
    return current;
}

// The bolt `id` of a layer.
Node* boltOf(Node* current, const QUuid& id)
{
    // The cast gives null for a null node as well as for one that is not a layer, so callers need
    // not check first.
    auto* layer = dynamic_cast<Layer*>(current);
    return layer ? layer->boltById(id) : nullptr;
}

// Tells which pointer type was turned into void*: Node* for Node and Bolt, Parameter* for
// Parameter. Casting to another type than the one stored would be undefined.
enum class ResolvedKind { None, Node, Parameter, Bolt };

// ok tells that the walk came to an end, not that an object was found. An item followed by
// parameter 7, on a node without parameter 7, gives ok true, a null pointer and kind None. Nodes
// and bolts must be held as Node* before they become void*, since callers cast straight back to
// Node*.
void* resolveAddress(const GraphAddress& address, bool* ok, ResolvedKind* kind)
{
    *ok = false;
    *kind = ResolvedKind::None;
    const QVector<GraphAddress::AddressNode>& elements = address.nodes();
    if (elements.isEmpty())
        return nullptr;
    Library* library = openLibrary();
    LibraryItem* item = library ? library->findItemById(elements.first().id) : nullptr;
    if (!item) {
        qCDebug(lcGraph).noquote() << QStringLiteral("Could not find id in library: ") +
                                          elements.first().id.toString();
        return nullptr;
    }
    // Stays null for a library item that is not a node item. Such an item alone still resolves
    // with ok true, but a node or bolt element after it fails.
    Node* current = nullptr;
    if (item->type() == NodeLibraryItem::TypeId) {
        if (auto* nodeItem = dynamic_cast<NodeLibraryItem*>(item))
            current = nodeItem->node();
    }
    if (elements.size() == 1) {
        *ok = true;
        *kind = current ? ResolvedKind::Node : ResolvedKind::None;
        return current;
    }
    for (int i = 1; i < elements.size(); ++i) {
        const GraphAddress::AddressNode& element = elements.at(i);
        switch (element.type) {
        case GraphAddress::NodeType: {
            bool descended = false;
            Node* next = memberOf(current, element.id, &descended);
            // Reached when memberOf did not step down and the node is a layer: the element is then
            // taken as a bolt id. The walk ends here, with ok true even if the layer has no such
            // bolt.
            if (!descended && current && (current->attributes() & Node::LayerAttribute)) {
                *ok = true;
                Node* bolt = boltOf(current, element.id);
                *kind = bolt ? ResolvedKind::Bolt : ResolvedKind::None;
                return bolt;
            }
            if (!next) {
                logUnresolved(element);
                return nullptr;
            }
            current = next;
            break;
        }
        case GraphAddress::ParameterType: {
            *ok = true;
            // A parameter id is a plain number, carried in the first 32-bit field of the element's
            // QUuid.
            Parameter* p = current ? current->parameter(element.id.data1) : nullptr;
            *kind = p ? ResolvedKind::Parameter : ResolvedKind::None;
            return p;
        }
        case GraphAddress::BoltType: {
            Node* bolt = boltOf(current, element.id);
            // Unlike a node element under a layer, a bolt element that finds nothing leaves ok
            // false.
            if (!bolt)
                return nullptr;
            *ok = true;
            *kind = ResolvedKind::Bolt;
            return bolt;
        }
        default: logUnresolved(element); return nullptr;
        }
    }
    *ok = true;
    *kind = current ? ResolvedKind::Node : ResolvedKind::None;
    return current;
}

class ProjectAddressResolver : public GraphAddressResolver
{
public:
    void* resolve(const GraphAddress& address, bool* ok) const override
    {
        bool done = false;
        ResolvedKind kind = ResolvedKind::None;
        void* object = resolveAddress(address, &done, &kind);
        // Callers may pass null for ok; resolveAddress itself writes through it unchecked.
        if (ok)
            *ok = done;
        return object;
    }

    Node* toNode(const GraphAddress& address) const override
    {
        if (address.nodes().isEmpty() || address.nodes().last().type != GraphAddress::NodeType)
            return nullptr;
        bool ok = false;
        ResolvedKind kind = ResolvedKind::None;
        void* object = resolveAddress(address, &ok, &kind);
        // A node element under a layer names a bolt, which is a node too.
        return kind == ResolvedKind::Node || kind == ResolvedKind::Bolt ? static_cast<Node*>(object) : nullptr;
    }

    Parameter* toParameter(const GraphAddress& address) const override
    {
        if (address.nodes().isEmpty() || address.nodes().last().type != GraphAddress::ParameterType)
            return nullptr;
        bool ok = false;
        ResolvedKind kind = ResolvedKind::None;
        void* object = resolveAddress(address, &ok, &kind);
        // The type of the last element is not proof enough. When a layer is followed by a node
        // element and then a parameter element, the walk stops at the bolt, and the kind check
        // keeps that Node* from being cast to Parameter*.
        return kind == ResolvedKind::Parameter ? static_cast<Parameter*>(object) : nullptr;
    }

    Node* bolt(const GraphAddress& address) const override
    {
        if (address.nodes().isEmpty() || address.nodes().last().type != GraphAddress::BoltType)
            return nullptr;
        bool ok = false;
        ResolvedKind kind = ResolvedKind::None;
        void* object = resolveAddress(address, &ok, &kind);
        return kind == ResolvedKind::Bolt ? static_cast<Node*>(object) : nullptr;
    }

    LibraryItem* toLibraryItem(const GraphAddress& address) const override
    {
        if (address.nodes().isEmpty())
            return nullptr;
        Library* library = openLibrary();
        return library ? library->findItemById(address.nodes().first().id) : nullptr;
    }

    // The list leaves out the library item's own node: for item, A, B it holds A and B, and for
    // item, A, parameter it holds A. It is empty when the address does not resolve to an object.
    // Bolts are not included, because memberOf does not step into a layer that is not a graph.
    QList<Node*> toNodes(const GraphAddress& address) const override
    {
        QList<Node*> nodes;
        bool ok = false;
        if (address.nodes().isEmpty() || !resolve(address, &ok) || !ok)
            return nodes;
        auto* item = dynamic_cast<NodeLibraryItem*>(toLibraryItem(address));
        Node* current = item ? item->node() : nullptr;
        for (int i = 1; i < address.nodes().size() && current; ++i) {
            if (address.nodes().at(i).type != GraphAddress::NodeType)
                break;
            bool descended = false;
            Node* next = memberOf(current, address.nodes().at(i).id, &descended);
            if (!descended || !next)
                break;
            nodes.append(next);
            current = next;
        }
        return nodes;
    }

    QString toHumanReadable(const GraphAddress& address) const override
    {
        const QString invalid = QStringLiteral("Not a Valid Address");
        bool ok = false;
        if (address.nodes().isEmpty() || !resolve(address, &ok) || !ok)
            return invalid;
        LibraryItem* item = toLibraryItem(address);
        if (!item)
            return invalid;
        QStringList parts{item->name()};
        const QList<Node*> nodes = toNodes(address);
        // Each element after the first must have given a node. An address of item, A, parameter
        // has 3 elements but 1 node where 2 are needed, so it has no readable form.
        if (nodes.size() != address.nodes().size() - 1)
            return invalid;
        for (Node* n : nodes)
            parts.append(n->name());
        return parts.join(QLatin1Char('/'));
    }

    GraphAddress fromHumanReadable(const QString& text) const override
    {
        // split returns at least one part even for empty text, so parts.first() is valid.
        const QStringList parts = text.trimmed().split(QLatin1Char('/'));
        Library* library = openLibrary();
        LibraryItem* item = library ? library->findItemByName(parts.first()) : nullptr;
        auto* nodeItem = item && item->type() == NodeLibraryItem::TypeId ? dynamic_cast<NodeLibraryItem*>(item)
                                                                         : nullptr;
        Node* current = nodeItem ? nodeItem->node() : nullptr;
        if (!current)
            return GraphAddress();
        // resolveAddress looks the first id up among the library items, so the address resolves
        // again only if the item answers to its node's unique id.
        GraphAddress address(current->uniqueId(), GraphAddress::NodeType);
        for (int i = 1; i < parts.size(); ++i) {
            auto* graph = current && (current->attributes() & Node::GraphAttribute) ? dynamic_cast<Graph*>(current)
                                                                                    : nullptr;
            // Parts below a node that is not a graph are skipped, while a name missing from a
            // graph makes the whole result empty.
            if (!graph)
                continue;
            Node* member = graph->findNodeByName(parts.at(i));
            if (!member)
                return GraphAddress();
            address.append(GraphAddress::AddressNode{member->uniqueId(), GraphAddress::NodeType});
            current = member;
        }
        return address;
    }
};

// Made once and kept for the process: addresses are still read while
// statics are torn down (a parameter leaving its item's listeners).
const bool addressResolverInstalled = [] {
    // The static flag exists so that this lambda runs while statics are initialised.
    GraphAddressResolver::install(new ProjectAddressResolver);
    return true;
}();

} // namespace

} // namespace krel
