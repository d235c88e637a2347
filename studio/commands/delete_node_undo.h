#pragma once
// The record of deleted nodes. It is made while the nodes exist, pushed,
// and redone once by its creator, which deletes them; while they are
// deleted it keeps them as bytes (a serialized node list). Deleting a
// layer's render node hands its channels to the nearest upstream node of
// the same layer that is not deleted too; undo gives them back.
//
// GUI thread only.

#include "studio/graph/undo.h"
#include "studio/parameters/graph_address.h"

#include <QByteArray>
#include <QList>
#include <QUuid>
#include <QVector>

#include <memory>

namespace krel {

class Node;

class DeleteNodeUndo : public Undo
{
public:
    // A deleted render node: its layer, its channels and itself. The
    // fourth address stays empty; the record form carries it.
    struct RenderNodeEntry
    {
        GraphAddress layer;
        quint32 channels = 0;
        GraphAddress node;
        GraphAddress spare;
    };

    DeleteNodeUndo();
    // The nodes exist; protected nodes are not recorded.
    explicit DeleteNodeUndo(const QList<Node*>& nodes);
    // One node; the flag is not used.
    DeleteNodeUndo(Node* node, bool flag);
    ~DeleteNodeUndo() override;

    QVector<GraphAddress> nodes() const;
    QVector<RenderNodeEntry> renderNodes() const;
    GraphAddress graph() const;
    QByteArray data() const;

    void undo() override;
    void redo() override;
    int memoryUsage() const override;
    // Nodes, data, an id list that stays empty, render-node entries. The
    // graph is not carried: a record read back finds it as the owner of
    // its first node's address.
    void readFromStream(QDataStream& stream) override;
    void writeToStream(QDataStream& stream) override;

private:
    void record(const QList<Node*>& nodes);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
