/*
 * Turns one press and drag into a polygon. The press seeds the new node with the anchor as its
 * centre and with no radius or rotation, and each drag step then rewrites the radius, and with
 * Option the rotation, of that same node.
 */
#include "plugins/shapes/tools/n_sided_tool.h"

#include "plugins/shapes/generators/n_sided_node.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/core/core.h"
#include "studio/graph/node.h"
#include "studio/parameters/integer_parameter.h"

#include <cmath>

namespace krel::shapes {

using namespace shape_tool_support;

const QByteArray NSidedTool::TypeName = QByteArrayLiteral("krel.plugin.tool.n_sided");

NSidedTool::NSidedTool()
    : ShapeTool(TypeName, NSidedNode::IdType, 1,
                {{SidesParameter, kindKey(".sides"), NSidedNode::SidesParameter},
                 {CountParameter, common(CommonSubdivisions), NSidedNode::CountParameter}})
{
    setCarryoverParameters(NSidedNode::CentreParameter);
    setHint(constrainedDragHint(QStringLiteral("Draw shape")));
    // Five sides to start with and no fewer than three, the least that encloses an area.
    addParameter(IntegerParameter::createBoundedMin(SidesParameter, 5, 3, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 1, 1, ValueDirtyFlags));
}

NodeTool::Values NSidedTool::startValues() const
{
    return {
        {NSidedNode::CentreParameter, QVariant::fromValue(m_anchor)},
        {NSidedNode::RadiusParameter, 0},
        {NSidedNode::RotationParameter, 0},
    };
}

void NSidedTool::drag(const ToolContext& context)
{
    if (option(context)) {
        // Turned with the drag as it looks on screen.
        const point_d v = context.viewDeltaFromPress;
        // atan2 gives radians and the node is given degrees: a view delta of (10, 10) becomes 45.
        m_node->setParameterValue(NSidedNode::RotationParameter, std::atan2(v.y, v.x) * 180.0 / M_PI);
    }
    const double d = length(context.sceneDeltaFromPress);
    // The negated test also catches NaN, so a drag without a usable length leaves the radius and
    // its feedback alone.
    if (!(d > 0.0))
        return;
    const double r = constrained(context, d);
    m_node->setParameterValue(NSidedNode::RadiusParameter, r);
    showFeedback(QStringLiteral("Radius: "), number(r));
}

} // namespace krel::shapes
