#pragma once
// The record of every connection of one port: made and pushed just before
// the port's links change; undo and redo swap the port's links between the
// state before and the state taken at the latest undo.
//
// GUI thread only.

#include "studio/graph/serialized_node.h"
#include "studio/graph/undo.h"
#include "studio/parameters/graph_address.h"

#include <QByteArray>
#include <QUuid>
#include <QVector>

#include <memory>

namespace krel {

class Node;
class Port;

class PortUndo : public Undo
{
public:
    PortUndo();
    // The port is not null.
    PortUndo(Node* node, krel::Port* port);
    ~PortUndo() override;

    GraphAddress node() const;
    QUuid portId() const;
    QByteArray before() const;
    QByteArray after() const;

    void undo() override;
    void redo() override;
    int memoryUsage() const override;
    // Node, port id, before, after; the working list is not written.
    void readFromStream(QDataStream& stream) override;
    void writeToStream(QDataStream& stream) override;

private:
    krel::Port* resolvePort(Node** node) const;
    void relink(Node* node, krel::Port* port, const QByteArray& list);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
