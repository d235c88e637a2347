#pragma once
// Parameter edits recorded by capture: the record copies every value of
// the node (or nodes) when the edit begins and, when it ends, keeps only
// the parameters whose values changed as before and after pairs. Nodes are
// found again by address, so a record outlives the node object it was made
// from.

#include "studio/graph/undo.h"
#include "studio/parameters/graph_address.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QVariant>
#include <QVector>

namespace krel {

class Node;

class ParameterUndo : public Undo
{
public:
    using Values = QHash<unsigned int, QVariant>;

    ParameterUndo();
    // Takes the node's values at once.
    explicit ParameterUndo(Node* node);
    ~ParameterUndo() override;

    void undo() override;
    void redo() override;
    void endCapture() override;
    bool isEmpty() const override;
    int memoryUsage() const override;
    void readFromStream(QDataStream& stream) override;
    void writeToStream(QDataStream& stream) override;

    GraphAddress address() const { return m_address; }
    const Values& before() const { return m_before; }
    const Values& after() const { return m_after; }

private:
    GraphAddress m_address;
    Values m_before;
    Values m_after;
    Node* m_node = nullptr;
    qint32 m_valueMemory = 0;
};

class ParameterUndoMulti : public Undo
{
public:
    using Values = QHash<unsigned int, QVariant>;

    ParameterUndoMulti();
    // Takes every node's values at once.
    explicit ParameterUndoMulti(const QList<Node*>& nodes);
    ~ParameterUndoMulti() override;

    void undo() override;
    void redo() override;
    void endCapture() override;
    bool isEmpty() const override;
    int memoryUsage() const override;
    void readFromStream(QDataStream& stream) override;
    void writeToStream(QDataStream& stream) override;

    const QVector<GraphAddress>& addresses() const { return m_addresses; }
    const QHash<QUuid, Values>& before() const { return m_before; }
    const QHash<QUuid, Values>& after() const { return m_after; }

private:
    QVector<GraphAddress> m_addresses;
    QHash<QUuid, Values> m_before;
    QHash<QUuid, Values> m_after;
    QList<Node*> m_nodes;
    qint32 m_valueMemory = 0;
};

} // namespace krel
