#include "plugins/shapes/tools/pattern_tool.h"

#include "plugins/shapes/tools/pattern_tool_overlay.h"
#include "plugins/shapes/tools/shape_tool_support.h"

namespace krel::shapes {

const QByteArray PatternTool::TypeName = QByteArrayLiteral("krel.plugin.tool.pattern");

PatternTool::PatternTool() : BaseMaterialTool(TypeName) {}

ToolInformation PatternTool::info() { return shape_tool_support::toolInformation<PatternTool>(TypeName); }

ViewportLayer* PatternTool::createGizmoLayer()
{
    auto* overlay = new PatternToolOverlay(mode());
    connect(this, &BaseMaterialTool::resetClicked, overlay, &BaseMaterialToolOverlay::resetTransform);
    connect(this, &BaseMaterialTool::modeChanged, overlay, &BaseMaterialToolOverlay::modeChanged);
    return overlay;
}

} // namespace krel::shapes
