#include "plugins/calc/nodes/blend_color_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"

namespace krel {
namespace calc {

const QByteArray BlendColorNode::IdType = QByteArrayLiteral("krel.plugin.node.blend_color");

BlendColorNode::BlendColorNode() : ParameterNode(IdType, 0) {}

NodeInformation BlendColorNode::info()
{
    return calc::nodeInfo(IdType, [] { return new BlendColorNode(); },
                          {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Color},
                          NodeInformation::CreateNodeMenus | NodeInformation::NodeLibraryMenu);
}

QVariant BlendColorNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (id >= 2 && id <= 5) {
        switch (role) {
        case Parameter::NameRole:
            switch (id) {
            case 2: return QStringLiteral("Color A");
            case 3: return QStringLiteral("Color B");
            case 4: return QStringLiteral("Blend");
            default: return QStringLiteral("Output");
            }
        case Parameter::ReadOnlyRole: return id == 5;
        case Parameter::UnitMaskRole:
            if (id == 4)
                return calc::kPercentUnits;
            break;
        default: break;
        }
    }
    return ParameterNode::parameterData(id, role);
}

void BlendColorNode::init()
{
    ParameterNode::init();
    addExposedParameter(new ColorParameter(2, calc::opaqueRed(), calc::kDirty));
    addExposedParameter(new ColorParameter(3, calc::opaqueRed(), calc::kDirty));
    addExposedParameter(DoubleParameter::createBounded(4, QVariant(50.0), 0.0, 100.0, calc::kDirty));
    // Its driven role gives it an output port only.
    addExposedParameter(new ColorParameter(5, calc::opaqueRed(), calc::kDirty));
}

void BlendColorNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    calc::addParameterGroup(this, cache, layout, {2, 3, 4, 5});
    ParameterNode::layoutParameters(cache, layout);
}

void BlendColorNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    const Color a = cache->colorValue(2);
    const Color b = cache->colorValue(3);
    cache->setValue(5, QVariant::fromValue(a.blend(b, cache->doubleValue(4) / 100.0)));
}

} // namespace calc
} // namespace krel
