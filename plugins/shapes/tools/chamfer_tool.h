#pragma once
// The chamfer tool: a press on a point appends a chamfer node to every
// selected layer with selected points, and one drag sets all their amounts.
//
// Threading: GUI thread only.

#include "studio/plugins/tool_information.h"
#include "studio/tools/virudi_node_edit_tool.h"

namespace krel::shapes {

class ChamferTool : public VirudiNodeEditTool
{
    Q_OBJECT
public:
    static const QByteArray ToolId;
    enum : unsigned int { ModeParameter = 0 };

    ChamferTool();
    static ToolInformation info();

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void updateParameterValue(const unsigned int& id, const QVariant& value, Node* node) override;
    void buildToolbar(ParameterToolbar* toolbar) override;
    void parameterUpdated(Parameter* parameter) override;
    int mouseDown(const ToolContext& context) override;
};

} // namespace krel::shapes
