#include "plugins/calc/nodes/distance_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/point_d_parameter.h"

#include <cmath>

namespace krel {
namespace calc {

const QByteArray DistanceNode::IdType = QByteArrayLiteral("krel.plugin.node.distance");

DistanceNode::DistanceNode() : ParameterNode(IdType, 0) {}

NodeInformation DistanceNode::info()
{
    return calc::nodeInfo(IdType, [] { return new DistanceNode(); },
                          {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Math},
                          NodeInformation::CreateNodeMenus | NodeInformation::NodeLibraryMenu);
}

QVariant DistanceNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (id >= 2 && id <= 4) {
        switch (role) {
        case Parameter::NameRole:
            return id == 2 ? QStringLiteral("PointA") : id == 3 ? QStringLiteral("PointB") : QStringLiteral("Distance");
        case Parameter::ReadOnlyRole: return id == 4;
        case Parameter::UnitMaskRole:
            if (id == 4)
                return calc::kLengthUnits;
            break;
        default: break;
        }
    }
    return ParameterNode::parameterData(id, role);
}

void DistanceNode::init()
{
    ParameterNode::init();
    addExposedParameter(new PointDParameter(2, point_d(0.0, 0.0), calc::kDirty));
    addExposedParameter(new PointDParameter(3, point_d(0.0, 0.0), calc::kDirty));
    addOutputParameter(new DoubleParameter(4, QVariant(0.0), calc::kDirty));
}

void DistanceNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    calc::addParameterGroup(this, cache, layout, {2, 3, 4});
    ParameterNode::layoutParameters(cache, layout);
}

void DistanceNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    const point_d a = cache->pointValue(2);
    const point_d b = cache->pointValue(3);
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    cache->setValue(4, QVariant(std::sqrt(dx * dx + dy * dy)));
}

} // namespace calc
} // namespace krel
