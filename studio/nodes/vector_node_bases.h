#pragma once
// The bases of the vector nodes: a generator makes a graphic from its
// parameters alone; a masked modifier copies its input graphic and changes
// the components a mask selects.
//
// Scaffolding: only the construction and the attribute bits exist; ports,
// parameters, mask resolution and evaluation come with the vector node
// bases proper.

#include "studio/nodes/scene_node.h"

namespace krel {

class GraphicGeneratorNode : public SceneNode
{
public:
    GraphicGeneratorNode(const QByteArray& type, int attributes);
};

class MaskedVirudiModifierNode : public SceneNode
{
public:
    // Adds the vector-input and masked-modifier bits.
    MaskedVirudiModifierNode(const QByteArray& type, int attributes);
};

} // namespace krel
