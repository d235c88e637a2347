/*
 * Marks every scene node as such and as renderable.
 */
#include "studio/nodes/scene_node.h"

namespace krel {

SceneNode::SceneNode(const QByteArray& type, int attributes)
    : Node(type, attributes | SceneNodeAttribute | Renderable)
{
}

} // namespace krel
