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
} // namespace krel

namespace krel::standard {

class GizmoTool : public Tool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    // Layer hits, selected-layer outlines, click-selecting layers and the
    // gizmo layers. Without the containment test (0x40) a press inside a
    // vector layer's graphic is no hit on the layer, so clicks select only
    // layers tested as a whole; the handles stay the point of this tool.
    static constexpr unsigned int Features = 3162114;

    GizmoTool();
    ~GizmoTool() override;

    static ToolInformation info();
};

} // namespace krel::standard
