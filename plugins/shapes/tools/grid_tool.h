#pragma once
// The grid tool: a press places a grid node with its origin at the pointer
// in a new layer and the drag sets its width and height, whichever way it
// goes; Shift keeps them to round steps.
//
// Threading: GUI thread only.

#include "studio/plugins/tool_information.h"
#include "studio/tools/node_tool.h"

#include "kernel/geometry/primitives.h"

namespace krel::shapes {

class GridTool : public NodeTool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    enum : unsigned int { ColumnsParameter = 0, RowsParameter = 1 };

    GridTool();
    static ToolInformation info();

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void updateParameterValue(const unsigned int& id, const QVariant& value, Node* node) override;
    int mouseDown(const ToolContext& context) override;
    int mouseMove(const ToolContext& context) override;

private:
    point_d m_anchor {0.0, 0.0};
    Node* m_node = nullptr;
};

} // namespace krel::shapes
