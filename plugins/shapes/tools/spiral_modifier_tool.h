#pragma once
// The spiral modifier tool: a press on a point appends a spiral modifier
// node to every selected layer with selected points; the drag sets their
// radius, and after the release the mouse's horizontal travel sets their
// angle until a click completes them.
//
// Threading: GUI thread only.

#include "studio/plugins/tool_information.h"
#include "studio/tools/virudi_node_edit_tool.h"

namespace krel::shapes {

class SpiralModifierTool : public VirudiNodeEditTool
{
    Q_OBJECT
public:
    static const QByteArray ToolId;
    enum : unsigned int { ModeParameter = 0 };

    SpiralModifierTool();
    static ToolInformation info();

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void updateParameterValue(const unsigned int& id, const QVariant& value, Node* node) override;
    int mouseDown(const ToolContext& context) override;
};

} // namespace krel::shapes
