#pragma once
// The detach path tool: a press on a path appends a detach path node to
// every selected layer with selected paths, and one drag moves all the
// detached paths. Its "Detach to New Object" setting is kept for the tool
// settings; nothing reads it.
//
// Threading: GUI thread only.

#include "studio/plugins/tool_information.h"
#include "studio/tools/virudi_node_edit_tool.h"

namespace krel::shapes {

class DetachPathTool : public VirudiNodeEditTool
{
    Q_OBJECT
public:
    static const QByteArray ToolId;
    enum : unsigned int { NewObjectParameter = 0 };

    DetachPathTool();

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void buildToolbar(ParameterToolbar* toolbar) override;
    void parameterUpdated(Parameter* parameter) override;
    int mouseDown(const ToolContext& context) override;
};

} // namespace krel::shapes
