#pragma once
// A detached snapshot of one node's parameter values with one data slot per
// data port, for plug-in code that fills, changes and reads it without
// touching the node. The snapshot deletes none of the data its slots point
// to, except a raster it replaces in the slot of a raster port.

#include <QVariant>

#include <memory>

namespace krel {

class Node;

class NodeData
{
public:
    NodeData(Node* node, double frame);
    ~NodeData();
    NodeData(const NodeData&) = delete;
    NodeData& operator=(const NodeData&) = delete;

    // Takes every parameter value of the node and makes one slot per data
    // port: new slots are empty, surplus slots are dropped.
    void loadFromNode(Node* node);
    void setParameterValue(unsigned int id, const QVariant& value);
    QVariant parameter(unsigned int id) const;
    // 0.0 when nothing is stored or the value is not a number.
    double doubleValue(unsigned int id) const;
    // An index outside the slots is refused with a warning.
    void setData(int index, void* data);
    // Null for an index outside the slots.
    void* data(int index) const;
    void* data(Node* node, int index) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
