#pragma once
// The spiral modifier tool: a press on a point appends a spiral modifier
// node to every selected layer with selected points; the drag sets their
// radius, and after the release the mouse's horizontal travel sets their
// angle until a click completes them.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/mode_option_tool.h"

#include "studio/plugins/tool_information.h"

namespace krel::shapes {

class SpiralModifierTool : public ModeOptionTool
{
    Q_OBJECT
public:
    static const QByteArray ToolId;
    SpiralModifierTool();

    int mouseDown(const ToolContext& context) override;
};

} // namespace krel::shapes
