#pragma once
// The ellipse tool: a press places an ellipse node at the pointer in a new
// layer and the drag sets its radius (circle mode) or its two radii
// (ellipse mode). Option swaps circle and ellipse for the drag, Control
// draws the shape inside the dragged box, Shift keeps lengths to round
// steps.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/shape_tool.h"

#include "studio/plugins/tool_information.h"

namespace krel::shapes {

class EllipseTool : public ShapeTool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    enum : unsigned int { ModeParameter = 0, CountParameter = 1 };

    EllipseTool();


protected:
    Values startValues() const override;
    void drag(const ToolContext& context) override;
};

} // namespace krel::shapes
