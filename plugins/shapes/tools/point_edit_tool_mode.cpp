#include "plugins/shapes/tools/point_edit_tool_mode.h"

#include "plugins/shapes/tools/base_edit_tool.h"

#include "studio/tools/viewport_mouse_event.h"

namespace krel {

PointEditToolMode::PointEditToolMode(BaseEditTool* tool) : BaseEditToolMode(tool, PointComponent) { modeChanged(); }

void PointEditToolMode::modeChanged()
{
    if (tool())
        tool()->setSelectionLayerFeatures(tool()->editMode() == BaseEditTool::EditingMode ? EditingFeatures
                                                                                          : DrawingFeatures);
}

int PointEditToolMode::mousePressEvent(const ToolContext& context)
{
    // Editing: a press on a selected point moves the selection, with Alt a
    // copy of it. The initial edit mode counts as editing here.
    if (!tool() || tool()->editMode() == BaseEditTool::DrawingMode
        || !armGestureOnSelection(context, ViewportMouseEvent::PointSelection))
        return 0;
    BaseEditToolMode::mousePressEvent(context);
    return 1;
}

} // namespace krel
