#pragma once
// The arc tool: the first drag draws the chord of an arc node in a new
// layer (Shift keeps it horizontal, vertical or diagonal); moving the mouse
// afterwards bends it, to the side of the chord the pointer is on, and a
// click ends it.
//
// Threading: GUI thread only.

#include "studio/plugins/tool_information.h"
#include "studio/tools/node_tool.h"

#include "kernel/geometry/primitives.h"

namespace krel::shapes {

class ArcTool : public NodeTool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    enum : unsigned int { ModeParameter = 0, CountParameter = 1 };

    ArcTool();
    static ToolInformation info();

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void updateParameterValue(const unsigned int& id, const QVariant& value, Node* node) override;
    int mouseDown(const ToolContext& context) override;
    int mouseMove(const ToolContext& context) override;
    int mouseUp(const ToolContext& context) override;

private:
    point_d m_anchor {0.0, 0.0};
    Node* m_node = nullptr;
    // The direction from the chord's end back to its start, in radians.
    double m_angle = 0.0;
};

} // namespace krel::shapes
