/*
 * Describes a star to the two-radius tool, which does the drawing: the braces name the node
 * parameters for centre, corners, radii and subdivisions, in that order. With the last flag false,
 * radii are measured from the centre.
 */
#include "plugins/shapes/tools/star_tool.h"

#include "plugins/shapes/generators/star_node.h"
#include "plugins/shapes/tools/shape_tool_support.h"

namespace krel::shapes {

using namespace shape_tool_support;

const QByteArray StarTool::TypeName = QByteArrayLiteral("krel.plugin.tool.star");

// Later presses only close the step; the release completes the star.
StarTool::StarTool()
    : TwoRadiusTool(TypeName, StarNode::IdType,
                    {StarNode::CentreParameter, StarNode::PointCountParameter, StarNode::Radius1Parameter,
                     StarNode::Radius2Parameter, StarNode::CountParameter, false, false},
                    ".points", QStringLiteral("Draw the radius of the star"),
                    QStringLiteral("Set the radius of the points"))
{
}

} // namespace krel::shapes
