#include "plugins/calc/nodes/blend_number_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"

namespace krel {
namespace calc {

const QByteArray BlendNumberNode::IdType = QByteArrayLiteral("krel.plugin.node.blend_number");

BlendNumberNode::BlendNumberNode() : ParameterNode(IdType, 0) {}

NodeInformation BlendNumberNode::info()
{
    return calc::nodeInfo(IdType, [] { return new BlendNumberNode(); },
                          {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Math},
                          NodeInformation::CreateNodeMenus | NodeInformation::NodeLibraryMenu);
}

QVariant BlendNumberNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (id >= 2 && id <= 5) {
        switch (role) {
        case Parameter::NameRole:
            switch (id) {
            case 2: return QStringLiteral("Value A");
            case 3: return QStringLiteral("Value B");
            case 4: return QStringLiteral("Blend");
            default: return QStringLiteral("Output");
            }
            break;
        case Parameter::ReadOnlyRole: return id == 5;
        case Parameter::UnitMaskRole:
            if (id == 4)
                return 3072; // percent or decimal
            break;
        default: break;
        }
    }
    return ParameterNode::parameterData(id, role);
}

void BlendNumberNode::init()
{
    ParameterNode::init();
    addExposedParameter(new DoubleParameter(2, QVariant(0.0), calc::kDirty));
    addExposedParameter(new DoubleParameter(3, QVariant(0.0), calc::kDirty));
    addExposedParameter(DoubleParameter::createBounded(4, QVariant(50.0), 0.0, 100.0, calc::kDirty));
    // Its driven role gives it an output port only.
    addExposedParameter(new DoubleParameter(5, QVariant(0.0), calc::kDirty));
}

void BlendNumberNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    calc::addParameterGroup(this, cache, layout, {2, 3, 4, 5});
    ParameterNode::layoutParameters(cache, layout);
}

void BlendNumberNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    const double t = cache->doubleValue(4) / 100.0;
    cache->setValue(5, QVariant(cache->doubleValue(3) * t + (1.0 - t) * cache->doubleValue(2)));
}

} // namespace calc
} // namespace krel
