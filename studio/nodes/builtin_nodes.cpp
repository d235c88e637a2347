#include "studio/nodes/builtin_nodes.h"

namespace krel {

const QByteArray InstanceNode::IdType = QByteArrayLiteral("krel.core.node.instance");
const QByteArray VirudiToRasterNode::IdType = QByteArrayLiteral("krel.core.node.virudi_to_raster");
const QByteArray TransformPointsNode::IdType = QByteArrayLiteral("krel.plugin.node.transform_points");
const QByteArray SetMaterialNode::IdType = QByteArrayLiteral("krel.core.node.set_material");
const QByteArray StaticRasterNode::IdType = QByteArrayLiteral("krel.core.node.static_raster");
const QByteArray StaticVirudiNode::IdType = QByteArrayLiteral("krel.core.node.static_virudi");
const QByteArray EmptyRasterNode::IdType = QByteArrayLiteral("krel.core.node.empty_raster_node");
const QByteArray EmptyVirudiNode::IdType = QByteArrayLiteral("krel.core.node.empty_graphic");
const QByteArray RasterMaskGeneratorNode::IdType = QByteArrayLiteral("krel.core.node.mask_generator");

InstanceNode::InstanceNode() : SceneNode(IdType, Container) {}

VirudiToRasterNode::VirudiToRasterNode() : SceneNode(IdType, VectorInput) {}

TransformPointsNode::TransformPointsNode() : MaskedVirudiModifierNode(IdType, 0)
{
    setVersion(2);
}

SetMaterialNode::SetMaterialNode() : MaskedVirudiModifierNode(IdType, VectorInput | TakesMaterial) {}

StaticRasterNode::StaticRasterNode() : SceneNode(IdType, RasterInput) {}

StaticVirudiNode::StaticVirudiNode() : GraphicGeneratorNode(IdType, 0) {}

EmptyRasterNode::EmptyRasterNode() : SceneNode(IdType, RasterInput) {}

EmptyVirudiNode::EmptyVirudiNode() : GraphicGeneratorNode(IdType, 0) {}

RasterMaskGeneratorNode::RasterMaskGeneratorNode(const QByteArray& type, int attributes)
    : SceneNode(type, attributes | RasterInput)
{
}

} // namespace krel
