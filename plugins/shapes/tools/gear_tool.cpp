#include "plugins/shapes/tools/gear_tool.h"

#include "plugins/shapes/generators/gear_generator_node.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/parameters/integer_parameter.h"

namespace krel::shapes {

using namespace shape_tool_support;

const QByteArray GearTool::TypeName = QByteArrayLiteral("krel.plugin.tool.gear");

GearTool::GearTool()
    : TwoRadiusTool(TypeName, GearGeneratorNode::IdType,
                    {GearGeneratorNode::CentreParameter, GearGeneratorNode::TeethParameter,
                     GearGeneratorNode::Radius1Parameter, GearGeneratorNode::Radius2Parameter,
                     GearGeneratorNode::CountParameter, true, true},
                    ".teeth")
{
    setSelectionMode(SelectCreated);
    setCarryoverParameters(GearGeneratorNode::CentreParameter);
    setHints({makeHint({{QStringLiteral("Draw the radius of the gear"), HintOption::Drag},
                        {QStringLiteral("Constrain"), HintOption::Shift}}),
              makeHint({{QStringLiteral("Set the radius of the teeth"), HintOption::DragAlternative},
                        {QStringLiteral("Constrain"), HintOption::Shift},
                        {QStringLiteral("Complete the shape"), HintOption::LeftClick}})});
    addParameter(IntegerParameter::createBoundedMin(TeethParameter, 8, 3, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 1, 1, ValueDirtyFlags));
}

ToolInformation GearTool::info() { return toolInformation<GearTool>(TypeName); }

} // namespace krel::shapes
