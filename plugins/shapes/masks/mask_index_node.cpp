#include "plugins/shapes/masks/mask_index_node.h"

#include "plugins/shapes/masks/mask_node_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"

#include "kernel/graphic/graphic.h"

namespace krel::shapes {

const QByteArray MaskIndexNode::IdType = QByteArrayLiteral("krel.plugin.node.mask_index");

MaskIndexNode::MaskIndexNode() : VirudiMaskGeneratorNode(IdType, 0) {}

NodeInformation MaskIndexNode::info()
{
    return maskNodeInfo(IdType, [] { return new MaskIndexNode(); });
}

void MaskIndexNode::init()
{
    VirudiMaskGeneratorNode::init();
    const QStringList types = translatedOptions(
        IdType + ".types", {QStringLiteral("Point"), QStringLiteral("Span"), QStringLiteral("Segment"),
                            QStringLiteral("Path"), QStringLiteral("Graphic")});
    addParameter(new OptionParameter(ComponentTypeParameter, types, 0, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(IndexParameter, 0, 0, ValueDirtyFlags));
}

QVariant MaskIndexNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        if (id == ComponentTypeParameter)
            return translateString(IdType + ".type");
        if (id == IndexParameter)
            return translateString(IdType + ".index");
    }
    return VirudiMaskGeneratorNode::parameterData(id, role);
}

void MaskIndexNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    VirudiMaskGeneratorNode::layoutParameters(cache, layout);
    if (!layout)
        return;
    auto* group = new ParameterViewGroup(cache, translateString(IdType));
    group->addParameter(ComponentTypeParameter);
    group->addParameter(IndexParameter);
    layout->addGroup(group);
}

void MaskIndexNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, GraphicMask& mask,
                                    const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!graphic || !cache)
        return;
    mask.clear();
    // Unknown options read as points here, unlike the other mask kinds.
    mask.component = componentOfOption(cache->integerValue(ComponentTypeParameter), PointComponent);
    const int index = cache->integerValue(IndexParameter);
    if (index >= 0)
        mask.maskForGraphic(*graphic).setIndex(unsigned(index), true);
}

} // namespace krel::shapes
