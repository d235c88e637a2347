/*
 * Provides five move tools from one class, one for each kind of component. Each info function
 * pairs a component with an id; the factory in the returned info builds a MoveTool from that pair,
 * and the constructor turns the component into the component mode that BaseEditTool works in.
 */
#include "plugins/shapes/tools/move_tool.h"

#include "studio/parameters/abstract_parameter_model.h"

namespace krel::shapes {

// The info functions copy these ids, so they must not be called before this file's statics are set
// up.
const QByteArray MoveTool::PointMoveToolId = QByteArrayLiteral("krel.plugin.tool.point_move");
const QByteArray MoveTool::SpanMoveToolId = QByteArrayLiteral("krel.plugin.tool.span_move");
const QByteArray MoveTool::SegmentMoveToolId = QByteArrayLiteral("krel.plugin.tool.segment_move");
const QByteArray MoveTool::PathMoveToolId = QByteArrayLiteral("krel.plugin.tool.path_move");
const QByteArray MoveTool::GraphicMoveToolId = QByteArrayLiteral("krel.plugin.tool.graphic_move");

namespace {

ToolInformation moveToolInfo(Component component, const QByteArray& id)
{
    ToolInformation info;
    info.id = id;
    // Component and id are captured by value, since the factory can be called after this function
    // has returned. The tool gets the same id as the info that describes it.
    info.factory = [component, id]() -> Tool* { return new MoveTool(component, id); };
    return info;
}

} // namespace

MoveTool::MoveTool(Component component, const QByteArray& id) : BaseEditTool(id)
{
    setEditMode(EditingMode);
    setComponentMode(componentModeFor(component));
}

BaseEditTool::EditComponentMode MoveTool::componentModeFor(Component component)
{
    switch (component) {
    case SpanComponent: return SpanComponentMode;
    case SegmentComponent: return SegmentComponentMode;
    case PathComponent: return PathComponentMode;
    case GraphicComponent: return GraphicComponentMode;
    // PointComponent ends up here too, along with any value that has no case above.
    default: return PointComponentMode;
    }
}

ToolInformation MoveTool::pointMoveInfo() { return moveToolInfo(PointComponent, PointMoveToolId); }
ToolInformation MoveTool::spanMoveInfo() { return moveToolInfo(SpanComponent, SpanMoveToolId); }
ToolInformation MoveTool::segmentMoveInfo() { return moveToolInfo(SegmentComponent, SegmentMoveToolId); }
ToolInformation MoveTool::pathMoveInfo() { return moveToolInfo(PathComponent, PathMoveToolId); }
ToolInformation MoveTool::graphicMoveInfo() { return moveToolInfo(GraphicComponent, GraphicMoveToolId); }

ParameterView* MoveTool::createParameterView(const unsigned int& id, ParameterViewTarget target,
                                             AbstractParameterModel* model, int flags)
{
    // This names AbstractParameterModel's version directly, while the overrides below call
    // BaseEditTool's.
    return AbstractParameterModel::createParameterView(id, target, model, flags);
}

QVariant MoveTool::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    return BaseEditTool::parameterData(id, role);
}

void MoveTool::buildToolbar(ParameterToolbar* toolbar) { BaseEditTool::buildToolbar(toolbar); }

void MoveTool::parameterUpdated(Parameter* parameter) { BaseEditTool::parameterUpdated(parameter); }

} // namespace krel::shapes
