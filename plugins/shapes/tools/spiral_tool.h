#pragma once
// The spiral tool, in three steps: the first drag sets both radii of a
// spiral node in a new layer, moving the mouse then sets the second radius,
// and after a click the horizontal travel sets the sweep (one degree per
// pixel from a full turn); a last click completes it. It is a node edit
// tool without modifiers. Shift keeps the first radius to round steps.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/mode_option_tool.h"

#include "studio/plugins/tool_information.h"

#include "kernel/geometry/primitives.h"

namespace krel::shapes {

class SpiralTool : public ModeOptionTool
{
    Q_OBJECT
public:
    static const QByteArray ToolId;
    SpiralTool();

    int mouseDown(const ToolContext& context) override;
    int mouseMove(const ToolContext& context) override;
    int mouseUp(const ToolContext& context) override;

private:
    point_d m_anchor {0.0, 0.0};
    Node* m_node = nullptr;
};

} // namespace krel::shapes
