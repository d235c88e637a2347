/*
 * Supplies the shared material tool with pattern handles: each request for a gizmo layer builds a
 * new overlay for the current mode.
 */
#include "plugins/shapes/tools/pattern_tool.h"

#include "plugins/shapes/tools/pattern_tool_overlay.h"
#include "plugins/shapes/tools/shape_tool_support.h"

namespace krel::shapes {

const QByteArray PatternTool::TypeName = QByteArrayLiteral("krel.plugin.tool.pattern");

PatternTool::PatternTool() : BaseMaterialTool(TypeName) {}

ViewportLayer* PatternTool::createGizmoLayer()
{
    return followedBy(new PatternToolOverlay(mode()));
}

} // namespace krel::shapes
