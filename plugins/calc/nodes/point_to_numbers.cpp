#include "plugins/calc/nodes/point_to_numbers.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/point_d_parameter.h"

namespace krel {
namespace calc {

const QByteArray PointToNumbers::IdType = QByteArrayLiteral("krel.plugin.node.point_to_numbers");

PointToNumbers::PointToNumbers() : ParameterNode(IdType, 0) {}

NodeInformation PointToNumbers::info()
{
    return calc::nodeInfo(IdType, [] { return new PointToNumbers(); },
                          {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Conversion},
                          NodeInformation::CreateNodeMenus | NodeInformation::NodeLibraryMenu);
}

QVariant PointToNumbers::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        switch (id) {
        case 2: return QStringLiteral("Input");
        case 3: return QStringLiteral("X");
        case 4: return QStringLiteral("Y");
        default: break;
        }
    } else if (role == Parameter::ReadOnlyRole && (id == 3 || id == 4)) {
        return true;
    }
    return ParameterNode::parameterData(id, role);
}

void PointToNumbers::init()
{
    ParameterNode::init();
    addExposedParameter(new PointDParameter(2, point_d(0.0, 0.0), calc::kDirty));
    addOutputParameter(new DoubleParameter(3, QVariant(0.0), calc::kDirty));
    addOutputParameter(new DoubleParameter(4, QVariant(0.0), calc::kDirty));
}

void PointToNumbers::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    calc::addParameterGroup(this, cache, layout, {2, 3, 4});
    ParameterNode::layoutParameters(cache, layout);
}

void PointToNumbers::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    const point_d p = cache->pointValue(2);
    cache->setValue(3, QVariant(p.x));
    cache->setValue(4, QVariant(p.y));
}

} // namespace calc
} // namespace krel
