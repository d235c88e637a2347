#pragma once
// The ellipse tool: a press places an ellipse node at the pointer in a new
// layer and the drag sets its radius (circle mode) or its two radii
// (ellipse mode). Option swaps circle and ellipse for the drag, Control
// draws the shape inside the dragged box, Shift keeps lengths to round
// steps.
//
// Threading: GUI thread only.

#include "studio/plugins/tool_information.h"
#include "studio/tools/node_tool.h"

#include "kernel/geometry/primitives.h"

namespace krel::shapes {

class EllipseTool : public NodeTool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    enum : unsigned int { ModeParameter = 0, CountParameter = 1 };

    EllipseTool();
    static ToolInformation info();

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void updateParameterValue(const unsigned int& id, const QVariant& value, Node* node) override;
    int mouseDown(const ToolContext& context) override;
    int mouseMove(const ToolContext& context) override;
    int mouseUp(const ToolContext& context) override;

private:
    point_d m_anchor {0.0, 0.0};
    Node* m_node = nullptr;
};

} // namespace krel::shapes
