#pragma once
// The star tool: the first drag sets the inner radius of a star node in a
// new layer, moving the mouse afterwards sets the radius of its points, and
// a click completes it. Shift keeps the radii to round steps.
//
// Threading: GUI thread only.

#include "studio/plugins/tool_information.h"
#include "studio/tools/node_tool.h"

#include "kernel/geometry/primitives.h"

namespace krel::shapes {

class StarTool : public NodeTool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    enum : unsigned int { PointsParameter = 0, CountParameter = 1 };

    StarTool();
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
