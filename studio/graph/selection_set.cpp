/*
 * Holds a selection as a hash from node id to component mask, and streams it. Calls that take a
 * node use it only for its unique id, so the set keeps no pointer and an entry can outlive its
 * node. Null nodes are ignored throughout. New nodes get an empty mask of the set's kind, while a
 * mask handed in is stored as it is, whatever its own kind.
 */
#include "studio/graph/selection_set.h"

#include "studio/graph/node.h"

namespace krel {

SelectionSet::SelectionSet(Component type) : m_type(type) {}

SelectionSet::SelectionSet(const QList<Node*>& nodes, Component type) : m_type(type)
{
    for (Node* node : nodes)
        if (node)
            m_maskHash.insert(node->uniqueId(), emptyMask());
}

SelectionSet::SelectionSet(Node* node, const GraphicMask& mask) : m_type(mask.component)
{
    if (node)
        m_maskHash.insert(node->uniqueId(), mask);
}

GraphicMask SelectionSet::emptyMask() const
{
    return GraphicMask(m_type);
}

void SelectionSet::clear()
{
    m_maskHash.clear();
}

void SelectionSet::clearMasks()
{
    for (auto it = m_maskHash.begin(); it != m_maskHash.end(); ++it)
        it.value().clear();
}

void SelectionSet::setType(Component type)
{
    m_type = type;
    for (auto it = m_maskHash.begin(); it != m_maskHash.end(); ++it)
        it.value().component = type;
}

void SelectionSet::insertMask(Node* node, const GraphicMask& mask)
{
    if (node)
        insertMask(node->uniqueId(), mask);
}

void SelectionSet::insertMask(const QUuid& id, const GraphicMask& mask)
{
    // Inserting replaces the mask already held for the id; the two are not merged.
    m_maskHash.insert(id, mask);
}

void SelectionSet::addNode(Node* node)
{
    if (node)
        m_maskHash.insert(node->uniqueId(), emptyMask());
}

bool SelectionSet::removeNode(Node* node)
{
    return node && m_maskHash.remove(node->uniqueId()) > 0;
}

bool SelectionSet::contains(Node* node) const
{
    return node && m_maskHash.contains(node->uniqueId());
}

bool SelectionSet::contains(const QUuid& id) const
{
    return m_maskHash.contains(id);
}

QUuid SelectionSet::firstNode() const
{
    // The first entry in hash order, which is not the order of selection and may change as entries
    // come and go. An empty set gives a null id.
    return m_maskHash.isEmpty() ? QUuid() : m_maskHash.constBegin().key();
}

QDataStream& operator<<(QDataStream& stream, const SelectionSet& set)
{
    stream << qint16(1) << qint32(set.type());
    // Qt's own hash form writes the count and then the entries last first.
    stream << set.maskHash();
    return stream;
}

QDataStream& operator>>(QDataStream& stream, SelectionSet& set)
{
    qint16 version = 0;
    qint32 type = 0;
    stream >> version >> type;
    // A stream that fails this early leaves the set as it was, kind and entries both.
    if (stream.status() != QDataStream::Ok)
        return stream;
    set.setType(Component(type));
    // Entries are taken one at a time (a hostile count costs no
    // allocation) and inserted singly: Qt's own hash reader would keep a
    // repeated id twice.
    set.clear();
    quint32 count = 0;
    stream >> count;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QUuid id;
        GraphicMask mask;
        stream >> id >> mask;
        // Leaves before a half-read entry is inserted. If the count says 1000 and the data ends
        // after three entries, the fourth read fails here and the check after the loop drops the
        // three as well.
        if (stream.status() != QDataStream::Ok)
            break;
        set.insertMask(id, mask);
    }
    if (stream.status() != QDataStream::Ok)
        set.clear();
    return stream;
}

} // namespace krel
