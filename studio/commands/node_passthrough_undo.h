#pragma once
// The record that hands undo and redo to nodes that keep their own edit
// history (node kinds implementing IPassthroughUndo).
//
// GUI thread only.

#include "studio/graph/undo.h"
#include "studio/parameters/graph_address.h"

#include <QList>
#include <QVector>

#include <memory>

namespace krel {

class Node;

// Implemented next to Node by a node kind that keeps its own edit history.
class IPassthroughUndo
{
public:
    virtual ~IPassthroughUndo() = default;
    virtual void undo() = 0;
    virtual void redo() = 0;
};

class NodePassthroughUndo : public Undo
{
public:
    explicit NodePassthroughUndo(const QString& name = QString());
    NodePassthroughUndo(const QString& name, const QList<Node*>& nodes);
    ~NodePassthroughUndo() override;

    QVector<GraphAddress> nodes() const;

    void undo() override;
    void redo() override;
    // True without nodes.
    bool isEmpty() const override;
    void readFromStream(QDataStream& stream) override;
    void writeToStream(QDataStream& stream) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
