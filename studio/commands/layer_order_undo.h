#pragma once
// The record of where layers sit in the layer tree: parent layer and index
// among the siblings, with the transform that re-parenting rewrites. A
// capture record: made with the layers before they move, completed by
// `endCapture` after; only the layers that moved stay in it.
//
// GUI thread only.

#include "kernel/geometry/primitives.h"
#include "studio/graph/undo.h"
#include "studio/parameters/graph_address.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QVector>

#include <memory>

namespace krel {

class Graph;
class Layer;

struct LayerParentUndoData
{
    qint32 index = 0;
    GraphAddress parent;
    point_d position;
    point_d scale;
    point_d pivot;
    double rotation = 0.0;
};

// The index, the parent's address, then seven doubles: position, scale and
// pivot (x, y each) and rotation.
QDataStream& operator<<(QDataStream& stream, const LayerParentUndoData& data);
QDataStream& operator>>(QDataStream& stream, LayerParentUndoData& data);

class LayerOrderUndo : public Undo
{
public:
    LayerOrderUndo();
    // Captures the state before the change.
    explicit LayerOrderUndo(const QList<krel::Layer*>& layers);
    ~LayerOrderUndo() override;

    QVector<GraphAddress> addresses() const;
    QHash<QUuid, LayerParentUndoData> before() const;
    QHash<QUuid, LayerParentUndoData> after() const;
    // The live layers between construction and `endCapture`.
    QList<krel::Layer*> layers() const;

    void undo() override;
    void redo() override;
    void endCapture() override;
    // True when no captured layer changed parent or index.
    bool isEmpty() const override;
    int memoryUsage() const override;
    void readFromStream(QDataStream& stream) override;
    void writeToStream(QDataStream& stream) override;

private:
    // The graph the captured layers sit in, as their addresses name it.
    Graph* graphOfLayers() const;

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
