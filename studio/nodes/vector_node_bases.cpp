#include "studio/nodes/vector_node_bases.h"

namespace krel {

GraphicGeneratorNode::GraphicGeneratorNode(const QByteArray& type, int attributes) : SceneNode(type, attributes) {}

MaskedVirudiModifierNode::MaskedVirudiModifierNode(const QByteArray& type, int attributes)
    : SceneNode(type, attributes | VectorInput | MaskedVectorModifier)
{
}

} // namespace krel
