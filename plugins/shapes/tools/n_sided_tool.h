#pragma once
// The n-sided polygon tool: a press places a polygon node at the pointer in
// a new layer and the drag sets its radius; with Option the polygon turns
// with the drag direction, with Shift the radius keeps to round steps.
//
// Threading: GUI thread only.

#include "studio/plugins/tool_information.h"
#include "studio/tools/node_tool.h"

#include "kernel/geometry/primitives.h"

namespace krel::shapes {

class NSidedTool : public NodeTool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    enum : unsigned int { SidesParameter = 0, CountParameter = 1 };

    NSidedTool();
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
