#pragma once
// The draw tool: the edit tool set to drawing points (edit mode 1, the
// point mode), with continuous snapping. Clicks and drags are the point
// edit mode's drawing; what the tool adds is its gizmo layer, the pen's
// lock and end buttons beside the drawn points.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/base_edit_tool.h"

#include "studio/plugins/tool_information.h"

namespace krel::shapes {

class DrawTool : public BaseEditTool
{
    Q_OBJECT
public:
    static const QByteArray ToolId;

    DrawTool();

    static ToolInformation info();

    // A new DrawToolLayer; the caller owns it.
    ViewportLayer* createGizmoLayer() override;
};

} // namespace krel::shapes
