#include "plugins/shapes/tools/star_tool.h"

#include "plugins/shapes/generators/star_node.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/parameters/integer_parameter.h"

namespace krel::shapes {

using namespace shape_tool_support;

const QByteArray StarTool::TypeName = QByteArrayLiteral("krel.plugin.tool.star");

// Later presses only close the step; the release completes the star.
StarTool::StarTool()
    : TwoRadiusTool(TypeName, StarNode::IdType,
                    {StarNode::CentreParameter, StarNode::PointCountParameter, StarNode::Radius1Parameter,
                     StarNode::Radius2Parameter, StarNode::CountParameter, false, false},
                    ".points")
{
    setCarryoverParameters(StarNode::CentreParameter);
    setHints({makeHint({{QStringLiteral("Draw the radius of the star"), HintOption::Drag},
                        {QStringLiteral("Constrain"), HintOption::Shift}}),
              makeHint({{QStringLiteral("Set the radius of the points"), HintOption::DragAlternative},
                        {QStringLiteral("Constrain"), HintOption::Shift},
                        {QStringLiteral("Complete the shape"), HintOption::LeftClick}})});
    addParameter(IntegerParameter::createBoundedMin(PointsParameter, 8, 3, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 1, 1, ValueDirtyFlags));
}

ToolInformation StarTool::info() { return toolInformation<StarTool>(TypeName); }

} // namespace krel::shapes
