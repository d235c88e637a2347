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
    static const ParameterRow rows[] = {
        {PointAParameter, plain("PointA"), 0, Writable},
        {PointBParameter, plain("PointB"), 0, Writable},
        {DistanceParameter, plain("Distance"), kLengthUnits, ReadOnly},
    };
    const QVariant answer = rowData(rows, id, role);
    return answer.isValid() ? answer : ParameterNode::parameterData(id, role);
}

void DistanceNode::init()
{
    ParameterNode::init();
    addExposedParameter(new PointDParameter(PointAParameter, point_d(0.0, 0.0), calc::kDirty));
    addExposedParameter(new PointDParameter(PointBParameter, point_d(0.0, 0.0), calc::kDirty));
    addOutputParameter(new DoubleParameter(DistanceParameter, QVariant(0.0), calc::kDirty));
}

void DistanceNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    calc::addParameterGroup(this, cache, layout, {PointAParameter, PointBParameter, DistanceParameter});
    ParameterNode::layoutParameters(cache, layout);
}

void DistanceNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    const point_d a = cache->pointValue(PointAParameter);
    const point_d b = cache->pointValue(PointBParameter);
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    cache->setValue(DistanceParameter, QVariant(std::sqrt(dx * dx + dy * dy)));
}

} // namespace calc
} // namespace krel
