#include "plugins/calc/nodes/spacing_calculator_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/point_d_parameter.h"

namespace krel {
namespace calc {

const QByteArray SpacingCalculatorNode::IdType = QByteArrayLiteral("krel.plugin.node.spacing_calculator");

SpacingCalculatorNode::SpacingCalculatorNode() : ParameterNode(IdType, 0) {}

NodeInformation SpacingCalculatorNode::info()
{
    // Offered in the node library only, not in the diagram's menus.
    return calc::nodeInfo(IdType, [] { return new SpacingCalculatorNode(); },
                          {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Brush,
                           NodeInformation::NodeCategoryIds::Utility},
                          NodeInformation::NodeLibraryMenu);
}

QVariant SpacingCalculatorNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (id >= 2 && id <= 5) {
        switch (role) {
        case Parameter::NameRole:
            switch (id) {
            case 2: return QStringLiteral("Spacing");
            case 3: return translate(20);
            case 4: return translate(4);
            default: return translate(46);
            }
            break;
        case Parameter::ReadOnlyRole: return id == 5;
        case Parameter::UnitMaskRole:
            if (id == 2)
                return 3072; // percent or decimal
            break;
        default: break;
        }
    }
    return ParameterNode::parameterData(id, role);
}

void SpacingCalculatorNode::init()
{
    ParameterNode::init();
    addExposedParameter(new DoubleParameter(2, QVariant(0.0), calc::kDirty));
    addExposedParameter(DoubleParameter::createBoundedMin(3, QVariant(20.0), 1.0, calc::kDirty));
    addExposedParameter(new PointDParameter(4, point_d(1.0, 1.0), calc::kDirty));
    addOutputParameter(new DoubleParameter(5, QVariant(0.0), calc::kDirty));
}

void SpacingCalculatorNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    calc::addParameterGroup(this, cache, layout, {2, 3, 4, 5});
    ParameterNode::layoutParameters(cache, layout);
}

void SpacingCalculatorNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    const double x = cache->pointValue(4).x;
    cache->setValue(5, QVariant(cache->doubleValue(2) / 100.0 * cache->doubleValue(3) * x));
}

} // namespace calc
} // namespace krel
