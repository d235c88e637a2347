#pragma once
// The five move tools: the edit tool set to editing, one per component
// kind (points, spans, segments, paths, whole graphics). They move, clone,
// nudge and remove the selected components with the edit tool's behaviour.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/base_edit_tool.h"

#include "studio/plugins/tool_information.h"

#include "kernel/geometry/component.h"

namespace krel::shapes {

class MoveTool : public BaseEditTool
{
    Q_OBJECT
public:
    static const QByteArray PointMoveToolId;
    static const QByteArray SpanMoveToolId;
    static const QByteArray SegmentMoveToolId;
    static const QByteArray PathMoveToolId;
    static const QByteArray GraphicMoveToolId;

    MoveTool(Component component, const QByteArray& id);

    // Points 0, spans 1, segments 2, paths 3, graphics 4; anything else 0.
    static EditComponentMode componentModeFor(Component component);

    static ToolInformation pointMoveInfo();
    static ToolInformation spanMoveInfo();
    static ToolInformation segmentMoveInfo();
    static ToolInformation pathMoveInfo();
    static ToolInformation graphicMoveInfo();

    ParameterView* createParameterView(const unsigned int& id, ParameterViewTarget target,
                                       AbstractParameterModel* model, int flags) override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void buildToolbar(ParameterToolbar* toolbar) override;
    void parameterUpdated(Parameter* parameter) override;
};

} // namespace krel::shapes
