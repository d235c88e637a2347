#include "plugins/calc/nodes/look_at_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/point_d_parameter.h"

#include <cmath>

namespace krel {
namespace calc {

const QByteArray LookAtNode::IdType = QByteArrayLiteral("krel.plugin.node.look_at");

LookAtNode::LookAtNode() : ParameterNode(IdType, 0) {}

NodeInformation LookAtNode::info()
{
    return calc::nodeInfo(IdType, [] { return new LookAtNode(); },
                          {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Math},
                          NodeInformation::CreateNodeMenus | NodeInformation::NodeLibraryMenu);
}

QVariant LookAtNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (id >= 2 && id <= 4) {
        switch (role) {
        case Parameter::NameRole:
            return id == 2 ? QStringLiteral("Origin") : id == 3 ? QStringLiteral("Target") : QStringLiteral("Rotation");
        case Parameter::ReadOnlyRole: return id == 4;
        case Parameter::UnitMaskRole:
            if (id == 4)
                return calc::kAngleUnits;
            break;
        default: break;
        }
    }
    return ParameterNode::parameterData(id, role);
}

void LookAtNode::init()
{
    ParameterNode::init();
    addExposedParameter(new PointDParameter(2, point_d(0.0, 0.0), calc::kDirty));
    addExposedParameter(new PointDParameter(3, point_d(0.0, 0.0), calc::kDirty));
    addOutputParameter(new DoubleParameter(4, QVariant(0.0), calc::kDirty));
}

void LookAtNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    calc::addParameterGroup(this, cache, layout, {2, 3, 4});
    ParameterNode::layoutParameters(cache, layout);
}

void LookAtNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    const point_d origin = cache->pointValue(2);
    const point_d target = cache->pointValue(3);
    const double degrees = std::atan2(target.y - origin.y, target.x - origin.x) * 180.0 / 3.141592653589793;
    cache->setValue(4, QVariant(degrees));
}

} // namespace calc
} // namespace krel
