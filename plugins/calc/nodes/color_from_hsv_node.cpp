#include "plugins/calc/nodes/color_from_hsv_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"

#include <QColor>

namespace krel {
namespace calc {

const QByteArray ColorFromHSVNode::IdType = QByteArrayLiteral("krel.plugin.node.color_from_hsv");

ColorFromHSVNode::ColorFromHSVNode() : ParameterNode(IdType, 0) {}

NodeInformation ColorFromHSVNode::info()
{
    return calc::nodeInfo(IdType, [] { return new ColorFromHSVNode(); },
                          {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Color},
                          NodeInformation::CreateNodeMenus | NodeInformation::NodeLibraryMenu);
}

QVariant ColorFromHSVNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (id >= 2 && id <= 6) {
        switch (role) {
        case Parameter::NameRole: return calc::hsvaName(id);
        case Parameter::ReadOnlyRole:
            if (id == 6)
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

void ColorFromHSVNode::init()
{
    ParameterNode::init();
    addExposedParameter(DoubleParameter::createBounded(2, QVariant(0.0), 0.0, 360.0, calc::kDirty));
    addExposedParameter(DoubleParameter::createBounded(3, QVariant(100.0), 0.0, 100.0, calc::kDirty));
    addExposedParameter(DoubleParameter::createBounded(4, QVariant(100.0), 0.0, 100.0, calc::kDirty));
    addExposedParameter(DoubleParameter::createBounded(5, QVariant(100.0), 0.0, 100.0, calc::kDirty));
    addOutputParameter(new ColorParameter(6, calc::opaqueRed(), calc::kDirty));
}

void ColorFromHSVNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    calc::addParameterGroup(this, cache, layout, {2, 3, 4, 5, 6});
    ParameterNode::layoutParameters(cache, layout);
}

void ColorFromHSVNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    const double h = cache->doubleValue(2) / 360.0;
    const double s = cache->doubleValue(3) / 100.0;
    const double v = cache->doubleValue(4) / 100.0;
    const double a = cache->doubleValue(5) / 100.0;
    // Qt warns about and rejects fractions outside 0..1; such a colour
    // leaves the all-zero colour. Checked here so that no warning is logged
    // from an evaluation thread for a value a port delivered unclamped.
    Color color;
    const auto inRange = [](double f) { return f >= 0.0 && f <= 1.0; };
    if (inRange(h) && inRange(s) && inRange(v) && inRange(a))
        color.fromQColor(QColor::fromHsvF(h, s, v, a));
    cache->setValue(6, QVariant::fromValue(color));
}

} // namespace calc
} // namespace krel
