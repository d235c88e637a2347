#pragma once
// The tool for a node's own on-canvas handles: it picks layers through the
// viewport's selection layer and shows the selected nodes' gizmo layers,
// which take the presses on their handles. It has no behaviour of its own:
// every event goes on to the layers below.
//
// Threading: GUI thread only.

#include "studio/tools/tool.h"

namespace krel {

struct ToolInformation;

class GizmoTool : public Tool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    // Layer hits (0x2), selected-layer outlines (0x4000), click-selecting
    // layers (0x100000) and the gizmo layers (0x200000), plus the
    // containment test (0x40): without it the selection layer never counts a
    // press inside a vector layer's graphic as a hit on that layer, so a
    // click would select nothing.
    static constexpr unsigned int Features = 3162114 | 0x40;

    GizmoTool();
    ~GizmoTool() override;

    static ToolInformation info();
};

} // namespace krel
