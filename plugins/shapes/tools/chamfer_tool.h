#pragma once
// The chamfer tool: a press on a point appends a chamfer node to every
// selected layer with selected points, and one drag sets all their amounts.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/mode_option_tool.h"

#include "studio/plugins/tool_information.h"

namespace krel::shapes {

class ChamferTool : public ModeOptionTool
{
    Q_OBJECT
public:
    static const QByteArray ToolId;
    ChamferTool();

    void buildToolbar(ParameterToolbar* toolbar) override;
    void parameterUpdated(Parameter* parameter) override;
    int mouseDown(const ToolContext& context) override;
};

} // namespace krel::shapes
