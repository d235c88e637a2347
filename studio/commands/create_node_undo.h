#pragma once
// The record of a node was added to a graph.
//
// Scaffolding (least version): the type, the default name and the base
// stream (the name) that reading a stack back needs; the record's own data,
// undo and redo come with the node and layer records.

#include "studio/graph/node.h"
#include "studio/graph/undo.h"
#include "studio/parameters/graph_address.h"

namespace krel {

class CreateNodeUndo : public Undo
{
public:
    CreateNodeUndo() : Undo(QStringLiteral("Create Node"), CreateNode) {}
    // The node already belongs to a graph. Scaffolding: the node is
    // remembered by address only; taking it out and putting it back come
    // with the node records.
    CreateNodeUndo(Node* node, bool withLayer) : Undo(QStringLiteral("Create Node"), CreateNode), m_withLayer(withLayer)
    {
        if (node)
            m_node = node->address();
    }

    GraphAddress node() const { return m_node; }
    bool withLayer() const { return m_withLayer; }

    void undo() override {}
    void redo() override {}

private:
    GraphAddress m_node;
    bool m_withLayer = false;
};

} // namespace krel
