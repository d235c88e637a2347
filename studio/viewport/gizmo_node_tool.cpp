// The node tool's reach into the viewport, defined on the viewport's floor.

#include "studio/tools/node_tool.h"

#include "studio/viewport/viewport_controller.h"

namespace krel {

void NodeTool::showGizmoLayer(ViewportController* viewport, bool visible)
{
    if (viewport)
        viewport->setGizmoLayerIsVisible(visible);
}

} // namespace krel
