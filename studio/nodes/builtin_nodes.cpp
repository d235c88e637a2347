#include "studio/nodes/builtin_nodes.h"

namespace krel {

const QByteArray InstanceNode::IdType = QByteArrayLiteral("krel.core.node.instance");

InstanceNode::InstanceNode() : SceneNode(IdType, Container) {}

} // namespace krel
