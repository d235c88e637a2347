/*
 * Defines the type ids of two scene nodes and their constructors, which fix the kind of input each
 * takes.
 */
#include "studio/nodes/builtin_nodes.h"

namespace krel {

const QByteArray VirudiToRasterNode::IdType = QByteArrayLiteral("krel.core.node.virudi_to_raster");
const QByteArray RasterMaskGeneratorNode::IdType = QByteArrayLiteral("krel.core.node.mask_generator");

VirudiToRasterNode::VirudiToRasterNode() : SceneNode(IdType, VectorInput) {}

// RasterInput is added whatever attributes the caller passes.
RasterMaskGeneratorNode::RasterMaskGeneratorNode(const QByteArray& type, int attributes)
    : SceneNode(type, attributes | RasterInput)
{
}

} // namespace krel
