/*
 * Ties the shared material tool to the gradient handles, built with the tool's current mode
 * whenever a gizmo layer is asked for.
 */
#include "plugins/shapes/tools/gradient_tool.h"

#include "plugins/shapes/tools/gradient_tool_overlay.h"
#include "plugins/shapes/tools/shape_tool_support.h"

namespace krel::shapes {

const QByteArray GradientTool::TypeName = QByteArrayLiteral("krel.plugin.tool.gradient");

GradientTool::GradientTool() : BaseMaterialTool(TypeName) {}

ViewportLayer* GradientTool::createGizmoLayer()
{
    return followedBy(new GradientToolOverlay(mode()));
}

} // namespace krel::shapes
