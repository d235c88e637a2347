#include "plugins/calc/nodes/round_number_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"

#include <cmath>

namespace krel {
namespace calc {

const QByteArray RoundNumberNode::IdType = QByteArrayLiteral("krel.plugin.node.round_number");

RoundNumberNode::RoundNumberNode() : ParameterNode(IdType, 0) {}

NodeInformation RoundNumberNode::info()
{
    return calc::nodeInfo(IdType, [] { return new RoundNumberNode(); },
                          {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Math},
                          NodeInformation::CreateNodeMenus | NodeInformation::NodeLibraryMenu);
}

QVariant RoundNumberNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (id >= 2 && id <= 6) {
        switch (role) {
        case Parameter::NameRole:
            switch (id) {
            case 2: return QStringLiteral("Value");
            case 3: return QStringLiteral("Round to Target");
            case 4: return QStringLiteral("Mode");
            case 5: return QStringLiteral("Offset");
            default: return QStringLiteral("Output");
            }
            break;
        case Parameter::ReadOnlyRole: return id == 6;
        default: break;
        }
    }
    return ParameterNode::parameterData(id, role);
}

void RoundNumberNode::init()
{
    ParameterNode::init();
    addExposedParameter(new DoubleParameter(2, QVariant(0.0), calc::kDirty));
    addParameter(new DoubleParameter(3, QVariant(1.0), calc::kDirty));
    addParameter(new DoubleParameter(5, QVariant(0.0), calc::kDirty));
    addParameter(new OptionParameter(
        4, {QStringLiteral("Round"), QStringLiteral("Round Up"), QStringLiteral("Round Down")}, 0, calc::kDirty));
    addOutputParameter(new DoubleParameter(6, QVariant(0.0), calc::kDirty));
}

void RoundNumberNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    calc::addParameterGroup(this, cache, layout, {2, 3, 5, 4, 6});
    ParameterNode::layoutParameters(cache, layout);
}

void RoundNumberNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    const double v = cache->doubleValue(2);
    const double offset = cache->doubleValue(5);
    const double target = cache->doubleValue(3);
    if (target == 0.0) {
        cache->setValue(6, QVariant(0.0));
        return;
    }
    const double q = (v + offset) / target;
    double k = 0.0;
    switch (cache->integerValue(4)) {
    case 0: k = std::round(q); break;
    case 1: k = std::ceil(q); break;
    case 2: k = std::floor(q); break;
    default: return; // an unknown mode keeps the previous result
    }
    cache->setValue(6, QVariant(k * target - offset));
}

} // namespace calc
} // namespace krel
