#pragma once
// The record of a node that was added to a graph. Undo takes the node out
// and keeps it as bytes (a serialized node list); redo puts it back with
// its unique id, links and render channels. The selection of each side of
// the step is restored. Between uses the record names its node and graph
// by address only.
//
// GUI thread only.

#include "studio/graph/undo.h"
#include "studio/parameters/graph_address.h"

#include <QByteArray>
#include <QVector>

#include <memory>

namespace krel {

class Node;

class CreateNodeUndo : public Undo
{
public:
    CreateNodeUndo();
    // The node already belongs to a graph. With `withLayer`, undo removes
    // the layer of a scene node (not itself a layer) together with it.
    CreateNodeUndo(Node* node, bool withLayer);
    ~CreateNodeUndo() override;

    GraphAddress node() const;
    GraphAddress graph() const;
    bool withLayer() const;
    QByteArray data() const;
    QVector<GraphAddress> selectionBefore() const;
    QVector<GraphAddress> selectionAfter() const;
    quint32 channels() const;

    // Marks the node as one its group takes out: undoing another creation
    // of the group does not link around into it.
    void prepareUndo() override;
    void undo() override;
    void redo() override;
    int memoryUsage() const override;
    // Node, data, selection before, with-layer flag, channels. The graph
    // is not carried: a record read back finds it as the owner of its
    // node's address.
    void readFromStream(QDataStream& stream) override;
    void writeToStream(QDataStream& stream) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
