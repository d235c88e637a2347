#pragma once
// The pattern tool: places and shapes the pattern of a layer's fill or stroke,
// or of a material fill node over selected paths, with the handles of its
// gizmo layer.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/base_material_tool.h"

#include "studio/plugins/tool_information.h"

namespace krel::shapes {

class PatternTool : public BaseMaterialTool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;

    PatternTool();

    // A new PatternToolOverlay in the current mode; the caller owns it.
    ViewportLayer* createGizmoLayer() override;
};

} // namespace krel::shapes
