#pragma once
// The pointer-free name of a thing inside the project: a path of elements
// (unique id and kind), outermost first.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QDataStream>
#include <QMetaType>
#include <QUuid>
#include <QVector>

namespace krel {

class LibraryItem;
class PackedWrites;
class Node;
class Parameter;

class GraphAddress
{
public:
    enum AddressType : int {
        NodeType = 1,
        PortType = 2,
        ParameterType = 3,
        BoltType = 4,
        LibraryItemType = 5,
    };

    struct AddressNode
    {
        QUuid id;
        AddressType type = NodeType;
        friend bool operator==(const AddressNode& a, const AddressNode& b)
        {
            return a.id == b.id && a.type == b.type;
        }
        friend bool operator!=(const AddressNode& a, const AddressNode& b) { return !(a == b); }
    };

    GraphAddress() = default;
    // One element naming the node by its unique id; empty for a null node.
    // This floor sees the node only by name: the node model installs the
    // reader of a node's id when the library loads, and without it every
    // node gives the empty address.
    explicit GraphAddress(const Node* node);
    using NodeIdReader = QUuid (*)(const Node* node);
    static void installNodeIdReader(NodeIdReader reader);
    static NodeIdReader installedNodeIdReader();
    GraphAddress(const QUuid& id, AddressType type);

    // The element that names parameter `id`: the id in the first field of
    // the QUuid, the other twelve bytes zero.
    static AddressNode parameterNode(unsigned int id);

    void append(const AddressNode& node);
    void append(const GraphAddress& address);
    const QVector<AddressNode>& nodes() const { return m_nodes; }
    bool isEmpty() const { return m_nodes.isEmpty(); }
    // The elements' ids in their 38-character text form joined by "."; the
    // types are not part of it. Empty for an empty address.
    QByteArray toByteArray() const;
    int size() const { return m_nodes.size(); }
    // 24 bytes, and 36 per element.
    qint64 memoryUsage() const { return m_nodes.isEmpty() ? 24 : 24 + 36 * qint64(m_nodes.size()); }

    // Reading back goes through the library of the open project; with no
    // project open nothing resolves. The walk needs the node items above
    // this floor: these ask the installed `GraphAddressResolver`
    // (graph_address_resolver.h).
    //
    // The object the address names, untyped (a node, a parameter or a bolt);
    // `ok` receives whether the walk reached its end.
    void* resolve(bool* ok = nullptr) const;
    Node* toNode() const;
    Parameter* toParameter() const;
    // Bolts are nodes kept by a layer.
    Node* bolt() const;
    LibraryItem* toLibraryItem() const;
    // The graphs and contained nodes along the path, the outermost node not
    // included.
    QList<Node*> toNodes() const;
    // "<item>/<member>/..."; "Not a Valid Address" for anything that does not
    // resolve to a node.
    QString toHumanReadable() const;
    static GraphAddress fromHumanReadable(const QString& text);

    friend bool operator==(const GraphAddress& a, const GraphAddress& b) { return a.m_nodes == b.m_nodes; }
    friend bool operator!=(const GraphAddress& a, const GraphAddress& b) { return !(a == b); }
    // Shorter addresses sort first; addresses of one length are unordered.
    friend bool operator<(const GraphAddress& a, const GraphAddress& b) { return a.size() < b.size(); }

private:
    QVector<AddressNode> m_nodes;
};

// qint32 element count, then per element its QUuid and its type as qint32.
QDataStream& operator<<(QDataStream& stream, const GraphAddress& address);
// The same bytes, gathered with the fields around them.
PackedWrites& operator<<(PackedWrites& out, const GraphAddress& address);
// Appends the elements read; a count below 1 reads nothing more, and
// reading stops at the first element the stream cannot deliver whole.
QDataStream& operator>>(QDataStream& stream, GraphAddress& address);

} // namespace krel

Q_DECLARE_METATYPE(krel::GraphAddress)
