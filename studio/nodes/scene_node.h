#pragma once
// The base of every node that draws into a scene: it carries the scene-node
// and renderable bits.
//
// Scaffolding: only the construction exists; transforms, bounds, render
// channels and the scene-node cache come with the built-in node kinds.

#include "studio/graph/node.h"

namespace krel {

class SceneNode : public Node
{
public:
    SceneNode(const QByteArray& type, int attributes);
};

} // namespace krel
