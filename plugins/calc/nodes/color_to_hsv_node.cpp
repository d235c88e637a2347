#include "plugins/calc/nodes/color_to_hsv_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"

namespace krel {
namespace calc {

const QByteArray ColorToHSVNode::IdType = QByteArrayLiteral("krel.plugin.node.color_to_hsv");

ColorToHSVNode::ColorToHSVNode() : ParameterNode(IdType, 0) {}

NodeInformation ColorToHSVNode::info()
{
    return calc::nodeInfo(IdType, [] { return new ColorToHSVNode(); },
                          {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Color},
                          NodeInformation::CreateNodeMenus | NodeInformation::NodeLibraryMenu);
}

QVariant ColorToHSVNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (id >= 2 && id <= 6) {
        switch (role) {
        case Parameter::NameRole: return calc::hsvaName(id);
        case Parameter::ReadOnlyRole:
            if (id != 6)
                return true;
            break;
        case Parameter::UnitMaskRole:
            if (id == 2)
                return calc::kAngleUnits;
            if (id != 6)
                return calc::kPercentUnits;
            break;
        default: break;
        }
    }
    return ParameterNode::parameterData(id, role);
}

void ColorToHSVNode::init()
{
    ParameterNode::init();
    addExposedParameter(new ColorParameter(6, calc::opaqueRed(), calc::kDirty));
    addOutputParameter(DoubleParameter::createBounded(2, QVariant(0.0), 0.0, 360.0, calc::kDirty));
    addOutputParameter(DoubleParameter::createBounded(3, QVariant(100.0), 0.0, 100.0, calc::kDirty));
    addOutputParameter(DoubleParameter::createBounded(4, QVariant(100.0), 0.0, 100.0, calc::kDirty));
    addOutputParameter(DoubleParameter::createBounded(5, QVariant(100.0), 0.0, 100.0, calc::kDirty));
}

void ColorToHSVNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    calc::addParameterGroup(this, cache, layout, {6, 2, 3, 4, 5});
    ParameterNode::layoutParameters(cache, layout);
}

void ColorToHSVNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    Color color = cache->colorValue(6);
    if (color.format != Color::HSV)
        color = color.convertedTo(Color::HSV);
    cache->setValue(2, QVariant(color.getHue() * 360.0));
    cache->setValue(3, QVariant(color.getSaturation() * 100.0));
    cache->setValue(4, QVariant(color.getValue() * 100.0));
    cache->setValue(5, QVariant(color.alpha() * 100.0));
}

} // namespace calc
} // namespace krel
