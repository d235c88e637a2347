#include "plugins/calc/nodes/offset_point_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/point_d_parameter.h"

#include <cmath>

namespace krel {
namespace calc {

const QByteArray OffsetPointNode::IdType = QByteArrayLiteral("krel.plugin.node.offset_point");

OffsetPointNode::OffsetPointNode() : ParameterNode(IdType, 0) {}

NodeInformation OffsetPointNode::info()
{
    return calc::nodeInfo(IdType, [] { return new OffsetPointNode(); },
                          {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Math},
                          NodeInformation::CreateNodeMenus | NodeInformation::NodeLibraryMenu);
}

QVariant OffsetPointNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (id >= 2 && id <= 5) {
        switch (role) {
        case Parameter::NameRole:
            switch (id) {
            case 2: return translate(3);
            case 3: return translate(37);
            case 4: return translate(34);
            default: return translate(46);
            }
        case Parameter::ReadOnlyRole: return id == 5;
        case Parameter::UnitMaskRole:
            if (id == 3)
                return calc::kAngleUnits;
            break;
        default: break;
        }
    }
    return ParameterNode::parameterData(id, role);
}

void OffsetPointNode::init()
{
    ParameterNode::init();
    addExposedParameter(new PointDParameter(2, point_d(0.0, 0.0), calc::kDirty));
    addExposedParameter(new DoubleParameter(3, QVariant(0.0), calc::kDirty));
    addExposedParameter(new DoubleParameter(4, QVariant(0.0), calc::kDirty));
    addOutputParameter(new PointDParameter(5, point_d(0.0, 0.0), calc::kDirty));
}

void OffsetPointNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    calc::addParameterGroup(this, cache, layout, {2, 3, 4, 5});
    ParameterNode::layoutParameters(cache, layout);
}

void OffsetPointNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    const point_d p = cache->pointValue(2);
    const double a = cache->doubleValue(3) * 3.141592653589793 / 180.0;
    const double r = cache->doubleValue(4);
    cache->setValue(5, QVariant::fromValue(point_d(p.x + r * std::cos(a), p.y + r * std::sin(a))));
}

} // namespace calc
} // namespace krel
