#pragma once
// The rectangle tool: a press places a rectangle node at the pointer in a
// new layer and the drag spans it from there, from its corner, its centre
// or between two points as the mode says. Control squares it, Shift keeps
// the pointer to round coordinates.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/shape_tool.h"

#include "studio/plugins/tool_information.h"

namespace krel::shapes {

class RectangleTool : public ShapeTool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    enum : unsigned int { ModeParameter = 0, CountParameter = 1, RadiusParameter = 2 };

    RectangleTool();

    int mouseUp(const ToolContext& context) override;

protected:
    Values startValues() const override;
    void drag(const ToolContext& context) override;
};

} // namespace krel::shapes
