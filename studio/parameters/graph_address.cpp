/*
 * Builds, joins and streams addresses, which are lists of typed ids, and passes lookups to an
 * installed resolver. The address itself knows nothing of the graph: node ids come from an
 * installed reader function, and objects come from the resolver. Both are plain pointers shared by
 * all addresses, so they must be installed before the calls that need them. Without them, lookups
 * give null or empty results.
 */
#include "studio/parameters/graph_address.h"

#include "kernel/geometry/packed_writes.h"
#include "kernel/geometry/stream_utils.h"
#include "studio/core/logging.h"
#include "studio/parameters/graph_address_resolver.h"

namespace krel {

namespace {

// Set once when the library loads; constant-initialised, so an install
// made while the libraries' statics are being built finds it.
const GraphAddressResolver* s_resolver = nullptr;
GraphAddress::NodeIdReader s_nodeIdReader = nullptr;

} // namespace

const GraphAddressResolver* GraphAddressResolver::installed()
{
    return s_resolver;
}

// The pointer is stored without taking ownership, so the resolver must outlive its use. A new
// install replaces the earlier one, and null removes it.
void GraphAddressResolver::install(const GraphAddressResolver* resolver)
{
    s_resolver = resolver;
}

void GraphAddress::installNodeIdReader(NodeIdReader reader)
{
    s_nodeIdReader = reader;
}

GraphAddress::NodeIdReader GraphAddress::installedNodeIdReader()
{
    return s_nodeIdReader;
}

GraphAddress::GraphAddress(const Node* node)
{
    // A null node gives an empty address without a warning; a missing reader gives one with a
    // warning.
    if (!node)
        return;
    if (!s_nodeIdReader) {
        qCWarning(lcParameters) << "no reader of node ids installed: the node has no address";
        return;
    }
    m_nodes.append(AddressNode{s_nodeIdReader(node), NodeType});
}

GraphAddress::GraphAddress(const QUuid& id, AddressType type)
{
    m_nodes.append(AddressNode{id, type});
}

GraphAddress::AddressNode GraphAddress::parameterNode(unsigned int id)
{
    // The number fills the first field of the UUID and the rest is zero: id 7 becomes
    // {00000007-0000-0000-0000-000000000000}.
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

// Ids are joined with dots and the element types are left out, so addresses that differ just in
// type give the same bytes. An empty address gives an empty array.
QByteArray GraphAddress::toByteArray() const
{
    QByteArray bytes;
    for (const AddressNode& n : m_nodes) {
        if (!bytes.isEmpty())
            bytes += '.';
        bytes += n.id.toByteArray();
    }
    return bytes;
}

// What a glance at the elements settles is answered here, without asking
// the resolver: the layers ask for the library material of an empty
// address on every sync.
void* GraphAddress::resolve(bool* ok) const
{
    if (s_resolver && !m_nodes.isEmpty())
        return s_resolver->resolve(*this, ok);
    // The caller may pass null when the flag is of no interest.
    if (ok)
        *ok = false;
    return nullptr;
}

Node* GraphAddress::toNode() const
{
    // The last element says what the address points at, so an address ending in a parameter is
    // turned away here even if it passes through nodes.
    if (!s_resolver || m_nodes.isEmpty() || m_nodes.last().type != NodeType)
        return nullptr;
    return s_resolver->toNode(*this);
}

Parameter* GraphAddress::toParameter() const
{
    if (!s_resolver || m_nodes.isEmpty() || m_nodes.last().type != ParameterType)
        return nullptr;
    return s_resolver->toParameter(*this);
}

Node* GraphAddress::bolt() const
{
    if (!s_resolver || m_nodes.isEmpty() || m_nodes.last().type != BoltType)
        return nullptr;
    return s_resolver->bolt(*this);
}

LibraryItem* GraphAddress::toLibraryItem() const
{
    // The element type is not checked here, unlike in toNode; the resolver gets any address that
    // is not empty.
    return s_resolver && !m_nodes.isEmpty() ? s_resolver->toLibraryItem(*this) : nullptr;
}

QList<Node*> GraphAddress::toNodes() const
{
    return s_resolver && !m_nodes.isEmpty() ? s_resolver->toNodes(*this) : QList<Node*>();
}

QString GraphAddress::toHumanReadable() const
{
    if (s_resolver && !m_nodes.isEmpty())
        return s_resolver->toHumanReadable(*this);
    return QStringLiteral("Not a Valid Address");
}

GraphAddress GraphAddress::fromHumanReadable(const QString& text)
{
    return s_resolver ? s_resolver->fromHumanReadable(text) : GraphAddress();
}

QDataStream& operator<<(QDataStream& stream, const GraphAddress& address)
{
    // Goes through the packed operator, so both ways of writing share one record layout.
    PackedWrites out(stream);
    out << address;
    return stream;
}

PackedWrites& operator<<(PackedWrites& out, const GraphAddress& address)
{
    // The count comes first, then an id and a 32-bit type per element; an empty address is just a
    // count of 0.
    out << qint32(address.nodes().size());
    for (const GraphAddress::AddressNode& n : address.nodes())
        out << n.id << qint32(n.type);
    return out;
}

QDataStream& operator>>(QDataStream& stream, GraphAddress& address)
{
    qint32 count = 0;
    stream >> count;
    // A count of 0 is a valid empty address: the stream stays Ok and nothing is added.
    if (stream.status() != QDataStream::Ok || count < 1)
        return stream;
    QVector<GraphAddress::AddressNode> read;
    readCountedEntries<GraphAddress::AddressNode>(stream, std::int64_t(count), read,
                                                  [](QDataStream& in, GraphAddress::AddressNode& n) {
                                                      qint32 type = 0;
                                                      in >> n.id >> type;
                                                      n.type = GraphAddress::AddressType(type);
                                                  });
    // Elements are added after those already in the address, so pass an empty one to get exactly
    // what the record holds.
    for (const GraphAddress::AddressNode& n : qAsConst(read))
        address.append(n);
    return stream;
}

} // namespace krel
