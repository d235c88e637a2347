#pragma once
// The record of scene nodes moving from one layer to another, with the
// source layer's render nodes per channel. Made before the nodes move and
// pushed at once.
//
// GUI thread only.

#include "studio/graph/undo.h"
#include "studio/parameters/graph_address.h"

#include <QList>
#include <QVector>

#include <memory>

namespace krel {

class Layer;
class Node;

class LayerUndo : public Undo
{
public:
    LayerUndo();
    LayerUndo(krel::Layer* source, krel::Layer* target, const QList<Node*>& nodes);
    ~LayerUndo() override;

    QVector<GraphAddress> renderNodes() const;
    QVector<GraphAddress> nodes() const;
    GraphAddress sourceLayer() const;
    GraphAddress targetLayer() const;

    // Every node that still resolves goes back to the source layer, which
    // gets its render nodes back.
    void undo() override;
    // The nodes join the target again, stopping at the first that no
    // longer resolves; render nodes are left as they are.
    void redo() override;
    int memoryUsage() const override;
    void readFromStream(QDataStream& stream) override;
    void writeToStream(QDataStream& stream) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
