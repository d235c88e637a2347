/*
 * Configures the shared edit tool in the constructor and supplies the pen's button layer; no mouse
 * or key event is handled here.
 */
#include "plugins/shapes/tools/draw_tool.h"

#include "plugins/shapes/tools/draw_tool_layer.h"

namespace krel::shapes {

const QByteArray DrawTool::ToolId = QByteArrayLiteral("krel.plugin.tool.draw");

DrawTool::DrawTool() : BaseEditTool(ToolId)
{
    setEditMode(DrawingMode);
    setComponentMode(PointComponentMode);
    setUseContinuousSnapping(true);
    setHint(QStringLiteral(
        "Click to create a point and drag to create the handles for the curve. Hold Alt to break tangents."));
}

ToolInformation DrawTool::info()
{
    ToolInformation info;
    info.id = ToolId;
    // The factory captures nothing, so it can make a tool at a later time without an existing one.
    info.factory = []() -> Tool* { return new DrawTool(); };
    return info;
}

ViewportLayer* DrawTool::createGizmoLayer() { return new DrawToolLayer(this); }

} // namespace krel::shapes
