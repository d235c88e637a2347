#pragma once
// The rectangle tool: a press places a rectangle node at the pointer in a
// new layer and the drag spans it from there, from its corner, its centre
// or between two points as the mode says. Control squares it, Shift keeps
// the pointer to round coordinates.
//
// Threading: GUI thread only.

#include "studio/plugins/tool_information.h"
#include "studio/tools/node_tool.h"

#include "kernel/geometry/primitives.h"

namespace krel::shapes {

class RectangleTool : public NodeTool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    enum : unsigned int { ModeParameter = 0, CountParameter = 1, RadiusParameter = 2 };

    RectangleTool();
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
