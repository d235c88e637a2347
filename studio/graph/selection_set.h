#pragma once
// Which nodes of one graph are selected, by unique id, with the component
// mask selected inside each and the component kind the selection is made
// of. A plain value: copies share their storage until one changes.

#include "kernel/geometry/component.h"
#include "kernel/graphic/graphic_mask.h"

#include <QDataStream>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QUuid>

namespace krel {

class Node;

class SelectionSet
{
public:
    explicit SelectionSet(Component type = Component(0));
    // An empty mask of `type` for each node; a node listed twice keeps one entry.
    SelectionSet(const QList<Node*>& nodes, Component type);
    // The kind is the mask's.
    SelectionSet(Node* node, const GraphicMask& mask);

    void clear();
    void clearMasks();
    // Writes the kind into every mask too; the indices stay as they are.
    void setType(Component type);
    void insertMask(Node* node, const GraphicMask& mask);
    void insertMask(const QUuid& id, const GraphicMask& mask);
    // Replaces a present node's mask by an empty one of the set's kind.
    void addNode(Node* node);
    bool removeNode(Node* node);

    bool contains(Node* node) const;
    bool contains(const QUuid& id) const;
    int nodeCount() const { return m_maskHash.size(); }
    QUuid firstNode() const;
    QList<QUuid> nodes() const { return m_maskHash.keys(); }
    Component type() const { return m_type; }
    QHash<QUuid, GraphicMask>& maskHash() { return m_maskHash; }
    const QHash<QUuid, GraphicMask>& maskHash() const { return m_maskHash; }

    friend bool operator==(const SelectionSet& a, const SelectionSet& b)
    {
        return a.m_type == b.m_type && a.m_maskHash == b.m_maskHash;
    }
    friend bool operator!=(const SelectionSet& a, const SelectionSet& b) { return !(a == b); }

private:
    GraphicMask emptyMask() const;

    QHash<QUuid, GraphicMask> m_maskHash;
    Component m_type = Component(0);
};

// int16 version 1, int32 kind, then Qt's hash form: uint32 count and
// (QUuid, mask record) entries, last entry first. A damaged entry list
// leaves the set empty with the kind read, and the stream in error.
QDataStream& operator<<(QDataStream& stream, const SelectionSet& set);
QDataStream& operator>>(QDataStream& stream, SelectionSet& set);

} // namespace krel

Q_DECLARE_METATYPE(krel::SelectionSet)
