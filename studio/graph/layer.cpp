#include "studio/graph/layer.h"

#include "studio/parameters/event_code.h"

namespace krel {

const QByteArray Layer::TypeName = QByteArrayLiteral("krel.core.layer");

namespace {
constexpr int SceneNodeBits = Node::SceneNodeAttribute | Node::Renderable;
constexpr int LayerBits = Node::LayerAttribute | Node::TakesMaterial;
} // namespace

Layer::Layer(const QByteArray& type, int attributes)
    : Node(type, attributes | LayerBits | SceneNodeBits)
{
}

Layer::~Layer()
{
    // Members must not keep a link to a layer deleted without destroy().
    const QList<Node*> members = m_nodes;
    for (Node* node : members)
        node->setLayer(nullptr);
}

Layer* Layer::create()
{
    return new Layer(TypeName, LayerAttribute | ReducedQuality);
}

void Layer::destroy()
{
    Node::destroy();
    // setLayer(nullptr) takes the node out of the list, so walk a copy.
    const QList<Node*> members = m_nodes;
    for (Node* node : members)
        node->setLayer(nullptr);
}

void Layer::addNode(Node* node)
{
    if (!node || (node->attributes() & LayerAttribute))
        return;
    // When the node is elsewhere, setLayer leaves the old layer and comes
    // back here; that inner call finds the layer set and lists the node.
    node->setLayer(this);
    node->setParent(this);
    if (m_nodes.contains(node))
        return;
    m_nodes.append(node);
    dispatchEvent(LayerNodeAdded, node, nullptr);
}

bool Layer::removeNode(Node* node)
{
    if (!node || !m_nodes.removeOne(node))
        return false;
    node->setParent(nullptr);
    node->setLayer(nullptr);
    dispatchEvent(LayerNodeRemoved, node, nullptr);
    return true;
}

} // namespace krel
