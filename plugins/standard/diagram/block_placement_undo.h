#pragma once
// The record of where the diagram placed nodes' blocks: the position, the
// docked flag and the custom-layout flag each node keeps as variables. The
// diagram writes them as it lays lanes out, so a step that moves nodes
// between lanes changes them without any record of the graph noticing. In
// mode `Before` the record is made before the step and puts the variables
// back on undo; in mode `After` it is made once the lanes are laid out
// again and puts them back on redo. The two enclose the step in one group.
//
// The framework cannot make this record from a stream (its type names no
// record class there), so an envelope holding one reads as damaged.
//
// GUI thread only.

#include "studio/graph/undo.h"
#include "studio/parameters/graph_address.h"

#include <QByteArray>
#include <QList>
#include <QVariant>
#include <QVector>

namespace krel {
class Node;
} // namespace krel

namespace krel::standard {

class BlockPlacementUndo : public Undo
{
public:
    enum Mode : qint32 { Before = 0, After = 1 };

    // One node's variables; `present` tells a variable that is not set
    // from one set to an empty value, so an undo takes away what the step
    // added.
    struct Entry {
        GraphAddress node;
        QVector<bool> present;
        QVector<QVariant> values;
    };

    BlockPlacementUndo();
    // Layers and null entries are left out: a layer's block always stands
    // in the same place.
    BlockPlacementUndo(const QList<Node*>& nodes, Mode mode);
    ~BlockPlacementUndo() override;

    // The variables recorded, in the order they are put back: the layout
    // flags first, since changing them lays the lane out, the position last.
    static const QVector<QByteArray>& keys();

    Mode mode() const { return m_mode; }
    const QVector<Entry>& entries() const { return m_entries; }

    void undo() override;
    void redo() override;
    bool isEmpty() const override;
    int memoryUsage() const override;
    void readFromStream(QDataStream& stream) override;
    void writeToStream(QDataStream& stream) override;

private:
    void apply() const;

    Mode m_mode = Before;
    QVector<Entry> m_entries;
};

} // namespace krel::standard
