#pragma once
// A layer of a scene: the node that groups the scene nodes drawing it.
//
// Scaffolding: only node membership exists (add, remove, list, and giving
// the nodes up when the layer is destroyed). The scene-node base, child
// layers, bolts, render nodes, the layer's parameters, records and
// evaluation come with scenes and layers proper.
//
// Threading: GUI thread only.

#include "studio/graph/node.h"

#include <QList>

namespace krel {

class Layer : public Node
{
public:
    static const QByteArray TypeName;

    // Layers also carry the scene-node, renderable and material bits.
    Layer(const QByteArray& type, int attributes);
    ~Layer() override;

    // A layer of the built-in kind; the caller owns it.
    static Layer* create();

    void destroy() override;

    // Makes the node a member of this layer: its layer and parent become
    // this layer. A layer is never a member of another layer's list.
    void addNode(Node* node);
    // False when the node is not a member; otherwise its parent and layer
    // are cleared.
    bool removeNode(Node* node);
    QList<Node*> nodes() const { return m_nodes; }

private:
    QList<Node*> m_nodes;
};

} // namespace krel
