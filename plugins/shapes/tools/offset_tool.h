#pragma once
// The offset tool: a press on a span, segment or path appends an offset
// component node to every selected layer with a selection of the current
// kind (spans unless segments or paths are being selected), and one drag
// across the pressed component sets all the distances.
//
// Threading: GUI thread only.

#include "studio/plugins/tool_information.h"
#include "studio/tools/virudi_node_edit_tool.h"

#include "kernel/geometry/component.h"

namespace krel::shapes {

class OffsetTool : public VirudiNodeEditTool
{
    Q_OBJECT
public:
    static const QByteArray ToolId;
    enum : unsigned int { CloneParameter = 0, JoinParameter = 1 };

    OffsetTool();

    // Segments and paths as the selection mode says; spans otherwise.
    static Component componentKind();

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void updateParameterValue(const unsigned int& id, const QVariant& value, Node* node) override;
    int mouseDown(const ToolContext& context) override;
};

} // namespace krel::shapes
