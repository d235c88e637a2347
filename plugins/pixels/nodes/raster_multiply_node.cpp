#include "plugins/pixels/nodes/raster_multiply_node.h"

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter_rows.h"

#include "kernel/raster/raster.h"

namespace krel::pixels {

const QByteArray RasterMultiplyNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.multiply");

RasterMultiplyNode::RasterMultiplyNode() : RasterModifierNode(IdType, 0, StraightAlpha, MaskBlend) {}

NodeInformation RasterMultiplyNode::info()
{
    return rasterNodeInfo(IdType, [] { return new RasterMultiplyNode(); }, NodeInformation::NodeCategoryIds::Channel);
}

void RasterMultiplyNode::init()
{
    RasterModifierNode::init();
    addParameter(
        new OptionParameter(ModeParameter, {QStringLiteral("Multiply"), QStringLiteral("Demultiply")}, 0, 0x82));
}

QVariant RasterMultiplyNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    using namespace krel::rows;
    static const ParameterRow rows[] = {
        {ModeParameter, common(14)},
    };
    const QVariant answer = rowData(rows, id, role);
    return answer.isValid() ? answer : RasterModifierNode::parameterData(id, role);
}

void RasterMultiplyNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    RasterModifierNode::layoutParameters(cache, layout);
    addNodeGroup(cache, layout, IdType, {ModeParameter});
}

void RasterMultiplyNode::evaluateRaster(NodeCache* cache, Raster*, const bounds_i&, Raster* destination,
                                        const bounds_i&, const EvaluationContext&) const
{
    if (!destination)
        return;
    if (cache && cache->integerValue(ModeParameter) == Demultiply)
        destination->demultiply();
    else
        destination->premultiply();
}

} // namespace krel::pixels
