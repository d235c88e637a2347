/*
 * Sets up the two-radius tool for gears: it passes the gear node's parameter ids and the two drag
 * hints, and the base class does the drawing.
 */
#include "plugins/shapes/tools/gear_tool.h"

#include "plugins/shapes/generators/gear_generator_node.h"
#include "plugins/shapes/tools/shape_tool_support.h"

namespace krel::shapes {

using namespace shape_tool_support;

const QByteArray GearTool::TypeName = QByteArrayLiteral("krel.plugin.tool.gear");

// The braced ids are matched by position, so swapping the two radii would still compile.
GearTool::GearTool()
    : TwoRadiusTool(TypeName, GearGeneratorNode::IdType,
                    {GearGeneratorNode::CentreParameter, GearGeneratorNode::TeethParameter,
                     GearGeneratorNode::Radius1Parameter, GearGeneratorNode::Radius2Parameter,
                     GearGeneratorNode::CountParameter, true, true},
                    ".teeth", QStringLiteral("Draw the radius of the gear"),
                    QStringLiteral("Set the radius of the teeth"))
{
    setSelectionMode(SelectCreated);
}

} // namespace krel::shapes
